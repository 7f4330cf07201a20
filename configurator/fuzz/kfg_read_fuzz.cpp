// Arbitrary answers to the read-out chain: a record is set up as a read-out finds it after a
// few real answers, then every input is cut into frames (type, item, n, data) and handed to
// the driver in turn. Nothing may be read or written outside the frame or the record.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "config_model/kfg_record.h"
#include "configurator/kfg_read.h"
#include "exchange_link/cti_frame.h"
#include "exchange_link/cti_session.h"
#include "exchange_link/cti_transport.h"

namespace {
class NullJob : public IKfgReadJob {
 public:
  void ElemInfo(const char*) override {}
  void ReadComplete() override {}
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static bool once = [] {
    g_CtiMode = CTI_MODE_DDE;
    CtiSetSendTap([](const unsigned char*, int) {});
    return true;
  }();
  (void)once;
  CKfgRecord record;
  g_KfgRecord = &record;
  g_CtiUnit = 0;
  KfgReadReset();
  NullJob job;
  // Start from a unit of any model: the first byte picks it.
  static const char* const kModels[] = {"M742", "M741", "M740", "M520", "M521", "M522", "M310"};
  if (size > 0) {
    record.NewConfiguration(kModels[data[0] % 7], (data[0] & 0x80) ? "M520" : nullptr);
    record.KfgSystemBlock.Anlagenart = (data[0] & 0x80) ? ANLAGENART_PAIR : ANLAGENART_SINGLE;
    g_CtiUnit = (data[0] & 0x40) ? 1 : 0;
    ++data;
    --size;
  }
  while (size >= 3) {
    unsigned char frame[CTI_FRAME_SIZE] = {};
    const int n = data[2] % (CTI_FRAME_MAX_DATA + 1);
    const int have = static_cast<int>(size) - 3 < n ? static_cast<int>(size) - 3 : n;
    frame[CTI_OFS_COUNT] = static_cast<unsigned char>(9 + have);
    frame[CTI_OFS_TYPE] = data[0];
    frame[CTI_OFS_ITEM] = data[1];
    frame[CTI_OFS_N] = data[2];
    std::memcpy(frame + CTI_OFS_DATA, data + 3, static_cast<std::size_t>(have));
    KfgReadStep(&job, static_cast<plat::WPARAM>(11 + have), frame);
    data += 3 + have;
    size -= static_cast<std::size_t>(3 + have);
  }
  g_KfgRecord = nullptr;
  g_CtiUnit = 0;
  return 0;
}
