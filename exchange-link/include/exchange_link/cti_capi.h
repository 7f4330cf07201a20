// ISDN transport through a CAPI 2.0 driver (platform/capi20.h) and the link protocol over the
// B channel.
//
// Threads: the GUI thread opens, dials, listens, hangs up and closes; a receive thread takes
// every message of the driver and answers the indications; a send thread puts the queued
// DATA_B3_REQs one at a time, each after the confirmation of the one before; in the listen
// modes a link-up thread logs in when the exchange's call carries its first byte. All three
// stop cooperatively and are joined at hang-up, close and shut-down.
#pragma once
#include <cstdint>

#include "exchange_link/cti_conn.h"
#include "exchange_link/cti_link.h"
#include "platform/messages.h"

// CAPI info values the transport reports.
inline constexpr unsigned CAPI_NOT_INSTALLED = 0x1009;

// Binds the driver library (the callers' Windows name is mapped to CTI_CAPI_LIB); 0 for an
// empty name or when the library or one of its entry points is missing.
int CtiCapiLoad(const char* name);
unsigned CtiCapiRegister(unsigned maxLogicalConnection, unsigned maxBDataBlocks, unsigned maxBDataLen,
                         unsigned* applId);
unsigned CtiCapiRelease(unsigned applId);
unsigned CtiCapiPutMessage(unsigned applId, unsigned char* message);
unsigned CtiCapiGetMessage(unsigned applId, unsigned char** message);
unsigned CtiCapiInstalled();
unsigned CtiCapiWaitForSignal(unsigned applId, int ms);

int CtiCapiOpen(plat::HWND hwnd);
void CtiCapiSetWindow(plat::HWND hwnd);
// Registers, starts the threads, calls the exchange and waits up to 6000 ms for its first
// byte; 1 when the call came up.
int CtiCapiDial(unsigned applId, int controller, const char* calling, const char* called);
// Puts LISTEN_REQ; 1 when the put succeeded (the confirmation comes later).
int CtiCapiListen(unsigned applId, int controller, const char* text);
int CtiCapiHangUp(unsigned applId, unsigned ncci, unsigned plci);
int CtiCapiClose();
// Open and dial start the threads themselves; kept as the link library's interface for its callers.
int CtiCapiStartThreads();
// Ends the three threads and empties the send queue (shut-down; also part of hang-up and close).
void CtiCapiStopThreads();

// Sends the bytes as one B-channel block outside the link protocol (bit-reversed, closed by
// 0xFF) while the B channel is up; 0 when it is down.
int CtiCapiSendRaw(const unsigned char* bytes, int count);
// One link control byte as a block [2][byte]; 0 with the B channel down. The link reports
// that as a lost link, once: the exchange's disconnect of a connection that was up is reported
// the moment it comes (CTI_WP_LINK_LOST, frames in transit dropped), and control bytes that
// find the channel down later report nothing more until a new connection comes up. A hang-up
// or close of our own reports nothing.
int CtiCapiSendControlBlock(unsigned char byte);
// Raw mode: blocks from the exchange reach the window unprocessed (a firmware download).
void CtiCapiSetRawMode();
void CtiCapiClearRawMode();
unsigned char CtiReverseBits(unsigned char b);

// The link protocol over the B channel.
int CtiCapiLinkSend(const unsigned char* frame, int count);  // 0: refused (too large for a block, ring full)
// The link sends its control bytes itself; kept as the link library's interface for its callers.
void CtiCapiLinkSendControl(plat::HWND hwnd, unsigned char byte);
void CtiCapiLinkReceive(plat::HWND hwnd, const unsigned char* bytes, int count);
// A byte (timerId 0) delivered in a block of n bytes, or the expiry of link timer timerId.
void CtiCapiLinkEvent(plat::HWND hwnd, unsigned char byte, int timerId, int n);
void CtiCapiLinkStopTimers(plat::HWND hwnd);

// Why the latest connect attempt failed, for the user.
enum class CtiCapiFailure {
  None,
  NotLoaded,      // the library or an entry point is missing
  NotInstalled,   // the driver reports CAPI not installed
  Registration,   // the driver refused the registration
  NoController,   // "illegal controller"
  Busy,           // the exchange's line is busy
  Refused,        // the call was refused or cleared before it came up
  NoAnswer,       // no first byte within the dial time-out
};
CtiCapiFailure CtiCapiLastFailure();
// The message number of the text that says so (both programs' tables number them alike);
// 51, the connection cannot be opened, when no reason is known.
int CapiFailureMsg();

// The transport's state (tests and diagnostics).
struct CtiCapiState {
  bool bChannelUp = false;
  bool threadsStarted = false;
  bool sendThread = false, receiveThread = false, linkUpThread = false;
  bool listenConfirmed = false;  // LISTEN_CONF with info 0 arrived
  int queuedBlocks = 0, inProgressBlocks = 0;
  int droppedBlocks = 0;      // received blocks too large for the assembly buffer
  int refusedFrames = 0;      // frames whose block would pass 255 bytes
  int waitErrors = 0;         // failed waits of the receive thread (a spin shows here)
  CtiSendState sender = CtiSendState::Idle;
  CtiRecvState receiver = CtiRecvState::Idle;
  bool timerRunning[CTI_TIMER_COUNT] = {};
  bool lossReported = false;
};
CtiCapiState CtiCapiGetState();
