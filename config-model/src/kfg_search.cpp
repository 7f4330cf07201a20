// Lookups shared by the transfer, the listing and the windows: extension numbers, port
// numbers and port walks.
#include <cstring>
#include <string_view>

#include "config_model/kfg_record.h"
#include "config_model/text_field.h"
#include "config_model/text_tables.h"
#include "exchange_link/cti_pack.h"
#include "exchange_link/cti_session.h"

namespace {

// Both MSN port kinds carry a ten-entry MSN table and are treated alike here.
bool IsMsnKind(std::uint8_t kind) { return kind == PORT_KIND_MSN || kind == PORT_KIND_MSN_S; }

bool ValidPort(int port) { return port >= 0 && port < KFG_PORT_COUNT; }

}  // namespace

// Walks the slots that NextTln yields, starting from -1, and returns the first slot whose number
// matches exactly, or -1 if none does.
int CKfgRecord::FindTlnByNumber(const char* text) const {
  if (text == nullptr) return -1;
  for (int s = NextTln(-1, 1); s >= 0; s = NextTln(s, 1))
    if (std::strcmp(KfgSystemBlock.TlnNumbers[s], text) == 0) return s;
  return -1;
}

// The BCD number is unpacked into a buffer of four digits plus a terminator. An empty result
// returns -1. Unlike FindTlnByNumber, every slot below UsedSlots() is searched directly.
int CKfgRecord::FindTlnByBcd(const unsigned char* bcd, int len) const {
  if (bcd == nullptr || len <= 0) return -1;
  char number[5];
  CtiUnpackDigits4(bcd, len, number);
  if (number[0] == 0) return -1;
  const int end = UsedSlots();
  for (int s = 0; s < end; ++s)
    if (std::strcmp(KfgSystemBlock.TlnNumbers[s], number) == 0) return s;
  return -1;
}

// data is a run of records, each a length byte followed by that many number bytes. Records fill
// list entries from first onward and stop at count, at listSize or at the end of data. A zero
// length clears its entry. For example, data {2, a, b, 0} fills list[first] from bytes a and b and
// clears list[first+1].
void UnpackBcdNumbers(char (*list)[25], int listSize, int first, int count,
                      const unsigned char* data, int dataLen) {
  if (list == nullptr || data == nullptr || first < 0) return;
  int pos = 0;
  for (int i = 0; i < count && first + i < listSize && pos < dataLen; ++i) {
    const int len = data[pos++];
    char* entry = list[first + i];
    if (len == 0) {
      SetText(entry, 25, "");
      continue;
    }
    // The number's bytes as far as they were received, padded with fillers.
    unsigned char packed[25];
    std::memset(packed, 0xFF, sizeof packed);
    // At most 12 bytes are kept, and never more than remain. pos still advances by the full
    // length, so the next length byte is read from the right place. A length that runs past the
    // data ends the loop.
    int take = len < 12 ? len : 12;
    if (take > dataLen - pos) take = dataLen - pos;
    std::memcpy(packed, data + pos, static_cast<std::size_t>(take));
    char text[25];
    CtiUnpackDigits24(packed, sizeof packed, text);
    SetText(entry, 25, text);
    pos += len;
  }
}

// Clears all three outputs, then returns 0 for a null or empty text or for MEN text 258. Otherwise
// it searches unit 0 and then unit 1. unit becomes 1 only when a second unit exists, so a match in
// unit 0 reports unit 0. MSN ports compare all ten MSNs, and DDI ports compare their number. On a
// match it returns 1 with port and msn set.
int CKfgRecord::FindPortOfNumber(const char* text, int& port, int& msn, int& unit) const {
  port = msn = unit = 0;
  if (text == nullptr || text[0] == 0 || std::string_view(text) == MenText(258)) return 0;
  for (int u = 0; u < 2; ++u) {
    if (u == 1) {
      if (Units[1] == nullptr) break;
      unit = 1;
    }
    const CAnlUnit* a = Units[u];
    if (a == nullptr) continue;
    for (int k = 0; k < KFG_PORT_COUNT; ++k) {
      if (!a->Ports[k].Present) continue;
      const std::uint8_t kind = a->Ports[k].Kind;
      if (IsMsnKind(kind) && a->MsnTables[k] != nullptr) {
        for (int m = 0; m < 10; ++m) {
          if (FieldEquals(a->MsnTables[k]->Entries[m].Msn, text)) {
            port = k;
            msn = m;
            return 1;
          }
        }
      } else if (kind == PORT_KIND_DDI && a->DdiPorts[k] != nullptr &&
                 FieldEquals(a->DdiPorts[k]->Number, text)) {
        port = k;
        msn = 0;
        return 1;
      }
    }
  }
  return 0;
}

void CKfgRecord::GetPortNumber(char* dst, int dstSize, int port, int msn, int unitFlag) const {
  // Any non-zero unitFlag selects unit 1. If no table or MSN matches, dst is left as it was.
  const CAnlUnit* a = Units[unitFlag == 0 ? 0 : 1];
  if (dst == nullptr || dstSize <= 0 || a == nullptr || !ValidPort(port)) return;
  const std::uint8_t kind = a->Ports[port].Kind;
  if (kind == PORT_KIND_DDI && a->DdiPorts[port] != nullptr) {
    SetText(dst, static_cast<std::size_t>(dstSize), FieldText(a->DdiPorts[port]->Number));
  } else if (IsMsnKind(kind) && a->MsnTables[port] != nullptr && msn >= 0 && msn < 10) {
    SetText(dst, static_cast<std::size_t>(dstSize),
            FieldText(a->MsnTables[port]->Entries[msn].Msn));
  }
}

int CKfgRecord::NextInternalS0Port(int port) const {
  // The unit comes from the current CTI session. The search starts after port, and any port below
  // -1 starts at 0. A port matches when its kind text equals MEN text 3. Returns -1 when none is
  // left.
  const CAnlUnit* a = Units[g_CtiUnit.load() == 0 ? 0 : 1];
  if (a == nullptr) return -1;
  for (int p = port < -1 ? 0 : port + 1; p < KFG_PORT_COUNT; ++p)
    if (std::string_view(a->GetPortKindText(p)) == MenText(3)) return p;
  return -1;
}

int CKfgRecord::NextExternalPortOfUnit(int port, int unit) const {
  const CAnlUnit* a = Units[unit == 0 ? 0 : 1];
  if (a == nullptr) return -1;
  // A port counts as external if it is of an MSN kind or its kind text equals MEN text 2.
  for (int p = port < -1 ? 0 : port + 1; p < KFG_PORT_COUNT; ++p) {
    if (IsMsnKind(a->Ports[p].Kind) || std::string_view(a->GetPortKindText(p)) == MenText(2))
      return p;
  }
  return -1;
}

// Uses the unit selected in the current CTI session. Returns -1 when there is no record.
int NextExternalPort(int port) {
  if (g_KfgRecord == nullptr) return -1;
  return g_KfgRecord->NextExternalPortOfUnit(port, g_CtiUnit.load() == 0 ? 0 : 1);
}
