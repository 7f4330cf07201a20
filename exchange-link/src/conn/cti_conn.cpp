/*
 * Forwards link commands to the optional CapiOps function pointers and reads handles from the
 * global connection record. When a pointer is unset, the call returns 0 or does nothing. Hang-up
 * clears g_LinkUp even when nothing is called.
 */
#include "exchange_link/cti_conn.h"

int g_LinkUp = 0;
CtiConnRecord* g_CtiConn = nullptr;
CapiOps g_CapiOps;

int ShellCapiLoad(int blockSize) {
  if (!g_CapiOps.Load) return 0;
  // The block size is recorded in the connection record before the load is attempted.
  if (g_CtiConn) g_CtiConn->MaxBDataLen = blockSize;
  return g_CapiOps.Load("capi2032.dll", blockSize);
}

int ShellCapiListen() { return g_CapiOps.Listen ? g_CapiOps.Listen() : 0; }

int ShellCapiDial() {
  if (!g_CapiOps.Dial) return 0;
  return g_CapiOps.Dial(g_CtiConn ? g_CtiConn->OwnEntry : nullptr, nullptr);
}

void ShellCapiHangUp() {
  if (g_CapiOps.HangUp && g_CtiConn) g_CapiOps.HangUp(g_CtiConn->ApplId, g_CtiConn->Ncci, g_CtiConn->Plci);
  g_LinkUp = 0;
}

void ShellCapiLinkStopTimers(plat::HWND hwnd) {
  if (g_CapiOps.LinkStopTimers) g_CapiOps.LinkStopTimers(hwnd);
}
