#include "charge_evaluation/anl_read.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "charge_evaluation/geb_ausw.h"
#include "charge_evaluation/geb_data.h"
#include "charge_evaluation/read_mode.h"
#include "common/language_tables.h"
#include "exchange_link/cti_frame.h"
#include "exchange_link/cti_requests.h"
#include "exchange_link/cti_session.h"

namespace {
// The read's fixed progress texts.
const char kReadType[] = "lese Anlagentyp";
const char kReadPorts[] = "lese Port-Einstellungen";
const char kReadCountry[] = "lese Landeskennziffer";
const char kReadArea[] = "lese Ortskennziffer";
const char kReadPtt[] = "lese PTT-Satz";
const char kReadNumbers[] = "lese Rufnummern";
const char kReadFactors[] = "lese Geb\xFChrenfaktoren";
const char kReadB[] = "lese Daten B-Anlage";
const char kNoTln[] = "Keine Teilnehmer gefunden";
const char kNoType[] = "Fehler: Anlagentyp nicht ermittelbar";
const char kTransferError[] = "Fehler bei der Daten\xFC" "bertragung";

// Port kinds of a POR_MODE answer.
bool IsMsnPort(unsigned char kind) { return kind == 18 || kind == 19; }
bool IsLinkToB(unsigned char kind) { return kind == 130 || kind == 131 || kind == 194 || kind == 195; }
constexpr std::uint8_t kPortMsn = 2, kPortOther = 0xFF;

// A code field takes as many characters as it holds.
template <std::size_t N>
void SetField(char (&field)[N], const std::string& text) {
  const std::size_t k = std::min(text.size(), N - 1);
  std::memcpy(field, text.data(), k);
  field[k] = 0;
}
}  // namespace

AnlTypCounts CountsOfAnlTyp(unsigned char type) {
  // A character that is no digit counts no analogue extension (a blank would ask 240).
  const std::uint8_t analog = type >= '0' && type <= '9' ? static_cast<std::uint8_t>(type - '0') : 0;
  switch (type) {
    case '4': return {1, 1, analog};
    case '6': return {2, 3, analog};
    case '8': return {2, 2, analog};
    default: return {0, 0, analog};
  }
}

CAnlReadDlg::CAnlReadDlg() : CReadWindow(READ_MODE_ANL, nullptr) {
  std::fill(std::begin(PortKinds), std::end(PortKinds), kPortOther);
  g_BExchangePresent = 0;  // per read: an earlier read's exchange B may be gone
}

template <class Request>
void CAnlReadDlg::Ask(const char* status, Request request) {
  if (status) ShowStatus(status);
  g_CtiUnit = g_ReadUnit;
  Requested = true;
  ArmAnswerTimer();
  request();
}

void CAnlReadDlg::StartRequests() { Ask(kReadType, [] { CtiGetAnlTyp(); }); }

void CAnlReadDlg::Stop() {
  Ended = true;
  StopAnswerTimer();
  g_ReadUnit = 0;
  g_CtiUnit = 0;
}

void CAnlReadDlg::Fail(const char* text) {
  Stop();
  ShowDone(text);
}

// The read ends with its one reason. Before its first request the main window has shown why
// (no connection, no login); once it has asked, what it took so far stays and it says that
// the data are incomplete.
void CAnlReadDlg::Interrupt(int reasonMsg) {
  if (Ended) return;
  if (!Requested || !reasonMsg) {
    Stop();
    return;
  }
  if (reasonMsg == MSG_LINK_LOST) Fail(MsgItem(MSG_ANL_LINK_LOST));
  else if (reasonMsg == MSG_LINK_TIMEOUT) Fail(MsgItem(MSG_ANL_NO_ANSWER));
  else Fail(MsgItem(reasonMsg));
}

EVENT_TYPE CAnlReadDlg::Event(const UI_EVENT& event) {
  // A read closed in pass B must not leave the next login addressed to exchange B.
  if (event.type == kit::E_LOGICAL && event.code == kit::S_SUBTRACT && g_ReadMode == READ_MODE_ANL &&
      (!g_MainWindow || !g_MainWindow->ReadWindow || g_MainWindow->ReadWindow == this)) {
    g_ReadUnit = 0;
    g_CtiUnit = 0;
  }
  return CReadWindow::Event(event);
}

