// The client side of the conversation with the CTI server (service "CtiServer", topic "Cti").
#pragma once
#include "platform/messages.h"

// Opens the conversation and its ten advise loops; 1 when the loop on the last item was granted.
int CtiDdeOpen();
void CtiDdeSetWindow(plat::HWND hwnd);
int CtiDdeClose();
// Pokes count + 1 bytes of the frame (its count byte first) on "CtiSend0"; 0 when that fails.
int CtiDdeSend(const unsigned char* frame, int count);
