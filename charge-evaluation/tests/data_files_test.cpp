// The data files: every version loaded field by field from files written down byte by byte
// from their layouts, refusals that leave memory as it was, the current versions written
// back byte-exact with their exports, and saves that fail without losing anything.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "charge_evaluation/data_files.h"
#include "charge_evaluation/projects.h"
#include "charge_evaluation/time_keys.h"
#include "charge_fixture.h"
#include "common/format.h"
#include "common/message.h"
#include "platform/files.h"

namespace {

using chargetest::ChargeTest;
using Bytes = std::vector<std::uint8_t>;

Bytes Hex(const char* text) {
  Bytes b;
  std::istringstream in(text);
  std::string word;
  while (in >> word) b.push_back(static_cast<std::uint8_t>(std::stoul(word, nullptr, 16)));
  return b;
}

// .GDS V3.00, 3 records: the exported example, a private call (port 1, MSN 10), a record left
// out of the export (extension FF).
const char kF1[] =
    "47 65 62 75 65 68 72 65 6E 64 2E 20 56 33 2E 30 30 00 00 00 03 00 79 00 00 00 7D 00 00 00 FF FF"
    " 21 62 03 05 0E 07 00 01 12 3F FF FF FF FF FF FF FF FF FF FF 74 09 00 00 8D 0E 00 00 07 00 22 62"
    " 03 06 08 1E 01 0A E0 FF FF FF FF FF FF FF FF FF FF FF 64 00 00 00 1E 00 00 00 07 00 FF 63 0C 1F"
    " 17 3B 00 00 03 01 23 4A FF FF FF FF FF FF FF FF";
// .GDS V2.07, 1 record.
const char kF2[] =
    "47 65 62 75 65 68 72 65 6E 64 2E 20 56 32 2E 30 37 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"
    " 00 00 00 00 00 00 01 00 88 13 00 00 3C 00 03 00 21 63 01 02 03 04 00 02 04 21 FF FF FF FF FF FF"
    " FF FF FF FF";
// .GDS V2.0, 1 record (amount in hundredths).
const char kF3[] =
    "47 65 62 75 65 68 72 65 6E 64 61 74 65 6E 20 56 32 2E 30 00 01 00 7B 00 3D 00 FF FF 23 62 0C 18"
    " 12 00 01 03 11 0F FF FF FF FF FF FF FF FF FF FF";
// .GDS V1.1, 1 record dated 29.2.2000 12:30 (packed 0x798E9064).
const char kF4[] =
    "47 65 62 75 65 68 72 65 6E 64 61 74 65 6E 20 54 45 4C 56 4F 52 41 20 35 32 78 20 56 31 2E 31 00"
    " 01 00 FA 00 00 00 5A 00 24 64 90 8E 79 08 9F FF FF FF FF FF FF FF FF FF FF";
// .ANR V2.0, 2 entries out of time order.
const char kF5[] =
    "41 6E 72 75 66 64 61 74 65 6E 20 56 32 2E 30 00 02 00 2A 00 62 04 07 09 05 AA 01 00 03 01 23 4F"
    " FF FF FF FF FF FF FF FF 00 00 61 01 01 00 00 00 00 0A FF FF FF FF FF FF FF FF FF FF FF FF";
// .ANR V1.1, 1 entry dated 15.6.98 17:45 (packed 0xB627B062).
const char kF6[] =
    "41 6E 72 75 66 64 61 74 65 6E 20 54 45 4C 56 4F 52 41 20 35 32 78 20 56 31 2E 31 00 01 00 21 62"
    " B0 27 B6 08 91 23 4F FF FF FF FF FF FF FF FF";

std::string Text(const std::uint8_t* number) {
  char t[25];
  FormatRnrText(t, number);
  return t;
}
// Every field of a record, in its layout's order.
std::string Fields(const CGebRecord& r) {
  char s[160];
  std::snprintf(s, sizeof s, "%d %d %u %X %u-%u-%u %u:%02u p%u m%u %s", r.Amount, r.Duration, r.Project, r.Tln, r.Year,
                r.Month, r.Day, r.Hour, r.Minute, r.Port, r.Msn, Text(r.Number).c_str());
  return s;
}
std::string Fields(const CAnrEntry& e) {
  char s[160];
  std::snprintf(s, sizeof s, "%u %u-%u-%u %u:%02u %X p%u m%u %s", e.Duration, e.Year, e.Month, e.Day, e.Hour,
                e.Minute, e.Tln, e.Port, e.Msn, Text(e.Number).c_str());
  return s;
}
std::string Range(const CDateRange& r) {
  char s[80];
  std::snprintf(s, sizeof s, "%u.%u.%u %u:%u - %u.%u.%u %u:%u", r.FromDay, r.FromMonth, r.FromYear, r.FromHour,
                r.FromMinute, r.ToDay, r.ToMonth, r.ToYear, r.ToHour, r.ToMinute);
  return s;
}
// The whole state a load may change.
std::string State() {
  std::string s = std::to_string(g_GebImage.Header.Count) + "/" + std::to_string(g_AnrImage.Header.Count) + " " +
                  std::to_string(g_GebPresent) + std::to_string(g_GebUnsaved) + std::to_string(g_AnrPresent) +
                  std::to_string(g_AnrUnsaved) + " " + Range(g_GebDateRange) + " | " + Range(g_AnrDateRange) + " " +
                  g_GebFile + " " + g_AnrFile + "\n";
  for (int i = 0; i < g_GebImage.Header.Count; ++i) s += Fields(g_GebImage.Records[i]) + "\n";
  for (int i = 0; i < g_AnrImage.Header.Count; ++i) s += Fields(g_AnrImage.Entries[i]) + "\n";
  return s;
}

std::time_t g_Today = 0;
std::time_t Today() { return g_Today; }
std::time_t LocalDate(int year, int month, int day) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = 12;
  t.tm_isdst = -1;
  return std::mktime(&t);
}

