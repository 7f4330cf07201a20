// Session state and the session messages: the one frame buffer, sequence number, unit byte,
// link id and login nonce; login, logoff and the poll answer.
//
// Building a frame in g_CtiFrame and handing it to the transport is one step: every builder
// holds a CtiFrameLock from CtiPrepareFrame until CtiSendRequest has returned.
#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>

#include "exchange_link/cti_frame.h"

extern unsigned char g_CtiFrame[CTI_FRAME_SIZE];
extern unsigned char g_CtiSeq;                     // next sequence number; starts at 0x7E
extern std::atomic<unsigned char> g_CtiUnit;      // unit byte of every request but the login
extern std::atomic<std::uint16_t> g_CtiLinkId;    // 0 while not logged in
extern std::uint16_t g_CtiNonce;                  // random number of the last login

// The login frame's unit byte: 0xFF (configuration program) or g_CtiUnit (charge program).
extern bool g_CtiLoginUsesUnit;

// Serialises frame building and sending between the GUI thread and a link-up thread.
std::recursive_mutex& CtiFrameMutex();
class CtiFrameLock {
 public:
  CtiFrameLock() : lock_(CtiFrameMutex()) {}

 private:
  std::lock_guard<std::recursive_mutex> lock_;
};

// Writes frame bytes 1 to 6 and consumes a sequence number.
void CtiPrepareFrame(unsigned char unit);
// Sends the prepared frame; typeToData = 3 + n (type, item, n and the data bytes).
int CtiSendRequest(unsigned char* frame, int typeToData);

int CtiLogin(unsigned char clientType);
int CtiLogoff();
int CtiAnswerAnlItem20();
// Takes the link id of a login answer when its echo matches the last nonce's low byte or the
// id is 0; returns 1 when it was taken.
int CtiSetLinkId(std::uint16_t linkId, unsigned char echo);

// One step of the login's random number generator (exposed for tests).
std::uint16_t CtiNextNonce(std::uint16_t x);

// Puts the session back to its start state (tests).
void CtiResetSession();
