// The CTI server conversation is not built yet: opening it fails.
#include "exchange_link/cti_dde.h"

int CtiDdeOpen() { return 0; }
void CtiDdeSetWindow(plat::HWND) {}
int CtiDdeClose() { return 0; }
int CtiDdeSend(const unsigned char*, int) { return 0; }
