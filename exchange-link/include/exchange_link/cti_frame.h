// The exchange message frame, its type byte, and how received frames reach a window.
//
// Frame layout (byte 0 is the length byte the transports use; bytes 1 on go to the exchange):
//   0 count = 9 + n | 1 0xAA | 2 0xE0 | 3 sequence | 4 unit | 5-6 link id, low byte first
//   7 type = class * 16 + operation | 8 item | 9 n | 10.. n data bytes (big-endian values)
#pragma once
#include <cstdint>

#include "platform/messages.h"

inline constexpr int CTI_FRAME_SIZE = 256;
inline constexpr int CTI_FRAME_MAX_DATA = 246;

inline constexpr int CTI_OFS_COUNT = 0;
inline constexpr int CTI_OFS_SYNC1 = 1;
inline constexpr int CTI_OFS_SYNC2 = 2;
inline constexpr int CTI_OFS_SEQ = 3;
inline constexpr int CTI_OFS_UNIT = 4;
inline constexpr int CTI_OFS_LINK_ID = 5;
inline constexpr int CTI_OFS_TYPE = 7;
inline constexpr int CTI_OFS_ITEM = 8;
inline constexpr int CTI_OFS_N = 9;
inline constexpr int CTI_OFS_DATA = 10;

inline constexpr unsigned char CTI_FRAME_SYNC1 = 0xAA;
inline constexpr unsigned char CTI_FRAME_SYNC2 = 0xE0;
inline constexpr unsigned char CTI_UNIT_LOGIN = 0xFF;
inline constexpr unsigned char CTI_CLIENT_TYPE = 14;

// Message classes (high nibble of the type byte).
inline constexpr int K_CTI_ANL = 1;
inline constexpr int K_CTI_POR = 2;
inline constexpr int K_CTI_GEB = 3;
inline constexpr int K_CTI_ORG = 4;
inline constexpr int K_CTI_TLN = 5;
inline constexpr int K_CTI_AUX = 6;
inline constexpr int K_CTI_STA = 10;
inline constexpr int K_CTI_OFF = 11;
inline constexpr int K_CTI_VBG = 12;
inline constexpr int K_CTI_EVT = 13;
inline constexpr int K_CTI_TST = 14;
inline constexpr int K_CTI_FAB = 15;

// Operations (low nibble of a request).
inline constexpr int K_CTI_GET = 0;
inline constexpr int K_CTI_SET = 1;
inline constexpr int K_CTI_ADD = 2;
inline constexpr int K_CTI_DEL = 3;
inline constexpr int K_CTI_CMD = 4;
inline constexpr int K_CTI_RSP = 5;
inline constexpr int K_CTI_OK = 6;
inline constexpr int K_CTI_ERR = 7;

inline constexpr unsigned char CTI_ANSWER = 0x08;
inline constexpr unsigned char CTI_ERROR = 0x04;

constexpr unsigned char CtiType(int cls, int op) { return static_cast<unsigned char>(cls * 16 + op); }