std::string ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}
std::string AsString(const Bytes& b) { return std::string(b.begin(), b.end()); }

struct DataFileTest : ChargeTest {
  void SetUp() override {
    ChargeTest::SetUp();
    g_GebFile[0] = g_AnrFile[0] = 0;
    g_Today = LocalDate(2024, 3, 10);
    g_DataFileClock = Today;
  }
  void TearDown() override {
    g_DataFileClock = nullptr;
    plat::SetFileSystem(nullptr);
    ChargeTest::TearDown();
  }
  int Load(const Bytes& b, std::uint16_t& kind) { return LoadDataFile(b.data(), &kind, static_cast<std::uint32_t>(b.size())); }
  void LoadOk(const char* hex, std::uint16_t kind = FILE_KIND_GEB_ANR) {
    Bytes b = Hex(hex);
    ASSERT_EQ(Load(b, kind), 1);
  }
  std::string Put(const std::string& name, const std::string& bytes) {
    std::string path = dir + "/" + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
};

// Each version, loaded as either kind: every field of every record, the date range and flags.
TEST_F(DataFileTest, EveryVersionLoadsFieldByField) {
  struct Case {
    const char* name;
    std::string file;
    std::uint16_t kind;
    std::vector<std::string> records;
    std::string range;
  };
  std::string f4v10 = AsString(Hex(kF4));
  f4v10[0x1E] = '0';
  f4v10.replace(0x29, 4, "\x0B\x0F\x0A\x05", 4);  // month 11, day 15, 10:05: last year in March
  std::string f6v10 = AsString(Hex(kF6));
  f6v10[0x1A] = '0';
  f6v10.replace(0x1F, 4, "\x03\x02\x01\x00", 4);  // month 3: this year in March
  const Case cases[] = {
      {"GDS V3.00", AsString(Hex(kF1)), FILE_KIND_GEB,
       {"121 125 65535 21 98-3-5 14:07 p0 m1 123", "2420 3725 7 22 98-3-6 8:30 p1 m10 Privatgespr\xE4" "ch",
        "100 30 7 FF 99-12-31 23:59 p0 m0 0301234#"},
       "5.3.98 0:0 - 31.12.99 0:0"},
      {"GDS V2.07", AsString(Hex(kF2)), FILE_KIND_GEB, {"5000 60 3 21 99-1-2 3:04 p0 m2 0421"}, "2.1.99 0:0 - 2.1.99 0:0"},
      {"GDS V2.0", AsString(Hex(kF3)), FILE_KIND_GEB, {"1230 61 65535 23 98-12-24 18:00 p1 m3 110"},
       "24.12.98 0:0 - 24.12.98 0:0"},
      {"GDS V1.1", AsString(Hex(kF4)), FILE_KIND_GEB, {"2500 90 65535 24 100-2-29 12:30 p0 m0 089"},
       "29.2.100 0:0 - 29.2.100 0:0"},
      {"GDS V1.0", f4v10, FILE_KIND_GEB, {"2500 90 65535 24 123-11-15 10:05 p0 m0 089"}, "15.11.123 0:0 - 15.11.123 0:0"},
      // Not sorted again: the range runs from the first entry to the last.
      {"ANR V2.0", AsString(Hex(kF5)), FILE_KIND_ANR,
       {"42 98-4-7 9:05 AA p1 m0 0301234", "0 97-1-1 0:00 0 p0 m10 "}, "7.4.98 0:0 - 1.1.97 0:0"},
      {"ANR V1.1", AsString(Hex(kF6)), FILE_KIND_ANR, {"0 98-6-15 17:45 21 p0 m0 0891234"}, "15.6.98 0:0 - 15.6.98 0:0"},
      {"ANR V1.0", f6v10, FILE_KIND_ANR, {"0 124-3-2 1:00 21 p0 m0 0891234"}, "2.3.124 0:0 - 2.3.124 0:0"},
  };
  for (const Case& c : cases) {
    for (std::uint16_t asked : {c.kind, FILE_KIND_GEB_ANR}) {
      SCOPED_TRACE(std::string(c.name) + " asked " + std::to_string(asked));
      ClearImages();
      g_GebUnsaved = g_AnrUnsaved = 1;
      std::uint16_t kind = asked;
      ASSERT_EQ(LoadDataFile(reinterpret_cast<const std::uint8_t*>(c.file.data()), &kind,
                             static_cast<std::uint32_t>(c.file.size())),
                1);
      EXPECT_EQ(kind, c.kind);
      std::vector<std::string> got;
      if (c.kind == FILE_KIND_GEB) {
        for (int i = 0; i < g_GebImage.Header.Count; ++i) got.push_back(Fields(g_GebImage.Records[i]));
        EXPECT_EQ(Range(g_GebDateRange), c.range);
        EXPECT_EQ(g_GebPresent, 1);
        EXPECT_EQ(g_GebUnsaved, 0);
        EXPECT_EQ(g_AnrUnsaved, 1);
      } else {
        for (int i = 0; i < g_AnrImage.Header.Count; ++i) got.push_back(Fields(g_AnrImage.Entries[i]));
        EXPECT_EQ(Range(g_AnrDateRange), c.range);
        EXPECT_EQ(g_AnrPresent, 1);
        EXPECT_EQ(g_AnrUnsaved, 0);
        EXPECT_EQ(g_GebUnsaved, 1);
      }
      EXPECT_EQ(got, c.records);
    }
  }
  EXPECT_TRUE(Boxes().empty());
}

// A V1.0 date takes this year, or last year when its month lies after the current month.
TEST_F(DataFileTest, V10DatesFollowTheClock) {
  struct Case {
    int todayYear, todayMonth;
    std::uint32_t v10, packed;
  } const cases[] = {
      {2024, 3, 0x050A0F0B, 0x1547D87B},   // November read in March: 2023
      {2024, 12, 0x050A0F0B, 0x1547D87C},  // November read in December: 2024
      {2024, 3, 0x00000103, 0x0000987C},   // March read in March: 2024, 1.3. 0:00
  };
  for (const auto& c : cases) {
    g_Today = LocalDate(c.todayYear, c.todayMonth, 15);
    std::uint32_t d = c.v10;
    ConvertV10Date(&d);
    EXPECT_EQ(d, c.packed) << std::hex << c.v10 << " in month " << std::dec << c.todayMonth;
  }
}

// A V1.1 charge dated 2000 (year byte 100) sorts after one of 99.
TEST_F(DataFileTest, Year100SortsAfter99) {
  std::string f = AsString(Hex(kF4));
  f[0x20] = 2;
  f += f.substr(0x22, 23);
  f.replace(0x22 + 23 + 7, 4, "\x63\x88\x00\x00", 4);  // 1.1.99 0:00: 99 | 1 << 11 | 1 << 15
  std::uint16_t kind = FILE_KIND_GEB;
  ASSERT_EQ(LoadDataFile(reinterpret_cast<const std::uint8_t*>(f.data()), &kind, static_cast<std::uint32_t>(f.size())), 1);
  ASSERT_EQ(g_GebImage.Header.Count, 2);
  // V1.x keeps the file's order; the time sort puts 99 first.
  EXPECT_EQ(g_GebImage.Records[0].Year, 100);
  SortGebByTime(1);
  EXPECT_EQ(g_GebImage.Records[0].Year, 99);
  EXPECT_EQ(g_GebImage.Records[1].Year, 100);
}

// Header and count cases: what loads, what the user is told, and a refused file leaves
// everything as it was.
TEST_F(DataFileTest, HeaderAndCountCases) {
  auto with = [](const char* hex, std::size_t at, std::uint8_t value) {
    Bytes b = Hex(hex);
    b[at] = value;
    return b;
  };
  auto cut = [](const char* hex, std::size_t size) {
    Bytes b = Hex(hex);
    b.resize(size);
    return b;
  };
  Bytes big = Hex(kF1);  // count 2100 over 2050 records: the image's 2000
  big[20] = 0x34, big[21] = 0x08;
  for (int i = 0; i < 2047; ++i) big.insert(big.end(), big.begin() + 22 + 60, big.begin() + 22 + 90);
  Bytes full = big;  // 2500 records, all there
  full[20] = 0xC4, full[21] = 0x09;
  for (int i = 0; i < 450; ++i) full.insert(full.end(), full.begin() + 22 + 60, full.begin() + 22 + 90);
  Bytes anrBig = Hex(kF5);  // count 200 over 160 entries: 150
  anrBig[16] = 200;
  for (int i = 0; i < 158; ++i) anrBig.insert(anrBig.end(), anrBig.begin() + 18, anrBig.begin() + 40);
  const std::string unknown = MsgItem(MSG_UNKNOWN_FORMAT);
  auto cutShort = [](int loaded) { return FormatChecked(MsgItem(MSG_FILE_CUT_SHORT), {loaded}); };
  auto onlyFirst = [](int room, int count) { return FormatChecked(MsgItem(MSG_ONLY_FIRST_FIT), {room, count}); };
  struct Case {
    const char* name;
    Bytes file;
    std::uint16_t kind;
    int result;
    int count;  // records taken; -1 none (memory as it was)
    std::vector<std::string> boxes;
  };
  const Case cases[] = {
      {"V3.00 last header digit changed", with(kF1, 0x10, '1'), FILE_KIND_GEB_ANR, 0, -1, {unknown}},
      {"V3.00 header case differs", with(kF1, 0, 'g'), FILE_KIND_GEB, 0, -1, {unknown}},
      {"V3.00 count above the records", with(kF1, 20, 5), FILE_KIND_GEB, 1, 3, {cutShort(3)}},
      {"V3.00 cut inside a record", cut(kF1, 100), FILE_KIND_GEB, 1, 2, {cutShort(2)}},
      {"V3.00 cut inside its first record", cut(kF1, 40), FILE_KIND_GEB, 0, -1, {unknown}},
      {"V3.00 count above the image", big, FILE_KIND_GEB, 1, 2000, {onlyFirst(2000, 2100)}},
      {"V3.00 2500 records", full, FILE_KIND_GEB, 1, 2000, {onlyFirst(2000, 2500)}},
      {"V3.00 count 0", with(kF1, 20, 0), FILE_KIND_GEB, 0, -1, {}},
      {"V3.00 header only", cut(kF1, 21), FILE_KIND_GEB, 0, -1, {unknown}},
      {"V3.00 asked for a call list", Hex(kF1), FILE_KIND_ANR, 0, -1, {unknown}},
      {"V2.07 count 0", with(kF2, 38, 0), FILE_KIND_GEB, 0, -1, {}},
      {"V2.07 cut inside its first record", cut(kF2, 67), FILE_KIND_GEB, 0, -1, {unknown}},
      {"V2.0 count 0", with(kF3, 20, 0), FILE_KIND_GEB, 0, -1, {unknown}},
      {"V2.0 count above the records", with(kF3, 20, 3), FILE_KIND_GEB, 1, 1, {cutShort(1)}},
      {"V1.1 count 0", with(kF4, 32, 0), FILE_KIND_GEB, 0, -1, {unknown}},
      {"V1.x other version digit", with(kF4, 30, '7'), FILE_KIND_GEB, 1, 1, {}},
      {"V1.x header without NUL", with(kF4, 31, 'x'), FILE_KIND_GEB, 1, 1, {}},
      {"ANR V2.0 count 0: accepted, nothing taken", with(kF5, 16, 0), FILE_KIND_ANR, 1, -1, {}},
      {"ANR V2.0 cut inside an entry", cut(kF5, 50), FILE_KIND_ANR, 1, 1, {cutShort(1)}},
      {"ANR V2.0 cut inside its first entry", cut(kF5, 30), FILE_KIND_ANR, 0, -1, {unknown}},
      {"ANR V2.0 count above the image", anrBig, FILE_KIND_ANR, 1, 150, {onlyFirst(150, 200)}},
      {"ANR V2.0 asked for charges", Hex(kF5), FILE_KIND_GEB, 0, -1, {unknown}},
      {"ANR V1.1 count 0", with(kF6, 28, 0), FILE_KIND_ANR, 0, -1, {}},
      {"ANR V1.1 cut inside its first entry", cut(kF6, 46), FILE_KIND_ANR, 0, -1, {unknown}},
      {"empty", Bytes{}, FILE_KIND_GEB_ANR, 0, -1, {unknown}},
      {"one byte", Bytes{'G'}, FILE_KIND_GEB_ANR, 0, -1, {unknown}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearImages();
    LoadOk(kF2);
    LoadOk(kF6);
    g_GebUnsaved = 1;
    std::snprintf(g_GebFile, sizeof g_GebFile, "old.GDS");
    const std::string before = State();
    display.messageBoxes.shown.clear();
    std::uint16_t kind = c.kind;
    EXPECT_EQ(LoadDataFile(c.file.data(), &kind, static_cast<std::uint32_t>(c.file.size())), c.result);
    if (c.count < 0) {
      EXPECT_EQ(State(), before);
      EXPECT_EQ(kind, c.kind);
    } else {
      EXPECT_EQ(kind == FILE_KIND_GEB ? g_GebImage.Header.Count : g_AnrImage.Header.Count, c.count);
    }
    EXPECT_EQ(Boxes(), c.boxes);
  }
}

// A V1.x amount in hundredths that would overflow as thousandths is held at the bound.
TEST_F(DataFileTest, V1AmountHeldAtTheBound) {
  Bytes b = Hex(kF4);
  for (auto [amount, want] : {std::pair<std::uint32_t, std::int32_t>{0x7FFFFFFF, 0x7FFFFFFF},
                              {0x80000000u, INT32_MIN}, {0xFFFFFFFFu, -10}, {214748364, 2147483640}}) {
    std::memcpy(&b[0x22], &amount, 4);  // little-endian host
    std::uint16_t kind = FILE_KIND_GEB;
    ASSERT_EQ(Load(b, kind), 1);
    EXPECT_EQ(g_GebImage.Records[0].Amount, want) << amount;
  }
}

// The current versions written back are the files they came from; the exports byte-exact.
TEST_F(DataFileTest, WrittenBackByteExactWithExports) {
  LoadOk(kF1);
  LoadOk(kF5);
  EXPECT_EQ(GdsFileBytes(), AsString(Hex(kF1)));
  EXPECT_EQ(AnrFileBytes(), AsString(Hex(kF5)));
  std::snprintf(g_GebFile, sizeof g_GebFile, "%s/januar.GDS", dir.c_str());
  std::snprintf(g_AnrFile, sizeof g_AnrFile, "%s/januar.ANR", dir.c_str());
  ASSERT_EQ(WriteGdsFile(), 1);
  ASSERT_EQ(WriteAnrFile(), 1);
  EXPECT_EQ(ReadFile(dir + "/januar.GDS"), AsString(Hex(kF1)));
  EXPECT_EQ(ReadFile(dir + "/januar.GDS").size(), 112u);
  EXPECT_EQ(ReadFile(dir + "/januar.ANR"), AsString(Hex(kF5)));
  EXPECT_EQ(ReadFile(dir + "/januar.ASC"),
            "21;0;1;65535;5.3.98,14:07;125;123;121;\n"
            "22;1;10;7;6.3.98,8:30;3725;Privatgespr\xE4" "ch;2420;\n");
  EXPECT_EQ(ReadFile(dir + "/januar.ANC"),
            "AVA;1;0;7.4.98,9.5;42;0301234;\n"
            "0;0;10;1.1.97,0.0;0;;\n");
  // A negative amount or duration goes into the export with its sign.
  g_GebImage.Records[0].Amount = -1;
  g_GebImage.Records[1].Duration = -3725;
  EXPECT_EQ(AscExportText(), "21;0;1;65535;5.3.98,14:07;125;123;-1;\n"
                             "22;1;10;7;6.3.98,8:30;-3725;Privatgespr\xE4" "ch;2420;\n");
  // Reserved header bytes a file brought go back as they came.
  Bytes f = Hex(kF1);
  f[18] = 0x12, f[19] = 0x34;
  std::uint16_t kind = FILE_KIND_GEB;
  ASSERT_EQ(Load(f, kind), 1);
  EXPECT_EQ(GdsFileBytes(), AsString(f));
}

// Saving: the type follows the character after the last '.' of the file name, an extension
// is added by kind without one, and the exports stay beside the data file.
TEST_F(DataFileTest, SaveTypeAndPaths) {
  LoadOk(kF1);
  LoadOk(kF5);
  std::filesystem::create_directory(dir + "/daten.v1");
  struct Case {
    std::string chosen;
    std::uint16_t kind;
    std::string data, exported;  // the files that appear
  } const cases[] = {
      {"x.asc", FILE_KIND_GEB, "x.asc", "x.ANC"},
      {"x.Gds", FILE_KIND_GEB_ANR, "x.Gds", "x.ASC"},
      {"y", FILE_KIND_GEB, "y.GDS", "y.ASC"},
      {"z", FILE_KIND_ANR, "z.ANR", "z.ANC"},
      {"w", FILE_KIND_GEB_ANR, "w.GDS", "w.ASC"},
      {"daten.v1/januar", FILE_KIND_GEB, "daten.v1/januar.GDS", "daten.v1/januar.ASC"},
      {"daten.v1/januar", FILE_KIND_ANR, "daten.v1/januar.ANR", "daten.v1/januar.ANC"},
      {"daten.a/b.x.GDS", FILE_KIND_GEB, "daten.a/b.x.GDS", "daten.a/b.x.ASC"},
  };
  std::filesystem::create_directory(dir + "/daten.a");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chosen);
    display.fileDialogs.QueuePath(dir + "/" + c.chosen);
    EXPECT_EQ(SaveDataFileAs(c.kind), 1);
    EXPECT_TRUE(plat::FileExists(dir + "/" + c.data));
    EXPECT_TRUE(plat::FileExists(dir + "/" + c.exported));
    const bool calls = IsCallListName(c.data);
    EXPECT_EQ(std::string(calls ? g_AnrFile : g_GebFile), dir + "/" + c.data);
    EXPECT_EQ(ReadFile(dir + "/" + c.data), calls ? AnrFileBytes() : GdsFileBytes());
  }
  const kit::FileDialogRequest& asked = display.fileDialogs.asked[3];  // "z", a call list
  EXPECT_EQ(asked.filter, "Anruflisten Files (*.ANR)|*.ANR");
  EXPECT_EQ(asked.defaultExt, "ANR");
  EXPECT_TRUE(asked.save);
  // Cancelled: nothing written. Both kinds saved, the main window's save offers the charges.
  EXPECT_EQ(SaveDataFileAs(FILE_KIND_GEB_ANR), 0);
  EXPECT_EQ(display.fileDialogs.asked.back().filter, "Geb\xFChren Files (*.GDS)|*.Gds");
  EXPECT_EQ(display.fileDialogs.asked.back().title, MsgItem(MSG_TITLE_SAVE_GEB));
  EXPECT_TRUE(Boxes().empty());
}

