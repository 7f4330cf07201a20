// A read or delete closed while an answer is still on its way, and started again at once: the
// late answer belongs to the closed one and never counts for the new one. Each read gets what a
// clean read gets, with the same requests, and each delete waits for its own answers; over the
// CTI server and over a pty, with the late answer from exchange A and from exchange B.
#include <cstdio>

#include "charge_evaluation/anl_read.h"
#include "charge_evaluation/off_requests.h"
#include "charge_fixture.h"
#include "exchange_link/cti_requests.h"

namespace chargetest {
namespace {

using Key = sim::Exchange::Key;
constexpr std::uint8_t kPor = 2, kGeb = 3;

struct RestartCase {
  const char* name;
  int command;  // 104, 106 reads, 105, 107 deletes, 406 the system data
  bool serial;  // over a pty, else the CTI server
  // The request whose answer comes late: its type, item, unit byte and first data byte
  // (-1: any).
  unsigned char type, item, unit;
  int data0;
};

void PrintTo(const RestartCase& c, std::ostream* os) { *os << c.name; }

struct RestartRig : ChargeTest {
  RestartCase c{};
  bool IsDelete() const { return c.command == 105 || c.command == 107; }
  unsigned char DeleteItem() const { return c.command == 105 ? OFF_GEBUEHREN : OFF_ANRUFLISTE; }

  // A pair with 20 charges and 23 calls in A, 11 and 14 in B, and A's extensions, codes and
  // factors for the system data (B answers with its defaults).
  void Fill() {
    ASSERT_TRUE(exchange.SetModel(1, 741));
    for (int i = 0; i < 20; ++i) exchange.AddCharge(0, Charge(i));
    for (int i = 0; i < 11; ++i) exchange.AddCharge(1, Charge(100 + i));
    for (int i = 0; i < 23; ++i) exchange.AddCall(0, Call(i));
    for (int i = 0; i < 14; ++i) exchange.AddCall(1, Call(100 + i));
    exchange.Store(Key{0, kPor, POR_LAND, {0x40, 0, 0}}, {0x40, 0, 0, 0x49, 0xFF});
    exchange.Store(Key{0, kPor, POR_ORT, {0x40, 0, 0}}, {0x40, 0, 0, 0x30, 0xFF});
    for (std::uint8_t n = 0x11; n <= 0x15; ++n)
      exchange.Store(Key{0, kGeb, GEB_TLN_INFO, {n, 0xFF}}, {n, 0xFF, 0, static_cast<std::uint8_t>(n + 100)});
  }