// Type bytes as they arrive: the exchange's own requests, and the answers and error answers
// to the program's requests, by operation and class.
inline constexpr unsigned char CTI_GET_ANL = CtiType(K_CTI_ANL, K_CTI_GET);  // also the poll
inline constexpr unsigned char CTI_DEL_ANL = CtiType(K_CTI_ANL, K_CTI_DEL);
inline constexpr unsigned char CTI_GET_EVT = CtiType(K_CTI_EVT, K_CTI_GET);
inline constexpr unsigned char CTI_ANSWER_ANL = CtiType(K_CTI_ANL, K_CTI_GET) | CTI_ANSWER;
inline constexpr unsigned char CTI_ANSWER_POR = CtiType(K_CTI_POR, K_CTI_GET) | CTI_ANSWER;
inline constexpr unsigned char CTI_ANSWER_GEB = CtiType(K_CTI_GEB, K_CTI_GET) | CTI_ANSWER;
inline constexpr unsigned char CTI_ANSWER_ORG = CtiType(K_CTI_ORG, K_CTI_GET) | CTI_ANSWER;
inline constexpr unsigned char CTI_ANSWER_TLN = CtiType(K_CTI_TLN, K_CTI_GET) | CTI_ANSWER;
inline constexpr unsigned char CTI_ANSWER_AUX = CtiType(K_CTI_AUX, K_CTI_GET) | CTI_ANSWER;
inline constexpr unsigned char CTI_SET_ANSWER_ANL = CtiType(K_CTI_ANL, K_CTI_SET) | CTI_ANSWER;
inline constexpr unsigned char CTI_DEL_ANSWER_ANL = CtiType(K_CTI_ANL, K_CTI_DEL) | CTI_ANSWER;
inline constexpr unsigned char CTI_ERROR_ANL = CTI_ANSWER_ANL | CTI_ERROR;
inline constexpr unsigned char CTI_ERROR_POR = CTI_ANSWER_POR | CTI_ERROR;
inline constexpr unsigned char CTI_ERROR_GEB = CTI_ANSWER_GEB | CTI_ERROR;
inline constexpr unsigned char CTI_ERROR_ORG = CTI_ANSWER_ORG | CTI_ERROR;
inline constexpr unsigned char CTI_ERROR_TLN = CTI_ANSWER_TLN | CTI_ERROR;

// Items of the session messages.
inline constexpr unsigned char ANL_LINK_ID = 0;
inline constexpr unsigned char ANL_POLL = 32;  // GET from the exchange, answered with 0x18/32

// The 24 printable names: classes 0 to 15, then the eight operations.
inline constexpr int CTI_NAME_COUNT = 24;
const char* CtiName(int index);                  // "UNKNOWN 0" .. "K_CTI_FAB", "K_CTI_GET" ..
const char* CtiClassName(int cls);               // names[cls & 15]
const char* CtiOperationName(int op);            // names[16 + (op & 7)]

// Delivery to the receiving window.
inline constexpr plat::UINT WM_CTI_FRAME = plat::WM_USER;
inline constexpr plat::WPARAM CTI_WP_LINK_LOST = 0;
inline constexpr plat::WPARAM CTI_WP_LINK_BACK = 1;
inline constexpr plat::WPARAM CTI_WP_LISTEN_FAILED = 2;  // the ISDN card refused the listen
// The CTI server ended the conversation. It is a lost link with no way back: the receiver ends
// what runs as it does on CTI_WP_LINK_LOST, and closes only when that loses nothing.
inline constexpr plat::WPARAM CTI_WP_SERVER_ENDED = 3;
// The ISDN card took the exchange's call in a listen mode; the login follows at once.
inline constexpr plat::WPARAM CTI_WP_CALL_UP = 4;
inline constexpr plat::WPARAM CTI_WP_RAW_BLOCK = 255;

// Posts WM_CTI_FRAME. A buffer (from plat::LocalAlloc) belongs to the window from here on;
// when the window is gone the buffer is freed at once. Returns whether it was queued.
bool CtiPostFrame(plat::HWND hwnd, plat::WPARAM wParam, void* buffer);

// Frees the buffer of a received WM_CTI_FRAME, whatever its wParam (the receiver calls it for
// every WM_CTI_FRAME it takes; link-state messages carry none).
void CtiFreeFrame(plat::WPARAM wParam, plat::LPARAM lParam);

// The number of data bytes a received frame really holds: its n, bounded by what arrived
// (link transports: wParam = bytes received including two checksum bytes; DDE: wParam = the
// server's count byte, or the bytes that arrived after it when fewer) and by the buffer.
// Readers of answer data never look further than this.
int CtiFrameDataLen(plat::WPARAM wParam, const unsigned char* buf);

// True when the frame carries the link id of the current session (and one is set).
bool CtiFrameIsOwnSession(const unsigned char* buf);
