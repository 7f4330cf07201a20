/*
 * Builds the texts of the two list windows: field texts for a table row, fixed-column print lines,
 * print heads, and count, range and total lines. Print heads are lists of text lines, each at an x
 * and y position. Small formatters handle participant, port and MSN, project, duration, amount and
 * number texts. Amounts are held as signed thousandths and shown with a decimal separator taken
 * from the message table. Message texts come from MsgItem and are filled in by FormatChecked.
 */
#include "charge_evaluation/list_text.h"

#include <cstdio>
#include <cstring>

#include "charge_evaluation/projects.h"
#include "common/format.h"
#include "common/language_tables.h"
#include "common/print_list.h"
#include "common/telb_book.h"

namespace {

// Output longer than 255 characters is cut by snprintf at the buffer's end.
template <class... A>
std::string Fmt(const char* format, const A&... args) {
  char buf[256];
  std::snprintf(buf, sizeof buf, format, args...);
  return buf;
}

std::string Msg(int n, std::initializer_list<FmtArg> args) { return FormatChecked(MsgItem(n), args); }

// The digits of the time a duration shows: hours (a byte), minutes, seconds.
struct Hms {
  int h, m, s;
};
// Hours pass through a byte, so they wrap past 255. Example: 7384 seconds gives 2, 3, 4.
Hms SplitDuration(std::int32_t seconds) {
  return {static_cast<std::uint8_t>(seconds / 3600), seconds / 60 % 60, seconds % 60};
}

std::string GebTlnText(const char* format, const char* unknown, std::uint8_t tln) {
  // Participant 0 shows the given unknown text instead of a number.
  return tln == 0 ? unknown : FormatTlnText(format, tln);
}

std::string UnitsText(std::int64_t shown, std::int32_t units) {
  // A positive amount with zero units shows " > 0", so a charged call does not read as 0 units.
  if (shown > 0 && units == 0) return " > 0";
  return Fmt("%4d", units);
}

std::string ShownNumber(const std::uint8_t* number, const TelbBook* names, bool emptyIsNoNumber) {
  char text[25];
  FormatRnrText(text, number);
  // The number is formatted once only to see whether it is empty. An empty one gives either the
  // no-number message or an empty text.
  if (!text[0]) return emptyIsNoNumber ? MsgItem(MSG_NO_NUMBER) : "";
  return NumberText(number, names);
}

std::string Underline(int blanks, std::size_t length) { return std::string(static_cast<size_t>(blanks), ' ') + std::string(length, '_'); }

}  // namespace

std::string FormatTlnText(const char* format, std::uint8_t number) {
  // A participant with a table entry shows its key. strnlen bounds the key by its field, so a key
  // that fills the field needs no terminator.
  if (const TlnIniRecord* e = FindTlnEntry(number)) return std::string(e->Key, strnlen(e->Key, sizeof e->Key));
  return FormatChecked(format, {number});
}

void FormatTlnText(const char* format, char* dst, std::size_t size, std::uint8_t number) {
  // With size 0 nothing is written. Otherwise snprintf cuts the text to size-1 characters and
  // terminates it.
  if (size == 0) return;
  std::snprintf(dst, size, "%s", FormatTlnText(format, number).c_str());
}

std::string PortMsnText(std::uint8_t port, std::uint8_t msn) {
  // Ports are shown counting from 1. Example: port 0 with MSN 3 gives "P1:Msn3", MSN 10 gives
  // "Q1", and any higher MSN gives "P1".
  if (msn <= 9) return Fmt("P%d:Msn%d", port + 1, msn);
  if (msn == 10) return Fmt("Q%d", port + 1);
  return Fmt("P%d", port + 1);
}

std::string ProjectName(std::uint16_t project) {
  if (project >= PRJ_COUNT) return "";
  const CPrjEntry& e = g_PrjTable.Entries[project];
  // A table slot counts only when it carries its own number; a slot holding another number gives
  // an empty name.
  return e.Number == project ? std::string(e.Name, strnlen(e.Name, sizeof e.Name)) : "";
}

std::string ProjectText(std::uint16_t project) {
  if (project == GEB_NO_PROJECT) return "";
  const std::string name = ProjectName(project);
  // A project without a name shows its number in three digits, e.g. 7 gives "007".
  return name.empty() ? Fmt("%03d", project) : name;
}

std::string DurationText(std::int32_t seconds) {
  const Hms t = SplitDuration(seconds);
  // Example: 7384 seconds gives " 2.03:04".
  return Fmt("%2d.%02d:%02d", t.h, t.m, t.s);
}

