// Message boxes with numbered texts: ShowMessage formats a text (a language-file text as
// format goes through the checked formatter) into 256 bytes and shows it through the kit's
// error system as a task-modal box without owner: title "Info" for kind 1, "Fehler" for every
// other kind; Yes and No with flag 0x20, Yes, No and Cancel with flag 0x40, else OK. 32 when the
// user answered Yes, MSG_ANSWER_CANCEL when a box with Cancel was cancelled, else 0.
#pragma once
#include <cstddef>
#include <string>

#include "common/format.h"

inline constexpr int MSG_FLAG_YES_NO = 0x20;
inline constexpr int MSG_KIND_ERROR = 0;
inline constexpr int MSG_KIND_INFO = 1;
inline constexpr int MSG_FLAG_YES_NO_CANCEL = 0x40;
inline constexpr int MSG_ANSWER_YES = 32;
inline constexpr int MSG_ANSWER_CANCEL = 2;

// Tarvel98's "%d entries loaded, the file %s is cut short" (the phone book and the error log
// say it; the phone book's TelbMsg gives Orlin98's number).
inline constexpr int MSG_ENTRIES_CUT_SHORT = 871;
// Tarvel98's "only the first %d of the %d entries of the phone book %s were loaded" (TelbMsg
// gives Orlin98's number).
inline constexpr int MSG_TELB_TOO_MANY = 760;

// Shows an already formatted text, cut to 255 bytes. A file name in it is put there as text
// (kit::FileNameText), so that it shows as it was typed.
int ShowMessageText(int flags, int kind, const std::string& text);

inline constexpr std::size_t MSG_TEXT_MAX = 255;
template <class... A>
int ShowMessage(int flags, int kind, const char* format, const A&... args) {
  return ShowMessageText(flags, kind, FormatChecked(format, {FmtArg(args)...}, MSG_TEXT_MAX + 1));
}

// The kit's error box with a title of the caller's (file errors titled MSG 103): OK only.
void ShowErrorBox(const char* title, const std::string& text);
