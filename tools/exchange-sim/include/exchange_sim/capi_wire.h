// The socket between the fake CAPI library (loaded by a program through CTI_CAPI_LIB) and the
// exchange's CAPI face: one SOCK_SEQPACKET packet per call or message, an op byte first, then
// little-endian dwords. The library's side lives in fakecapi/, the face's in capi_face.cpp.
#pragma once
#include <cstdint>

namespace sim::capiwire {

// The environment variable that names the face's socket for the fake library.
inline constexpr char kSocketEnv[] = "CTI_FAKE_CAPI_SOCKET";

// Library to face, each answered by the same letter in lower case and an info dword.
inline constexpr std::uint8_t kInstalled = 'I';  // -> 'i' info
inline constexpr std::uint8_t kRegister = 'R';   // u32 x3 -> 'r' info, appl
inline constexpr std::uint8_t kRelease = 'X';    // u32 appl -> 'x' info
inline constexpr std::uint8_t kPut = 'P';        // u32 appl, message (and a DATA_B3_REQ's data) -> 'p' info
// Face to library, unasked: one CAPI message, a DATA_B3_IND's data behind it.
inline constexpr std::uint8_t kMessage = 'M';
// Face to library: the registration is gone (wakes a waiting get with "illegal application").
inline constexpr std::uint8_t kReleased = 'Z';

inline void PutU32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
inline std::uint32_t GetU32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

}  // namespace sim::capiwire
