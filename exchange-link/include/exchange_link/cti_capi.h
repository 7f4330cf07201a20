// ISDN transport through a CAPI 2.0 driver and the link protocol over the B channel.
#pragma once
#include "platform/messages.h"

int CtiCapiOpen(plat::HWND hwnd);
void CtiCapiSetWindow(plat::HWND hwnd);
int CtiCapiClose();
void CtiCapiLinkSend(const unsigned char* frame, int count);
