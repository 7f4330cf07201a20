// The wire forms of the stored records, the text of a dialled number, the time keys and sorts,
// and the stored-data requests on the wire.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "charge_evaluation/geb_data.h"
#include "charge_evaluation/off_requests.h"
#include "charge_evaluation/time_keys.h"
#include "charge_evaluation/wire_records.h"
#include "exchange_link/cti_session.h"
#include "exchange_link/cti_transport.h"
#include "exchange_link_testing/bytes.h"

namespace {

using linktest::Hex;
// The buffer holds 25 characters because a full 12-byte number renders as 24 characters (the last
// RnrText case) plus the terminator.
std::string Rnr(const std::uint8_t* number) {
  char t[25];
  FormatRnrText(t, number);
  return t;
}

// One stored charge record as hex wire bytes, with the fields it must decode to and its number
// rendered as text.
struct GebCase {
  const char* bytes;
  std::int32_t amount, duration;
  int tln, year, month, day, hour, minute, port, msn, project;
  const char* number;
};
// Each case here is 24 bytes long; the first two differ only in one byte, and that byte alone
// turns the project into GEB_NO_PROJECT.
const GebCase kGebCases[] = {
    {"BA 04 00 21 7D 00 20 36 C5 1D C4 01 04 21 12 34 56 FF FF FF FF FF FF FF", 1210, 125, 0x21, 98, 3, 5, 14, 7, 0, 1, 7, "0421123456"},
    {"BA 04 00 21 7D 00 20 36 C5 1D C4 FF 04 21 12 34 56 FF FF FF FF FF FF FF", 1210, 125, 0x21, 98, 3, 5, 14, 7, 0, 1, GEB_NO_PROJECT, "0421123456"},
    {"00 80 00 21 00 00 08 36 00 00 00 00 FF FF FF FF FF FF FF FF FF FF FF FF", 32768, 524288, 0x21, 96, 3, 0, 0, 0, 0, 0, 0, ""},
};
// Each case here is 22 bytes long, for the short decoder.
const GebCase kShortCases[] = {
    {"BC 02 8D 0E 22 C2 FF EE 09 FA 00 49 30 12 34 FF FF FF FF FF FF FF", 7000, 3725, 0x22, 99, 12, 31, 23, 59, 1, 2, GEB_NO_PROJECT, "0049301234"},
    {"58 1B 00 00 00 00 00 00 00 00 E0 FF FF FF FF FF FF FF FF FF FF FF", 70000, 0, 0, 97, 0, 0, 0, 0, 0, 0, 0, "Privatgespr\xE4" "ch"},
};

// Checks each field separately so that a failure names the field, and compares the number through
// Rnr rather than byte by byte.
void ExpectGeb(const CGebRecord& r, const GebCase& c) {
  EXPECT_EQ(r.Amount, c.amount);
  EXPECT_EQ(r.Duration, c.duration);
  EXPECT_EQ(r.Tln, c.tln);
  EXPECT_EQ(r.Year, c.year);
  EXPECT_EQ(r.Month, c.month);
  EXPECT_EQ(r.Day, c.day);
  EXPECT_EQ(r.Hour, c.hour);
  EXPECT_EQ(r.Minute, c.minute);
  EXPECT_EQ(r.Port, c.port);
  EXPECT_EQ(r.Msn, c.msn);
  EXPECT_EQ(r.Project, c.project);
  EXPECT_EQ(Rnr(r.Number), c.number);
}

// The 24-byte cases go through DecodeGebWireRecord and the 22-byte cases through
// DecodeGebWireRecordShort; the trace prints the hex of the failing record.
TEST(WireRecords, ChargeForms) {
  for (const GebCase& c : kGebCases) {
    SCOPED_TRACE(c.bytes);
    ExpectGeb(DecodeGebWireRecord(Hex(c.bytes).data()), c);
  }
  for (const GebCase& c : kShortCases) {
    SCOPED_TRACE(c.bytes);
    ExpectGeb(DecodeGebWireRecordShort(Hex(c.bytes).data()), c);
  }
}

TEST(WireRecords, CallEntries) {
  struct Case {
    const char* bytes;
    int year, day, hour, month, minute, port, msn, duration, tln;
    const char* number;
  };
  const Case cases[] = {
      {"C1 49 54 04 2A 00 AA 03 01 23 4F FF FF FF FF FF FF FF FF", 98, 7, 9, 4, 5, 1, 0, 42, TLN_AVA, "0301234"},
      {"43 00 01 A0 00 00 00 FF FF FF FF FF FF FF FF FF FF FF FF", 0, 1, 0, 1, 0, 0, 10, 0, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    const CAnrEntry e = DecodeAnrWireEntry(Hex(c.bytes).data());
    EXPECT_EQ(e.Year, c.year);
    EXPECT_EQ(e.Day, c.day);
    EXPECT_EQ(e.Hour, c.hour);
    EXPECT_EQ(e.Month, c.month);
    EXPECT_EQ(e.Minute, c.minute);
    EXPECT_EQ(e.Port, c.port);
    EXPECT_EQ(e.Msn, c.msn);
    EXPECT_EQ(e.Duration, c.duration);
    EXPECT_EQ(e.Tln, c.tln);
    EXPECT_EQ(Rnr(e.Number), c.number);
  }
}

TEST(WireRecords, RecordSizeAndYearOffset) {
  // Each n is two plus a whole number of records: 194 = 2 + 8·24, 178 = 2 + 8·22, 244 = 2 + 11·22.
  // 100 and 245 fit neither size, and 2 holds no record, so those give 0.
  const std::pair<int, int> sizes[] = {{2, 0}, {194, 24}, {178, 22}, {100, 0}, {26, 24}, {24, 22}, {244, 22}, {245, 0}};
  for (auto [n, size] : sizes) EXPECT_EQ(GebRecordSize(n), size) << n;
  // The offset counts on from 97 and wraps after 99: 97 + 3 = 100 gives 0, and 97 + 15 = 112 gives
  // 12.
  EXPECT_EQ(YearFromOffset(0), 97);
  EXPECT_EQ(YearFromOffset(3), 0);
  EXPECT_EQ(YearFromOffset(15), 12);
}

TEST(RnrText, Table) {
  const std::pair<const char*, const char*> cases[] = {
      {"12 3A FF", "123#"}, {"B1 23 FF", "*123"}, {"A0 FF", "#0"}, {"E2 12", ""}, {"C5 12", ""}, {"FF", ""},
      {"E1", "entparkt"}, {"E9", "Umleitung CT"},
      {"12 34 56 78 90 12 34 56 78 90 12 34", "123456789012345678901234"},
  };
  for (auto [bytes, text] : cases) {
    std::vector<std::uint8_t> b = Hex(bytes);
    b.resize(12, 0xFF);
    EXPECT_EQ(Rnr(b.data()), text) << bytes;
  }
}

// The key is seconds on a calendar of 372-day years (12·31 days, 32140800 seconds), with years
// 70–99 counted first and 0–69 after them. Year 98 is therefore year 28 of the key.
TEST(TimeKeys, Table) {
  struct Case {
    std::uint8_t t[5];
    std::uint32_t key;
  };
  const Case cases[] = {
      {{70, 0, 0, 0, 0}, 0},
      {{98, 3, 5, 14, 7}, 28u * 32140800u + ((3u * 31 + 5) * 1440 + 14 * 60 + 7) * 60},
      {{0, 1, 1, 0, 0}, 30u * 32140800u + 32u * 1440 * 60},  // year 0 is 2000, after 99
      {{69, 12, 31, 23, 59}, static_cast<std::uint32_t>(99ull * 32140800u + ((12u * 31 + 31) * 1440 + 23 * 60 + 59) * 60)},
  };
  for (const Case& c : cases) EXPECT_EQ(ComputeTimeKey(c.t), c.key) << int(c.t[0]);
  const std::uint8_t y99[5] = {99, 12, 31, 23, 59}, y00[5] = {0, 1, 1, 0, 0};
  EXPECT_LT(ComputeTimeKey(y99), ComputeTimeKey(y00));
  // The day key counts 372 days a year; year 95 stays 95, while 94 counts as 194 and so sorts
  // after it.
  EXPECT_EQ(ComputeDayKey(95, 1, 1), 1u + 31 + 95u * 372);
  EXPECT_EQ(ComputeDayKey(94, 1, 1), 1u + 31 + 194u * 372);
}

// The exchange sort keeps no order among equal keys: three records, two of the same time,
// come out in the order the sort's swaps leave them.
TEST(TimeSorts, ChargesByTimeAsTheExchangeSortLeavesThem) {
  // The images are globals shared by every test, so each test clears them before and after.
  ClearImages();
  auto add = [](std::uint8_t day, int amount) {
    CGebRecord r;
    r.Year = 98;
    r.Month = 1;
    r.Day = day;
    r.Amount = amount;
    AppendGebRecord(r);
  };
  add(2, 1);
  add(2, 2);
  add(1, 3);
  // Argument 1 sorts oldest first and 0 newest first. The two day-2 records come out reversed
  // here, which is the order the sort's swaps leave them in.
  SortGebByTime(1);
  EXPECT_EQ(g_GebImage.Records[0].Amount, 3);
  EXPECT_EQ(g_GebImage.Records[1].Amount, 2);
  EXPECT_EQ(g_GebImage.Records[2].Amount, 1);
  SortGebByTime(0);
  EXPECT_EQ(g_GebImage.Records[2].Day, 1);
  ClearImages();
}

TEST(TimeSorts, CallsAscending) {
  ClearImages();
  for (std::uint8_t day : {5, 3, 9, 1}) {
    CAnrEntry e;
    e.Year = 99;
    e.Month = 2;
    e.Day = day;
    AppendAnrEntry(e);
  }
  SortAnrEntries();
  const std::uint8_t days[] = {1, 3, 5, 9};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(g_AnrImage.Entries[i].Day, days[i]);
  ClearImages();
}

// Once GEB_IMAGE_RECORDS records are held, a further append returns false and leaves the count
// unchanged.
TEST(Images, FullImagesDropTheRest) {
  ClearImages();
  for (int i = 0; i < GEB_IMAGE_RECORDS; ++i) ASSERT_TRUE(AppendGebRecord(CGebRecord{}));
  EXPECT_FALSE(AppendGebRecord(CGebRecord{}));
  EXPECT_EQ(g_GebImage.Header.Count, GEB_IMAGE_RECORDS);
  ClearImages();
}

// The stored-data requests carry their value low byte first.
TEST(OffRequests, OnTheWire) {
  // The link id and sequence counter are session globals, so the session is reset around the test.
  CtiResetSession();
  std::vector<std::vector<std::uint8_t>> sent;
  // The tap's n leaves out one byte of the frame; copying n + 1 bytes captures all 12 bytes,
  // starting with the 0B length byte.
  CtiSetSendTap([&](const unsigned char* f, int n) { sent.emplace_back(f, f + n + 1); });
  g_CtiLinkId = 0x1234;
  g_CtiSeq = 0x80;
  CtiGetOffItem0B(8, 1);
  CtiGetOffItem04(0x0102, 0);
  CtiDelOffItem0B(OFF_DELETE_ALL, 0);
  CtiDelOffItem04(OFF_DELETE_ALL, 1);
  CtiSetSendTap(nullptr);
  CtiResetSession();
  ASSERT_EQ(sent.size(), 4u);
  // The sequence byte rises 80, 81, 82, 83 with each request. Link id 0x1234 goes out as 34 12,
  // the value 8 as 08 00, 0x0102 as 02 01, and OFF_DELETE_ALL as FF FF.
  EXPECT_EQ(sent[0], Hex("0B AA E0 80 01 34 12 B0 0B 02 08 00"));
  EXPECT_EQ(sent[1], Hex("0B AA E0 81 00 34 12 B0 04 02 02 01"));
  EXPECT_EQ(sent[2], Hex("0B AA E0 82 00 34 12 B3 0B 02 FF FF"));
  EXPECT_EQ(sent[3], Hex("0B AA E0 83 01 34 12 B3 04 02 FF FF"));
}

}  // namespace