// No charges: the notice and nothing written.
TEST_F(DataFileTest, NoChargesToSave) {
  display.fileDialogs.QueuePath(dir + "/leer.GDS");
  EXPECT_EQ(SaveDataFileAs(FILE_KIND_GEB), 0);
  EXPECT_FALSE(plat::FileExists(dir + "/leer.GDS"));
  EXPECT_EQ(Boxes(), std::vector<std::string>{std::string(MsgItem(MSG_NO_CHARGES_TO_SAVE)) + "\n" + MsgItem(MSG_SAVE_HINT)});
}

// A write that fails half-way: the old data file and export stay, the data stay unsaved and
// the failure is shown.
struct FailingWrites : plat::FileSystem {
  int writesLeft = 0;
  ssize_t Write(int fd, const void* bytes, size_t count) override {
    if (writesLeft-- <= 0) {
      errno = ENOSPC;
      return -1;
    }
    return plat::FileSystem::Write(fd, bytes, count / 2 ? count / 2 : count);
  }
};
TEST_F(DataFileTest, FailedSavesLoseNothing) {
  LoadOk(kF1);
  LoadOk(kF5);
  const std::string oldGds = Put("alt.GDS", "old charges"), oldAsc = Put("alt.ASC", "old export");
  const std::string oldAnr = Put("alt.ANR", "old calls"), oldAnc = Put("alt.ANC", "old call export");
  g_GebUnsaved = g_AnrUnsaved = 1;
  FailingWrites failing;
  failing.writesLeft = 1;
  plat::SetFileSystem(&failing);
  for (std::uint16_t kind : {FILE_KIND_GEB, FILE_KIND_ANR}) {
    display.messageBoxes.QueueAnswer(kit::Answer::YES);  // overwrite
    display.fileDialogs.QueuePath(kind == FILE_KIND_GEB ? oldGds : oldAnr);
    failing.writesLeft = 1;
    EXPECT_EQ(SaveDataFileAs(kind), 0);
  }
  plat::SetFileSystem(nullptr);
  EXPECT_EQ(ReadFile(oldGds), "old charges");
  EXPECT_EQ(ReadFile(oldAsc), "old export");
  EXPECT_EQ(ReadFile(oldAnr), "old calls");
  EXPECT_EQ(ReadFile(oldAnc), "old call export");
  EXPECT_EQ(g_GebUnsaved, 1);
  EXPECT_EQ(g_AnrUnsaved, 1);
  char msg[400];
  std::vector<std::string> want;
  for (const std::string& p : {oldGds, oldAnr}) {
    want.push_back(FormatChecked(MsgItem(22), {FmtArg(plat::BaseName(p))}, 256));
    std::snprintf(msg, sizeof msg, MsgItem(MSG_WRITE_FAILED), p.c_str());
    want.push_back(msg);
  }
  EXPECT_EQ(Boxes(), want);

  // An unwritable folder: MSG 34, the old file byte-identical.
  if (geteuid() != 0) {
    std::filesystem::create_directory(dir + "/ro");
    const std::string ro = dir + "/ro/alt.GDS";
    std::ofstream(ro, std::ios::binary) << "old";
    chmod((dir + "/ro").c_str(), 0555);
    display.messageBoxes.shown.clear();
    display.messageBoxes.QueueAnswer(kit::Answer::YES);
    display.fileDialogs.QueuePath(ro);
    EXPECT_EQ(SaveDataFileAs(FILE_KIND_GEB), 0);
    chmod((dir + "/ro").c_str(), 0755);
    EXPECT_EQ(ReadFile(ro), "old");
    std::snprintf(msg, sizeof msg, MsgItem(MSG_CANNOT_CREATE), ro.c_str());
    EXPECT_EQ(Boxes().back(), msg);
    EXPECT_EQ(g_GebUnsaved, 1);
  }
  // Saying no to the overwrite question keeps the old file.
  display.messageBoxes.QueueAnswer(kit::Answer::NO);
  display.fileDialogs.QueuePath(oldGds);
  EXPECT_EQ(SaveDataFileAs(FILE_KIND_GEB), 0);
  EXPECT_EQ(ReadFile(oldGds), "old charges");
  EXPECT_EQ(g_GebUnsaved, 1);
}

