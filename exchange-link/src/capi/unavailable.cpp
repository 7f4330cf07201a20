// The ISDN transport is not built yet: opening it fails.
#include "exchange_link/cti_capi.h"

int CtiCapiOpen(plat::HWND) { return 0; }
void CtiCapiSetWindow(plat::HWND) {}
int CtiCapiClose() { return 0; }
void CtiCapiLinkSend(const unsigned char*, int) {}
int CtiCapiSendRaw(const unsigned char*, int) { return 0; }
void CtiCapiSetRawMode() {}
void CtiCapiClearRawMode() {}
