#include "charge_evaluation/read_windows.h"

#include "charge_evaluation/geb_ausw.h"
#include "charge_evaluation/geb_data.h"
#include "charge_evaluation/off_requests.h"
#include "charge_evaluation/read_mode.h"
#include "charge_evaluation/time_keys.h"
#include "charge_evaluation/wire_records.h"
#include "common/format.h"
#include "common/language_tables.h"
#include "common/message.h"
#include "common/object_lookup.h"
#include "exchange_link/cti_frame.h"

void (*g_ShowGebList)() = nullptr;
void (*g_ShowAnrList)() = nullptr;
void (*g_RefreshGebList)() = nullptr;
void (*g_RefreshAnrList)() = nullptr;
int g_GebReadIncomplete = 0;
int g_AnrReadIncomplete = 0;

namespace {
// A read answer of the stored-data class: its unit, the echoed start and its n, bounded by
// what arrived.
struct OffAnswer {
  std::uint8_t Unit;
  int N;
  const unsigned char* Data;
};
bool IsReadAnswer(const unsigned char* buf, unsigned char item) {
  const unsigned char type = buf[CTI_OFS_TYPE];
  return (type == CTI_ANSWER_OFF || type == CTI_ERROR_OFF) && buf[CTI_OFS_ITEM] == item;
}
OffAnswer ReadAnswer(plat::WPARAM wParam, const unsigned char* buf) {
  return {buf[CTI_OFS_UNIT], CtiFrameDataLen(wParam, buf), buf + CTI_OFS_DATA};
}
void Close(kit::Window* w) {
  if (kit::App()) kit::App()->events().Put(UI_EVENT(kit::S_CLOSE, w));
}
char ExchangeLetter(std::uint8_t unit) { return static_cast<char>('A' + unit); }
// The records in memory changed: an open list of them shows what is held now.
void ShowHeld(int mode) {
  void (*refresh)() = mode == READ_MODE_GEB || mode == READ_MODE_GEB_DEL ? g_RefreshGebList : g_RefreshAnrList;
  if (refresh) refresh();
}
}  // namespace

CReadWindow::CReadWindow(int mode, const char* name) : UIW_WINDOW("GEB_READ_DLG"), Mode(mode) {
  if (name) SetStoredName(name);
  g_ReadMode = mode;
  g_ReadUnit = 0;
  StatusText = dynamic_cast<UIW_STRING*>(FindObjectByName("TEXT_DATENSATZ", this));
  AbortButton = dynamic_cast<UIW_BUTTON*>(FindObjectByName("BUTT_ABORT", this));
  if (kit::Application* app = kit::App()) {
    app->windows().Center(this);
    app->windows().Add(this);
  }
}

CReadWindow::~CReadWindow() = default;

void CReadWindow::ArmAnswerTimer() {
  AnswerOwed = true;
  if (!AnswerTimer) AnswerTimer = std::make_unique<kit::Timer>(this, ANSWER_TIMEOUT_MS);
  AnswerTimer->Restart();
}

void CReadWindow::AnswerCame() {
  AnswerOwed = false;
  StopAnswerTimer();
}

void CReadWindow::StopAnswerTimer() {
  if (AnswerTimer) AnswerTimer->Stop();
}

void CReadWindow::ShowStatus(const char* text) {
  if (StatusText) StatusText->SetText(text);
  Redisplay();
}

void CReadWindow::ShowDone(const char* text) {
  if (AbortButton) AbortButton->SetText(MsgItem(MSG_DONE_BUTTON));
  ShowStatus(text);
}

EVENT_TYPE CReadWindow::Event(const UI_EVENT& event) {
  EVENT_TYPE r = UIW_WINDOW::Event(event);
  if (event.type != kit::E_LOGICAL) return r;
  switch (event.code) {
    case kit::S_CURRENT:
      if (!Started && kit::App()) kit::App()->events().Put(UI_EVENT(EVT_READ_START, this));
      break;
    case EVT_READ_START:
      if (!Started && g_MainWindow) {
        Started = 1;
        if (g_MainWindow->Connect(this) == 1) StartReadOut(this);
      }
      break;
    case kit::E_TIMER:
      // No answer: the work ends where it stands, and the link that gave none is given up.
      if (AnswerTimer && event.source == AnswerTimer.get()) {
        AnswerTimer->Stop();
        Interrupt(MSG_LINK_TIMEOUT);
        if (g_MainWindow && g_MainWindow->ReadWindow == this) g_MainWindow->AnswerTimedOut();
      }
      break;
    case kit::S_SUBTRACT:
      Closing();
      StopAnswerTimer();
      if (g_MainWindow && g_MainWindow->ReadWindow == this && AnswerOwed) g_MainWindow->LeaveSession();
      if (g_MainWindow) g_MainWindow->EndReadOut(this);
      break;
    default:
      break;
  }
  return r;
}

