/*
 * Sends get and delete requests for two stored lists to the exchange. Each request carries a
 * 16-bit value, built in the shared CTI frame for the given unit and sent through CtiSendRequest.
 */
#include "charge_evaluation/off_requests.h"

#include "exchange_link/cti_session.h"

namespace {
int SendOff(unsigned char type, unsigned char item, std::uint16_t value, std::uint8_t unit) {
  // The lock is held while the shared g_CtiFrame is filled and sent.
  CtiFrameLock lock;
  CtiPrepareFrame(unit);
  g_CtiFrame[CTI_OFS_TYPE] = type;
  g_CtiFrame[CTI_OFS_ITEM] = item;
  g_CtiFrame[CTI_OFS_N] = 2;
  // The value goes low byte first. Example: 0x1234 is sent as 0x34, 0x12.
  g_CtiFrame[CTI_OFS_DATA] = static_cast<unsigned char>(value & 0xFF);
  g_CtiFrame[CTI_OFS_DATA + 1] = static_cast<unsigned char>(value >> 8);
  return CtiSendRequest(g_CtiFrame, 3 + 2);
}
}  // namespace

// The get requests pass a start value and the delete requests pass a value. Each result is the
// result of CtiSendRequest.
int CtiGetOffItem0B(std::uint16_t start, std::uint8_t unit) { return SendOff(CTI_GET_OFF, OFF_GEBUEHREN, start, unit); }
int CtiGetOffItem04(std::uint16_t start, std::uint8_t unit) { return SendOff(CTI_GET_OFF, OFF_ANRUFLISTE, start, unit); }
int CtiDelOffItem0B(std::uint16_t value, std::uint8_t unit) { return SendOff(CTI_DEL_OFF, OFF_GEBUEHREN, value, unit); }
int CtiDelOffItem04(std::uint16_t value, std::uint8_t unit) { return SendOff(CTI_DEL_OFF, OFF_ANRUFLISTE, value, unit); }
