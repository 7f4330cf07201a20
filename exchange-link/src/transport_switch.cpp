/*
 * Routes opening, closing, the window handle and outgoing frames to the serial, CAPI or DDE
 * transport according to g_CtiMode, and treats any mode that is neither serial nor CAPI as DDE.
 * Every frame and raw block is counted and passed to the test taps under the frame lock before it
 * is dispatched.
 */
#include "exchange_link/cti_capi.h"
#include "exchange_link/cti_dde.h"
#include "exchange_link/cti_serial.h"
#include "exchange_link/cti_session.h"
#include "exchange_link/cti_transport.h"

std::atomic<unsigned char> g_CtiMode{CTI_MODE_DDE};

namespace {
CtiSendTap g_tap;     // set and called under the frame lock
CtiSendTap g_rawTap;  // likewise
std::atomic<std::uint32_t> g_sent{0};
}

std::uint32_t CtiFramesSent() { return g_sent.load(); }

void CtiSetSendTap(CtiSendTap tap) {
  CtiFrameLock lock;
  g_tap = std::move(tap);
}

void CtiSetRawSendTap(CtiSendTap tap) {
  CtiFrameLock lock;
  g_rawTap = std::move(tap);
}

bool CtiModeIsCapi(unsigned char mode) {
  return mode == CTI_MODE_CAPI_WAIT || mode == CTI_MODE_CAPI_DIAL || mode == CTI_MODE_CAPI_WAIT_2K;
}
bool CtiModeIsDde(unsigned char mode) { return mode != CTI_MODE_SERIAL && !CtiModeIsCapi(mode); }

int CtiOpen(plat::HWND hwnd, unsigned short port, int baudIndex) {
  // The DDE side gets the window in every mode.
  CtiDdeSetWindow(hwnd);
  unsigned char mode = g_CtiMode.load();
  if (mode == CTI_MODE_SERIAL) return CtiSerialOpen(hwnd, port, baudIndex);
  if (CtiModeIsCapi(mode)) return CtiCapiOpen(hwnd);
  return CtiDdeOpen();
}

void CtiSetWindow(plat::HWND hwnd, int) {
  CtiDdeSetWindow(hwnd);
  unsigned char mode = g_CtiMode.load();
  if (mode == CTI_MODE_SERIAL) CtiSerialSetWindow(hwnd);
  else if (CtiModeIsCapi(mode)) CtiCapiSetWindow(hwnd);
}

int CtiClose() {
  unsigned char mode = g_CtiMode.load();
  if (mode == CTI_MODE_SERIAL) return CtiSerialClose();
  if (CtiModeIsCapi(mode)) return CtiCapiClose();
  return CtiDdeClose();
}

int CtiSendFrame(unsigned char* frame, int count) {
  CtiFrameLock lock;
  // The frame's first byte is set to count here, before the tap sees the frame.
  frame[0] = static_cast<unsigned char>(count);
  ++g_sent;
  if (g_tap) g_tap(frame, count);
  unsigned char mode = g_CtiMode.load();
  if (mode == CTI_MODE_SERIAL) {
    // The serial link queues the frame and reports nothing back, so this path always returns 1.
    CtiSerialLinkSend(frame, count);
    return 1;
  }
  if (CtiModeIsCapi(mode)) return CtiCapiLinkSend(frame, count);
  return CtiDdeSend(frame, count);
}

int CtiSendRaw(const unsigned char* bytes, int count) {
  CtiFrameLock lock;
  // The tap and the counter see raw blocks in every mode, but only a CAPI mode sends them; the
  // other modes return 0.
  if (g_rawTap) g_rawTap(bytes, count);
  ++g_sent;
  if (!CtiModeIsCapi(g_CtiMode.load())) return 0;
  return CtiCapiSendRaw(bytes, count);
}