bool RefuseFileWhileReading() {
  if (g_ReadMode < READ_MODE_GEB || g_ReadMode > READ_MODE_ANR_DEL) return false;
  bool outstanding = false;
  if (kit::Application* app = kit::App())
    for (kit::Object* o : app->windows().Children())
      if (auto* r = dynamic_cast<CReadWindow*>(o); r && r->Mode == g_ReadMode && r->Running()) outstanding = true;
  if (!outstanding) return false;
  ShowMessage(0, MSG_KIND_INFO, "%s", MsgItem(MSG_OPEN_WHILE_READING));
  return true;
}

// ---- both reads ----------------------------------------------------------------------

bool CStoreReadDlg::TakeAnswer(plat::WPARAM wParam, const unsigned char* buf, unsigned char item) {
  if (Stopped || !IsReadAnswer(buf, item)) return false;
  AnswerCame();
  if (buf[CTI_OFS_TYPE] == CTI_ERROR_OFF) {
    // The exchange could not send this block: what follows it was not read.
    EndIncomplete(FormatChecked(MsgItem(MSG_READ_ERROR_ANSWER), {FmtArg(ExchangeLetter(g_ReadUnit)), FmtArg(Count())}));
    return false;
  }
  // Records that exchange A sends under another unit byte are not taken, and A still holds
  // them. (B's request answered under unit byte 0 is a single exchange's: there is no B.)
  if (g_ReadUnit == 0 && buf[CTI_OFS_UNIT] != 0 && CtiFrameDataLen(wParam, buf) > 2) {
    EndIncomplete(MsgItem(MSG_UNKNOWN_FORM));
    return false;
  }
  return true;
}

void CStoreReadDlg::Requesting() {
  Requested = true;
  ArmAnswerTimer();
}

void CStoreReadDlg::EndComplete() {
  Stopped = true;
  StopAnswerTimer();
  *Incomplete = 0;
  if (Count() > 0) KeepRecords();
  ShowHeld(Mode);
}

void CStoreReadDlg::EndIncomplete(const std::string& status) {
  if (Stopped) return;
  Stopped = true;
  StopAnswerTimer();
  *Incomplete = 1;
  if (Count() > 0) KeepRecords();
  ShowHeld(Mode);
  if (!status.empty()) ShowDone(status.c_str());
}

void CStoreReadDlg::Interrupt(int reasonMsg) {
  if (!Requested || Stopped) return;
  const int msg = reasonMsg == MSG_LINK_LOST ? MSG_READ_LINK_LOST : MSG_READ_NO_ANSWER;
  EndIncomplete(reasonMsg ? FormatChecked(MsgItem(msg), {FmtArg(Count())}) : std::string());
}

void CStoreReadDlg::Closing() {
  if (!Requested || Stopped) return;
  const int count = Count();
  Interrupt(0);
  ShowMessage(0, MSG_KIND_INFO, MsgItem(MSG_READ_STOPPED), count);
}

// ---- charges -----------------------------------------------------------------------

CGebReadDlg::CGebReadDlg() : CStoreReadDlg(READ_MODE_GEB, nullptr, &g_GebReadIncomplete) {
  g_GebImage.Header.Count = 0;
  g_GebPresent = 0;
  ShowHeld(Mode);
}

CGebReadDlg::~CGebReadDlg() {
  Interrupt(0);  // a read still running when the program ends keeps what it got
  if (g_GebPresent && g_GebImage.Header.Count != 0 && g_ShowGebList) g_ShowGebList();
}

void CGebReadDlg::RequestRecords(std::uint16_t start, std::uint8_t unit) {
  ShowStatus(FormatChecked(MsgItem(MSG_READ_PROGRESS), {FmtArg(ExchangeLetter(unit)), FmtArg(start + 1)}).c_str());
  NextStart = static_cast<std::uint16_t>(start + GEB_RECORDS_PER_ANSWER);
  Requesting();
  CtiGetOffItem0B(start, unit);
}

int CGebReadDlg::Count() const { return g_GebImage.Header.Count; }

