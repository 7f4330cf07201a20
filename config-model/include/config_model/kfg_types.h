// Sizes and small types shared by the configuration's data classes.
#pragma once
#include <cstdint>

inline constexpr int KFG_MAX_PATH = 260;
inline constexpr int KFG_SLOT_COUNT = 81;       // extension slots 0-80; slot 80 is never used
inline constexpr int KFG_UNIT_SLOTS = 40;       // slots per unit: unit 1 starts at slot 40
inline constexpr int KFG_PORT_COUNT = 4;        // ISDN ports per unit
inline constexpr int KFG_MSN_COUNT = 10;        // MSNs per MSN port
inline constexpr int AVA_FLAG_COUNT = 86;
inline constexpr int AVA_PROFILE_COUNT = 5;
inline constexpr int KFG_SLOT_DAYS = 8;         // time slot 0 = all days, 1-7 = Monday-Sunday

// Ring membership flags, one character '0' or '1' per position, without a terminating NUL:
// slot s below TlnCount, TlnCount + 1 the virtual extension, TlnCount + 2 + g call group g.
typedef char AvaFlags[AVA_FLAG_COUNT];
