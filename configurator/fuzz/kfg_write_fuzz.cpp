// Arbitrary answers to the write-back over a prepared record: the first byte picks the
// models (and whether the next eight bytes bend the record's counts and port kinds), then the
// input is cut into answers (control, type, item, n, data). A control byte with bit 0 set
// answers the request that went out last (bit 1: as an error answer), so runs reach deep
// into the sequence. Nothing may be read outside the frame or the record, and no answer may
// put more than one request on the line.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "config_model/kfg_record.h"
#include "config_model/lvfv.h"
#include "config_model/text_tables.h"
#include "configurator/kfg_write.h"
#include "exchange_link/cti_frame.h"
#include "exchange_link/cti_session.h"
#include "exchange_link/cti_transport.h"

namespace {
class NullJob : public IKfgWriteJob {
 public:
  void ElemInfo(const char*) override {}
  void SessionClosed() override {}
  void ModelRefused() override {}
  void WriteComplete() override {}
};
// The model names and the texts the record and the write-back compare.
const char* Texts(TextTableId table, int n) {
  if (table != TEXT_MEN) return nullptr;
  switch (n) {
    case 0: return "none";
    case 1: return "MSN";
    case 2: return "DDI";
    case 3: return "S0";
    case 4: return "link";
    case 100: return "--:--";
    case 181: return "A";
    case 258: return "no MSN";
    default: return nullptr;
  }
}
char g_names[7][8] = {"M742", "M741", "M740", "M310", "M520", "M521", "M522"};
int g_sent = 0;
unsigned char g_lastType = 0, g_lastItem = 0;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static bool once = [] {
    g_CtiMode = CTI_MODE_DDE;
    SetTextLookup(Texts);
    for (int i = 0; i < 7; ++i) g_Lvfv[9 + i] = g_names[i];
    CtiSetSendTap([](const unsigned char* f, int) {
      ++g_sent;
      g_lastType = f[CTI_OFS_TYPE];
      g_lastItem = f[CTI_OFS_ITEM];
    });
    return true;
  }();
  (void)once;
  if (size < 1) return 0;
  CKfgRecord record;
  g_KfgRecord = &record;
  static const char* const kModels[] = {"M742", "M741", "M740", "M520", "M521", "M522", "M310"};
  const bool pair = (data[0] & 0x80) != 0;
  record.KfgSystemBlock.Anlagenart = pair ? ANLAGENART_PAIR : ANLAGENART_SINGLE;
  record.NewConfiguration(kModels[data[0] % 7], pair ? kModels[(data[0] >> 3) % 7] : nullptr);
  const bool bend = (data[0] & 0x40) != 0;
  ++data;
  --size;
  if (bend && size >= 8) {
    KfgSystemData& s = record.KfgSystemBlock;
    CAnlUnit& u = *record.Units[0];
    s.TlnCount = data[0];
    s.FirmenEin = static_cast<signed char>(data[1]);
    s.MohMode = static_cast<signed char>(data[2]);
    for (int p = 0; p < 4; ++p) u.Ports[p].Kind = data[3 + p];
    u.AnalogCount = data[7] & 0x0F;
    u.TfeCount = data[7] >> 4;
    u.Rs232Count = data[7] >> 5;
    data += 8;
    size -= 8;
  }
  KfgWriteReset();
  g_CtiUnit = 0;
  g_lastType = 0x10;
  g_lastItem = 20;  // the job control's GET ANL_KFG_START
  NullJob job;
  while (size >= 4) {
    unsigned char frame[CTI_FRAME_SIZE] = {};
    const int n = data[3] % (CTI_FRAME_MAX_DATA + 1);
    const int have = static_cast<int>(size) - 4 < n ? static_cast<int>(size) - 4 : n;
    const bool reply = data[0] & 1;
    unsigned char type = reply ? static_cast<unsigned char>(g_lastType | CTI_ANSWER) : data[1];
    if (reply && (data[0] & 2)) type = static_cast<unsigned char>(type | CTI_ERROR);
    frame[CTI_OFS_COUNT] = static_cast<unsigned char>(9 + have);
    frame[CTI_OFS_UNIT] = data[0] >> 7;
    frame[CTI_OFS_TYPE] = type;
    frame[CTI_OFS_ITEM] = reply ? g_lastItem : data[2];
    frame[CTI_OFS_N] = data[3];
    std::memcpy(frame + CTI_OFS_DATA, data + 4, static_cast<std::size_t>(have));
    g_sent = 0;
    KfgWriteStep(&job, static_cast<plat::WPARAM>(11 + have), frame);
    if (g_sent > 1) __builtin_trap();  // more than one request for one answer
    data += 4 + have;
    size -= static_cast<std::size_t>(4 + have);
  }
  g_KfgRecord = nullptr;
  g_CtiUnit = 0;
  return 0;
}
