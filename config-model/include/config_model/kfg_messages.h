// How the configuration's checks report: each message box is handed, by the numbers of its
// ERR texts, to one installed function. The program installs one that shows it (errors
// titled "Fehler", information "Info"); tests install one that records the calls. Without
// one the messages are dropped and the checks still repair or refuse as they would.
#pragma once

inline constexpr int KFG_MSG_ERROR = 0;
inline constexpr int KFG_MSG_INFO = 1;

struct KfgMessage {
  int Kind;         // KFG_MSG_ERROR or KFG_MSG_INFO
  int Err;          // ERR item used as the format
  int Err2;         // when not 0: the text is "%s\n%s" of ERR Err and ERR Err2
  const char* Arg;  // the one %s argument of ERR Err (or MSG Msg), or null; valid during the call only
  int Msg = 0;                 // when not 0: MSG Msg is the format instead of ERR Err
  const char* Text = nullptr;  // when not null: this fixed text is shown as it stands
};

using KfgMessageFn = void (*)(const KfgMessage& message);

// Installs the function (null removes it); returns the one installed before.
KfgMessageFn SetKfgMessageSink(KfgMessageFn fn);

// Hands one message to the installed function.
void KfgReport(int kind, int err, const char* arg = nullptr, int err2 = 0);
// The same with MSG msg as the format of arg, and with a fixed text.
void KfgReportMsg(int kind, int msg, const char* arg = nullptr);
void KfgReportText(int kind, const char* text);
