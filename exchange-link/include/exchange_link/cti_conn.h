// The connection record of the ISDN transport and the ISDN calls a program's main window
// makes, behind a table that the ISDN transport fills once it is built into the program. With
// the table empty the driver counts as not installed: loading fails, so a read or a job in an
// ISDN mode waits without a link, as it does when the driver is missing. Both programs use it.
#pragma once
#include "platform/messages.h"

struct TelbEntry;  // the phone-book entry of the own ISDN number (common's phone book)

// B-channel block sizes: the usual one, and the large one of the modes that move firmware.
inline constexpr int CAPI_BLOCK_SIZE = 256;
inline constexpr int CAPI_BLOCK_SIZE_LARGE = 2048;

// A link to the exchange is open (set by the main window's connect, cleared when it closes).
extern int g_LinkUp;

struct CtiConnRecord {
  unsigned ApplId = 0;  // 0: no CAPI application registered
  unsigned Ncci = 0;
  unsigned Plci = 0;
  int MaxBDataLen = CAPI_BLOCK_SIZE;
  int CapiAllowed = 0;  // an incoming call may be taken
  int DialInAgain = 0;  // listen again on the next job
  TelbEntry* OwnEntry = nullptr;
};
extern CtiConnRecord* g_CtiConn;

struct CapiOps {
  int (*Load)(const char* library, int blockSize) = nullptr;  // 1 when the driver is bound
  int (*Listen)() = nullptr;                                  // 1 when listening
  int (*Dial)(const TelbEntry* own, const char* called) = nullptr;  // 1 when connected
  void (*HangUp)(unsigned applId, unsigned ncci, unsigned plci) = nullptr;
  void (*LinkStopTimers)(plat::HWND hwnd) = nullptr;
  void (*StopThreads)() = nullptr;  // the receive and send threads, at shut-down
};
extern CapiOps g_CapiOps;

int ShellCapiLoad(int blockSize);
int ShellCapiListen();
int ShellCapiDial();
void ShellCapiHangUp();  // also clears g_LinkUp
void ShellCapiLinkStopTimers(plat::HWND hwnd);
