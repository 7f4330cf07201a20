/*
 * Stages a request's data in a bounded buffer through chained field writers. Each writer checks
 * the room first and marks the request refused once anything does not fit, and every later write
 * is then skipped. Send builds and sends the shared frame only for a writer that was never
 * refused. CtiTextValue turns decimal text into the numbers some builders write.
 */
#include "request_writer.h"

#include <cstring>
#include <string>

#include "exchange_link/cti_pack.h"
#include "exchange_link/cti_requests.h"
#include "exchange_link/cti_session.h"

namespace cti {

bool RequestWriter::Room(long count) {
  // Refusal is sticky. Comparing count with the room left, rather than computing n_ + count, keeps
  // a huge count from overflowing the sum.
  if (over_ || count < 0 || count > CTI_FRAME_MAX_DATA - n_) {
    over_ = true;
    return false;
  }
  return true;
}

RequestWriter& RequestWriter::Byte(long value) {
  if (Room(1)) data_[n_++] = static_cast<unsigned char>(value & 0xFF);
  return *this;
}

RequestWriter& RequestWriter::Zeros(int count) {
  if (Room(count)) {
    std::memset(data_ + n_, 0, static_cast<std::size_t>(count));
    n_ += count;
  }
  return *this;
}

RequestWriter& RequestWriter::U16Be(std::uint32_t value) {
  if (Room(2)) {
    CtiPutU16Be(data_ + n_, static_cast<std::uint16_t>(value & 0xFFFF));
    n_ += 2;
  }
  return *this;
}

RequestWriter& RequestWriter::U32Be(std::uint32_t value) {
  if (Room(4)) {
    for (int i = 0; i < 4; ++i) data_[n_ + i] = static_cast<unsigned char>(value >> (24 - 8 * i));
    n_ += 4;
  }
  return *this;
}

RequestWriter& RequestWriter::U32Le(std::uint32_t value) {
  if (Room(4)) {
    CtiPutU32Le(data_ + n_, value);
    n_ += 4;
  }
  return *this;
}

RequestWriter& RequestWriter::Bytes(const unsigned char* bytes, long count) {
  // A zero count writes nothing, even with a null pointer; a positive count with a null pointer
  // refuses the request.
  if (Room(count) && count > 0) {
    if (!bytes) {
      over_ = true;
      return *this;
    }
    std::memcpy(data_ + n_, bytes, static_cast<std::size_t>(count));
    n_ += static_cast<int>(count);
  }
  return *this;
}

RequestWriter& RequestWriter::Text(const char* text) {
  if (!text) text = "";
  long len = static_cast<long>(std::strlen(text));
  if (Room(len + 1)) {
    std::memcpy(data_ + n_, text, static_cast<std::size_t>(len) + 1);
    n_ += static_cast<int>(len) + 1;
  }
  return *this;
}

RequestWriter& RequestWriter::TextField(const char* text, int size) {
  if (!text) text = "";
  if (Room(size)) {
    // At most size - 1 characters go into a zero-filled field, so the field ends in a NUL:
    // "ABCDEFGH" in a 7-byte field becomes "ABCDEF" and one zero.
    std::size_t len = strnlen(text, static_cast<std::size_t>(size - 1));
    std::memset(data_ + n_, 0, static_cast<std::size_t>(size));
    std::memcpy(data_ + n_, text, len);
    n_ += size;
  }
  return *this;
}

RequestWriter& RequestWriter::Tln(const char* text) {
  // Room(2) is checked first, so the packer always gets exactly two bytes, and a null number is
  // packed as empty text.
  if (Room(2)) n_ += CtiPackTlnNumber(data_ + n_, 2, text ? text : "");
  return *this;
}

RequestWriter& RequestWriter::Dial(const char* text, int maxLen) {
  last_ = 0;
  if (over_) return *this;
  std::string s = text ? (maxLen >= 0 ? std::string(text, strnlen(text, static_cast<std::size_t>(maxLen)))
                                      : std::string(text))
                       : std::string();
  // The counted bytes must fit the frame; the packer's trailing 0xFF may use the spare byte.
  int k = CtiPackDialString(data_ + n_, CTI_FRAME_MAX_DATA + 1 - n_, s.c_str());
  // Zero means the packer refused; a count past the frame limit means the text fitted only by
  // using the spare byte.
  if (k == 0 || k > CTI_FRAME_MAX_DATA - n_) {
    over_ = true;
    return *this;
  }
  n_ += k;
  last_ = k;
  return *this;
}

int RequestWriter::Send() {
  // A refused writer returns before taking the lock, so the frame buffer is left untouched.
  if (over_) return 0;
  CtiFrameLock lock;
  CtiPrepareFrame(g_CtiUnit.load());
  g_CtiFrame[CTI_OFS_TYPE] = type_;
  g_CtiFrame[CTI_OFS_ITEM] = item_;
  g_CtiFrame[CTI_OFS_N] = static_cast<unsigned char>(n_);
  std::memcpy(g_CtiFrame + CTI_OFS_DATA, data_, static_cast<std::size_t>(n_));
  // The length adds the type, item and count bytes in front of the data.
  return CtiSendRequest(g_CtiFrame, 3 + n_);
}

}  // namespace cti

// Leading white space and one sign are taken, and parsing stops at the first non-digit: "  -42x"
// gives -42, and null or digit-less text gives 0.
long CtiTextValue(const char* text) {
  if (!text) return 0;
  const char* p = text;
  while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\v' || *p == '\f') ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  long value = 0;
  // Digits beyond what any field can carry stop growing the value instead of overflowing.
  for (; *p >= '0' && *p <= '9'; ++p)
    if (value < 100000000L) value = value * 10 + (*p - '0');
  return negative ? -value : value;
}
