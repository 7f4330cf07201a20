#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/language_tables.h"
#include "common/message.h"
#include "config_windows/bound_controls.h"

namespace {
constexpr unsigned EDITS_IN_PLACE = kit::OF_BORDER | kit::OF_NO_ALLOCATE;

// What the user may type into a number or a time field: three digits, or "hh:mm". The
// program's own texts (the not-set text among them) may be longer and are written whole.
constexpr int NUMBER_LENGTH = 3;
constexpr int TIME_LENGTH = 5;

int TypingLimit(int length, std::size_t size) {
  const int capacity = size > 0 ? static_cast<int>(size) - 1 : 0;
  return length < capacity ? length : capacity;
}

// The decimal value of the digits at p (blanks before them skipped); 0 without digits.
int Digits(const char*& p) {
  while (*p == ' ') ++p;
  long v = 0;
  while (std::isdigit(static_cast<unsigned char>(*p))) {
    if (v < 100000) v = v * 10 + (*p - '0');
    ++p;
  }
  return static_cast<int>(v);
}

int StepOf(void* data) { return data ? *static_cast<const int*>(data) : 1; }
}  // namespace

// ---- CNumberField --------------------------------------------------------------------------

CNumberField::CNumberField(char* buffer, std::size_t size, const char* defaultText, const char* caption,
                           int minimum, int maximum)
    : UIW_STRING(0, 0, NUMBER_LENGTH, buffer, TypingLimit(NUMBER_LENGTH, size), EDITS_IN_PLACE),
      Minimum(minimum), Maximum(maximum), DefaultText(defaultText), Buffer(buffer), Caption(caption), size_(size) {}

bool CNumberField::ShowsDefault() const { return DefaultText && std::strcmp(Text(), DefaultText) == 0; }

void CNumberField::Write(int value) {
  std::snprintf(Buffer, size_, "%d", value);
  Changed();
}

void CNumberField::WriteDefault() {
  std::snprintf(Buffer, size_, "%s", DefaultText);
  Changed();
}

// Typed text: what goes past the field's length is not taken, and a typed text that leaves the
// value as it was is no edit.
void CNumberField::SetText(const char* text) {
  const std::string before = Text();
  UIW_STRING::SetText(text);
  if (before != Text()) edited_ = true;
}

void* CNumberField::Information(int request, void* data) {
  if (request != kit::I_SPIN_UP && request != kit::I_SPIN_DOWN) return UIW_STRING::Information(request, data);
  edited_ = true;
  const int step = StepOf(data);
  const bool up = request == kit::I_SPIN_UP;
  if (ShowsDefault()) {
    Write(up ? Minimum + 1 : Maximum);
    return nullptr;
  }
  const int value = std::atoi(Text()) + (up ? step : -step);
  if (up && value > Maximum) {
    if (DefaultText) WriteDefault();
    else Write(Minimum);
  } else if (!up && value < Minimum) {
    Write(Maximum);
  } else if (!up && value == Minimum && DefaultText) {
    WriteDefault();
  } else {
    Write(value);
  }
  return nullptr;
}

CNumberField::~CNumberField() {
  // The range is the user's: a number nobody typed or spun stays as the record has it.
  if (!edited_ || ShowsDefault()) return;
  const std::string before = Text();
  const int value = std::atoi(before.c_str());
  if (value < Minimum) {
    if (DefaultText) std::snprintf(Buffer, size_, "%s", DefaultText);
    else std::snprintf(Buffer, size_, "%d", Minimum);
  } else if (value > Maximum) {
    std::snprintf(Buffer, size_, "%d", Maximum);
  }
  if (Caption && before != Buffer) {
    const std::string format = std::string(MsgItem(27)) + "\n" + MsgItem(28);
    ShowMessage(0, MSG_KIND_INFO, format.c_str(), Caption, std::string(Buffer));
  }
}

// ---- CTimeField ----------------------------------------------------------------------------

int ParseTimeText(const char* text, int& hour, int& minute) {
  if (!text) return 0;
  const char* p = text;
  const int h = Digits(p);
  const char* colon = std::strchr(text, ':');
  if (!colon) return 0;
  const char* q = colon + 1;
  const int m = Digits(q);
  if (h > 23 || m > 59) return 0;
  hour = h;
  minute = m;
  return 1;
}

CTimeField::CTimeField(char* buffer, std::size_t size)
    : UIW_STRING(0, 0, TIME_LENGTH, buffer, TypingLimit(TIME_LENGTH, size), EDITS_IN_PLACE), Buffer(buffer),
      size_(size) {}

void CTimeField::SetText(const char* text) {
  const std::string before = Text();
  UIW_STRING::SetText(text);
  if (before != Text()) edited_ = true;
}

void* CTimeField::Information(int request, void* data) {
  if (request != kit::I_SPIN_UP && request != kit::I_SPIN_DOWN) return UIW_STRING::Information(request, data);
  edited_ = true;
  const bool up = request == kit::I_SPIN_UP;
  const char* notSet = MenItem(100);
  int h = 0, m = 0;
  if (std::strcmp(Text(), notSet) == 0) {
    std::snprintf(Buffer, size_, "%s", up ? "00:00" : "23:59");
  } else if (ParseTimeText(Text(), h, m)) {
    int t = h * 60 + m + (up ? 1 : -1);
    if (t < 0 || t >= 24 * 60) std::snprintf(Buffer, size_, "%s", notSet);
    else std::snprintf(Buffer, size_, "%02d:%02d", t / 60, t % 60);
  } else {
    std::snprintf(Buffer, size_, "%s", notSet);
  }
  Changed();
  return nullptr;
}

CTimeField::~CTimeField() {
  if (!edited_) return;  // a time nobody typed or spun stays as the record has it
  const char* notSet = MenItem(100);
  if (std::strcmp(Buffer, notSet) == 0) return;
  int h = 0, m = 0;
  if (ParseTimeText(Buffer, h, m)) std::snprintf(Buffer, size_, "%02d:%02d", h, m);
  else std::snprintf(Buffer, size_, "%s", notSet);
}
