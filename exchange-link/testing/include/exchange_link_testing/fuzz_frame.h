// Received frames made of a fuzzer's bytes, for the targets that feed a program's main window
// as the link delivers to it. In is anything with Byte() and Empty() (kit::test::FuzzInput).
#pragma once
#include <cstddef>
#include <cstdint>

#include "exchange_link/cti_frame.h"
#include "platform/messages.h"

namespace linktest {

// The sync bytes and the link id; unit and sequence are the target's.
inline void StartFuzzFrame(unsigned char* buf, std::uint16_t link) {
  buf[CTI_OFS_SYNC1] = CTI_FRAME_SYNC1;
  buf[CTI_OFS_SYNC2] = CTI_FRAME_SYNC2;
  buf[CTI_OFS_LINK_ID] = static_cast<unsigned char>(link & 0xFF);
  buf[CTI_OFS_LINK_ID + 1] = static_cast<unsigned char>(link >> 8);
}

// The type (typeByte picks one of types, a larger byte is taken as it is), item, n and as much
// data as the input wants and still has, and the count; returns the number of data bytes.
template <class In, std::size_t N>
int FinishFuzzFrame(unsigned char* buf, std::uint8_t typeByte, const unsigned char (&types)[N], In& in) {
  buf[CTI_OFS_TYPE] = typeByte < N ? types[typeByte] : typeByte;
  buf[CTI_OFS_ITEM] = in.Byte();
  buf[CTI_OFS_N] = in.Byte();
  int have = 0;
  const int want = in.Byte() % (CTI_FRAME_MAX_DATA + 1);
  while (have < want && !in.Empty()) buf[CTI_OFS_DATA + have++] = in.Byte();
  buf[CTI_OFS_COUNT] = static_cast<unsigned char>(9 + have);
  return have;
}

// What the transport says arrived is never one of its control words: those take the count.
inline plat::WPARAM FuzzFrameWord(plat::WPARAM wParam, int have) {
  if (wParam == CTI_WP_LINK_LOST || wParam == CTI_WP_LINK_BACK || wParam == CTI_WP_RAW_BLOCK) return 9 + have;
  return wParam;
}

}  // namespace linktest
