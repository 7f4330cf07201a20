// The connection record of the ISDN transport and the ISDN calls a program's main window
// makes, behind a table (g_CapiOps). The programs fill the table with the CAPI transport at
// start-up (CtiCapiInstallOps); left empty, as tests of other parts leave it, the driver
// counts as not installed. Both programs use it.
#pragma once
#include <atomic>
#include <cstdint>
#include <thread>

#include "platform/messages.h"

struct TelbEntry;  // the phone-book entry of the own ISDN number (common's phone book)

// B-channel block sizes: the usual one, and the large one of the modes that move firmware.
inline constexpr int CAPI_BLOCK_SIZE = 256;
inline constexpr int CAPI_BLOCK_SIZE_LARGE = 2048;

// A link to the exchange is open (set by the main window's connect, cleared when it closes).
extern int g_LinkUp;

// Fields the receive thread writes and the GUI thread reads are atomic.
struct CtiConnRecord {
  std::atomic<int> Controller{0};  // 1 when the threads start; 0 after "illegal controller"
  std::atomic<unsigned> ApplId{0};  // 0: no CAPI application registered
  std::atomic<unsigned> Ncci{0};
  std::atomic<unsigned> Plci{0};
  int MaxLogicalConnection = 0;
  int MaxBDataBlocks = 0;
  int MaxBDataLen = CAPI_BLOCK_SIZE;
  int MessageBufferSize = 0;  // also the limit of one received DATA_B3_IND
  std::atomic<std::uint16_t> DataHandle{0};
  std::atomic<std::uint16_t> MessageNumber{0};
  std::atomic<std::uint16_t> Info{0};
  std::atomic<std::uint16_t> Cip{0};
  std::atomic<std::uint16_t> Flags{0};
  std::atomic<std::uint16_t> ConfHandle{0};
  std::atomic<std::uint16_t> DataLength{0};
  std::atomic<std::uint16_t> DisconnectReason{0};
  std::atomic<std::uint16_t> DisconnectB3Reason{0};
  char CallingNumber[25] = {};
  char CalledNumber[25] = {};
  std::atomic<int> ReceiveRun{0}, SendRun{0}, LinkUpRun{0};
  std::thread SendThread, LinkUpThread, ReceiveThread;  // not joinable while the thread does not exist
  TelbEntry* OwnEntry = nullptr;
  std::atomic<int> RawMode{0};
  int CapiAllowed = 0;  // an incoming call may be taken
  int DialInAgain = 0;  // listen again on the next job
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
// Fills g_CapiOps with the CAPI transport (capi/capi_transport.cpp). ownNumber makes the own
// phone-book entry the caller's and writes its number as the calling number (the phone book
// lives above this library); the threads' start calls it.
using CtiOwnNumberFn = void (*)(TelbEntry* own, char* calling, int size);
void CtiCapiInstallOps(CtiOwnNumberFn ownNumber);

int ShellCapiLoad(int blockSize);
int ShellCapiListen();
int ShellCapiDial();
void ShellCapiHangUp();  // also clears g_LinkUp
void ShellCapiLinkStopTimers(plat::HWND hwnd);
