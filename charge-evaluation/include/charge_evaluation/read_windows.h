// The read windows: each loads "GEB_READ_DLG", shows its progress in "TEXT_DATENSATZ" and
// gives "BUTT_ABORT" the text MSG 17 when its work is over. The main window hands them every
// frame it does not handle itself while their read mode is set.
//
//   CGebReadDlg    reads the stored charge records of exchange A, then of exchange B
//   CGebAnrDlg     reads the stored call lists
//   CGebTlnDelDlg  deletes the stored charge records of both exchanges
//   CGebAnrDelDlg  deletes the stored call lists
//   CAnlReadDlg    reads the system data (anl_read.h)
//
// Every request of a read or delete is guarded by a 5000 ms answer timer. A read that does not
// end normally (an error answer, no answer, the link lost, the window closed) is incomplete:
// the records it got stay in memory, present and unsaved, and the exchange is known to hold
// records that were not read, which the delete question then says.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "kit/kit.h"
#include "platform/messages.h"

class CReadWindow : public UIW_WINDOW {
 public:
  ~CReadWindow() override;
  // -204 (first made current) queues EVT_READ_START; EVT_READ_START connects and starts the
  // read once; -20 (the window closes) ends the read at the main window.
  EVENT_TYPE Event(const UI_EVENT& event) override;
  // A frame handed on by the main window (which frees the buffer).
  virtual void ReceiveFrame(plat::WPARAM wParam, const unsigned char* buf) = 0;
  // The first request of the read (the main window's StartReadOut).
  virtual void StartRequests() = 0;
  // The read or delete ends where it stands: the link was lost (MSG_LINK_LOST), nothing
  // answered (MSG_LINK_TIMEOUT), or the window closes (0, nothing shown). Nothing happens
  // before the first request or after the end.
  virtual void Interrupt(int reasonMsg) { (void)reasonMsg; }
  // The user closes the window (close box, its button, or the program's end): the work stops
  // as Interrupt(0) stops it.
  virtual void Closing() { Interrupt(0); }
  // The work has not ended yet (also while it waits for the login).
  virtual bool Running() const = 0;

  void ShowStatus(const char* text);
  void ShowDone(const char* text);  // the status line, and the abort button takes MSG 17

  UIW_STRING* StatusText = nullptr;
  UIW_BUTTON* AbortButton = nullptr;
  int Started = 0;
  bool RequestsStarted = false;  // the first request has gone out (it goes out once)
  const int Mode;  // the read mode the window runs in
  std::unique_ptr<kit::Timer> AnswerTimer;  // runs while a request waits for its answer
  // A request went out and its answer has not come. When the window closes so, the answer
  // may still be on its way: the session is given up, so that it reaches no later job.
  bool AnswerOwed = false;

 protected:
  // Loads "GEB_READ_DLG", sets the mode and g_ReadUnit := 0, names the window (null keeps
  // the stored name), finds its two children, centres and adds itself.
  CReadWindow(int mode, const char* name);
  void ArmAnswerTimer();  // a request goes out: its answer is owed
  void StopAnswerTimer();
  void AnswerCame();      // the answer to the request in flight arrived
};

// A read of one store (charges or call list) of both exchanges, block by block.
class CStoreReadDlg : public CReadWindow {
 public:
  void Interrupt(int reasonMsg) override;
  // A read stopped by closing its window says how many records it got (MSG_READ_STOPPED).
  void Closing() override;
  bool Running() const override { return !Stopped; }
  // The start of the next block by the program's own count, so that an exchange that
  // repeats a wrong start index cannot keep the read going.
  std::uint16_t NextStart = 0;
  bool Requested = false;  // a request has gone out
  bool Stopped = false;    // ended, complete or not

 protected:
  CStoreReadDlg(int mode, const char* name, int* incomplete) : CReadWindow(mode, name), Incomplete(incomplete) {}
  // The answer of this read's item that a frame holds, after the filters every reader shares:
  // false for any other frame and after the end. An error answer, and records of A sent
  // under another unit byte, end the read incomplete.
  bool TakeAnswer(plat::WPARAM wParam, const unsigned char* buf, unsigned char item);
  void Requesting();  // a request is going out: its answer is waited for
  void EndComplete();                     // both exchanges finished
  void EndIncomplete(const std::string& status);  // empty: nothing shown
  virtual int Count() const = 0;
  virtual void KeepRecords() = 0;  // sorted, date range, present and unsaved (count above 0)

 private:
  int* Incomplete;
};

class CGebReadDlg : public CStoreReadDlg {
 public:
  CGebReadDlg();    // drops the charges in memory
  ~CGebReadDlg() override;  // records read (complete or not) open or refresh the charge list
  void ReceiveFrame(plat::WPARAM wParam, const unsigned char* buf) override;
  void StartRequests() override { RequestRecords(0, 0); }
  void RequestRecords(std::uint16_t start, std::uint8_t unit);