SignedAmount SplitAmount(std::int64_t thousandths) {
  // The sign goes before the whole units: -1 thousandth is "-0,001", not "0,-01".
  const unsigned long long magnitude =
      thousandths < 0 ? 0ull - static_cast<unsigned long long>(thousandths) : static_cast<unsigned long long>(thousandths);
  // Example: -1234 gives "-", 1 and 234.
  return {thousandths < 0 ? "-" : "", static_cast<long long>(magnitude / 1000), static_cast<long long>(magnitude % 1000)};
}

std::string DecimalSeparator() {
  const char* s = MsgItem(MSG_DECIMAL_SEPARATOR);
  // Falls back to a comma when the message is missing or empty.
  return s && *s ? s : ",";
}

std::string AmountText(std::int64_t thousandths) {
  const SignedAmount a = SplitAmount(thousandths);
  // The sign and whole units are right-aligned in three columns. Example: -1234 gives " -1,234"
  // with the comma separator.
  return Fmt("%3s%s%03lld", (a.Sign + std::to_string(a.Units)).c_str(), DecimalSeparator().c_str(), a.Thousandths);
}

std::string ThousandthsText(unsigned value) {
  // Example: 1500 gives "1,500" with the comma separator.
  return Fmt("%u%s%03u", value / 1000, DecimalSeparator().c_str(), value % 1000);
}

std::string NumberText(const std::uint8_t* number12, const TelbBook* names) {
  char text[64];
  FormatRnrText(text, number12);
  // Without a book, the plain formatted number is returned. With a book, the buffer first goes
  // through FindTelbNameByNumber together with its size.
  if (names) FindTelbNameByNumber(*names, text, sizeof text, 1);
  return text;
}

CGebRowTexts GebRowTexts(const CGebRecord& r, const CGebTextOptions& o) {
  CGebRowTexts t;
  // With PortPrj set, the project column shows port and MSN instead.
  t.Project = o.PortPrj ? PortMsnText(r.Port, r.Msn) : ProjectText(r.Project);
  t.Tln = GebTlnText(" %2X", " NN", r.Tln);
  t.Datum = Fmt(" %2d.%2d.%02d %2d:%02d", r.Day, r.Month, r.Year, r.Hour, r.Minute);
  t.Dauer = DurationText(r.Duration);
  t.Rnr = NumberText(r.Number, o.Names);
  const CGebFilter none;
  // A missing filter is replaced by a default CGebFilter, so GebShownAmount always gets one.
  const std::int64_t shown = GebShownAmount(r, o.Filter ? *o.Filter : none, o.Ptt);
  t.Betrag = o.Amounts ? AmountText(shown) : UnitsText(shown, GebUnits(r.Amount, o.Ptt));
  return t;
}

std::string GebPrintLine(const CGebRecord& r, const CGebTextOptions& o) {
  const std::string tln = GebTlnText("Tln %2X", "Tln NN", r.Tln);
  const std::string number = NumberText(r.Number, o.Names);
  const Hms d = SplitDuration(r.Duration);
  char line[PRINT_LINE_SIZE];
  // The two layouts differ only in the last column: the shown amount, or the units in three
  // digits.
  if (o.Amounts) {
    const CGebFilter none;
    const std::string amount = AmountText(GebShownAmount(r, o.Filter ? *o.Filter : none, o.Ptt));
    std::snprintf(line, sizeof line, " %12s | %02d.%02d.%02d %2d:%02d | %2d.%02d:%02d | %24s | %s ", tln.c_str(), r.Day,
                  r.Month, r.Year, r.Hour, r.Minute, d.h, d.m, d.s, number.c_str(), amount.c_str());
  } else {
    std::snprintf(line, sizeof line, " %12s | %02d.%02d.%02d %2d:%02d | %2d.%02d:%02d | %24s | %3d", tln.c_str(), r.Day,
                  r.Month, r.Year, r.Hour, r.Minute, d.h, d.m, d.s, number.c_str(), GebUnits(r.Amount, o.Ptt));
  }
  return line;
}

CAnrRowTexts AnrRowTexts(const CAnrEntry& e, const TelbBook* names) {
  CAnrRowTexts t;
  t.Port = PortMsnText(e.Port, e.Msn);
  // TLN_AVA shows "AVA" instead of a participant number.
  t.Tln = e.Tln == TLN_AVA ? "AVA" : GebTlnText(" %2X", " NN", e.Tln);
  t.Datum = Fmt("%2d.%2d.%02d  %2d:%02d", e.Day, e.Month, e.Year, e.Hour, e.Minute);
  t.Dauer = DurationText(e.Duration);
  t.Rnr = ShownNumber(e.Number, names, true);
  return t;
}

