// The client side of the conversation with the CTI server (service "CtiServer", topic "Cti").
//
// Open: up to 5 connection attempts; when none succeeds the server program "Pelso98.EXE" is
// started once and 5 more attempts follow, each with a 2000 ms pause after it. Then advise
// loops on "CtiSend0" to "CtiSend9" (up to 5 tries each); only the loop on "CtiSend9" decides
// whether the open succeeded. A server that is there but does not answer (it has stopped)
// ends the open at once: no more attempts, no server program; and all the open's waits on the
// server together last at most one transaction's 10 s time-out. Frames go out as pokes on
// "CtiSend0"; a poke the server leaves unanswered for 10 s ends the conversation silently
// (the job's answer time-out reports it). Advise data reaches the
// window as WM_CTI_FRAME with a 256-byte local-heap block; the end of the conversation by the
// server reaches it as WM_CTI_FRAME with CTI_WP_SERVER_ENDED and no block. Everything runs on
// the GUI thread.
#pragma once
#include <string>

#include "platform/dde.h"
#include "platform/messages.h"

// Opens the conversation and its ten advise loops; 1 when the loop on the last item was granted.
int CtiDdeOpen();
void CtiDdeSetWindow(plat::HWND hwnd);
int CtiDdeClose();
// Pokes count + 1 bytes of the frame (its count byte first) on "CtiSend0"; 0 when that fails.
int CtiDdeSend(const unsigned char* frame, int count);

// The client callback. Advise data shorter than a frame head (10 bytes), or whose count byte
// is below 9 or 255 (it would read as a link notice or a raw block), is dropped.
unsigned CtiDdeCallback(unsigned type, unsigned format, const std::string& item, const plat::DdeData* data);

// True while the conversation is up (tests).
bool CtiDdeConnected();
