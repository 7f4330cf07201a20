// ISDN transport through a CAPI 2.0 driver and the link protocol over the B channel.
#pragma once
#include "platform/messages.h"

int CtiCapiOpen(plat::HWND hwnd);
void CtiCapiSetWindow(plat::HWND hwnd);
int CtiCapiClose();
void CtiCapiLinkSend(const unsigned char* frame, int count);

// Sends the bytes as one B-channel block outside the link protocol (bit-reversed, closed by
// 0xFF) while the B channel is up; 0 when it is down.
int CtiCapiSendRaw(const unsigned char* bytes, int count);
// Raw mode: blocks from the exchange reach the window unprocessed (a firmware download).
void CtiCapiSetRawMode();
void CtiCapiClearRawMode();
