#include "capi/bchannel_blocks.h"

#include "exchange_link/cti_link.h"

namespace cti::capi {

std::uint8_t ReverseBits(std::uint8_t b) {
  std::uint8_t r = 0;
  for (int i = 0; i < 8; ++i)
    if (b & (1u << i)) r = static_cast<std::uint8_t>(r | (0x80u >> i));
  return r;
}

std::vector<std::uint8_t> WireBlock(const std::uint8_t* bytes, int count) {
  std::vector<std::uint8_t> wire;
  wire.reserve(static_cast<std::size_t>(count) + 1);
  for (int i = 0; i < count; ++i) wire.push_back(ReverseBits(bytes[i]));
  wire.push_back(BLOCK_CLOSE);
  return wire;
}

void BlockAssembler::Reset() {
  length_ = lengthByte_ = k_ = j_ = 0;
  overflow_ = false;
}

void BlockAssembler::Feed(const std::uint8_t* wire, int count, bool rawMode, Sink& sink) {
  for (int i = 0; i < count; ++i) Byte(wire[i], rawMode, sink);
}

void BlockAssembler::Byte(std::uint8_t wire, bool rawMode, Sink& sink) {
  if (length_ != 0 && k_ > length_) Complete(rawMode, sink);
  if (length_ == 0) {
    if (wire == 0x00 || wire == BLOCK_CLOSE) return;  // filler
    length_ = lengthByte_ = ReverseBits(wire);
    buf_[0] = static_cast<std::uint8_t>(length_);
    k_ = 1;
    j_ = 0;
    overflow_ = false;
    return;
  }
  const std::uint8_t c = ReverseBits(wire);
  auto put = [&](std::uint8_t b) {
    if (k_ < BLOCK_BUFFER_SIZE) buf_[k_] = b;
    else overflow_ = true;  // counted on, so the block still ends where the exchange ends it
    ++k_;
  };
  // Raw blocks are handed on as sent: only frame blocks get the link's escapes back.
  if (lengthByte_ > CONTROL_BLOCK_LENGTH && !rawMode && IsControlByte(c) && j_ < lengthByte_ - 2) {
    put(CTI_LINK_ESC);
    put(static_cast<std::uint8_t>(c & CTI_LINK_CONTROL_LOW));
    ++length_;
  } else {
    put(c);
  }
  ++j_;
}

void BlockAssembler::Complete(bool rawMode, Sink& sink) {
  if (overflow_) {
    ++dropped_;  // assembled past its buffer: no part of it is trusted
  } else if (lengthByte_ == CONTROL_BLOCK_LENGTH) {
    sink.ControlByte(buf_[1]);
  } else if (rawMode) {
    sink.RawBlock(buf_ + 1, lengthByte_ < k_ - 1 ? lengthByte_ : k_ - 1);
  } else if (k_ > 2) {
    sink.LinkBytes(buf_ + 1, k_ - 2);
  }
  Reset();
}

}  // namespace cti::capi
