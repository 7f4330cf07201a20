// CAPI 2.0 messages in the standard's layout: an 8-byte header (total length, application id,
// command, subcommand, message number; little-endian words) and the parameters in the
// standard's order, a struct being a length byte and its content. Pure: no driver, no state.
#pragma once
#include <cstdint>
#include <vector>

namespace cti::capi {

inline constexpr std::uint8_t CMD_ALERT = 0x01;
inline constexpr std::uint8_t CMD_CONNECT = 0x02;
inline constexpr std::uint8_t CMD_CONNECT_ACTIVE = 0x03;
inline constexpr std::uint8_t CMD_DISCONNECT = 0x04;
inline constexpr std::uint8_t CMD_LISTEN = 0x05;
inline constexpr std::uint8_t CMD_CONNECT_B3 = 0x82;
inline constexpr std::uint8_t CMD_CONNECT_B3_ACTIVE = 0x83;
inline constexpr std::uint8_t CMD_DISCONNECT_B3 = 0x84;
inline constexpr std::uint8_t CMD_DATA_B3 = 0x86;

inline constexpr std::uint8_t SUB_REQ = 0x80;
inline constexpr std::uint8_t SUB_CONF = 0x81;
inline constexpr std::uint8_t SUB_IND = 0x82;
inline constexpr std::uint8_t SUB_RESP = 0x83;

inline constexpr int HEADER_SIZE = 8;
// DATA_B3_REQ/IND: the data length word sits at offset 16; the 64-bit data pointer at 22.
inline constexpr int DATA_B3_LENGTH_OFFSET = 16;
inline constexpr int DATA_B3_DATA64_OFFSET = 22;
inline constexpr int DATA_B3_REQ_SIZE = 30;

inline constexpr std::uint16_t INFO_ILLEGAL_CONTROLLER = 0x2002;
inline constexpr std::uint16_t CIP_UNRESTRICTED_DIGITAL = 2;
inline constexpr std::uint32_t LISTEN_INFO_MASK = 0x10;
inline constexpr std::uint32_t LISTEN_CIP_MASK = 1u << CIP_UNRESTRICTED_DIGITAL;
// B protocol of the transparent channel: B1 64 kbit/s transparent, B2 transparent, B3 transparent.
inline constexpr std::uint16_t B1_TRANSPARENT = 1, B2_TRANSPARENT = 1, B3_TRANSPARENT = 0;

using Message = std::vector<std::uint8_t>;

std::uint16_t GetU16(const std::uint8_t* p);
std::uint32_t GetU32(const std::uint8_t* p);

struct Header {
  std::uint16_t length = 0;
  std::uint16_t applId = 0;
  std::uint8_t command = 0;
  std::uint8_t subcommand = 0;
  std::uint16_t number = 0;
};
Header ReadHeader(const std::uint8_t* message);

Message ListenReq(std::uint16_t appl, std::uint16_t num, std::uint32_t controller);
// called: the called party's digits ("CTI"); calling: the own number.
Message ConnectReq(std::uint16_t appl, std::uint16_t num, std::uint32_t controller, const char* called,
                   const char* calling);
Message ConnectResp(std::uint16_t appl, std::uint16_t num, std::uint32_t plci);
Message ConnectActiveResp(std::uint16_t appl, std::uint16_t num, std::uint32_t plci);
Message ConnectB3Req(std::uint16_t appl, std::uint16_t num, std::uint32_t plci);
Message ConnectB3Resp(std::uint16_t appl, std::uint16_t num, std::uint32_t ncci);
Message ConnectB3ActiveResp(std::uint16_t appl, std::uint16_t num, std::uint32_t ncci);
// The data pointer is filled in where the data finally lies (the send queue's copy).
Message DataB3Req(std::uint16_t appl, std::uint16_t num, std::uint32_t ncci, std::uint16_t dataLength);
void SetDataB3Pointer(std::uint8_t* message, const std::uint8_t* data);
Message DataB3Resp(std::uint16_t appl, std::uint16_t num, std::uint32_t ncci, std::uint16_t handle);
Message DisconnectB3Req(std::uint16_t appl, std::uint16_t num, std::uint32_t ncci);
Message DisconnectB3Resp(std::uint16_t appl, std::uint16_t num, std::uint32_t ncci);
Message DisconnectReq(std::uint16_t appl, std::uint16_t num, std::uint32_t plci);
Message DisconnectResp(std::uint16_t appl, std::uint16_t num, std::uint32_t plci);

// What the receive thread takes from a message; the fields the message does not carry stay 0.
struct Received {
  Header header;
  std::uint32_t controller = 0;  // LISTEN_CONF
  std::uint32_t id = 0;          // PLCI or NCCI (the message's first dword)
  std::uint16_t info = 0;        // confirmations
  std::uint16_t cip = 0;         // CONNECT_IND
  std::uint16_t reason = 0;      // DISCONNECT_IND, DISCONNECT_B3_IND
  std::uint16_t dataLength = 0;  // DATA_B3_IND
  std::uint16_t dataHandle = 0;  // DATA_B3_IND, DATA_B3_CONF
  std::uint16_t flags = 0;       // DATA_B3_IND
  bool complete = false;         // the message is long enough for what it must carry
};
// length: how many bytes the driver's message holds at most (its length word is checked
// against it).
Received Decode(const std::uint8_t* message, int length);

}  // namespace cti::capi