void CGebReadDlg::KeepRecords() {
  const int count = g_GebImage.Header.Count;
  SortGebByTime(1);
  const CGebRecord& first = g_GebImage.Records[0];
  const CGebRecord& last = g_GebImage.Records[count - 1];
  g_GebDateRange = CDateRange{first.Year, first.Month, first.Day, 0, 0, last.Year, last.Month, last.Day, 0, 0};
  g_GebPresent = 1;
  g_GebUnsaved = 1;
}

void CGebReadDlg::ReceiveFrame(plat::WPARAM wParam, const unsigned char* buf) {
  if (!TakeAnswer(wParam, buf, OFF_GEBUEHREN)) return;
  const OffAnswer a = ReadAnswer(wParam, buf);
  int records = 0;
  if (a.N > 2 && a.Unit == g_ReadUnit) {
    const int size = GebRecordSize(a.N);
    if (size == 0) {
      EndIncomplete(MsgItem(MSG_UNKNOWN_FORM));
      return;
    }
    records = (a.N - 2) / size;
    for (int i = 0; i < records; ++i) {
      const unsigned char* r = a.Data + 2 + i * size;
      AppendGebRecord(size == GEB_WIRE_RECORD_SIZE ? DecodeGebWireRecord(r) : DecodeGebWireRecordShort(r));
    }
  }
  // The next block is asked from where the program's own count stands: 125 answers of 8
  // records at most per exchange, whatever start the answers repeat.
  if (records == GEB_RECORDS_PER_ANSWER && NextStart < GEB_RECORDS_PER_UNIT) {
    RequestRecords(NextStart, g_ReadUnit);
    return;
  }
  UnitFinished();
}

void CGebReadDlg::UnitFinished() {
  if (g_ReadUnit == 0) {
    g_ReadUnit = 1;
    RequestRecords(0, 1);  // exchange B is always asked, also when there is none
    return;
  }
  EndComplete();
  if (g_GebImage.Header.Count == 0) {
    ShowDone(MsgItem(MSG_NO_CHARGES));
    return;
  }
  Close(this);
}

// ---- call list ---------------------------------------------------------------------

CGebAnrDlg::CGebAnrDlg() : CStoreReadDlg(READ_MODE_ANR, "GEB_ANR_DLG", &g_AnrReadIncomplete) {
  g_AnrImage.Header.Count = 0;
  g_AnrPresent = 0;
  ShowHeld(Mode);
}

CGebAnrDlg::~CGebAnrDlg() {
  Interrupt(0);
  if (g_AnrPresent && g_AnrImage.Header.Count != 0 && g_ShowAnrList) g_ShowAnrList();
}

void CGebAnrDlg::RequestEntries(std::uint16_t start, std::uint8_t unit) {
  ShowStatus(FormatChecked(MsgItem(MSG_READ_PROGRESS), {FmtArg(ExchangeLetter(unit)), FmtArg(start + 1)}).c_str());
  NextStart = static_cast<std::uint16_t>(start + ANR_ENTRIES_PER_ANSWER);
  Requesting();
  CtiGetOffItem04(start, unit);
}

int CGebAnrDlg::Count() const { return g_AnrImage.Header.Count; }

void CGebAnrDlg::KeepRecords() {
  const int count = g_AnrImage.Header.Count;
  SortAnrEntries();
  const CAnrEntry& first = g_AnrImage.Entries[0];
  const CAnrEntry& last = g_AnrImage.Entries[count - 1];
  // Only the days: the hours and minutes of the range stay as they were.
  g_AnrDateRange.FromYear = first.Year;
  g_AnrDateRange.FromMonth = first.Month;
  g_AnrDateRange.FromDay = first.Day;
  g_AnrDateRange.ToYear = last.Year;
  g_AnrDateRange.ToMonth = last.Month;
  g_AnrDateRange.ToDay = last.Day;
  g_AnrPresent = 1;
  g_AnrUnsaved = 1;
}

void CGebAnrDlg::ReceiveFrame(plat::WPARAM wParam, const unsigned char* buf) {
  if (!TakeAnswer(wParam, buf, OFF_ANRUFLISTE)) return;
  const OffAnswer a = ReadAnswer(wParam, buf);
  int entries = 0;
  if (a.N > 2 && a.Unit == g_ReadUnit) {
    entries = (a.N - 2) / ANR_WIRE_ENTRY_SIZE;  // a shorter rest is no entry
    for (int i = 0; i < entries; ++i) AppendAnrEntry(DecodeAnrWireEntry(a.Data + 2 + i * ANR_WIRE_ENTRY_SIZE));
  }
  if (entries == ANR_ENTRIES_PER_ANSWER && NextStart < ANR_ENTRIES_PER_UNIT) {
    RequestEntries(NextStart, g_ReadUnit);
    return;
  }
  UnitFinished();
}

