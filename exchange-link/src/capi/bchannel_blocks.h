// B-channel blocks: every byte on the transparent channel is bit-reversed; a block is
// [L][L-1 content bytes][0xFF], L counting from the length byte up to the closing 0xFF; a
// block with L = 2 carries one link control byte; 0x00 and 0xFF between blocks are filler.
// Pure and bounded: no block ever grows past its 256-byte buffer.
#pragma once
#include <cstdint>
#include <vector>

namespace cti::capi {

inline constexpr std::uint8_t BLOCK_CLOSE = 0xFF;
inline constexpr int BLOCK_BUFFER_SIZE = 256;
inline constexpr int CONTROL_BLOCK_LENGTH = 2;
// The control byte that tells the exchange a new B-channel connection carries us.
inline constexpr std::uint8_t NEW_CONNECTION_MARK = 0xFF;

std::uint8_t ReverseBits(std::uint8_t b);
// The wire bytes of a block's bytes (length byte first): each reversed, then BLOCK_CLOSE.
std::vector<std::uint8_t> WireBlock(const std::uint8_t* bytes, int count);

// Collects received wire bytes into blocks. A block is handed on when the byte after its
// closing byte arrives (until then it might still be the exchange's length), as the
// exchange expects.
class BlockAssembler {
 public:
  class Sink {
   public:
    virtual ~Sink() = default;
    virtual void ControlByte(std::uint8_t b) = 0;
    // Raw mode: the block's content as the exchange sent it, length byte first... excluded.
    virtual void RawBlock(const std::uint8_t* content, int count) = 0;
    // A frame block: its content re-escaped for the link (every 0xE0..0xEF but the last
    // content byte as 0xE0 and its low nibble).
    virtual void LinkBytes(const std::uint8_t* bytes, int count) = 0;
  };

  void Feed(const std::uint8_t* wire, int count, bool rawMode, Sink& sink);
  void Reset();
  bool BlockOpen() const { return length_ != 0; }
  int Dropped() const { return dropped_; }

 private:
  void Byte(std::uint8_t wire, bool rawMode, Sink& sink);
  void Complete(bool rawMode, Sink& sink);

  int length_ = 0;      // L, grown by the re-escapes; 0: no block open
  int lengthByte_ = 0;  // L as received
  int k_ = 0;           // bytes in buf_
  int j_ = 0;           // content bytes consumed
  bool overflow_ = false;
  int dropped_ = 0;
  std::uint8_t buf_[BLOCK_BUFFER_SIZE] = {};
};

}  // namespace cti::capi
