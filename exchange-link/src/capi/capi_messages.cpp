/*
 * Builds CAPI 2.0 messages as little-endian byte vectors and decodes the ones that arrive. Each
 * request or response function starts a Builder with the eight-byte header, chains its parameters
 * in the standard's order, and Done writes the total length into the first word. Decode reads the
 * header, then takes only the fields that its command and subcommand carry. It never reads past
 * the smaller of the message's own length word and the caller's length, and it marks the result
 * complete only when enough bytes are there.
 */
#include "capi/capi_messages.h"

#include <cstring>

namespace cti::capi {
namespace {

class Builder {
 public:
  // The length word starts as 0 and is filled in by Done once every parameter is in.
  Builder(std::uint16_t appl, std::uint8_t cmd, std::uint8_t sub, std::uint16_t num) {
    U16(0);
    U16(appl);
    m_.push_back(cmd);
    m_.push_back(sub);
    U16(num);
  }
  // Low byte first, and U32 and U64 are built on it, so the dword 0x11223344 goes out as 44 33 22
  // 11.
  Builder& U16(std::uint16_t v) {
    m_.push_back(static_cast<std::uint8_t>(v));
    m_.push_back(static_cast<std::uint8_t>(v >> 8));
    return *this;
  }
  Builder& U32(std::uint32_t v) {
    U16(static_cast<std::uint16_t>(v));
    return U16(static_cast<std::uint16_t>(v >> 16));
  }
  Builder& U64(std::uint64_t v) {
    U32(static_cast<std::uint32_t>(v));
    return U32(static_cast<std::uint32_t>(v >> 32));
  }
  Builder& Empty() {
    m_.push_back(0);
    return *this;
  }
  // A struct: its length byte, the prefix bytes, then the text's characters.
  Builder& Struct(std::initializer_list<std::uint8_t> prefix, const char* text) {
    // A null text counts as empty, so the struct holds only its prefix: {0x80} with a null text
    // gives 01 80.
    const std::size_t n = text ? std::strlen(text) : 0;
    m_.push_back(static_cast<std::uint8_t>(prefix.size() + n));
    m_.insert(m_.end(), prefix.begin(), prefix.end());
    if (n) m_.insert(m_.end(), text, text + n);
    return *this;
  }
  // The length 9 covers the three protocol words (6 bytes) and the three empty configuration
  // structs (3 bytes).
  Builder& BProtocol() {
    m_.push_back(9);
    U16(B1_TRANSPARENT).U16(B2_TRANSPARENT).U16(B3_TRANSPARENT);
    return Empty().Empty().Empty();
  }
  // Writes the final size into the header's length word, so a 12-byte message gets 0C 00; the
  // vector is moved out, so each Builder makes one message.
  Message Done() {
    m_[0] = static_cast<std::uint8_t>(m_.size());
    m_[1] = static_cast<std::uint8_t>(m_.size() >> 8);
    return std::move(m_);
  }