 private:
  void UnitFinished();
  int Count() const override;
  void KeepRecords() override;
};

class CGebAnrDlg : public CStoreReadDlg {
 public:
  CGebAnrDlg();  // drops the call list in memory
  ~CGebAnrDlg() override;  // entries read (complete or not) open or refresh the call list
  void ReceiveFrame(plat::WPARAM wParam, const unsigned char* buf) override;
  void StartRequests() override { RequestEntries(0, 0); }
  void RequestEntries(std::uint16_t start, std::uint8_t unit);

 private:
  void UnitFinished();
  int Count() const override;
  void KeepRecords() override;
};

// Deletes one store of both exchanges: the request to unit 0, then on its answer to unit 1.
// An answer to exchange B's request that carries unit byte 0 is the form a single exchange
// answers in: there is no exchange B, and the delete is done.
class CStoreDelDlg : public CReadWindow {
 public:
  void ReceiveFrame(plat::WPARAM wParam, const unsigned char* buf) override;
  void StartRequests() override { SendDelete(0); }
  void Interrupt(int reasonMsg) override;
  bool Running() const override { return !Finished; }

 protected:
  CStoreDelDlg(int mode, const char* name, unsigned char item, int doneMsg, int startMsg, int* incomplete);
  void SendDelete(std::uint8_t unit);

 private:
  unsigned char Item;
  int DoneMsg;
  int* Incomplete;
  bool Requested = false;
  bool Finished = false;
};

class CGebTlnDelDlg : public CStoreDelDlg {
 public:
  CGebTlnDelDlg();
};
class CGebAnrDelDlg : public CStoreDelDlg {
 public:
  CGebAnrDelDlg();
};

// 1 while the exchange is known to hold records (entries) that were not read: set when a read
// ends incomplete, cleared by a complete read and by a delete of both exchanges.
extern int g_GebReadIncomplete;
extern int g_AnrReadIncomplete;

// While a read or delete of the stored data has its work outstanding, no data file may
// replace the records it is filling: true (and the user told) then. Once it has ended, its
// window may still be open.
bool RefuseFileWhileReading();

// Where a finished read opens or refreshes its list window; the list windows install these
// (nothing happens while they are null).
extern void (*g_ShowGebList)();
extern void (*g_ShowAnrList)();
// Whenever a read or delete changes the records in memory (its start empties them, its end,
// complete or not, leaves what it got), an open list shows them through these.
extern void (*g_RefreshGebList)();
extern void (*g_RefreshAnrList)();

// Charge reads: at most this many answers of eight records per exchange.
inline constexpr int GEB_RECORDS_PER_ANSWER = 8;
inline constexpr int GEB_RECORDS_PER_UNIT = 1000;
inline constexpr int ANR_ENTRIES_PER_ANSWER = 10;
inline constexpr int ANR_ENTRIES_PER_UNIT = 75;

// How long a request of a read or delete may wait for its answer.
inline constexpr unsigned long ANSWER_TIMEOUT_MS = 5000;

// Texts of the reads and deletes.
inline constexpr int MSG_READ_NO_ANSWER = 940;     // %d records read: incomplete
inline constexpr int MSG_READ_LINK_LOST = 941;     // %d records read: incomplete
inline constexpr int MSG_READ_ERROR_ANSWER = 942;  // %c the exchange, %d records read
inline constexpr int MSG_DELETE_B_REFUSED = 943;   // B refused, A's store is already deleted
// A delete cut short after exchange A's store was deleted. No answer to B's request, which
// went out: B may be deleted too (a stopped server may still carry it out). The line gone
// before B's answer: B is not.
inline constexpr int MSG_DELETE_B_NO_ANSWER = 913;
inline constexpr int MSG_DELETE_B_LINK_LOST = 914;
// Cut short while A's answer was owed: A may be deleted, B is not.
inline constexpr int MSG_DELETE_A_LINK_LOST = 915;
inline constexpr int MSG_DELETE_A_NO_ANSWER = 916;
inline constexpr int MSG_DELETE_LOSES_GEB = 945;   // %d unsaved charges, lost by the delete: save first?
inline constexpr int MSG_DELETE_LOSES_ANR = 946;
inline constexpr int MSG_DELETE_UNREAD_GEB = 947;  // the exchange may hold unread charges: delete?
inline constexpr int MSG_DELETE_UNREAD_ANR = 948;
inline constexpr int MSG_OPEN_WHILE_READING = 949; // no data file is opened during a read
inline constexpr int MSG_READ_STOPPED = 953;       // %d records read: the window was closed
inline constexpr int MSG_ANL_NO_ANSWER = 911;      // the system data read incomplete: no answer
inline constexpr int MSG_ANL_LINK_LOST = 912;      // the system data read incomplete: link lost
