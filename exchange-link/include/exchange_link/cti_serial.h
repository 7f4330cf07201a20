// Serial-line transport and its link protocol.
#pragma once
#include "platform/messages.h"

int CtiSerialOpen(plat::HWND hwnd, unsigned short port, int baudIndex);
void CtiSerialSetWindow(plat::HWND hwnd);
int CtiSerialClose();
void CtiSerialLinkSend(const unsigned char* frame, int count);
