// The one bounded writer behind every request builder.
//
// Data is staged here first; only a request that fits is put into g_CtiFrame and sent, so a
// refused request sends nothing, keeps the frame buffer and does not use a sequence number.
#pragma once
#include <cstdint>

#include "exchange_link/cti_frame.h"

namespace cti {

class RequestWriter {
 public:
  RequestWriter(int cls, int op, unsigned char item) : type_(CtiType(cls, op)), item_(item) {}

  RequestWriter& Byte(long value);                  // low 8 bits
  RequestWriter& Zeros(int count);                  // bytes counted in n that carry nothing
  RequestWriter& U16Be(std::uint32_t value);
  RequestWriter& U32Be(std::uint32_t value);
  RequestWriter& U32Le(std::uint32_t value);
  RequestWriter& Bytes(const unsigned char* bytes, long count);
  RequestWriter& Text(const char* text);            // characters and one NUL
  RequestWriter& TextField(const char* text, int size);  // at most size - 1 characters, zero-filled
  RequestWriter& Tln(const char* text);             // 2 bytes, CtiPackTlnNumber
  RequestWriter& Dial(const char* text, int maxLen = -1);  // CtiPackDialString; returns via LastCount
  int LastCount() const { return last_; }
  void Patch(int at, int value) {
    if (at >= 0 && at < n_) data_[at] = static_cast<unsigned char>(value);
  }
  int Size() const { return n_; }
  void Refuse() { over_ = true; }
  bool Refused() const { return over_; }

  // Prepares the frame with g_CtiUnit, copies type, item, n and data, sends: the send result,
  // or 0 without sending when the data did not fit.
  int Send();

 private:
  bool Room(long count);

  unsigned char type_;
  unsigned char item_;
  // One spare byte: the dial packer may write a 0xFF behind its counted bytes.
  unsigned char data_[CTI_FRAME_MAX_DATA + 1] = {};
  int n_ = 0;
  int last_ = 0;
  bool over_ = false;
};

}  // namespace cti
