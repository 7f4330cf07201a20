// The link protocol that carries frames over a byte line: control bytes, timer ids, limits and
// the states of its two machines.
//
// Every byte 0xE0..0xEF is a control byte; a data byte in that range travels escaped as
// CTI_LINK_ESC followed by its low nibble. A frame goes: CTI_LINK_RTS (sender) /
// CTI_LINK_READY (receiver) / frame bytes 1 to count and the checksum, escaped, then
// CTI_LINK_END / CTI_LINK_ACK or CTI_LINK_NAK. CTI_LINK_RESET / CTI_LINK_RESET_ACK is the
// reset handshake.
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

// The control range is 0xE0..0xEF: its high nibble, and the low nibble an escape carries.
inline constexpr unsigned char CTI_LINK_CONTROL_HIGH = 0xE0;
inline constexpr unsigned char CTI_LINK_CONTROL_LOW = 0x0F;
constexpr bool IsControlByte(unsigned char b) { return (b & 0xF0) == CTI_LINK_CONTROL_HIGH; }

// One-shot link timers, by number.
inline constexpr int CTI_TIMER_RX = 1;     // gap inside a frame being received
inline constexpr int CTI_TIMER_RESET = 2;  // waiting for CTI_LINK_RESET_ACK after CTI_LINK_RESET
inline constexpr int CTI_TIMER_RTS = 3;    // waiting for CTI_LINK_READY after CTI_LINK_RTS
inline constexpr int CTI_TIMER_IDLE = 4;   // receiver idle: send a reset
inline constexpr int CTI_TIMER_ACK = 5;    // waiting for CTI_LINK_ACK / CTI_LINK_NAK after a frame
inline constexpr int CTI_TIMER_COUNT = 6;  // ids 0 to 5; id 0 is never started

inline constexpr int CTI_SEND_TRIES = 3;
inline constexpr int CTI_SEND_RING_SIZE = 1000;
// A stalled frame being received is poked this often before the receiver resets.
inline constexpr int CTI_RECEIVE_POKES = 4;

// A received frame and its checksum occupy buffer bytes 1 to L. L stays below 255 so that it
// can never be mistaken for CTI_WP_RAW_BLOCK; longer frames are rejected.
inline constexpr int CTI_LINK_MAX_RECEIVED = 254;

// The sender's states (the numbers are the ones the link's tables use).
enum class CtiSendState : unsigned char {
  Idle = 0,
  WaitReady = 4,  // CTI_LINK_RTS sent, CTI_TIMER_RTS running
  WaitAck = 5,    // the frame sent, CTI_TIMER_ACK running
};

// The receiver's states.
enum class CtiRecvState : unsigned char {
  Idle = 0,
  ResetSent = 1,  // CTI_LINK_RESET sent, CTI_TIMER_RESET running
  Receiving = 2,
  Escape = 3,     // after CTI_LINK_ESC: the next byte is the low nibble of a data byte
  Delivered = 6,  // a frame delivered; more data bytes start the next frame without a request
};

// "idle", "wait-ready", "wait-ack"; "idle", "reset-sent", "receiving", "escape", "delivered".
const char* CtiStateName(CtiSendState state);
const char* CtiStateName(CtiRecvState state);