  // What the read left in the program.
  std::string Snapshot() {
    std::string s;
    char b[96];
    switch (c.command) {
      case 104:
        for (int i = 0; i < g_GebImage.Header.Count; ++i) {
          const CGebRecord& r = g_GebImage.Records[i];
          std::snprintf(b, sizeof b, "%d/%d/%d.%d %d:%d;", r.Amount, r.Duration, r.Month, r.Day, r.Hour, r.Minute);
          s += b;
        }
        return s + (g_GebReadIncomplete ? " incomplete" : " complete");
      case 106:
        for (int i = 0; i < g_AnrImage.Header.Count; ++i) {
          const CAnrEntry& e = g_AnrImage.Entries[i];
          std::snprintf(b, sizeof b, "%d/%d.%d %d:%d;", e.Duration, e.Month, e.Day, e.Hour, e.Minute);
          s += b;
        }
        return s + (g_AnrReadIncomplete ? " incomplete" : " complete");
      default:
        for (const TlnIniRecord& r : g_TlnIniTable)
          if (r.Number != TLN_UNUSED) s += std::string(r.Key) + "=" + std::to_string(r.Factor) + ";";
        return s + g_EigeneLkz + "/" + g_EigeneOkz + "/" + std::to_string(g_PttFaktor);
    }
  }
  // The requests since the trace was cleared, less the logins: unit, type, item and data.
  std::vector<std::string> Asked() {
    std::vector<std::string> t;
    for (const auto& f : exchange.ReceivedFrames()) {
      if ((f[7] == 0x10 && f[8] == ANL_LINK_ID) || (f[7] & CTI_ANSWER)) continue;
      std::string r = std::to_string(f[4]) + ":" + std::to_string(f[7]) + "/" + std::to_string(f[8]);
      for (std::size_t k = 10; k < f.size(); ++k) r += " " + std::to_string(f[k]);
      t.push_back(r);
    }
    return t;
  }
  void ClearSystemData() {
    for (TlnIniRecord& r : g_TlnIniTable) r = TlnIniRecord{0, TLN_UNUSED, 0, {}};
    g_EigeneLkz[0] = g_EigeneOkz[0] = 0;
    g_PttFaktor = 0;
  }
  // The command with its questions answered: records in memory are given up, a delete is
  // confirmed.
  void Command() {
    const int k = c.command;
    if ((k == 104 && g_GebPresent && g_GebUnsaved) || (k == 106 && g_AnrPresent && g_AnrUnsaved))
      display.messageBoxes.QueueAnswer(kit::Answer::NO);
    if (IsDelete()) display.messageBoxes.QueueAnswer(kit::Answer::YES);
    if (k == 406) ClearSystemData();
    RunMenuCommand(k);
  }
  bool Ended() {
    CReadWindow* r = ReadWindowOpen();
    return !r || (r->AbortButton && std::string(r->AbortButton->Text()) == MsgItem(MSG_DONE_BUTTON));
  }
  bool IsHeldRequest(const unsigned char* f) const { return IsRequest(f, c.type, c.item, c.unit, c.data0); }
  static bool IsRequest(const unsigned char* f, unsigned char type, unsigned char item, unsigned char unit, int data0) {
    return f[CTI_OFS_TYPE] == type && f[CTI_OFS_ITEM] == item && f[CTI_OFS_UNIT] == unit &&
           (data0 < 0 || f[CTI_OFS_DATA] == data0);
  }
  bool Received(unsigned char type, unsigned char item, unsigned char unit, int data0) {
    for (const auto& f : exchange.ReceivedFrames())
      if (IsRequest(f.data(), type, item, unit, data0)) return true;
    return false;
  }
  // A clean run of the read: what it leaves and the requests it sends.
  void CleanRead(std::string& snapshot, std::vector<std::string>& asked) {
    exchange.ClearTrace();
    Command();
    ASSERT_TRUE(Pump([&] { return Ended(); })) << Status();
    ASSERT_EQ(ReadWindowOpen(), nullptr) << Status();
    snapshot = Snapshot();
    asked = Asked();
  }
  // The command, closed as soon as the exchange has taken that request, whose answers are
  // held back: they are returned.
  std::vector<sim::Frame> CloseWithAnswerOnItsWay(unsigned char type, unsigned char item, unsigned char unit, int data0) {
    bool held = false;
    CtiSetSendTap([&, type, item, unit, data0](const unsigned char* f, int) {
      if (held || !IsRequest(f, type, item, unit, data0)) return;
      held = true;
      sim::Faults hold;
      hold.holdAnswers = true;
      exchange.SetFaults(hold);
    });
    exchange.ClearTrace();
    Command();
    const bool taken = Pump([&] { return held && Received(type, item, unit, data0); });
    CtiSetSendTap(nullptr);
    EXPECT_TRUE(taken) << Status();
    EXPECT_NE(ReadWindowOpen(), nullptr);
    if (ReadWindowOpen()) app->windows().Close(ReadWindowOpen());
    exchange.SetFaults({});
    return exchange.TakeHeld();
  }
  void SendLate(const std::vector<sim::Frame>& frames) {
    for (const sim::Frame& f : frames) {
      if (serial) serial->Send(f);
      else dde->SendFrame(f);
    }
  }
};

// Sends the late answers just before the next job sends its first frame of that kind.
struct LateSender {
  RestartRig& rig;
  bool sent = false;
  void Before(unsigned char type, unsigned char item, unsigned char unit, int data0, std::vector<sim::Frame> late) {
    CtiSetSendTap([this, type, item, unit, data0, late](const unsigned char* f, int) {
      if (sent || !RestartRig::IsRequest(f, type, item, unit, data0)) return;
      sent = true;
      rig.SendLate(late);
    });
  }
};

struct Restart : RestartRig, ::testing::WithParamInterface<RestartCase> {};

TEST_P(Restart, TheLateAnswerOfTheClosedJobIsNotTheNewOnes) {
  c = GetParam();
  Fill();
  if (c.serial) StartSerial();
  else StartDde();
  std::string clean;
  std::vector<std::string> cleanAsked;
  if (!IsDelete()) {
    ASSERT_NO_FATAL_FAILURE(CleanRead(clean, cleanAsked));
  }

  const std::vector<sim::Frame> late = CloseWithAnswerOnItsWay(c.type, c.item, c.unit, c.data0);
  ASSERT_FALSE(late.empty());

  // Started again at once: the late answer arrives just before the new job's own answer to
  // the same request. Exchange B refuses the new delete, which only its own answer can say.
  if (IsDelete()) {
    sim::Faults refuseB;
    refuseB.errorRequests.insert(sim::RequestPick{1, CTI_DEL_OFF, DeleteItem(), {}});
    exchange.SetFaults(refuseB);
  }
  LateSender sender{*this};
  sender.Before(c.type, c.item, c.unit, c.data0, late);
  exchange.ClearTrace();
  Command();
  ASSERT_TRUE(Pump([&] { return Ended(); })) << Status();
  Settle(100);
  CtiSetSendTap(nullptr);
  EXPECT_TRUE(sender.sent);

  if (IsDelete()) {
    EXPECT_EQ(Status(), MsgItem(MSG_DELETE_B_REFUSED));
    EXPECT_EQ(Requests(CTI_DEL_OFF, DeleteItem()), (std::vector<std::pair<int, int>>{{0, 0xFFFF}, {1, 0xFFFF}}));
    return;
  }
  EXPECT_EQ(ReadWindowOpen(), nullptr) << Status();
  EXPECT_EQ(Snapshot(), clean);
  EXPECT_EQ(Asked(), cleanAsked);
}

// Late answers: charges of A at start 8 and of B at start 0, calls of A at 10 and of B at 0,
// the deletes of A and B, and the system data's country code of A and the type of B.
constexpr unsigned char kAnlGet = 0x10, kPorGet = 0x20;
const RestartCase kCases[] = {
    {"ChargesA", 104, false, CTI_GET_OFF, OFF_GEBUEHREN, 0, 8},
    {"ChargesB", 104, false, CTI_GET_OFF, OFF_GEBUEHREN, 1, 0},
    {"CallsA", 106, false, CTI_GET_OFF, OFF_ANRUFLISTE, 0, 10},
    {"CallsB", 106, false, CTI_GET_OFF, OFF_ANRUFLISTE, 1, 0},
    {"DeleteChargesA", 105, false, CTI_DEL_OFF, OFF_GEBUEHREN, 0, -1},
    {"DeleteChargesB", 105, false, CTI_DEL_OFF, OFF_GEBUEHREN, 1, -1},
    {"DeleteCallsA", 107, false, CTI_DEL_OFF, OFF_ANRUFLISTE, 0, -1},
    {"DeleteCallsB", 107, false, CTI_DEL_OFF, OFF_ANRUFLISTE, 1, -1},
    {"SystemDataA", 406, false, kPorGet, POR_LAND, 0, -1},
    {"SystemDataB", 406, false, kAnlGet, ANL_TYP, 1, -1},
    {"PtyChargesA", 104, true, CTI_GET_OFF, OFF_GEBUEHREN, 0, 8},
    {"PtyChargesB", 104, true, CTI_GET_OFF, OFF_GEBUEHREN, 1, 0},
    {"PtyCallsA", 106, true, CTI_GET_OFF, OFF_ANRUFLISTE, 0, 10},
    {"PtyDeleteChargesA", 105, true, CTI_DEL_OFF, OFF_GEBUEHREN, 0, -1},
    {"PtyDeleteCallsB", 107, true, CTI_DEL_OFF, OFF_ANRUFLISTE, 1, -1},
    {"PtySystemDataA", 406, true, kPorGet, POR_LAND, 0, -1},
    {"PtySystemDataB", 406, true, kAnlGet, ANL_TYP, 1, -1},
};
INSTANTIATE_TEST_SUITE_P(Jobs, Restart, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A read closed again while its new login is unanswered: that login's answer, come late, and
// the next read's own start one read, not two.
TEST_F(RestartRig, ALateLoginAnswerStartsNoSecondChainOfRequests) {
  c = RestartCase{"Charges", 104, false, CTI_GET_OFF, OFF_GEBUEHREN, 0, 8};
  Fill();
  StartDde();
  std::string clean;
  std::vector<std::string> cleanAsked;
  ASSERT_NO_FATAL_FAILURE(CleanRead(clean, cleanAsked));
  std::vector<sim::Frame> late = CloseWithAnswerOnItsWay(CTI_GET_OFF, OFF_GEBUEHREN, 0, 8);
  const std::vector<sim::Frame> login = CloseWithAnswerOnItsWay(0x10, ANL_LINK_ID, 0, -1);
  ASSERT_EQ(login.size(), 1u);
  late.insert(late.end(), login.begin(), login.end());
  LateSender sender{*this};
  sender.Before(0x10, ANL_LINK_ID, 0, -1, late);
  exchange.ClearTrace();
  Command();
  ASSERT_TRUE(Pump([&] { return Ended(); })) << Status();
  Settle(100);
  CtiSetSendTap(nullptr);
  EXPECT_TRUE(sender.sent);
  EXPECT_EQ(ReadWindowOpen(), nullptr) << Status();
  EXPECT_EQ(Snapshot(), clean);
  EXPECT_EQ(Asked(), cleanAsked);
}

// A system-data read started while another still waits for an answer: that answer is not
// the new read's.
TEST_F(RestartRig, ASystemDataReadThatTakesOverGetsOnlyItsOwnAnswers) {
  c = RestartCase{"SystemData", 406, false, 0x20, POR_LAND, 0, -1};
  Fill();
  StartDde();
  std::string clean;
  std::vector<std::string> cleanAsked;
  ASSERT_NO_FATAL_FAILURE(CleanRead(clean, cleanAsked));
  bool held = false;
  CtiSetSendTap([&](const unsigned char* f, int) {
    if (held || !IsHeldRequest(f)) return;
    held = true;
    sim::Faults hold;
    hold.holdAnswers = true;
    exchange.SetFaults(hold);
  });
  exchange.ClearTrace();
  Command();
  ASSERT_TRUE(Pump([&] { return held && Received(c.type, c.item, c.unit, c.data0); })) << Status();
  CReadWindow* first = ReadWindowOpen();
  exchange.SetFaults({});
  LateSender sender{*this};
  sender.Before(c.type, c.item, c.unit, c.data0, exchange.TakeHeld());
  exchange.ClearTrace();
  Command();
  ASSERT_TRUE(Pump([&] { return g_MainWindow->ReadWindow != first && g_MainWindow->ReadWindow; }));
  CReadWindow* second = g_MainWindow->ReadWindow;
  ASSERT_TRUE(Pump([&] {
    for (kit::Object* w : app->windows().Children())
      if (w == second) return false;
    return true;
  })) << Status();
  CtiSetSendTap(nullptr);
  EXPECT_TRUE(sender.sent);
  EXPECT_EQ(Snapshot(), clean);
  EXPECT_EQ(Asked(), cleanAsked);
}

}  // namespace
}  // namespace chargetest
