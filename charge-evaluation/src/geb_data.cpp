/*
 * Keeps the charge records and the Anr entries as in-memory images, each with flags for whether it
 * is present and whether it is unsaved, and turns a packed 12-byte number into text. Records and
 * entries are added only through the append functions, which keep each count within its capacity.
 * ClearImages empties both images and resets their flags and date ranges together.
 */
#include "charge_evaluation/geb_data.h"

#include <cstring>
#include <initializer_list>

CGebImage g_GebImage;
CAnrImage g_AnrImage;
int g_GebPresent = 0;
int g_AnrPresent = 0;
int g_GebUnsaved = 0;
int g_AnrUnsaved = 0;
CDateRange g_GebDateRange;
CDateRange g_AnrDateRange;

// Returns false without writing when the image is full, so Count never passes GEB_IMAGE_RECORDS;
// otherwise the record is copied into the next free slot.
bool AppendGebRecord(const CGebRecord& r) {
  if (g_GebImage.Header.Count >= GEB_IMAGE_RECORDS) return false;
  g_GebImage.Records[g_GebImage.Header.Count++] = r;
  return true;
}

bool AppendAnrEntry(const CAnrEntry& e) {
  if (g_AnrImage.Header.Count >= ANR_IMAGE_ENTRIES) return false;
  g_AnrImage.Entries[g_AnrImage.Header.Count++] = e;
  return true;
}

// Only the counts are reset: old records stay in the arrays but lie beyond Count, so any reader
// that checks Count sees none.
void ClearImages() {
  g_GebImage.Header.Count = 0;
  g_AnrImage.Header.Count = 0;
  g_GebPresent = g_AnrPresent = 0;
  g_GebUnsaved = g_AnrUnsaved = 0;
  g_GebDateRange = CDateRange{};
  g_AnrDateRange = CDateRange{};
}

namespace {
struct CallTypeText {
  std::uint8_t Code;
  const char* Text;
};
const CallTypeText kCallTypes[] = {
    {CALL_TYPE_PRIVAT, "Privatgespr\xE4" "ch"},
    {CALL_TYPE_ENTPARKT, "entparkt"},
    {CALL_TYPE_REVERSE, "Reverse Charging"},
    {CALL_TYPE_CREDITCARD, "Creditkartengespr\xE4" "ch"},
    {CALL_TYPE_CFU, "Umleitung CFU"},
    {CALL_TYPE_CFB, "Umleitung CFB"},
    {CALL_TYPE_CFNR, "Umleitung CFNR"},
    {CALL_TYPE_CD, "Umleitung CD"},
    {CALL_TYPE_CT, "Umleitung CT"},
};

// The character of one nibble, or 0 when it ends the number.
char NibbleChar(int nibble) {
  // Nibbles 0 to 9 become digits and 0xA and 0xB become the two keypad signs; 0xC to 0xF end the
  // number.
  if (nibble <= 9) return static_cast<char>('0' + nibble);
  if (nibble == 0xA) return '#';
  if (nibble == 0xB) return '*';
  return 0;
}
}  // namespace

void FormatRnrText(char* dst, const std::uint8_t* number12) {
  // A first byte equal to a call-type code stands for the whole number, and its fixed text
  // replaces the digits.
  for (const CallTypeText& t : kCallTypes) {
    if (number12[0] == t.Code) {
      std::strcpy(dst, t.Text);
      return;
    }
  }
  int k = 0;
  for (int i = 0; i < 12; ++i) {
    // The high nibble comes first: a byte 0x3F gives '3', and its F nibble then ends the number.
    for (int nibble : {number12[i] >> 4, number12[i] & 0x0F}) {
      char c = NibbleChar(nibble);
      if (!c) {
        dst[k] = 0;
        return;
      }
      dst[k++] = c;
    }
  }
  // Reached only when all 24 nibbles gave characters, so dst then holds 24 characters and needs 25
  // bytes.
  dst[k] = 0;
}