void CAnlReadDlg::ReceiveFrame(plat::WPARAM wParam, const unsigned char* buf) {
  if (Ended) return;  // an answer after the end starts nothing again
  const unsigned char type = buf[CTI_OFS_TYPE], item = buf[CTI_OFS_ITEM];
  const int n = CtiFrameDataLen(wParam, buf);
  const unsigned char* d = buf + CTI_OFS_DATA;
  // An answer the read looks at is its request's. The answer timer runs on until the next
  // request restarts it or the read ends, so that an answer that moves nothing on (an index
  // outside the table) still ends in the time-out.
  const bool por = type == CTI_ANSWER_POR && (item == POR_MODE || item == POR_LAND || item == POR_ORT || item == POR_INT_RNR);
  const bool geb = (type == CTI_ANSWER_GEB || type == CTI_ERROR_GEB) && (item == GEB_PTT_SATZ || item == GEB_TLN_INFO);
  if (type == CTI_ANSWER_ANL || type == CTI_ERROR_ANL || type == CTI_ERROR_POR || por || geb) AnswerOwed = false;
  switch (type) {
    case CTI_ANSWER_ANL:
      if (item == ANL_TYP) OnAnlTyp(d, n);
      else Fail(kNoType);
      break;
    case CTI_ERROR_ANL:
    case CTI_ERROR_POR:
      Fail(kTransferError);
      break;
    case CTI_ANSWER_POR:
      if (item == POR_MODE) OnPorMode(d, n);
      else if (item == POR_LAND) OnPorCode(true, d, n);
      else if (item == POR_ORT) OnPorCode(false, d, n);
      else if (item == POR_INT_RNR) OnIntRnr(d, n);
      break;
    case CTI_ANSWER_GEB:
    case CTI_ERROR_GEB:
      if (item == GEB_PTT_SATZ) OnPtt(d, n);
      else if (item == GEB_TLN_INFO) OnTlnInfo(type == CTI_ERROR_GEB, d, n);
      break;
    default:
      break;
  }
}

// An answer too short for what it must carry counts as a transfer error.
bool CAnlReadDlg::TooShort(int n, int need) {
  if (n >= need) return false;
  Fail(kTransferError);
  return true;
}

void CAnlReadDlg::OnAnlTyp(const unsigned char* d, int n) {
  if (TooShort(n, 2)) return;
  const AnlTypCounts c = CountsOfAnlTyp(d[1]);
  TfeCount = c.Tfe;
  S0Count = c.S0;
  AnalogCount = c.Analog;
  std::fill(std::begin(PortKinds), std::end(PortKinds), kPortOther);
  PassNumbers.clear();
  AskedPort = 1;  // port 1 is asked also when the type has no S0 port
  Ask(kReadPorts, [] { CtiGetPorMode(0x40, 1); });
}

void CAnlReadDlg::OnPorMode(const unsigned char* d, int n) {
  if (TooShort(n, 3)) return;
  const unsigned char p = d[1], kind = d[2];
  std::uint8_t k = IsMsnPort(kind) ? kPortMsn : kPortOther;
  if (IsLinkToB(kind)) g_BExchangePresent = 1;
  if (p >= 1 && p <= 3) PortKinds[p - 1] = k;
  // The next port by the program's own count, whatever port the answer names.
  if (AskedPort + 1 <= S0Count) {
    const int next = ++AskedPort;
    Ask(nullptr, [next] { CtiGetPorMode(0x40, next); });
    return;
  }
  Ask(kReadCountry, [] { CtiGetPorLand(0, 0, 0); });
}

void CAnlReadDlg::OnPorCode(bool country, const unsigned char* d, int n) {
  if (TooShort(n, 4)) return;
  std::uint8_t number[12];
  std::memset(number, 0xFF, sizeof number);
  std::memcpy(number, d + 3, static_cast<std::size_t>(std::min(12, n - 3)));
  char digits[25];
  FormatRnrText(digits, number);
  if (country) {
    SetField(g_EigeneLkz, std::string("00") + digits);
    Ask(kReadArea, [] { CtiGetPorOrt(0, 0, 0); });
    return;
  }
  if (d[3] == 0xFF) g_EigeneOkz[0] = 0;
  else SetField(g_EigeneOkz, std::string("0") + digits);
  Ask(kReadPtt, [] { CtiGetGebPttSatz(); });
}

void CAnlReadDlg::OnPtt(const unsigned char* d, int n) {
  if (TooShort(n, 2)) return;
  g_PttFaktor = static_cast<std::uint16_t>(d[0] * 256 + d[1]);
  ShowStatus(kReadNumbers);
  // A type without analogue and door-intercom numbers goes on to the S0 ports at once: a
  // request for index 0 would get an answer that is ignored, and the read would stand still.
  if (AnalogCount + TfeCount == 0) S0Stage(0);
  else AskNumbers(0);
}

