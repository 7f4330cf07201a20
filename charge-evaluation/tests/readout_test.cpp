// The reads of the stored charges and call lists and the deletes, against the simulated
// exchange behind the CTI server socket: request sequences, record forms, faults.
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "charge_evaluation/off_requests.h"
#include "charge_evaluation/time_keys.h"
#include "charge_fixture.h"
#include "common/format.h"
#include "common/object_lookup.h"
#include "exchange_link/cti_dde.h"
#include "exchange_link_testing/clock_mover.h"

namespace chargetest {
namespace {

struct ChargeCase {
  const char* name;
  int a, b;          // charge records stored in exchange A and B
  int form;          // 24 or 22
  sim::OffFaults faults;
  bool slave;        // exchange B is there
  int expectRecords;
  int expectMsg;     // 0: success (window closed), else the status line's MSG
  std::vector<std::pair<int, int>> requests;  // (unit, start) of every charge request
};

std::vector<std::pair<int, int>> Starts(int unit, int from, int to, int step) {
  std::vector<std::pair<int, int>> r;
  for (int s = from; s <= to; s += step) r.emplace_back(unit, s);
  return r;
}
std::vector<std::pair<int, int>> Join(std::vector<std::pair<int, int>> a, const std::vector<std::pair<int, int>>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

struct ChargeRead : ChargeTest, ::testing::WithParamInterface<ChargeCase> {};

TEST_P(ChargeRead, RequestsAndResult) {
  const ChargeCase& c = GetParam();
  if (c.slave) {
    ASSERT_TRUE(exchange.SetModel(1, 741));
  }
  for (int i = 0; i < c.a; ++i) exchange.AddCharge(0, Charge(i));
  for (int i = 0; i < c.b; ++i) exchange.AddCharge(1, Charge(1000 + i));
  exchange.SetChargeForm(0, c.form);
  exchange.SetChargeForm(1, c.form);
  exchange.SetOffFaults(c.faults);
  StartDde();
  ASSERT_TRUE(RunRead(104)) << Status();
  EXPECT_EQ(Requests(CTI_GET_OFF, OFF_GEBUEHREN), c.requests);
  EXPECT_EQ(g_GebImage.Header.Count, c.expectRecords);
  if (c.expectMsg == 0) {
    EXPECT_EQ(ReadWindowOpen(), nullptr);
    EXPECT_EQ(g_GebPresent, 1);
    EXPECT_EQ(g_GebUnsaved, 1);
    EXPECT_EQ(g_ReadMode, READ_MODE_IDLE);
    EXPECT_EQ(g_GebReadIncomplete, 0);
  } else {
    EXPECT_EQ(Status(), MsgItem(c.expectMsg));
    EXPECT_EQ(g_GebPresent, 0);
    // An answer the read cannot take leaves records in the exchange unread.
    EXPECT_EQ(g_GebReadIncomplete, c.expectMsg == MSG_UNKNOWN_FORM ? 1 : 0);
  }
  for (int i = 1; i < g_GebImage.Header.Count; ++i) {
    const CGebRecord& p = g_GebImage.Records[i - 1];
    const CGebRecord& r = g_GebImage.Records[i];
    const std::uint8_t kp[5] = {p.Year, p.Month, p.Day, p.Hour, p.Minute}, kr[5] = {r.Year, r.Month, r.Day, r.Hour, r.Minute};
    ASSERT_LE(ComputeTimeKey(kp), ComputeTimeKey(kr)) << "not in time order at " << i;
  }
}

const ChargeCase kChargeCases[] = {
    {"A10B3", 10, 3, 24, {}, true, 13, 0, {{0, 0}, {0, 8}, {1, 0}}},
    {"Exactly8", 8, 0, 24, {}, false, 8, 0, {{0, 0}, {0, 8}, {1, 0}}},
    {"Short22", 8, 0, 22, {}, false, 8, 0, {{0, 0}, {0, 8}, {1, 0}}},
    {"Thousand", 1000, 0, 24, {}, false, 1000, 0, Join(Starts(0, 0, 992, 8), {{1, 0}})},
    {"PairThousandEach", 1000, 1000, 24, {}, true, 2000, 0, Join(Starts(0, 0, 992, 8), Starts(1, 0, 992, 8))},
    {"Nothing", 0, 0, 24, {}, false, 0, MSG_NO_CHARGES, {{0, 0}, {1, 0}}},
    {"NeitherForm", 8, 0, 24, {false, true, false, false}, false, 0, MSG_UNKNOWN_FORM, {{0, 0}}},
    // Exchange A's records under B's unit byte are not taken, and the read does not go on as
    // if A held none.
    {"ForeignUnit", 8, 8, 24, {false, false, true, false}, true, 0, MSG_UNKNOWN_FORM, {{0, 0}}},
    // A start repeated as 0 in every answer: the read goes on from its own count and ends.
    {"StuckEcho", 20, 0, 24, {true, false, false, false}, false, 20, 0, {{0, 0}, {0, 8}, {0, 16}, {1, 0}}},
    // n says more than arrived: only what arrived is read.
    {"OverlongN", 8, 0, 24, {false, false, false, true}, false, 8, 0, {{0, 0}, {0, 8}, {1, 0}}},
};
INSTANTIATE_TEST_SUITE_P(Table, ChargeRead, ::testing::ValuesIn(kChargeCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ChargeTest, ChargeRecordsArriveAsTheExchangeStoredThem) {
  sim::SimCharge c = Charge(3);
  c.amount = 0x8000;
  c.duration = 0x80000;
  c.project = 1000 - 1;
  c.port = 2;
  c.msn = 9;
  exchange.AddCharge(0, c);
  sim::SimCharge s = Charge(4);
  s.project = 1023;  // 1000 and above: no project
  s.amount = 70000;  // 7000 hundredths: seventy thousand thousandths, more than 16 bits hold
  exchange.AddCharge(1, s);
  ASSERT_TRUE(exchange.SetModel(1, 741));
  exchange.SetChargeForm(1, sim::kChargeForm22);
  StartDde();
  ASSERT_TRUE(RunRead(104));
  ASSERT_EQ(g_GebImage.Header.Count, 2);
  const CGebRecord* a = nullptr;
  const CGebRecord* b = nullptr;
  for (int i = 0; i < 2; ++i) (g_GebImage.Records[i].Duration == 0x80000 ? a : b) = &g_GebImage.Records[i];
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->Amount, 32768);
  EXPECT_EQ(a->Project, 999);
  EXPECT_EQ(a->Port, 2);
  EXPECT_EQ(a->Msn, 9);
  char text[25];
  FormatRnrText(text, a->Number);
  EXPECT_STREQ(text, "03012343");
  EXPECT_EQ(b->Project, GEB_NO_PROJECT);
  EXPECT_EQ(b->Amount, 70000);
  EXPECT_EQ(b->Year, 98);
}

struct CallCase {
  const char* name;
  int a, b;
  int expectEntries;
  int expectMsg;
  std::vector<std::pair<int, int>> requests;
};
struct CallRead : ChargeTest, ::testing::WithParamInterface<CallCase> {};

TEST_P(CallRead, RequestsAndResult) {
  const CallCase& c = GetParam();
  if (c.b) {
    ASSERT_TRUE(exchange.SetModel(1, 741));
  }
  for (int i = 0; i < c.a; ++i) exchange.AddCall(0, Call(i));
  for (int i = 0; i < c.b; ++i) exchange.AddCall(1, Call(100 + i));
  StartDde();
  ASSERT_TRUE(RunRead(106));
  EXPECT_EQ(Requests(CTI_GET_OFF, OFF_ANRUFLISTE), c.requests);
  EXPECT_EQ(g_AnrImage.Header.Count, c.expectEntries);
  if (c.expectMsg) { EXPECT_EQ(Status(), MsgItem(c.expectMsg)); }
  else EXPECT_EQ(g_AnrPresent, 1);
}

const CallCase kCallCases[] = {
    {"A12", 12, 0, 12, 0, {{0, 0}, {0, 10}, {1, 0}}},
    // 10 entries at start 70 end the unit: 80 from A, and of B's 75 only 70 fit.
    {"A80B75", 80, 75, 150, 0, Join(Starts(0, 0, 70, 10), Starts(1, 0, 70, 10))},
    {"Nothing", 0, 0, 0, MSG_NO_CALLS, {{0, 0}, {1, 0}}},
};
INSTANTIATE_TEST_SUITE_P(Table, CallRead, ::testing::ValuesIn(kCallCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Both reads name the exchange they read, A as well as B.
TEST_F(ChargeTest, ProgressNamesTheExchange) {
  StartDde();
  RunMenuCommand(104);
  ASSERT_TRUE(Pump([&] { return Status().find("1") != std::string::npos; }));
  EXPECT_EQ(Status(), "Lese Anlage A ab Datensatz 1...");
  ASSERT_TRUE(Pump([&] { return ReadWindowOpen() && std::string(ReadWindowOpen()->AbortButton->Text()) == MsgItem(17); }));
  app->windows().Close(ReadWindowOpen());
  RunMenuCommand(106);
  ASSERT_TRUE(Pump([&] { return Status().find("A ab") != std::string::npos; })) << Status();
}

// Deletes: both units, and the charges in memory go too (after the user was told they are lost
// and agreed).
TEST_F(ChargeTest, DeleteEmptiesBothExchangesAndMemory) {
  ASSERT_TRUE(exchange.SetModel(1, 741));
  for (int i = 0; i < 5; ++i) {
    exchange.AddCharge(0, Charge(i));
    exchange.AddCharge(1, Charge(i));
  }
  StartDde();
  ASSERT_TRUE(RunRead(104));
  ASSERT_EQ(g_GebImage.Header.Count, 10);
  display.messageBoxes.QueueAnswer(kit::Answer::NO);   // not saved: lost by the delete
  display.messageBoxes.QueueAnswer(kit::Answer::YES);  // and deleted
  ASSERT_TRUE(RunRead(105));
  EXPECT_EQ(Status(), MsgItem(MSG_GEB_DELETED));
  EXPECT_EQ(Requests(CTI_DEL_OFF, OFF_GEBUEHREN), (std::vector<std::pair<int, int>>{{0, 0xFFFF}, {1, 0xFFFF}}));
  EXPECT_EQ(exchange.ChargeCount(0), 0u);
  EXPECT_EQ(exchange.ChargeCount(1), 0u);
  EXPECT_EQ(g_GebImage.Header.Count, 0);
  EXPECT_EQ(g_GebPresent, 0);
  EXPECT_EQ(display.fileDialogs.asked.size(), 0u);
  EXPECT_EQ(Boxes(), (std::vector<std::string>{FormatChecked(MsgItem(MSG_DELETE_LOSES_GEB), {FmtArg(10)}),
                                               MsgItem(MSG_ASK_DELETE_GEB)}));
}

// Every text the read window's status line shows fits it whole, in every language: none is cut
// by the field's length or runs past its width (where the display would show only its end).
TEST(ReadStatus, EveryTextFitsTheLineInEveryLanguage) {
  // The texts as the read windows fill them in, with the widest values they can take.
  auto texts = [] {
    std::vector<std::pair<int, std::string>> v;
    for (int msg : {MSG_LINK_LOST, MSG_LINK_TIMEOUT, MSG_LOGGED_IN, MSG_LOGIN_REFUSED, MSG_DELETING_GEB, MSG_GEB_DELETED,
                    MSG_NO_CALLS, MSG_DELETING_ANR, MSG_ANR_DELETED, MSG_UNKNOWN_FORM, MSG_NO_CHARGES, MSG_CANNOT_CONNECT,
                    860, 861, 862, 863, 864, 865, 866, MSG_DELETE_B_REFUSED, MSG_DELETE_B_NO_ANSWER,
                    MSG_DELETE_B_LINK_LOST, MSG_DELETE_A_LINK_LOST, MSG_DELETE_A_NO_ANSWER})
      v.emplace_back(msg, MsgItem(msg));
    v.emplace_back(MSG_READ_PROGRESS, FormatChecked(MsgItem(MSG_READ_PROGRESS), {FmtArg('B'), FmtArg(9999)}));
    v.emplace_back(MSG_DELETE_REFUSED, FormatChecked(MsgItem(MSG_DELETE_REFUSED), {FmtArg('A')}));
    v.emplace_back(MSG_READ_NO_ANSWER, FormatChecked(MsgItem(MSG_READ_NO_ANSWER), {FmtArg(2000)}));
    v.emplace_back(MSG_READ_LINK_LOST, FormatChecked(MsgItem(MSG_READ_LINK_LOST), {FmtArg(2000)}));
    v.emplace_back(MSG_READ_ERROR_ANSWER, FormatChecked(MsgItem(MSG_READ_ERROR_ANSWER), {FmtArg('B'), FmtArg(2000)}));
    return v;
  };
  for (const char* file : {"ORLIN98.GER.DAT", "ORLIN98.GB.DAT", "ORLIN98.FRA.DAT", "ORLIN98.ITA.DAT", "ORLIN98.NL.DAT"}) {
    SCOPED_TRACE(file);
    kit::Storage storage((std::string(CTI_PROGRAM_DIR) + "/" + file).c_str());
    ASSERT_TRUE(storage.Ok()) << storage.Error();
    kit::Storage* before = kit::Storage::defaultStorage;
    kit::Storage::defaultStorage = &storage;
    g_MsgTable = storage.LoadStringTable("MSG_TABELLE");
    ASSERT_NE(g_MsgTable, nullptr);
    {
      UIW_WINDOW window("GEB_READ_DLG");
      auto* line = dynamic_cast<UIW_STRING*>(FindObjectByName("TEXT_DATENSATZ", &window));
      ASSERT_NE(line, nullptr);
      // A letter of the display's font is a little wider than a cell on average: a sixteenth
      // of the field is left for that and the frame.
      const int width = line->GetGeometry().width;
      const int room = width - width / 16;
      for (const auto& [msg, text] : texts()) {
        ASSERT_FALSE(text.empty()) << msg;
        line->SetText(text.c_str());
        EXPECT_EQ(line->Text(), text) << msg;
        EXPECT_LE(static_cast<int>(text.size()), room) << msg << ": " << text;
      }
    }
    delete g_MsgTable;
    g_MsgTable = nullptr;
    kit::Storage::defaultStorage = before;
  }
}

// Unsaved data is dropped only when the user agrees; Cancel keeps it and opens no read.
TEST_F(ChargeTest, UnsavedDataIsKeptWhenTheUserCancels) {
  exchange.AddCall(0, Call(1));
  StartDde();
  ASSERT_TRUE(RunRead(106));
  ASSERT_EQ(g_AnrImage.Header.Count, 1);
  display.messageBoxes.QueueAnswer(kit::Answer::CANCEL);
  RunMenuCommand(106);
  EXPECT_EQ(ReadWindowOpen(), nullptr);
  EXPECT_EQ(g_AnrImage.Header.Count, 1);
  EXPECT_EQ(g_AnrPresent, 1);
  display.messageBoxes.QueueAnswer(kit::Answer::CANCEL);
  RunMenuCommand(107);
  EXPECT_EQ(ReadWindowOpen(), nullptr);
  EXPECT_EQ(g_AnrImage.Header.Count, 1);
}

// A refused delete says so instead of reporting the store deleted; other frames (an event, a
// late answer) do not move the delete on.
TEST_F(ChargeTest, DeleteTakesOnlyItsOwnAnswer) {
  sim::Faults f;
  f.errorItems.insert({CTI_DEL_OFF, OFF_ANRUFLISTE});
  exchange.SetFaults(f);
  exchange.AddCall(0, Call(1));
  StartDde();
  display.messageBoxes.QueueAnswer(kit::Answer::YES);
  RunMenuCommand(107);
  ASSERT_TRUE(Pump([&] { return ReadWindowOpen() && ReadWindowOpen()->Started; }));
  ASSERT_TRUE(Pump([&] { return std::string(ReadWindowOpen()->AbortButton->Text()) == MsgItem(MSG_DONE_BUTTON); }));
  EXPECT_EQ(Status(), "Die Anlage A hat das L\xF6schen abgelehnt.");
  EXPECT_EQ(Count(CTI_DEL_OFF, OFF_ANRUFLISTE), 1);
  EXPECT_EQ(exchange.CallCount(0), 1u);

  // A stray frame handed to a running delete is not its answer.
  app->windows().Close(ReadWindowOpen());
  exchange.SetFaults({});
  display.messageBoxes.QueueAnswer(kit::Answer::YES);
  RunMenuCommand(105);
  auto* del = ReadWindowOpen();
  ASSERT_NE(del, nullptr);
  unsigned char stray[CTI_FRAME_SIZE] = {11, 0xAA, 0xE0, 1, 0, 0, 0, CTI_ANSWER_OFF, OFF_ANRUFLISTE, 2, 0, 0};
  del->ReceiveFrame(13, stray);
  EXPECT_EQ(g_ReadUnit, 0);
}

using linktest::ClockMover;

// Between two reads the server stops and the program answers the exchange's poll: the poke
// waits out its time-out and the conversation is given up, the link still counted as up. Once
// the server works again, the next read opens a new conversation and completes; it never sends
// into the one that is gone and waits for an answer that cannot come.
TEST_F(ChargeTest, ConversationGivenUpBetweenReadsIsOpenedAnewByTheNextRead) {
  for (int i = 0; i < 3; ++i) exchange.AddCharge(0, Charge(i));
  for (int i = 0; i < 4; ++i) exchange.AddCall(0, Call(i));
  StartDde();
  ASSERT_TRUE(RunRead(104)) << Status();
  ASSERT_EQ(g_GebImage.Header.Count, 3);
  sim::DdeFaults stopped;
  stopped.stopped = true;
  dde->SetFaults(stopped);
  {
    ClockMover mover(clock);
    ASSERT_TRUE(dde->SendFrame(exchange.MakePoll()));
    ASSERT_TRUE(Pump([] { return !CtiDdeConnected(); }));
  }
  EXPECT_GE(dde->Stats().unanswered, 1);
  dde->SetFaults({});
  const int conversations = dde->Stats().conversations;
  ASSERT_TRUE(RunRead(106)) << Status();
  EXPECT_EQ(g_AnrPresent, 1) << Status();
  EXPECT_EQ(g_AnrImage.Header.Count, 4);
  EXPECT_EQ(dde->Stats().conversations, conversations + 1);
}

}  // namespace
}  // namespace chargetest
