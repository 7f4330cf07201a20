// Loads arbitrary bytes as a phone-book file, then sorts, looks up, edits and saves the book
// and loads the saved text again.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "common/settings.h"
#include "common/telb_book.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::strcpy(g_EigeneLkz, "0049");
  std::strcpy(g_EigeneOkz, "030");
  auto book = std::make_unique<TelbBook>();
  std::string bytes(reinterpret_cast<const char*>(data), size);
  int n = LoadTelbText(*book, bytes, "fuzz.tlb", [](const TelbNotice&) {});
  if (n < 0 || n > TELB_MAX_ENTRIES || TelbCount(*book) != n) std::abort();

  for (int i = 0; i < n; ++i) {
    const TelbEntry& e = *book->Order[i];
    // A nameless entry is kept; every text still ends inside its field.
    if (strnlen(e.Name, sizeof e.Name) == sizeof e.Name || strnlen(e.Rnr, sizeof e.Rnr) == sizeof e.Rnr) std::abort();
    char text[25];
    std::snprintf(text, sizeof text, "%s", e.Rnr);
    FindTelbNameByNumber(*book, text, sizeof text, 1);
    std::snprintf(text, sizeof text, "%s%s", e.Okz, e.Rnr);
    FindTelbNameByNumber(*book, text, sizeof text, 0);
  }
  if (n > 0) {
    TelbRemove(*book, n / 2);
    TelbEntry e{};
    std::strcpy(e.Name, "x");
    if (TelbAppend(*book, e) < 0) std::abort();
    SortTelbByNumber(*book, 3);
  }

  std::string saved = FormatTelbFile(*book);
  auto again = std::make_unique<TelbBook>();
  int m = LoadTelbText(*again, saved, "fuzz.tlb", [](const TelbNotice&) {});
  if (m > TelbCount(*book)) std::abort();
  return 0;
}