void CAnlReadDlg::AskNumbers(std::uint8_t index) {
  AskedIndex = index;
  Ask(nullptr, [index] { CtiGetPorIntRnr(0x20, index); });
}

void CAnlReadDlg::OnIntRnr(const unsigned char* d, int n) {
  if (TooShort(n, 3)) return;
  if (d[0] == 0x20) {
    const std::uint8_t i = d[1], number = d[2];
    if (FirstNumber == 0xFF) FirstNumber = number;
    if (i >= AnalogCount + TfeCount) return;
    AddTln(number, i);
    Found(number);
    if (AskedIndex + 1 < AnalogCount + TfeCount) AskNumbers(static_cast<std::uint8_t>(AskedIndex + 1));
    else S0Stage(0);
    return;
  }
  if (d[0] == 0x40) {
    if (FirstNumber == 0xFF) FirstNumber = d[2];
    for (int k = 2; k <= 20 && k < n; k += 2) {
      AddTln(d[k], 0xFF);
      Found(d[k]);
    }
    S0Stage(AskedPort);
  }
}

void CAnlReadDlg::S0Stage(int afterPort) {
  for (int p = afterPort + 1; p <= S0Count && p <= 3; ++p) {
    if (PortKinds[p - 1] == kPortMsn) {
      AskedPort = static_cast<std::uint8_t>(p);
      Ask(nullptr, [p] { CtiGetPorIntRnr(0x40, p); });
      return;
    }
  }
  FactorStage();
}

void CAnlReadDlg::Found(std::uint8_t number) {
  if (!FindTln(number)) return;
  if (std::find(PassNumbers.begin(), PassNumbers.end(), number) == PassNumbers.end()) PassNumbers.push_back(number);
}

void CAnlReadDlg::FactorStage() {
  const bool anyUsed = std::any_of(std::begin(g_TlnIniTable), std::end(g_TlnIniTable),
                                   [](const TlnIniRecord& r) { return r.Number != TLN_UNUSED; });
  if (!anyUsed) {
    Fail(kNoTln);
    return;
  }
  if (PassNumbers.empty()) {
    EndOfPass();
    return;
  }
  FactorIndex = 0;
  ShowStatus(kReadFactors);
  AskFactor();
}

void CAnlReadDlg::AskFactor() {
  char text[3];
  std::snprintf(text, sizeof text, "%02X", PassNumbers[FactorIndex]);
  Ask(nullptr, [&text] { CtiGetGebTlnInfo(text); });
}

void CAnlReadDlg::OnTlnInfo(bool refused, const unsigned char* d, int n) {
  if (PassNumbers.empty() || FactorIndex >= PassNumbers.size()) return;  // no factor asked
  // A refusal answers the number asked and gives it the factor 0; an answer names its number.
  TlnIniRecord* entry = nullptr;
  if (refused) {
    entry = FindTln(PassNumbers[FactorIndex]);
    if (entry) entry->Factor = 0;
  } else {
    if (TooShort(n, 4)) return;
    entry = FindTln(d[0]);
    if (entry) entry->Factor = static_cast<std::uint16_t>(d[2] * 256 + d[3]);
  }
  ++FactorIndex;
  if (entry && FactorIndex < PassNumbers.size()) {
    AskFactor();
    return;
  }
  EndOfPass();
}

void CAnlReadDlg::EndOfPass() {
  if (g_ReadUnit == 0 && g_BExchangePresent == 1) {
    g_ReadUnit = 1;
    FirstNumber = 0xFF;
    Ask(kReadB, [] { CtiGetAnlTyp(); });
    return;
  }
  Stop();
  if (kit::App()) kit::App()->events().Put(UI_EVENT(kit::S_CLOSE, this));
}

TlnIniRecord* CAnlReadDlg::FindTln(std::uint8_t number) {
  if (number == TLN_UNUSED) return nullptr;
  for (TlnIniRecord& r : g_TlnIniTable)
    if (r.Number == number) return &r;
  return nullptr;
}

void CAnlReadDlg::AddTln(std::uint8_t number, std::uint8_t index) {
  if (number == TLN_UNUSED || FindTln(number)) return;
  for (TlnIniRecord& r : g_TlnIniTable) {
    if (r.Number != TLN_UNUSED) continue;
    r.Number = number;
    const char* format = index < AnalogCount ? "Ab Tln %02X" : index < AnalogCount + TfeCount ? "TFE %02X" : "S0 Tln %02X";
    std::snprintf(r.Key, sizeof r.Key, format, number);
    return;
  }
}
