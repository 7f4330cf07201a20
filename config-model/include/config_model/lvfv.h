// The LVFV texts of the storage file ("LVFV_TABELLE"): model names, system types,
// announcement languages, the country, charge and PTT defaults and two option switches.
// Item n lives at index n - 1; the storage-file loader fills the array at start-up.
#pragma once

inline constexpr int LVFV_COUNT = 50;

inline char* g_Lvfv[LVFV_COUNT] = {};

// Item n (1 to 50), or the empty text for a number outside the table or an item not loaded.
inline const char* Lvfv(int n) {
  if (n < 1 || n > LVFV_COUNT || g_Lvfv[n - 1] == nullptr) return "";
  return g_Lvfv[n - 1];
}