void CGebAnrDlg::UnitFinished() {
  if (g_ReadUnit == 0) {
    g_ReadUnit = 1;
    RequestEntries(0, 1);
    return;
  }
  EndComplete();
  if (g_AnrImage.Header.Count == 0) {
    ShowDone(MsgItem(MSG_NO_CALLS));
    return;
  }
  Close(this);
}

// ---- deletes -----------------------------------------------------------------------

CStoreDelDlg::CStoreDelDlg(int mode, const char* name, unsigned char item, int doneMsg, int startMsg, int* incomplete)
    : CReadWindow(mode, name), Item(item), DoneMsg(doneMsg), Incomplete(incomplete) {
  ShowStatus(MsgItem(startMsg));
}

CGebTlnDelDlg::CGebTlnDelDlg()
    : CStoreDelDlg(READ_MODE_GEB_DEL, "GEB_TLN_DEL_DLG", OFF_GEBUEHREN, MSG_GEB_DELETED, MSG_DELETING_GEB, &g_GebReadIncomplete) {
  g_GebImage.Header.Count = 0;
  g_GebPresent = 0;
  ShowHeld(Mode);
}

CGebAnrDelDlg::CGebAnrDelDlg()
    : CStoreDelDlg(READ_MODE_ANR_DEL, "GEB_ANR_DEL_DLG", OFF_ANRUFLISTE, MSG_ANR_DELETED, MSG_DELETING_ANR, &g_AnrReadIncomplete) {
  g_AnrImage.Header.Count = 0;
  g_AnrPresent = 0;
  ShowHeld(Mode);
}

void CStoreDelDlg::SendDelete(std::uint8_t unit) {
  Requested = true;
  ArmAnswerTimer();
  if (Item == OFF_GEBUEHREN) CtiDelOffItem0B(OFF_DELETE_ALL, unit);
  else CtiDelOffItem04(OFF_DELETE_ALL, unit);
}

// Only the answer to its own request moves the delete on: another frame (an event, a late
// answer) says nothing about the delete, and a refusal is shown as one.
void CStoreDelDlg::ReceiveFrame(plat::WPARAM, const unsigned char* buf) {
  const unsigned char type = buf[CTI_OFS_TYPE];
  if (Finished || buf[CTI_OFS_ITEM] != Item || (type != CTI_DEL_ANSWER_OFF && type != CTI_DEL_ERROR_OFF)) return;
  const std::uint8_t unit = buf[CTI_OFS_UNIT];
  const bool singleExchange = g_ReadUnit == 1 && unit == 0;  // B asked, answered as a single exchange
  if (unit != g_ReadUnit && !singleExchange) return;
  AnswerCame();
  if (type == CTI_DEL_ERROR_OFF) {
    Finished = true;
    if (g_ReadUnit == 1) ShowDone(MsgItem(MSG_DELETE_B_REFUSED));
    else ShowDone(FormatChecked(MsgItem(MSG_DELETE_REFUSED), {FmtArg(ExchangeLetter(0))}).c_str());
    return;
  }
  if (g_ReadUnit == 0) {
    g_ReadUnit = 1;
    SendDelete(1);
    return;
  }
  Finished = true;
  *Incomplete = 0;  // nothing is left unread in either exchange
  ShowDone(MsgItem(DoneMsg));
}

void CStoreDelDlg::Interrupt(int reasonMsg) {
  if (!Requested || Finished) return;
  Finished = true;
  StopAnswerTimer();
  if (!reasonMsg) return;
  // Exchange A's answer came: its store is gone, whatever B does; B's request went out with it,
  // and one that got no answer may yet be carried out. Before A's answer, A's delete went out
  // and may have been done without its answer reaching here. Either way the fault is named.
  const bool lost = reasonMsg == MSG_LINK_LOST;
  if (g_ReadUnit == 1) ShowDone(MsgItem(lost ? MSG_DELETE_B_LINK_LOST : MSG_DELETE_B_NO_ANSWER));
  else if (lost || reasonMsg == MSG_LINK_TIMEOUT) ShowDone(MsgItem(lost ? MSG_DELETE_A_LINK_LOST : MSG_DELETE_A_NO_ANSWER));
  else ShowDone(MsgItem(reasonMsg));
}
