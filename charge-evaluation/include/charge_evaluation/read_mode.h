// Which read window runs, and which exchange it reads.
#pragma once
#include <cstdint>

inline constexpr int READ_MODE_NONE = 0;     // no session
inline constexpr int READ_MODE_IDLE = 1;     // a read window has closed; the link may be up
inline constexpr int READ_MODE_GEB = 2;      // reading the stored charge records
inline constexpr int READ_MODE_ANR = 3;      // reading the stored call list
inline constexpr int READ_MODE_GEB_DEL = 4;  // deleting the stored charge records
inline constexpr int READ_MODE_ANR_DEL = 5;  // deleting the stored call list
inline constexpr int READ_MODE_ANL = 6;      // reading the system data

extern int g_ReadMode;
extern std::uint8_t g_ReadUnit;   // 0 exchange A (single or master unit), 1 exchange B (slave)
extern int g_BExchangePresent;    // the system-data read saw a port that links to exchange B

// A read or delete of the stored data runs (the menu refuses the next one).
inline bool ReadRunning() { return g_ReadMode > READ_MODE_IDLE; }

// Program events.
inline constexpr int EVT_READ_START = 5000;