 private:
  Message m_;
};

}  // namespace

std::uint16_t GetU16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t GetU32(const std::uint8_t* p) { return GetU16(p) | (static_cast<std::uint32_t>(GetU16(p + 2)) << 16); }

// Offsets: length at 0, application id at 2, command at 4, subcommand at 5, message number at 6.
Header ReadHeader(const std::uint8_t* m) { return {GetU16(m), GetU16(m + 2), m[4], m[5], GetU16(m + 6)}; }

Message ListenReq(std::uint16_t appl, std::uint16_t num, std::uint32_t controller) {
  return Builder(appl, CMD_LISTEN, SUB_REQ, num)
      .U32(controller)
      .U32(LISTEN_INFO_MASK)
      .U32(LISTEN_CIP_MASK)
      .U32(0)
      .Empty()
      .Empty()
      .Done();
}

Message ConnectReq(std::uint16_t appl, std::uint16_t num, std::uint32_t controller, const char* called,
                   const char* calling) {
  return Builder(appl, CMD_CONNECT, SUB_REQ, num)
      .U32(controller)
      .U16(CIP_UNRESTRICTED_DIGITAL)
      .Struct({0x80}, called)        // type and plan unknown
      .Struct({0x00, 0x80}, calling)  // the same, presentation allowed
      .Empty()
      .Empty()
      .BProtocol()
      .Empty()  // BC
      .Empty()  // LLC
      .Empty()  // HLC
      .Empty()  // additional info
      .Done();
}

Message ConnectResp(std::uint16_t appl, std::uint16_t num, std::uint32_t plci) {
  return Builder(appl, CMD_CONNECT, SUB_RESP, num)
      .U32(plci)
      .U16(0)  // accept
      .BProtocol()
      .Empty()  // connected number
      .Empty()  // connected subaddress
      .Empty()  // LLC
      .Empty()  // additional info
      .Done();
}

Message ConnectActiveResp(std::uint16_t appl, std::uint16_t num, std::uint32_t plci) {
  return Builder(appl, CMD_CONNECT_ACTIVE, SUB_RESP, num).U32(plci).Done();
}
Message ConnectB3Req(std::uint16_t appl, std::uint16_t num, std::uint32_t plci) {
  return Builder(appl, CMD_CONNECT_B3, SUB_REQ, num).U32(plci).Empty().Done();
}
Message ConnectB3Resp(std::uint16_t appl, std::uint16_t num, std::uint32_t ncci) {
  return Builder(appl, CMD_CONNECT_B3, SUB_RESP, num).U32(ncci).U16(0).Empty().Done();
}
Message ConnectB3ActiveResp(std::uint16_t appl, std::uint16_t num, std::uint32_t ncci) {
  return Builder(appl, CMD_CONNECT_B3_ACTIVE, SUB_RESP, num).U32(ncci).Done();
}

// Layout after the 8-byte header: NCCI at 8, 32-bit pointer at 12, length at 16, handle at 18,
// flags at 20 and 64-bit pointer at 22, which makes 30 bytes, the value of DATA_B3_REQ_SIZE.
Message DataB3Req(std::uint16_t appl, std::uint16_t num, std::uint32_t ncci, std::uint16_t dataLength) {
  return Builder(appl, CMD_DATA_B3, SUB_REQ, num)
      .U32(ncci)
      .U32(0)  // 32-bit data pointer: unused, the 64-bit one below is set
      .U16(dataLength)
      .U16(0)  // data handle
      .U16(0)  // flags
      .U64(0)
      .Done();
}

// The address always goes little-endian into the 64-bit field; on a 32-bit build it also goes into
// the 32-bit field at offset 12, right behind the NCCI.
void SetDataB3Pointer(std::uint8_t* message, const std::uint8_t* data) {
  const auto v = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(data));
  for (int i = 0; i < 8; ++i) message[DATA_B3_DATA64_OFFSET + i] = static_cast<std::uint8_t>(v >> (8 * i));
  if (sizeof(void*) == 4)
    for (int i = 0; i < 4; ++i) message[12 + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

Message DataB3Resp(std::uint16_t appl, std::uint16_t num, std::uint32_t ncci, std::uint16_t handle) {
  return Builder(appl, CMD_DATA_B3, SUB_RESP, num).U32(ncci).U16(handle).Done();
}
Message DisconnectB3Req(std::uint16_t appl, std::uint16_t num, std::uint32_t ncci) {
  return Builder(appl, CMD_DISCONNECT_B3, SUB_REQ, num).U32(ncci).Empty().Done();
}
Message DisconnectB3Resp(std::uint16_t appl, std::uint16_t num, std::uint32_t ncci) {
  return Builder(appl, CMD_DISCONNECT_B3, SUB_RESP, num).U32(ncci).Done();
}
Message DisconnectReq(std::uint16_t appl, std::uint16_t num, std::uint32_t plci) {
  return Builder(appl, CMD_DISCONNECT, SUB_REQ, num).U32(plci).Empty().Done();
}
Message DisconnectResp(std::uint16_t appl, std::uint16_t num, std::uint32_t plci) {
  return Builder(appl, CMD_DISCONNECT, SUB_RESP, num).U32(plci).Done();
}

Received Decode(const std::uint8_t* m, int length) {
  Received r;
  // On null or too-short input every field stays 0 and complete stays false.
  if (!m || length < HEADER_SIZE) return r;
  r.header = ReadHeader(m);
  // Clamped to both lengths: a header that claims 40 bytes in a 20-byte buffer has its fields
  // checked against 20.
  const int n = r.header.length < length ? r.header.length : length;
  auto has = [&](int bytes) { return n >= HEADER_SIZE + bytes; };
  const std::uint8_t* p = m + HEADER_SIZE;
  if (has(4)) r.id = GetU32(p);
  const int cmd = r.header.command, sub = r.header.subcommand;
  // A confirmation carries its id, then a 16-bit info word, so it needs 6 bytes; DATA_B3_CONF has
  // a data handle before the info, so it needs 8.
  if (sub == SUB_CONF) {
    if (cmd == CMD_DATA_B3) {
      r.complete = has(8);
      if (r.complete) {
        r.dataHandle = GetU16(p + 4);
        r.info = GetU16(p + 6);
      }
      return r;
    }
    r.complete = has(6);
    if (r.complete) r.info = GetU16(p + 4);
    // In LISTEN_CONF the first dword is the controller, which is why it is copied from id.
    if (cmd == CMD_LISTEN) r.controller = r.id;
    return r;
  }
  if (sub == SUB_IND) {
    switch (cmd) {
      case CMD_CONNECT:
        r.complete = has(6);
        if (r.complete) r.cip = GetU16(p + 4);
        return r;
      case CMD_DISCONNECT:
      case CMD_DISCONNECT_B3:
        r.complete = has(6);
        if (r.complete) r.reason = GetU16(p + 4);
        return r;
      case CMD_DATA_B3:
        // The 14 bytes are the NCCI, the 32-bit pointer, then the length at p+8 (offset 16, as
        // DATA_B3_LENGTH_OFFSET says), the handle and the flags.
        r.complete = has(14);
        if (r.complete) {
          r.dataLength = GetU16(p + 8);
          r.dataHandle = GetU16(p + 10);
          r.flags = GetU16(p + 12);
        }
        return r;
      default:
        r.complete = has(4);
        return r;
    }
  }
  // Requests, responses and any other subcommand count as complete once their first dword is
  // there.
  r.complete = has(4);
  return r;
}

}  // namespace cti::capi
