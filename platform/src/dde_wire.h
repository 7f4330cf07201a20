// The packets of the DDE stand-in. One packet per message, all numbers little-endian:
//   'H' u16 codePage, service NUL, topic NUL          client: start a conversation
//   'W' u8 granted                                     server: the answer to 'H'
//   'T' u32 id, u16 type, format NUL, item NUL, data   client: a transaction
//   'A' u32 id, u8 acknowledged                        server: the answer to 'T'
//   'D' format NUL, item NUL, data                     server: advise data
//   'K' u16 answer                                     client: its callback's answer to 'D'
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace plat::ddewire {

inline constexpr std::uint8_t kHello = 'H';
inline constexpr std::uint8_t kWelcome = 'W';
inline constexpr std::uint8_t kTxn = 'T';
inline constexpr std::uint8_t kTxnAnswer = 'A';
inline constexpr std::uint8_t kAdvData = 'D';
inline constexpr std::uint8_t kAdvAnswer = 'K';

// Larger packets are cut to this size when read.
inline constexpr std::size_t kMaxPacket = 65536;
inline constexpr std::size_t kMaxName = 255;

using Bytes = std::vector<std::uint8_t>;

void PutU16(Bytes& out, unsigned v);
void PutU32(Bytes& out, std::uint32_t v);
void PutStr(Bytes& out, const std::string& s);

// Reads a packet field by field; every read fails once the packet is exhausted.
class Reader {
 public:
  Reader(const std::uint8_t* p, std::size_t n) : p_(p), n_(n) {}
  bool U8(std::uint8_t& v);
  bool U16(unsigned& v);
  bool U32(std::uint32_t& v);
  bool Str(std::string& s);  // up to a NUL within kMaxName bytes
  const std::uint8_t* Rest() const { return p_ + pos_; }
  std::size_t RestSize() const { return n_ - pos_; }

 private:
  const std::uint8_t* p_;
  std::size_t n_;
  std::size_t pos_ = 0;
};

// True when the peer of a connected socket runs as the same user as this process.
bool SamePeerUser(int fd);

// Sends one packet without blocking and without SIGPIPE; false when it did not go out whole.
bool SendPacket(int fd, const Bytes& packet);

// Receives one packet without blocking. 1: a packet, 0: nothing waiting, -1: the peer hung up.
int RecvPacket(int fd, Bytes& packet);

}  // namespace plat::ddewire