std::string AnrPrintLine(const CAnrEntry& e, bool showNames, const TelbBook* book) {
  const std::string port = PortMsnText(e.Port, e.Msn);
  const std::string tln = e.Tln == TLN_AVA ? "AVA" : FormatTlnText(MsgItem(MSG_TLN_FORMAT), e.Tln);
  // With names off an empty number stays empty; with names on it says so.
  const std::string number = ShownNumber(e.Number, showNames ? book : nullptr, showNames);
  const Hms d = SplitDuration(e.Duration);
  char line[PRINT_LINE_SIZE];
  std::snprintf(line, sizeof line, "%8s | %12s | %02d.%02d %2d:%02d | %1d.%02d:%02d | %24s", port.c_str(), tln.c_str(),
                e.Day, e.Month, e.Hour, e.Minute, d.h, d.m, d.s, number.c_str());
  return line;
}

std::vector<CPrintText> GebPrintHead(const CGebTextOptions& o, const CGebTotals& totals, int count, int h) {
  const CGebFilter none;
  const CGebFilter& f = o.Filter ? *o.Filter : none;
  const CDateRange& d = f.Range;
  std::vector<CPrintText> lines;
  // With every participant selected, the first line shows only the date range. Otherwise it also
  // names the selected participant.
  if (f.SelTln == GEB_SEL_ALL)
    lines.push_back({4, h, Msg(MSG_GEB_PRINT_RANGE, {d.FromDay, d.FromMonth, d.FromYear, d.ToDay, d.ToMonth, d.ToYear})});
  else
    lines.push_back({4, h, Msg(MSG_GEB_PRINT_TLN, {GebTlnText(" %2X", " NN", f.SelTln), d.FromDay, d.FromMonth,
                                                   d.FromYear, d.ToDay, d.ToMonth, d.ToYear})});
  const SignedAmount a = SplitAmount(totals.Amount);
  if (o.Amounts)
    lines.push_back({4, 2 * h, Msg(MSG_GEB_PRINT_TOTAL, {a.Sign, a.Units, a.Thousandths, count})});
  else
    lines.push_back({4, 2 * h, Msg(MSG_GEB_PRINT_TOTAL_UNITS, {static_cast<long long>(totals.Units), count})});
  lines.push_back({0, 3 * h, " "});
  const std::string heads = Msg(MSG_GEB_PRINT_HEADS, {MsgItem(o.Amounts ? MSG_HEAD_AMOUNT : MSG_HEAD_UNITS)});
  lines.push_back({4, 4 * h, heads});
  // Placed 4 below the row of 5h and starting 3 blanks in, it runs as long as the heads text.
  lines.push_back({0, 5 * h + 4, Underline(3, heads.size())});
  lines.push_back({0, 6 * h, " "});
  return lines;
}

std::vector<CPrintText> AnrPrintHead(const CDateRange* range, int count, int h) {
  std::vector<CPrintText> lines;
  // Each line lies h below the last. Example, h=20 with a range: the range is at 20, the count at
  // 40, then the blank, title, underline and blank at 60, 80, 100 and 120.
  int y = h;
  if (range) {
    const CDateRange& d = *range;
    lines.push_back({4, y, Msg(MSG_ANR_PRINT_RANGE, {d.FromDay, d.FromMonth, d.FromYear, d.ToDay, d.ToMonth, d.ToYear})});
    lines.push_back({4, y += h, Msg(MSG_ANR_COUNT, {count})});
    y += h;
  }
  const std::string title = MsgItem(MSG_ANR_PRINT_TITLE);
  lines.push_back({4, y, " "});
  lines.push_back({4, y += h, title});
  // The underline is 8 characters longer than the title.
  lines.push_back({4, y += h, std::string(title.size() + 8, '_')});
  lines.push_back({4, y += h, " "});
  return lines;
}

std::string CountText(int msg, int count) { return Msg(msg, {count}); }

std::string RangeText(int msg, const CDateRange& d) {
  return Msg(msg, {d.FromDay, d.FromMonth, d.FromYear, d.ToDay, d.ToMonth, d.ToYear});
}

std::string GebTotalText(const CGebTotals& totals, bool amounts) {
  const SignedAmount a = SplitAmount(totals.Amount);
  // Amounts show sign, units and thousandths; otherwise the total of units is shown.
  if (amounts) return Msg(MSG_GEB_TOTAL, {a.Sign, a.Units, a.Thousandths});
  return Msg(MSG_GEB_TOTAL_UNITS, {static_cast<long long>(totals.Units)});
}
