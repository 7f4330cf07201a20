// Serial-line transport and its link protocol.
//
// The port (COM1..COM4, see platform/serial_port.h) is read by a reader thread that feeds the
// link; link timers run on the timer service and fire on the GUI thread; results reach the
// transport's window only as posted WM_CTI_FRAME messages. One mutex serialises every event
// of the link, whichever thread raises it; what an event sends is written in one write after
// it, in the order sent.
#pragma once
#include "exchange_link/cti_link.h"
#include "platform/messages.h"

// Opens COMn at the speed of the baud index (0 2400, 1 4800, 2 9600) and starts the reader;
// 1 on success, 0 when the port cannot be opened (or one is open already). A port whose other
// end hung up is closed and opened anew.
//
// A hang-up of the other end (a pty whose master closed, a device gone) is a lost link at once:
// CTI_WP_LINK_LOST is posted once (not when the keep-alive reported the loss already), the
// link drops what it had to send and takes no more frames, and g_LinkUp is cleared on the GUI
// thread, so that the next job opens the port anew. A peer that only stops (the pty stays
// open) is found lost by the keep-alive, as before.
int CtiSerialOpen(plat::HWND hwnd, unsigned short port, int baudIndex);
void CtiSerialSetWindow(plat::HWND hwnd);
// Ends the reader, resets the link, lowers DTR and closes the port; 0 when none was open.
int CtiSerialClose();
// Reads what waits, up to max bytes; 0 when nothing waits or the read fails.
int CtiSerialRead(unsigned char* buffer, int max);
// Writes the bytes within the port's write time-out; 0 when the port reports the write failed.
int CtiSerialWrite(const unsigned char* bytes, int count);

// The link protocol. LinkSend copies the frame (byte 0 = count) and sends it or lets it wait;
// a frame with count 0 is ignored, and so is every frame while no port is open.
void CtiSerialLinkSend(const unsigned char* frame, int count);
// Bytes from the line, one event per byte, in order; what they make the link send is written
// once, after the last of them.
void CtiSerialLinkReceive(plat::HWND hwnd, const unsigned char* bytes, int count);
// The single entry of both machines: a byte (timerId 0) or the expiry of link timer timerId.
void CtiSerialLinkEvent(plat::HWND hwnd, unsigned char byte, int timerId);
void CtiSerialLinkSendControl(plat::HWND hwnd, unsigned char byte);
// Stops the link timers, puts both machines idle and discards every frame not yet sent.
void CtiSerialLinkReset(plat::HWND hwnd);

// The state of the link machines (tests and diagnostics).
struct CtiSerialLinkState {
  bool open = false;
  CtiSendState sender = CtiSendState::Idle;
  CtiRecvState receiver = CtiRecvState::Idle;
  int waiting = 0;   // frames in the send ring
  int triesLeft = 0;
  int pokes = 0;
  bool lossReported = false;
  int duplicates = 0;  // repeated frames acknowledged and not delivered
  int rejected = 0;    // frames answered with a rejection
  bool lineGone = false;  // the other end hung up the open port
  bool timerRunning[6] = {};
};
CtiSerialLinkState CtiSerialLinkGetState();
