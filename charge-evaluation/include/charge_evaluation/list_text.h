// The texts of the charge list and the call list: row fields, print lines, print heads and
// statistics, from a record and the list's switches. Extension names come from the extension
// table, project names from the project table, and, when a phone book is given, dialled
// numbers become its names. Numbered texts are MSG items of the charge program.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "charge_evaluation/charge_list.h"
#include "charge_evaluation/geb_data.h"

struct TelbBook;

// MSG items of the two lists.
inline constexpr int MSG_HEAD_PORT_MSN = 0;
inline constexpr int MSG_HEAD_NUMBER = 1;
inline constexpr int MSG_HEAD_TLN = 2;
inline constexpr int MSG_HEAD_DATE = 3;
inline constexpr int MSG_HEAD_DURATION = 4;
inline constexpr int MSG_ANR_COUNT = 5;         // %d calls
inline constexpr int MSG_ANR_PRINT_RANGE = 6;   // six numbers
inline constexpr int MSG_ANR_PRINT_TITLE = 7;
inline constexpr int MSG_NO_NUMBER = 8;
inline constexpr int MSG_TLN_FORMAT = 9;        // the extension number (%X)
inline constexpr int MSG_ALL = 10;
inline constexpr int MSG_GROUP_FORMAT = 11;     // the group number
inline constexpr int MSG_HEAD_AMOUNT = 45;
inline constexpr int MSG_HEAD_PROJECT = 46;
inline constexpr int MSG_GEB_COUNT = 47;
inline constexpr int MSG_GEB_TOTAL = 48;        // the sign, whole units, thousandths
inline constexpr int MSG_GEB_TOTAL_UNITS = 49;
inline constexpr int MSG_RANGE = 50;            // six numbers
inline constexpr int MSG_BUTTON_AMOUNTS = 51;   // on the button while amounts are shown
inline constexpr int MSG_BUTTON_UNITS = 52;
inline constexpr int MSG_HEAD_UNITS = 53;
inline constexpr int MSG_BUTTON_NAMES = 54;     // while names are shown
inline constexpr int MSG_BUTTON_NUMBERS = 55;
inline constexpr int MSG_GEB_PRINT_TLN = 56;    // a text and six numbers
inline constexpr int MSG_GEB_PRINT_RANGE = 57;  // six numbers
inline constexpr int MSG_GEB_PRINT_TOTAL = 58;  // the sign, whole units, thousandths, count
inline constexpr int MSG_GEB_PRINT_HEADS = 59;  // one text
inline constexpr int MSG_ALL_GROUPS = 99;
inline constexpr int MSG_GEB_PRINT_TOTAL_UNITS = 106;  // two numbers
// The decimal separator of an amount in this language, as its totals (MSG 48, 58) write it.
inline constexpr int MSG_DECIMAL_SEPARATOR = 961;

// The number formatted with format (" %2X"), or the extension table's name for that number.
std::string FormatTlnText(const char* format, std::uint8_t number);
// The same into a caller's buffer of size bytes (cut to fit); kept for callers that format in place.
void FormatTlnText(const char* format, char* dst, std::size_t size, std::uint8_t number);

std::string PortMsnText(std::uint8_t port, std::uint8_t msn);  // P1:Msn3, Q1, P1
std::string ProjectName(std::uint16_t project);                  // "" when it has none
std::string ProjectText(std::uint16_t project);                  // name, "%03d" or ""
std::string DurationText(std::int32_t seconds);                  // hours modulo 256
// An amount in thousandths as its sign ("-" or ""), whole units and thousandths.
struct SignedAmount {
  const char* Sign;
  long long Units, Thousandths;
};
SignedAmount SplitAmount(std::int64_t thousandths);
// The language's separator between whole units and thousandths ("," without a language file).
std::string DecimalSeparator();
// "%3s,%03d" with the language's separator, the sign at the units.
std::string AmountText(std::int64_t thousandths);
// A value in thousandths that is never negative (a charge factor): "%d,%03d", the same separator.
std::string ThousandthsText(unsigned value);
// The dialled number's text, or with a book the name of the entry that matches it.
std::string NumberText(const std::uint8_t* number12, const TelbBook* names);

// What the charge list's texts depend on besides the record.
struct CGebTextOptions {
  bool PortPrj = true;               // port/MSN column, else the project column
  bool Amounts = true;               // amounts, else charge units
  const TelbBook* Names = nullptr;   // names shown from this book
  const CGebFilter* Filter = nullptr;
  std::uint16_t Ptt = PTT_FAKTOR_DEFAULT;
};
struct CGebRowTexts {
  std::string Tln, Project, Datum, Dauer, Rnr, Betrag;
};
CGebRowTexts GebRowTexts(const CGebRecord& r, const CGebTextOptions& o);
std::string GebPrintLine(const CGebRecord& r, const CGebTextOptions& o);  // under PRINT_LINE_SIZE

struct CAnrRowTexts {
  std::string Port, Tln, Datum, Dauer, Rnr;
};
CAnrRowTexts AnrRowTexts(const CAnrEntry& e, const TelbBook* names);
// showNames: numbers become names from the book (when one is given), an empty one MSG 8.
std::string AnrPrintLine(const CAnrEntry& e, bool showNames, const TelbBook* book);

// One text of a print head at (x, y).
struct CPrintText {
  int X = 0, Y = 0;
  std::string Text;
};
inline constexpr int GEB_PRINT_HEAD_LINES = 6;
inline constexpr int ANR_PRINT_HEAD_LINES = 6;  // 4 without a call-list window
std::vector<CPrintText> GebPrintHead(const CGebTextOptions& o, const CGebTotals& totals, int count, int lineHeight);
// range: the call-list window's, null when there is none.
std::vector<CPrintText> AnrPrintHead(const CDateRange* range, int count, int lineHeight);

// Statistics and captions.
std::string CountText(int msg, int count);
std::string RangeText(int msg, const CDateRange& range);
// MSG 48 with the amount total, or MSG 49 with the units total.
std::string GebTotalText(const CGebTotals& totals, bool amounts);
