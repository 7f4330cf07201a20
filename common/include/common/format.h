// A printf-style formatter for texts that come from language files. It prints only the
// conversions whose argument the caller supplies with a fitting type: a conversion without
// one (a wrong type, a missing argument, %n, %p) is copied into the result as it stands, so
// a translated text can never read arguments that are not there.
//
// Conversions: d i u o x X c s e f g E G and %%, with flags, width, precision and the length
// letters h l L (ignored: integers are 32-bit as on the Windows programs, so %08LX is %08X),
// except that %lld and %lli print the whole 64-bit value.
#pragma once
#include <cstddef>
#include <initializer_list>
#include <string>

class FmtArg {
 public:
  enum Kind { SIGNED, UNSIGNED, DOUBLE, TEXT };
  FmtArg(int v) : kind_(SIGNED), i_(v) {}
  FmtArg(long v) : kind_(SIGNED), i_(v) {}
  FmtArg(long long v) : kind_(SIGNED), i_(v) {}
  FmtArg(short v) : kind_(SIGNED), i_(v) {}
  FmtArg(char v) : kind_(SIGNED), i_(static_cast<unsigned char>(v)) {}
  FmtArg(signed char v) : kind_(SIGNED), i_(v) {}
  FmtArg(unsigned char v) : kind_(UNSIGNED), i_(v) {}
  FmtArg(unsigned short v) : kind_(UNSIGNED), i_(v) {}
  FmtArg(unsigned v) : kind_(UNSIGNED), i_(v) {}
  FmtArg(unsigned long v) : kind_(UNSIGNED), i_(static_cast<long long>(v)) {}
  FmtArg(unsigned long long v) : kind_(UNSIGNED), i_(static_cast<long long>(v)) {}
  FmtArg(double v) : kind_(DOUBLE), d_(v) {}
  FmtArg(const char* v) : kind_(TEXT), s_(v) {}
  FmtArg(char* v) : kind_(TEXT), s_(v) {}
  FmtArg(const std::string& v) : kind_(TEXT), s_(v.c_str()) {}

  Kind kind() const { return kind_; }
  long long integer() const { return i_; }
  double real() const { return d_; }
  const char* text() const { return s_; }

 private:
  Kind kind_;
  long long i_ = 0;
  double d_ = 0;
  const char* s_ = nullptr;
};

// The formatted text, cut to limit - 1 bytes (the size of the caller's buffer, NUL included).
std::string FormatChecked(const char* format, std::initializer_list<FmtArg> args, std::size_t limit = 256);

// Into a buffer of size bytes; always NUL-terminated. Returns the length written.
std::size_t FormatCheckedInto(char* buffer, std::size_t size, const char* format,
                              std::initializer_list<FmtArg> args);