// An export that cannot be written is reported; the data file is saved all the same.
TEST_F(DataFileTest, FailedExportIsShown) {
  LoadOk(kF1);
  g_GebUnsaved = 1;
  std::filesystem::create_directory(dir + "/mai.ASC");  // nothing can replace a folder
  display.fileDialogs.QueuePath(dir + "/mai.GDS");
  EXPECT_EQ(SaveDataFileAs(FILE_KIND_GEB), 1);
  EXPECT_EQ(ReadFile(dir + "/mai.GDS"), AsString(Hex(kF1)));
  EXPECT_EQ(g_GebUnsaved, 0);
  char msg[400];
  std::snprintf(msg, sizeof msg, MsgItem(MSG_WRITE_FAILED), (dir + "/mai.ASC").c_str());
  EXPECT_EQ(Boxes(), std::vector<std::string>{msg});
}

// The export beside a new data file is a file of its own: one that is there is asked about by
// name; No keeps it byte for byte and the data file is saved all the same, Yes replaces it. A
// call list saved under its export's name keeps its data.
TEST_F(DataFileTest, AnExportThatIsThereIsReplacedOnlyWhenTheUserAgrees) {
  LoadOk(kF1);
  LoadOk(kF5);
  struct Row {
    std::uint16_t kind;
    const char* data;
    const char* exported;
  } const rows[] = {{FILE_KIND_GEB, "neu.GDS", "neu.ASC"}, {FILE_KIND_ANR, "neu.ANR", "neu.ANC"}};
  for (const Row& r : rows) {
    const std::string exported = Put(r.exported, "old export");
    for (kit::Answer answer : {kit::Answer::NO, kit::Answer::YES}) {
      SCOPED_TRACE(std::string(r.exported) + (answer == kit::Answer::NO ? " no" : " yes"));
      std::filesystem::remove(dir + "/" + r.data);
      display.messageBoxes.shown.clear();
      display.messageBoxes.QueueAnswer(answer);
      display.fileDialogs.QueuePath(dir + "/" + r.data);
      EXPECT_EQ(SaveDataFileAs(r.kind), 1);
      EXPECT_EQ(Boxes(), std::vector<std::string>{FormatChecked(MsgItem(22), {FmtArg(r.exported)}, 256)});
      EXPECT_EQ(ReadFile(dir + "/" + r.data), r.kind == FILE_KIND_GEB ? GdsFileBytes() : AnrFileBytes());
      if (answer == kit::Answer::NO) EXPECT_EQ(ReadFile(exported), "old export");
      else EXPECT_EQ(ReadFile(exported), r.kind == FILE_KIND_GEB ? AscExportText() : AncExportText());
    }
  }
  display.messageBoxes.shown.clear();
  display.fileDialogs.QueuePath(dir + "/liste.ANC");
  EXPECT_EQ(SaveDataFileAs(FILE_KIND_ANR), 1);
  EXPECT_EQ(ReadFile(dir + "/liste.ANC"), AnrFileBytes());
  EXPECT_TRUE(Boxes().empty());
}

