// The serial transport is not built yet: opening it fails.
#include "exchange_link/cti_serial.h"

int CtiSerialOpen(plat::HWND, unsigned short, int) { return 0; }
void CtiSerialSetWindow(plat::HWND) {}
int CtiSerialClose() { return 0; }
void CtiSerialLinkSend(const unsigned char*, int) {}
