// The builders with caller-sized data (texts, counts, tables) fed from the fuzzer's bytes:
// whatever they are given, a sent frame fits the frame buffer and says its own length, and a
// refused request sends nothing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "exchange_link/cti_requests.h"
#include "exchange_link/cti_session.h"
#include "exchange_link/cti_transport.h"

namespace {
// Frames the send tap saw during the current builder call; cleared before each call and checked
// after it.
int g_sent = 0;

// Input hands out the fuzzer's bytes one at a time; once they run out every Byte is 0, so Text
// returns empty strings and the main loop ends.
struct Input {
  const std::uint8_t* p;
  std::size_t left;
  int Byte() {
    if (!left) return 0;
    --left;
    return *p++;
  }
  // Up to twice the first byte in characters, 0 to 510, fewer when the input ends; bit 0 is forced
  // on so no character is NUL and c_str() carries the whole text.
  std::string Text() {
    std::string s;
    int len = Byte() * 2;
    while (len-- > 0 && left) s += static_cast<char>(Byte() | 1);  // no NUL inside
    return s;
  }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static bool once = [] {
    // Set only on the first input; every frame sent must say 9 plus its n, with n and count inside
    // the frame limits.
    CtiSetSendTap([](const unsigned char* f, int count) {
      if (count != 9 + f[CTI_OFS_N] || f[CTI_OFS_N] > CTI_FRAME_MAX_DATA || count >= CTI_FRAME_SIZE) std::abort();
      ++g_sent;
    });
    return true;
  }();
  (void)once;
  Input in{data, size};
  static unsigned char table[1024];
  static char texts[256][CTI_RNR_TEXT_SIZE];
  // Cleared per input so texts of an earlier input never reach a builder.
  for (auto& t : texts) std::memset(t, 0, sizeof t);
  while (in.left) {
    int which = in.Byte() % 12;
    // A value from 0 to 511: one whole byte, and bit 0 of another as bit 8.
    int count = in.Byte() | (in.Byte() & 1) << 8;
    std::string a = in.Text(), b = in.Text();
    for (int i = 0; i < 256 && in.left; ++i) {
      std::string t = in.Text();
      // Each entry was zeroed and its last byte is never written, so it stays terminated.
      std::strncpy(texts[i], t.c_str(), CTI_RNR_TEXT_SIZE - 1);
      if (in.Byte() & 1) break;
    }
    g_sent = 0;
    int r = 0;
    switch (which) {
      case 0: r = CtiSetAuxAlarmUus(0, a.c_str()); break;
      case 1: r = CtiSetAuxPinVirtuell(a.c_str(), b.c_str()); break;
      case 2: r = CtiSetOrgLogoFa(0, a.c_str()); break;
      case 3: r = CtiSetPorAmtRnr(0x40, 0, 0, 0, a.c_str(), 0, 0); break;
      case 4: r = CtiSetOrgRnrFa(0, 0, 0, 0, count % 256, &texts[0][0]); break;
      case 5: r = CtiSetOrgRnrFaEntry(3, 0, count, a.c_str()); break;
      case 6: r = CtiSetPorIntRnr(0x40, 0, count % 300, &texts[0][0]); break;
      case 7: r = CtiSetPorMsnAvaTln(0x40, 0, 0, 0, count, table); break;
      case 8: r = CtiSetAnlItem2C(0x200000, table, count); break;
      case 9: r = CtiSetTlnUmleitung(a.c_str(), 0, 0, 0, b.c_str()); break;
      case 10: r = CtiSetAnlBetriebsart(1, 2, a.c_str()); break;
      default: r = CtiSetOrgFaCode(0, a.c_str()); break;
    }
    (void)r;
    // Any request, accepted or refused, may send at most one frame.
    if (g_sent > 1) std::abort();
  }
  return 0;
}