// Opening: the read errors, a refused file keeps what is shown, unsaved data are offered for
// saving before a file replaces them.
TEST_F(DataFileTest, OpenCommand) {
  const std::string f1 = Put("f1.GDS", AsString(Hex(kF1)));
  const std::string f5 = Put("f5.ANR", AsString(Hex(kF5)));
  const std::string empty = Put("leer.GDS", "");
  const std::string bad = Put("bad.GDS", "Gebuehrend. V3.01");
  std::uint16_t kind = FILE_KIND_GEB_ANR;
  display.fileDialogs.QueuePath(f1);
  ASSERT_EQ(OpenDataFile(&kind), 1);
  EXPECT_EQ(kind, FILE_KIND_GEB);
  EXPECT_EQ(std::string(g_GebFile), f1);
  kind = FILE_KIND_ANR;
  display.fileDialogs.QueuePath(f5);
  ASSERT_EQ(OpenDataFile(&kind), 1);
  EXPECT_EQ(std::string(g_AnrFile), f5);
  EXPECT_EQ(display.fileDialogs.asked.back().initialPath, "");
  EXPECT_EQ(display.fileDialogs.asked.back().defaultExt, "ANR");
  const std::string before = State();

  char msg[400];
  struct Case {
    std::string path;
    std::string box;
  } const cases[] = {
      {dir + "/fehlt.GDS", (std::snprintf(msg, sizeof msg, MsgItem(MSG_CANNOT_OPEN), (dir + "/fehlt.GDS").c_str()), msg)},
      {empty, MsgItem(MSG_EMPTY_FILE)},
      {bad, MsgItem(MSG_UNKNOWN_FORMAT)},
      {dir, (std::snprintf(msg, sizeof msg, MsgItem(MSG_CANNOT_OPEN), dir.c_str()), msg)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    display.messageBoxes.shown.clear();
    kind = FILE_KIND_GEB;
    display.fileDialogs.QueuePath(c.path);
    EXPECT_EQ(OpenDataFile(&kind), 0);
    EXPECT_EQ(Boxes(), std::vector<std::string>{c.box});
    EXPECT_EQ(State(), before);
  }
  EXPECT_EQ(display.fileDialogs.asked.back().initialPath, f1);
  EXPECT_EQ(display.fileDialogs.asked.back().filter, "Geb\xFChren Files (*.GDS)|*.Gds");

  // Unsaved charges from the exchange: the question that names them comes first; "save" and a
  // cancelled save dialog open nothing and keep them.
  g_GebUnsaved = 1;
  display.messageBoxes.shown.clear();
  display.fileDialogs.QueuePath(f1);
  display.messageBoxes.QueueAnswer(kit::Answer::YES);
  display.fileDialogs.QueueCancel();
  kind = FILE_KIND_GEB_ANR;
  const std::string geb = FormatChecked(MsgItem(MSG_OPEN_DROPS_GEB), {FmtArg(int{g_GebImage.Header.Count})});
  EXPECT_EQ(OpenDataFile(&kind), 0);
  EXPECT_EQ(Boxes(), std::vector<std::string>{geb});
  EXPECT_TRUE(display.fileDialogs.asked.back().save);
  EXPECT_EQ(g_GebUnsaved, 1);
  // Saved in the offer: the file replaces them.
  display.messageBoxes.shown.clear();
  display.fileDialogs.QueuePath(f5);
  display.messageBoxes.QueueAnswer(kit::Answer::YES);
  display.fileDialogs.QueuePath(dir + "/gerettet.ANR");
  kind = FILE_KIND_GEB_ANR;
  g_AnrUnsaved = 1;
  const std::string anr = FormatChecked(MsgItem(MSG_OPEN_DROPS_ANR), {FmtArg(int{g_AnrImage.Header.Count})});
  EXPECT_EQ(OpenDataFile(&kind), 1);  // a call list: the unsaved call list is offered
  EXPECT_EQ(ReadFile(dir + "/gerettet.ANR"), AsString(Hex(kF5)));
  EXPECT_EQ(Boxes(), std::vector<std::string>{anr});
  EXPECT_EQ(g_AnrUnsaved, 0);
  EXPECT_EQ(g_GebUnsaved, 1);  // the charges were not touched
}

// A file name from the file system is UTF-8; in a message it stands as the CP1252 letters
// that every program text is shown in, while the file itself is still found by its bytes.
TEST_F(DataFileTest, Utf8FileNamesShowAsTheirLetters) {
  const std::string utf8 = "Gr\xC3\xBC\xC3\x9F" "e";    // as the file system holds it
  const std::string shown = "Gr\xFC\xDF" "e";            // as the message shows it
  const std::string saved = Put(utf8 + ".GDS", AsString(Hex(kF1)));
  struct Case {
    const char* what;
    std::function<void()> act;
    std::string box;
  } const cases[] = {
      {"a file that is not there",
       [&] {
         std::uint16_t kind = FILE_KIND_GEB;
         display.fileDialogs.QueuePath(dir + "/" + utf8 + "-fehlt.GDS");
         EXPECT_EQ(OpenDataFile(&kind), 0);
       },
       FormatChecked(MsgItem(MSG_CANNOT_OPEN), {FmtArg(dir + "/" + shown + "-fehlt.GDS")})},
      {"the question before a file is replaced",
       [&] {
         LoadOk(kF1);
         g_GebUnsaved = 1;
         display.fileDialogs.QueuePath(saved);
         display.messageBoxes.QueueAnswer(kit::Answer::NO);
         EXPECT_EQ(SaveDataFileAs(FILE_KIND_GEB), 0);
         EXPECT_EQ(ReadFile(saved), AsString(Hex(kF1)));
       },
       FormatChecked(MsgItem(22), {FmtArg(shown + ".GDS")})},
      {"a project file that cannot be read",
       [&] {
         std::snprintf(g_PrjFile, sizeof g_PrjFile, "%s", (dir + "/" + utf8 + ".PRJ").c_str());
         ReadProjectFile();
       },
       FormatChecked(MsgItem(MSG_PRJ_CANNOT_OPEN), {FmtArg(dir + "/" + shown + ".PRJ")})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    display.messageBoxes.shown.clear();
    c.act();
    EXPECT_EQ(Boxes(), std::vector<std::string>{c.box});
  }
  // The name that opens the file is kept as it came.
  g_GebUnsaved = 0;
  std::uint16_t kind = FILE_KIND_GEB;
  display.fileDialogs.QueuePath(saved);
  ASSERT_EQ(OpenDataFile(&kind), 1);
  EXPECT_EQ(std::string(g_GebFile), saved);
}

}  // namespace
