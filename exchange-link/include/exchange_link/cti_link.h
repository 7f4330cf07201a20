// The link protocol that carries frames over a byte line: control bytes, timer ids, limits.
//
// Every byte 0xE0..0xEF is a control byte; a data byte in that range travels escaped as
// 0xE0 followed by its low nibble. A frame goes: E2 (sender) / E3 (receiver) / frame bytes 1 to
// count and the checksum, escaped, then E8 / E4 or E5. E6 / E7 is the reset handshake.
#pragma once

inline constexpr unsigned char CTI_LINK_ESC = 0xE0;
inline constexpr unsigned char CTI_LINK_POKE = 0xE1;
inline constexpr unsigned char CTI_LINK_RTS = 0xE2;
inline constexpr unsigned char CTI_LINK_READY = 0xE3;
inline constexpr unsigned char CTI_LINK_ACK = 0xE4;
inline constexpr unsigned char CTI_LINK_NAK = 0xE5;
inline constexpr unsigned char CTI_LINK_RESET = 0xE6;
inline constexpr unsigned char CTI_LINK_RESET_ACK = 0xE7;
inline constexpr unsigned char CTI_LINK_END = 0xE8;

// One-shot link timers, by number.
inline constexpr int CTI_TIMER_RX = 1;     // gap inside a frame being received
inline constexpr int CTI_TIMER_RESET = 2;  // waiting for E7 after E6
inline constexpr int CTI_TIMER_RTS = 3;    // waiting for E3 after E2
inline constexpr int CTI_TIMER_IDLE = 4;   // receiver idle: send a reset
inline constexpr int CTI_TIMER_ACK = 5;    // waiting for E4/E5 after a frame
inline constexpr int CTI_TIMER_COUNT = 6;  // ids 0 to 5; id 0 is never started

inline constexpr int CTI_SEND_TRIES = 3;
inline constexpr int CTI_SEND_RING_SIZE = 1000;

// A received frame and its checksum occupy buffer bytes 1 to L. L stays below 255 so that it
// can never be mistaken for CTI_WP_RAW_BLOCK; longer frames are rejected.
inline constexpr int CTI_LINK_MAX_RECEIVED = 254;
