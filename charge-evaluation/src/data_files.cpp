#include "charge_evaluation/data_files.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string_view>

#include "charge_evaluation/read_windows.h"
#include "charge_evaluation/time_keys.h"
#include "common/file_check.h"
#include "common/language_tables.h"
#include "common/message.h"
#include "common/settings.h"
#include "kit/encoding.h"
#include "kit/kit.h"
#include "platform/files.h"

std::time_t (*g_DataFileClock)() = nullptr;

namespace {

using u8 = std::uint8_t;

// The header texts, NUL included; V1.x headers are compared without their version digit.
constexpr char kGdsV300[] = "Gebuehrend. V3.00";
constexpr char kGdsV207[] = "Gebuehrend. V2.07";
constexpr char kGdsV20[] = "Gebuehrendaten V2.0";
constexpr char kGdsV1x[] = "Gebuehrendaten TELVORA 52x V1.1";
constexpr char kAnrV20[] = "Anrufdaten V2.0";
constexpr char kAnrV1x[] = "Anrufdaten TELVORA 52x V1.1";

struct Version {
  const char* Text;
  std::uint32_t Compared;  // header bytes compared
  std::uint32_t CountAt;   // u16 record count
  std::uint32_t RecordSize;
};
constexpr Version GDS_V300{kGdsV300, 18, 20, 30};
constexpr Version GDS_V207{kGdsV207, 18, 38, 28};
constexpr Version GDS_V20{kGdsV20, 20, 20, 26};
constexpr Version GDS_V1X{kGdsV1x, 30, 32, 23};
constexpr Version ANR_V20{kAnrV20, 16, 16, 22};
constexpr Version ANR_V1X{kAnrV1x, 26, 28, 17};

std::uint16_t Get16(const u8* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
std::uint32_t Get32(const u8* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
void Put16(std::string& out, unsigned v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>(v >> 8 & 0xFF);
}
void Put32(std::string& out, std::uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

// The header is there (with its count field) and equal.
bool Matches(const u8* buffer, std::uint32_t length, const Version& v) {
  return length >= v.CountAt + 2 && std::memcmp(buffer, v.Text, v.Compared) == 0;
}
// What the count field asks for, against the whole records the file holds and the image's
// room: the records taken are the least of the three.
struct Counts {
  int Asked, Held, Taken;
};
Counts RecordCount(const u8* buffer, std::uint32_t length, const Version& v, int room) {
  const std::uint32_t start = v.CountAt + 2;
  const int asked = Get16(buffer + v.CountAt);
  const int held = static_cast<int>(std::min<std::uint32_t>((length - start) / v.RecordSize, 0xFFFF));
  return {asked, held, std::min({asked, held, room})};
}
const u8* RecordAt(const u8* buffer, const Version& v, int i) { return buffer + v.CountAt + 2 + v.RecordSize * i; }

// V1.x: the version digit at its place after the compared bytes.
bool IsV10(const u8* buffer, const Version& v) { return buffer[v.Compared] == '0'; }

void SetPackedDate(std::uint32_t d, u8& year, u8& month, u8& day, u8& hour, u8& minute) {
  year = static_cast<u8>(d & 0x7FF);  // low 8 bits of the year since 1900
  month = static_cast<u8>(d >> 11 & 0x0F);
  day = static_cast<u8>(d >> 15 & 0x3F);
  hour = static_cast<u8>(d >> 21 & 0x1F);
  minute = static_cast<u8>(d >> 26 & 0x3F);
}
std::uint32_t OldDate(const u8* p, bool v10) {
  std::uint32_t d = Get32(p);
  if (v10) ConvertV10Date(&d);
  return d;
}

// The V3.00, V2.07 and V2.0 charge records differ only in the widths of amount and duration
// (and the amount's unit); the other fields follow them in the same order.
struct GebLayout {
  int AmountSize, DurationSize, Scale;
};
constexpr GebLayout GEB_V300_RECORD{4, 4, 1};
constexpr GebLayout GEB_V207_RECORD{4, 2, 1};
constexpr GebLayout GEB_V20_RECORD{2, 2, 10};  // hundredths

CGebRecord ReadGeb(const u8* p, const GebLayout& l) {
  auto get = [p](int at, int size) { return size == 4 ? Get32(p + at) : Get16(p + at); };
  CGebRecord r;
  r.Amount = static_cast<std::int32_t>(get(0, l.AmountSize)) * l.Scale;  // u16 * 10 fits
  r.Duration = static_cast<std::int32_t>(get(l.AmountSize, l.DurationSize));
  const u8* f = p + l.AmountSize + l.DurationSize;
  r.Project = Get16(f);
  r.Tln = f[2];
  r.Year = f[3], r.Month = f[4], r.Day = f[5], r.Hour = f[6], r.Minute = f[7];
  r.Port = f[8];
  r.Msn = f[9];
  std::memcpy(r.Number, f + 10, 12);
  return r;
}
// The reader of one layout (the layouts live as long as the program).
auto GebReader(const GebLayout& l) {
  return [&l](const u8* p) { return ReadGeb(p, l); };
}
CGebRecord ReadGebV1x(const u8* p, bool v10) {
  CGebRecord r;
  // Hundredths to thousandths, held at the bounds of the 32-bit amount.
  const std::int64_t amount = static_cast<std::int64_t>(static_cast<std::int32_t>(Get32(p))) * 10;
  r.Amount = static_cast<std::int32_t>(std::clamp<std::int64_t>(amount, std::numeric_limits<std::int32_t>::min(),
                                                                 std::numeric_limits<std::int32_t>::max()));
  r.Duration = Get16(p + 4);
  r.Tln = p[6];
  SetPackedDate(OldDate(p + 7, v10), r.Year, r.Month, r.Day, r.Hour, r.Minute);
  std::memcpy(r.Number, p + 11, 12);
  r.Project = GEB_NO_PROJECT;
  return r;
}
CAnrEntry ReadAnrV20(const u8* p) {
  CAnrEntry e;
  e.Duration = Get16(p);
  e.Year = p[2], e.Month = p[3], e.Day = p[4], e.Hour = p[5], e.Minute = p[6];
  e.Tln = p[7];
  e.Port = p[8];
  e.Msn = p[9];
  std::memcpy(e.Number, p + 10, 12);
  return e;
}
CAnrEntry ReadAnrV1x(const u8* p, bool v10) {
  CAnrEntry e;
  e.Tln = p[0];
  SetPackedDate(OldDate(p + 1, v10), e.Year, e.Month, e.Day, e.Hour, e.Minute);
  std::memcpy(e.Number, p + 5, 12);
  return e;
}

int UnknownFormat() {
  ShowMessage(0, MSG_KIND_ERROR, "%s", MsgItem(MSG_UNKNOWN_FORMAT));
  return 0;
}

// Result of a Take: TAKEN, NO_RECORDS (the count field is 0: each version says what that
// means) or CUT_IN_FIRST (records announced, not one whole: the format message was shown).
enum { NO_RECORDS = 0, TAKEN = 1, CUT_IN_FIRST = 3 };

template <class Read>
int TakeCharges(const u8* buffer, std::uint32_t length, const Version& v, bool sort, CLoadedData& out, Read read) {
  const Counts c = RecordCount(buffer, length, v, GEB_IMAGE_RECORDS);
  if (c.Asked == 0) return NO_RECORDS;
  if (c.Taken == 0) {
    UnknownFormat();
    return CUT_IN_FIRST;
  }
  out.Geb = std::make_unique<CGebImage>();
  for (int i = 0; i < c.Taken; ++i) out.Geb->Records[i] = read(RecordAt(buffer, v, i));
  out.Geb->Header.Count = static_cast<std::uint16_t>(c.Taken);
  out.Kind = FILE_KIND_GEB;
  out.Sort = sort;
  out.Asked = c.Asked;
  out.Held = c.Held;
  return TAKEN;
}
template <class Read>
int TakeCalls(const u8* buffer, std::uint32_t length, const Version& v, bool sort, CLoadedData& out, Read read) {
  const Counts c = RecordCount(buffer, length, v, ANR_IMAGE_ENTRIES);
  if (c.Asked == 0) return NO_RECORDS;
  if (c.Taken == 0) {
    UnknownFormat();
    return CUT_IN_FIRST;
  }
  out.Anr = std::make_unique<CAnrImage>();
  for (int i = 0; i < c.Taken; ++i) out.Anr->Entries[i] = read(RecordAt(buffer, v, i));
  out.Anr->Header.Count = static_cast<std::uint16_t>(c.Taken);
  out.Kind = FILE_KIND_ANR;
  out.Sort = sort;
  out.Asked = c.Asked;
  out.Held = c.Held;
  return TAKEN;
}

bool WantsGeb(std::uint16_t kind) { return kind == FILE_KIND_GEB || kind == FILE_KIND_GEB_ANR; }
bool WantsAnr(std::uint16_t kind) { return kind == FILE_KIND_ANR || kind == FILE_KIND_GEB_ANR; }

// The result of a version whose count 0 is refused without a message.
int TakenOrNot(int take) { return take == TAKEN ? 1 : 0; }
// The result of a version whose count 0 is an unknown file.
int TakenOrUnknown(int take) { return take == NO_RECORDS ? UnknownFormat() : TakenOrNot(take); }

int ParseCurrent(const u8* b, std::uint16_t kind, std::uint32_t length, CLoadedData& out) {
  if (WantsAnr(kind) && Matches(b, length, ANR_V20)) {
    const int take = TakeCalls(b, length, ANR_V20, false, out, ReadAnrV20);
    return take == NO_RECORDS ? 2 : TakenOrNot(take);
  }
  if (WantsGeb(kind) && Matches(b, length, GDS_V300)) {
    if (!TakenOrNot(TakeCharges(b, length, GDS_V300, true, out, GebReader(GEB_V300_RECORD)))) return 0;
    std::memcpy(out.Geb->Header.Reserved, b + 18, 2);
    return 1;
  }
  if (WantsGeb(kind) && Matches(b, length, GDS_V207))
    return TakenOrNot(TakeCharges(b, length, GDS_V207, true, out, GebReader(GEB_V207_RECORD)));
  return -1;
}

int ParseOld(const u8* b, std::uint16_t kind, std::uint32_t length, CLoadedData& out) {
  if (WantsAnr(kind) && Matches(b, length, ANR_V1X)) {
    const bool v10 = IsV10(b, ANR_V1X);
    return TakenOrNot(TakeCalls(b, length, ANR_V1X, true, out, [v10](const u8* p) { return ReadAnrV1x(p, v10); }));
  }
  if (WantsGeb(kind) && Matches(b, length, GDS_V20))
    return TakenOrUnknown(TakeCharges(b, length, GDS_V20, true, out, GebReader(GEB_V20_RECORD)));
  if (WantsGeb(kind) && Matches(b, length, GDS_V1X)) {
    const bool v10 = IsV10(b, GDS_V1X);
    return TakenOrUnknown(
        TakeCharges(b, length, GDS_V1X, false, out, [v10](const u8* p) { return ReadGebV1x(p, v10); }));
  }
  return UnknownFormat();
}

// Records the file lacks, or holds beyond the image's room: the user learns how many were
// loaded.
void ShowLoadNotice(const CLoadedData& data, int taken, int room) {
  if (data.Held < data.Asked && data.Held < room)
    ShowMessage(0, MSG_KIND_INFO, MsgItem(MSG_FILE_CUT_SHORT), taken);
  else if (data.Asked > room)
    ShowMessage(0, MSG_KIND_INFO, MsgItem(MSG_ONLY_FIRST_FIT), room, data.Asked);
}

template <class Record>
void SetRange(CDateRange& r, const Record& first, const Record& last, bool clearTimes) {
  r.FromYear = first.Year, r.FromMonth = first.Month, r.FromDay = first.Day;
  r.ToYear = last.Year, r.ToMonth = last.Month, r.ToDay = last.Day;
  if (clearTimes) r.FromHour = r.FromMinute = r.ToHour = r.ToMinute = 0;
}

// Takes what a parse brought; the parse's result as the load's.
int Take(int result, CLoadedData& data, std::uint16_t* kind) {
  if (result == 1) TakeLoadedData(data, kind);
  return result ? 1 : 0;
}

bool BadArguments(const u8* buffer, const std::uint16_t* kind, std::uint32_t length) {
  return !kind || (!buffer && length);
}

}  // namespace

int ParseDataFile(const std::uint8_t* buffer, std::uint16_t kind, std::uint32_t length, CLoadedData& out) {
  const int current = ParseCurrent(buffer, kind, length, out);
  return current >= 0 ? current : ParseOld(buffer, kind, length, out);
}

void TakeLoadedData(CLoadedData& data, std::uint16_t* kind) {
  if (data.Geb) {
    g_GebImage = *data.Geb;
    if (data.Sort) SortGebByTime(1);
    const int n = g_GebImage.Header.Count;
    SetRange(g_GebDateRange, g_GebImage.Records[0], g_GebImage.Records[n - 1], true);
    g_GebPresent = 1;
    g_GebUnsaved = 0;
    // An open list shows the file's records, not the ones they replaced.
    if (g_RefreshGebList) g_RefreshGebList();
    ShowLoadNotice(data, n, GEB_IMAGE_RECORDS);
  } else if (data.Anr) {
    g_AnrImage = *data.Anr;
    if (data.Sort) SortAnrEntries();
    const int n = g_AnrImage.Header.Count;
    SetRange(g_AnrDateRange, g_AnrImage.Entries[0], g_AnrImage.Entries[n - 1], false);
    g_AnrPresent = 1;
    g_AnrUnsaved = 0;
    if (g_RefreshAnrList) g_RefreshAnrList();
    ShowLoadNotice(data, n, ANR_IMAGE_ENTRIES);
  } else {
    return;
  }
  *kind = data.Kind;
}

int LoadDataFile(const std::uint8_t* buffer, std::uint16_t* kind, std::uint32_t length) {
  if (BadArguments(buffer, kind, length)) return 0;
  CLoadedData data;
  const int current = ParseCurrent(buffer, *kind, length, data);
  if (current < 0) return LoadOldDataFile(buffer, kind, length);
  return Take(current, data, kind);
}

int LoadOldDataFile(const std::uint8_t* buffer, std::uint16_t* kind, std::uint32_t length) {
  if (BadArguments(buffer, kind, length)) return 0;
  CLoadedData data;
  return Take(ParseOld(buffer, *kind, length, data), data, kind);
}

std::size_t DataFileSizeLimit(std::uint16_t kind) {
  // The header and as many records as the 16-bit count can name, in the widest version.
  auto largest = [](const Version& v) { return std::size_t{v.CountAt} + 2 + std::size_t{v.RecordSize} * 0xFFFF; };
  const std::size_t geb = std::max({largest(GDS_V300), largest(GDS_V207), largest(GDS_V20), largest(GDS_V1X)});
  const std::size_t anr = std::max(largest(ANR_V20), largest(ANR_V1X));
  if (kind == FILE_KIND_GEB) return geb;
  if (kind == FILE_KIND_ANR) return anr;
  return std::max(geb, anr);
}

void ConvertV10Date(std::uint32_t* date) {
  const std::time_t now = g_DataFileClock ? g_DataFileClock() : std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  const std::uint32_t month = *date & 0xFF, day = *date >> 8 & 0xFF, hour = *date >> 16 & 0xFF, minute = *date >> 24;
  std::uint32_t year = static_cast<std::uint32_t>(local.tm_year);
  if (month > static_cast<std::uint32_t>(local.tm_mon + 1)) --year;
  *date = (year & 0x7FF) | (month & 0x0F) << 11 | (day & 0x3F) << 15 | (hour & 0x1F) << 21 | (minute & 0x3F) << 26;
}

// ---- writing -------------------------------------------------------------------------------

std::string GdsFileBytes() {
  CGdsHeader& h = g_GebImage.Header;
  std::memcpy(h.Version, kGdsV300, sizeof kGdsV300);
  std::string out(kGdsV300, sizeof kGdsV300);
  out.append(reinterpret_cast<const char*>(h.Reserved), 2);
  Put16(out, h.Count);
  for (int i = 0; i < h.Count && i < GEB_IMAGE_RECORDS; ++i) {
    const CGebRecord& r = g_GebImage.Records[i];
    Put32(out, static_cast<std::uint32_t>(r.Amount));
    Put32(out, static_cast<std::uint32_t>(r.Duration));
    Put16(out, r.Project);
    for (u8 b : {r.Tln, r.Year, r.Month, r.Day, r.Hour, r.Minute, r.Port, r.Msn}) out += static_cast<char>(b);
    out.append(reinterpret_cast<const char*>(r.Number), 12);
  }
  return out;
}

std::string AnrFileBytes() {
  CAnrHeader& h = g_AnrImage.Header;
  std::memcpy(h.Version, kAnrV20, sizeof kAnrV20);
  std::string out(kAnrV20, sizeof kAnrV20);
  Put16(out, h.Count);
  for (int i = 0; i < h.Count && i < ANR_IMAGE_ENTRIES; ++i) {
    const CAnrEntry& e = g_AnrImage.Entries[i];
    Put16(out, e.Duration);
    for (u8 b : {e.Year, e.Month, e.Day, e.Hour, e.Minute, e.Tln, e.Port, e.Msn}) out += static_cast<char>(b);
    out.append(reinterpret_cast<const char*>(e.Number), 12);
  }
  return out;
}

std::string AscExportText() {
  std::string out;
  char line[160];
  char number[25];
  for (int i = 0; i < g_GebImage.Header.Count && i < GEB_IMAGE_RECORDS; ++i) {
    const CGebRecord& r = g_GebImage.Records[i];
    if (r.Tln == 0xFF) continue;
    FormatRnrText(number, r.Number);
    // Amount and duration are signed: a negative one reads back as the number it is.
    std::snprintf(line, sizeof line, "%X;%d;%d;%d;%u.%u.%u,%u:%02u;%d;%s;%d;\n", r.Tln, r.Port, r.Msn, r.Project, r.Day,
                  r.Month, r.Year, r.Hour, r.Minute, r.Duration, number, r.Amount);
    out += line;
  }
  return out;
}

std::string AncExportText() {
  std::string out;
  char line[160];
  char number[25];
  char tln[4];
  for (int i = 0; i < g_AnrImage.Header.Count && i < ANR_IMAGE_ENTRIES; ++i) {
    const CAnrEntry& e = g_AnrImage.Entries[i];
    if (e.Tln == 0xFF) continue;
    FormatRnrText(number, e.Number);
    if (e.Tln == TLN_AVA) std::snprintf(tln, sizeof tln, "AVA");
    else std::snprintf(tln, sizeof tln, "%X", e.Tln);
    std::snprintf(line, sizeof line, "%s;%d;%d;%u.%u.%u,%u.%u;%u;%s;\n", tln, e.Port, e.Msn, e.Day, e.Month, e.Year,
                  e.Hour, e.Minute, e.Duration, number);
    out += line;
  }
  return out;
}

std::string ExportPath(const std::string& dataPath, const char* ext) { return plat::ReplaceExtension(dataPath, ext); }

bool IsCallListName(const std::string& path) {
  const std::string name = plat::BaseName(path);
  const auto dot = name.rfind('.');
  return dot != std::string::npos && dot + 1 < name.size() && (name[dot + 1] == 'A' || name[dot + 1] == 'a');
}

namespace {

bool HasDot(const std::string& path) { return plat::BaseName(path).find('.') != std::string::npos; }

// The atomic save replaces a file only once the new one is complete: a failed write keeps the
// old one.
bool SaveFile(const std::string& path, const std::string& bytes) {
  std::string error;
  if (plat::AtomicSave(path, bytes, &error)) return true;
  // Not created (or no folder to put it in), else a step of the writing failed.
  const bool created = error.rfind("cannot create", 0) != 0 && error.rfind("cannot open the folder", 0) != 0;
  ShowMessage(0, MSG_KIND_ERROR, MsgItem(created ? MSG_WRITE_FAILED : MSG_CANNOT_CREATE), kit::FileNameText(path));
  return false;
}

// The export beside a data file is a file of its own: one that is there already, perhaps from
// another data file, is asked about as the data file is. No keeps it and writes no export. A
// data file saved under the export's own name (a call list "x.ANC") is not replaced by it.
int WriteExport(const std::string& dataPath, const char* ext, const std::string& text) {
  const std::string path = ExportPath(dataPath, ext);
  return path != dataPath && MayReplaceFile(path) && SaveFile(path, text) ? 1 : 0;
}

}  // namespace

int WriteAscExport(const std::string& dataPath) { return g_GebPresent ? WriteExport(dataPath, ".ASC", AscExportText()) : 0; }

int WriteAncExport() { return g_AnrPresent ? WriteExport(g_AnrFile, ".ANC", AncExportText()) : 0; }

int WriteGdsFile() {
  if (g_GebImage.Header.Count == 0) {
    ShowMessage(0, MSG_KIND_INFO, "%s\n%s", MsgItem(MSG_NO_CHARGES_TO_SAVE), MsgItem(MSG_SAVE_HINT));
    return 0;
  }
  const std::string path = g_GebFile;
  if (!MayReplaceFile(path) || !SaveFile(path, GdsFileBytes())) return 0;
  WriteAscExport(path);
  g_GebUnsaved = 0;
  return 1;
}

int WriteAnrFile() {
  if (!g_AnrPresent) return 0;
  const std::string path = g_AnrFile;
  if (!MayReplaceFile(path) || !SaveFile(path, AnrFileBytes())) return 0;
  WriteAncExport();
  g_AnrUnsaved = 0;
  return 1;
}

// ---- the commands --------------------------------------------------------------------------

namespace {

const char kGebFilter[] = "Geb\xFChren Files (*.GDS)|*.Gds";
const char kAnrFilter[] = "Anruflisten Files (*.ANR)|*.ANR";

// The dialog pre-filled with the kind's last path; false when cancelled or the chosen path
// does not fit a stored path.
bool ChooseDataFile(bool save, std::uint16_t kind, std::string& path) {
  kit::Application* app = kit::App();
  if (!app) return false;
  kit::FileDialogRequest r;
  r.save = save;
  r.mustExist = !save;
  if (kind == FILE_KIND_GEB) {
    r.filter = kGebFilter;
    r.initialPath = g_GebFile;
    r.defaultExt = "GDS";
  } else if (kind == FILE_KIND_ANR) {
    r.filter = kAnrFilter;
    r.initialPath = g_AnrFile;
    r.defaultExt = "ANR";
  } else {
    r.filter = std::string(kGebFilter) + "|" + kAnrFilter;
    r.defaultExt = save ? "GDS" : "*.*";
  }
  static const int kTitles[2][3] = {{MSG_TITLE_OPEN_GEB, MSG_TITLE_OPEN_ANR, MSG_TITLE_OPEN_DATA},
                                    {MSG_TITLE_SAVE_GEB, MSG_TITLE_SAVE_ANR, MSG_TITLE_SAVE_DATA}};
  r.title = MsgItem(kTitles[save ? 1 : 0][kind == FILE_KIND_GEB ? 0 : kind == FILE_KIND_ANR ? 1 : 2]);
  if (save)
    if (kit::WindowManager* wm = app->windowsIfAny())
      if (kit::Window* active = wm->Active()) r.owner = active->NativeHandle();
  if (!app->display().FileDialogs().Choose(r, path) || path.empty()) return false;
  if (path.size() >= sizeof g_GebFile) {
    ShowMessage(0, MSG_KIND_ERROR, MsgItem(MSG_PATH_TOO_LONG), kit::FileNameText(path));
    return false;
  }
  return true;
}

// The whole file, when it is a regular file no larger than a data file of the kind can be;
// 0 bytes or a failure shows its message.
bool ReadDataFile(const std::string& path, std::uint16_t kind, std::string& bytes) {
  if (!plat::ReadWholeFile(path, bytes, DataFileSizeLimit(kind))) {
    if (errno == EFBIG) ShowMessage(0, MSG_KIND_ERROR, "%s", MsgItem(MSG_UNKNOWN_FORMAT));
    else ShowMessage(0, MSG_KIND_ERROR, MsgItem(MSG_CANNOT_OPEN), kit::FileNameText(path));
    return false;
  }
  if (bytes.empty()) {
    ShowMessage(0, MSG_KIND_ERROR, "%s", MsgItem(MSG_EMPTY_FILE));
    return false;
  }
  return true;
}

// Data read from the exchange and not saved are offered for saving before a file replaces
// them: saved, or given up by the user; a cancel keeps them and opens nothing.
bool MayReplace(std::uint16_t kind) {
  return OfferUnsaved(kind, kind == FILE_KIND_GEB ? MSG_OPEN_DROPS_GEB : MSG_OPEN_DROPS_ANR, true) != Offer::CANCELLED;
}

}  // namespace

bool HasUnsaved(std::uint16_t kind) {
  return kind == FILE_KIND_GEB ? g_GebPresent && g_GebUnsaved : g_AnrPresent && g_AnrUnsaved;
}

int UnsavedCount(std::uint16_t kind) {
  return kind == FILE_KIND_GEB ? g_GebImage.Header.Count : g_AnrImage.Header.Count;
}

Offer OfferUnsaved(std::uint16_t kind, int question, bool cancellable) {
  if (!HasUnsaved(kind)) return Offer::NOTHING_UNSAVED;
  const int flags = cancellable ? MSG_FLAG_YES_NO_CANCEL : MSG_FLAG_YES_NO;
  for (;;) {
    const int answer = ShowMessage(flags, MSG_KIND_INFO, MsgItem(question), UnsavedCount(kind));
    if (answer == MSG_ANSWER_CANCEL) return Offer::CANCELLED;
    if (answer != MSG_ANSWER_YES) return Offer::NOT_SAVED;
    SaveDataFileAs(kind);
    if (!HasUnsaved(kind)) return Offer::SAVED;
    if (cancellable) return Offer::CANCELLED;
  }
}

int OpenDataFile(std::uint16_t* kind) {
  std::string path;
  if (!kind || !ChooseDataFile(false, *kind, path)) return 0;
  std::string bytes;
  if (!ReadDataFile(path, *kind, bytes)) return 0;
  CLoadedData data;
  const int result = ParseDataFile(reinterpret_cast<const std::uint8_t*>(bytes.data()), *kind,
                                   static_cast<std::uint32_t>(bytes.size()), data);
  if (result == 0) return 0;
  if (result == 2) return 1;  // a call list without entries: nothing taken, nothing shown
  if (!MayReplace(data.Kind)) return 0;
  TakeLoadedData(data, kind);
  std::snprintf(*kind == FILE_KIND_GEB ? g_GebFile : g_AnrFile, sizeof g_GebFile, "%s", path.c_str());
  return 1;
}

std::uint16_t KindToSave() {
  if (HasUnsaved(FILE_KIND_GEB)) return FILE_KIND_GEB;
  if (HasUnsaved(FILE_KIND_ANR)) return FILE_KIND_ANR;
  return g_GebPresent || !g_AnrPresent ? FILE_KIND_GEB : FILE_KIND_ANR;
}

int SaveDataFileAs(std::uint16_t kind) {
  // The dialog offers the one kind that is saved: a choice of both would not say which.
  if (kind == FILE_KIND_GEB_ANR) kind = KindToSave();
  std::string path;
  if (!ChooseDataFile(true, kind, path)) return 0;
  if (!HasDot(path)) path += kind == FILE_KIND_ANR ? ".ANR" : ".GDS";
  if (path.size() >= sizeof g_GebFile) {
    ShowMessage(0, MSG_KIND_ERROR, MsgItem(MSG_PATH_TOO_LONG), kit::FileNameText(path));
    return 0;
  }
  if (IsCallListName(path)) {
    std::snprintf(g_AnrFile, sizeof g_AnrFile, "%s", path.c_str());
    return WriteAnrFile();
  }
  std::snprintf(g_GebFile, sizeof g_GebFile, "%s", path.c_str());
  return WriteGdsFile();
}
