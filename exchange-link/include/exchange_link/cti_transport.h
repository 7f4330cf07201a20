// The transport switch: four calls that hide whether frames travel over the serial line,
// an ISDN B channel or a conversation with the CTI server.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>

#include "platform/messages.h"

inline constexpr unsigned char CTI_MODE_DDE = 0;  // every value not listed below
inline constexpr unsigned char CTI_MODE_SERIAL = 1;
inline constexpr unsigned char CTI_MODE_CAPI_WAIT = 2;
inline constexpr unsigned char CTI_MODE_CAPI_DIAL = 4;
inline constexpr unsigned char CTI_MODE_CAPI_WAIT_2K = 8;

// The transport in use; must not change while a transport is open.
extern std::atomic<unsigned char> g_CtiMode;

bool CtiModeIsCapi(unsigned char mode);
bool CtiModeIsDde(unsigned char mode);

int CtiOpen(plat::HWND hwnd, unsigned short port, int baudIndex);
void CtiSetWindow(plat::HWND hwnd, int ignored);
int CtiClose();
// Writes count into frame byte 0 and hands the frame to the transport.
int CtiSendFrame(unsigned char* frame, int count);
// How many frames and raw blocks were handed to a transport so far (wraps): a caller tells
// by it whether a step of its own sent anything.
std::uint32_t CtiFramesSent();

// Observes every frame handed to a transport, after its count byte is written (tests, traces).
using CtiSendTap = std::function<void(const unsigned char* frame, int count)>;
void CtiSetSendTap(CtiSendTap tap);

// Hands bytes to the B channel as they are, bypassing the link protocol (only the request
// that leaves download mode goes this way); does nothing outside the ISDN modes. Observed by
// the raw tap (given the bytes and their number).
int CtiSendRaw(const unsigned char* bytes, int count);
void CtiSetRawSendTap(CtiSendTap tap);
