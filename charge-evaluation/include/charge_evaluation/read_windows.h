// The read windows: each loads "GEB_READ_DLG", shows its progress in "TEXT_DATENSATZ" and
// gives "BUTT_ABORT" the text MSG 17 when its work is over. The main window hands them every
// frame it does not handle itself while their read mode is set.
//
//   CGebReadDlg    reads the stored charge records of exchange A, then of exchange B
//   CGebAnrDlg     reads the stored call lists
//   CGebTlnDelDlg  deletes the stored charge records of both exchanges
//   CGebAnrDelDlg  deletes the stored call lists
//   CAnlReadDlg    reads the system data (anl_read.h)
#pragma once
#include <cstdint>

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

  void ShowStatus(const char* text);
  void ShowDone(const char* text);  // the status line, and the abort button takes MSG 17

  UIW_STRING* StatusText = nullptr;
  UIW_BUTTON* AbortButton = nullptr;
  int Started = 0;
  const int Mode;  // the read mode the window runs in

 protected:
  // Loads "GEB_READ_DLG", sets the mode and g_ReadUnit := 0, names the window (null keeps
  // the stored name), finds its two children, centres and adds itself.
  CReadWindow(int mode, const char* name);
};

class CGebReadDlg : public CReadWindow {
 public:
  CGebReadDlg();    // drops the charges in memory
  ~CGebReadDlg() override;  // a finished read opens or refreshes the charge list
  void ReceiveFrame(plat::WPARAM wParam, const unsigned char* buf) override;
  void StartRequests() override { RequestRecords(0, 0); }
  void RequestRecords(std::uint16_t start, std::uint8_t unit);

  // The start of the next block by the program's own count, so that an exchange that
  // repeats a wrong start index cannot keep the read going.
  std::uint16_t NextStart = 0;
  bool Stopped = false;

 private:
  void UnitFinished();
};

class CGebAnrDlg : public CReadWindow {
 public:
  CGebAnrDlg();  // drops the call list in memory
  ~CGebAnrDlg() override;  // a finished read opens or refreshes the call list window
  void ReceiveFrame(plat::WPARAM wParam, const unsigned char* buf) override;
  void StartRequests() override { RequestEntries(0, 0); }
  void RequestEntries(std::uint16_t start, std::uint8_t unit);

  std::uint16_t NextStart = 0;

 private:
  void UnitFinished();
};

// Deletes one store of both exchanges: the request to unit 0, then on its answer to unit 1.
class CStoreDelDlg : public CReadWindow {
 public:
  void ReceiveFrame(plat::WPARAM wParam, const unsigned char* buf) override;
  void StartRequests() override { SendDelete(0); }

 protected:
  CStoreDelDlg(int mode, const char* name, unsigned char item, int doneMsg, int startMsg);
  void SendDelete(std::uint8_t unit);

 private:
  unsigned char Item;
  int DoneMsg;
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

// Where a finished read opens or refreshes its list window; the list windows install these
// (nothing happens while they are null).
extern void (*g_ShowGebList)();
extern void (*g_ShowAnrList)();

// Charge reads: at most this many answers of eight records per exchange.
inline constexpr int GEB_RECORDS_PER_ANSWER = 8;
inline constexpr int GEB_RECORDS_PER_UNIT = 1000;
inline constexpr int ANR_ENTRIES_PER_ANSWER = 10;
inline constexpr int ANR_ENTRIES_PER_UNIT = 75;
