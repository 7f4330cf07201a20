// The ten speed-dial numbers of one answer, as the exchange may send them: two bytes of start
// index, then length bytes and packed digits in any shape. The book the numbers go into and the
// duplicate clean-up that follows must stay within their entries.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "common/telb_book.h"
#include "configurator/kwz_jobs.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  TelbBook& book = CreateTelbBook();
  ClearTelb(book);
  book.Loaded = 1;
  // A few entries the numbers may match.
  TelbEntry e{};
  std::snprintf(e.Name, sizeof e.Name, "Meier");
  std::snprintf(e.Rnr, sizeof e.Rnr, "1234");
  e.Kwz = 105;
  TelbAppend(book, e);
  const int start = ReadU16BE(data);
  DecodeOrgRnrFa(nullptr, start, data + 2, static_cast<int>(size - 2));
  RemoveDuplicateKwz(nullptr);
  for (int i = 0; i < TelbCount(book); ++i) {
    const TelbEntry& t = *book.Order[i];
    if (t.Kwz != 0 && (t.Kwz < KWZ_FIRST || t.Kwz > KWZ_LAST)) __builtin_trap();
  }
  return 0;
}
