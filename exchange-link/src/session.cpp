/*
 * Builds the session's request frames in the shared buffer g_CtiFrame under the frame lock and
 * sends them through CtiSendRequest. CtiPrepareFrame fills the head of the frame, and each builder
 * adds the type, item, n and data. Login clears the link id and draws a new nonce, which
 * CtiSetLinkId later checks against the exchange's echo.
 */
#include "exchange_link/cti_session.h"

#include "exchange_link/cti_transport.h"
#include "platform/clock.h"

unsigned char g_CtiFrame[CTI_FRAME_SIZE];
unsigned char g_CtiSeq = 0x7E;
std::atomic<unsigned char> g_CtiUnit{0};
std::atomic<std::uint16_t> g_CtiLinkId{0};
std::uint16_t g_CtiNonce = 0;
bool g_CtiLoginUsesUnit = false;

// Recursive, so a thread that already holds it can lock it again without blocking itself.
std::recursive_mutex& CtiFrameMutex() {
  static std::recursive_mutex m;
  return m;
}

void CtiPrepareFrame(unsigned char unit) {
  CtiFrameLock lock;
  std::uint16_t lid = g_CtiLinkId.load();
  g_CtiFrame[CTI_OFS_SYNC1] = CTI_FRAME_SYNC1;
  g_CtiFrame[CTI_OFS_SYNC2] = CTI_FRAME_SYNC2;
  g_CtiFrame[CTI_OFS_SEQ] = g_CtiSeq++;
  g_CtiFrame[CTI_OFS_UNIT] = unit;
  g_CtiFrame[CTI_OFS_LINK_ID] = static_cast<unsigned char>(lid & 0xFF);
  g_CtiFrame[CTI_OFS_LINK_ID + 1] = static_cast<unsigned char>(lid >> 8);
}

int CtiSendRequest(unsigned char* frame, int typeToData) {
  CtiFrameLock lock;
  // The count is typeToData plus 6: a login's 5 bytes (type, item, n and two data bytes) give 11,
  // which is 9 plus its 2 data bytes.
  return CtiSendFrame(frame, typeToData + 6);
}

std::uint16_t CtiNextNonce(std::uint16_t x) {
  // Keeps bits 16 to 30 of the product, so the result is in 0..32767; for x = 1, v is 2745024 and
  // the result is 41.
  std::uint32_t v = static_cast<std::uint32_t>(x) * 214013u + 2531011u;
  return static_cast<std::uint16_t>((v >> 16) & 0x7FFF);
}

int CtiLogin(unsigned char clientType) {
  CtiFrameLock lock;
  g_CtiLinkId = 0;
  std::uint16_t x = g_CtiNonce;
  // A zero nonce, at start or after CtiResetSession, is seeded from the clock's calendar seconds.
  if (x == 0) x = static_cast<std::uint16_t>(plat::GetClock().CalendarSeconds() & 0xFFFF);
  g_CtiNonce = CtiNextNonce(x);
  CtiPrepareFrame(g_CtiLoginUsesUnit ? g_CtiUnit.load() : CTI_UNIT_LOGIN);
  g_CtiFrame[CTI_OFS_TYPE] = CtiType(K_CTI_ANL, K_CTI_GET);
  g_CtiFrame[CTI_OFS_ITEM] = ANL_LINK_ID;
  g_CtiFrame[CTI_OFS_N] = 2;
  g_CtiFrame[CTI_OFS_DATA] = static_cast<unsigned char>(g_CtiNonce & 0xFF);
  g_CtiFrame[CTI_OFS_DATA + 1] = clientType;
  return CtiSendRequest(g_CtiFrame, 5);
}

int CtiLogoff() {
  CtiFrameLock lock;
  CtiPrepareFrame(g_CtiUnit.load());
  // Cleared after CtiPrepareFrame, so the logoff frame still carries the old link id.
  g_CtiLinkId = 0;
  g_CtiFrame[CTI_OFS_TYPE] = CtiType(K_CTI_ANL, K_CTI_DEL);
  g_CtiFrame[CTI_OFS_ITEM] = ANL_LINK_ID;
  g_CtiFrame[CTI_OFS_N] = 0;
  return CtiSendRequest(g_CtiFrame, 3);
}

int CtiAnswerAnlItem20() {
  CtiFrameLock lock;
  CtiPrepareFrame(g_CtiUnit.load());
  g_CtiFrame[CTI_OFS_TYPE] = CtiType(K_CTI_ANL, K_CTI_GET) | CTI_ANSWER;
  g_CtiFrame[CTI_OFS_ITEM] = ANL_POLL;
  g_CtiFrame[CTI_OFS_N] = 0;
  return CtiSendRequest(g_CtiFrame, 3);
}

int CtiSetLinkId(std::uint16_t linkId, unsigned char echo) {
  CtiFrameLock lock;
  // A zero id is always taken; any other id is taken only when echo equals the low byte of the
  // nonce the login sent.
  if (linkId == 0 || echo == static_cast<unsigned char>(g_CtiNonce & 0xFF)) {
    g_CtiLinkId = linkId;
    return 1;
  }
  return 0;
}

void CtiResetSession() {
  CtiFrameLock lock;
  for (auto& b : g_CtiFrame) b = 0;
  g_CtiSeq = 0x7E;
  g_CtiUnit = 0;
  g_CtiLinkId = 0;
  g_CtiNonce = 0;
}
