// The system-data read against the simulated exchange: the request sequence, the extension
// table it fills, the second pass over exchange B, and the faults.
#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>

#include "charge_evaluation/anl_read.h"
#include "charge_fixture.h"
#include "exchange_link/cti_requests.h"
#include "exchange_link/cti_transport.h"
#include "exchange_link_testing/clock_mover.h"

namespace chargetest {
namespace {

using Key = sim::Exchange::Key;
constexpr std::uint8_t kPor = 2, kGeb = 3;

struct AnlRead : ChargeTest {
  // Exchange A of type '4': analogue numbers 21-24, door intercom 25, port 1 an MSN port with
  // 31, 32 and 21 (known already), factors 100 + number.
  void TypeFour() {
    exchange.Store(Key{0, kPor, POR_MODE, {0x40, 1}}, {0x40, 1, 18});
    for (std::uint8_t i = 0; i < 5; ++i)
      exchange.Store(Key{0, kPor, POR_INT_RNR, {0x20, i}}, {0x20, i, static_cast<std::uint8_t>(0x21 + i), 0xFF});
    std::vector<std::uint8_t> msn = {0x40, 1, 0x31, 0xFF, 0x32, 0xFF, 0x21, 0xFF};
    msn.resize(22, 0xFF);
    exchange.Store(Key{0, kPor, POR_INT_RNR, {0x40, 1}}, msn);
    exchange.Store(Key{0, kPor, POR_LAND, {0x40, 0, 0}}, {0x40, 0, 0, 0x49, 0xFF});
    exchange.Store(Key{0, kPor, POR_ORT, {0x40, 0, 0}}, {0x40, 0, 0, 0x30, 0xFF});
    for (std::uint8_t n : {0x21, 0x22, 0x23, 0x24, 0x25, 0x31, 0x32})
      exchange.Store(Key{0, kGeb, GEB_TLN_INFO, {n, 0xFF}}, {n, 0xFF, 0, static_cast<std::uint8_t>(n + 100)});
  }
  std::vector<std::string> Table() {
    std::vector<std::string> t;
    for (const TlnIniRecord& r : g_TlnIniTable)
      if (r.Number != TLN_UNUSED) t.push_back(std::string(r.Key) + "=" + std::to_string(r.Factor));
    return t;
  }
  // Requests as "unit:type/item/d0d1" in order.
  std::vector<std::string> Trace() {
    std::vector<std::string> t;
    char b[40];
    for (const auto& f : exchange.ReceivedFrames()) {
      std::snprintf(b, sizeof b, "%d:%02X/%d/%02X%02X", f[4], f[7], f[8], f.size() > 10 ? f[10] : 0, f.size() > 11 ? f[11] : 0);
      t.push_back(b);
    }
    return t;
  }
};

TEST_F(AnlRead, TypeFourFillsTheTableCodesAndFactors) {
  TypeFour();
  StartDde();
  ASSERT_TRUE(RunRead(406));
  EXPECT_EQ(ReadWindowOpen(), nullptr) << Status();
  EXPECT_EQ(Table(), (std::vector<std::string>{"Ab Tln 21=133", "Ab Tln 22=134", "Ab Tln 23=135", "Ab Tln 24=136",
                                               "TFE 25=137", "S0 Tln 31=149", "S0 Tln 32=150"}));
  EXPECT_STREQ(g_EigeneLkz, "0049");
  EXPECT_STREQ(g_EigeneOkz, "030");
  EXPECT_EQ(g_PttFaktor, 121);
  // The login, then 18 requests: type, one port mode, two codes, PTT, five numbers, one MSN
  // list and seven factors.
  const std::vector<std::string> t = Trace();
  ASSERT_EQ(t.size(), 19u);
  EXPECT_EQ(t[1], "0:10/2/0000");
  EXPECT_EQ(t[2], "0:20/12/4001");
  EXPECT_EQ(t[11], "0:20/11/4001");
  EXPECT_EQ(t[12], "0:30/11/21FF");
  EXPECT_EQ(t[18], "0:30/11/32FF");
  EXPECT_EQ(g_ReadMode, READ_MODE_IDLE);
}

// A second read keeps the names and groups the table holds; a refused factor becomes 0.
TEST_F(AnlRead, SecondReadKeepsNamesAndARefusedFactorIsZero) {
  TypeFour();
  g_TlnIniTable[0] = TlnIniRecord{7, 0x22, 3, "Empfang"};
  StartDde();
  sim::Faults refuse;
  refuse.errorItems.insert({0x30, GEB_TLN_INFO});
  ASSERT_TRUE(RunRead(406));
  EXPECT_EQ(g_TlnIniTable[0].Group, 3);
  EXPECT_STREQ(g_TlnIniTable[0].Key, "Empfang");
  EXPECT_EQ(g_TlnIniTable[0].Factor, 134);
  exchange.SetFaults(refuse);
  ASSERT_TRUE(RunRead(406));
  EXPECT_EQ(ReadWindowOpen(), nullptr) << Status();
  for (const TlnIniRecord& r : g_TlnIniTable)
    if (r.Number != TLN_UNUSED) {
      EXPECT_EQ(r.Factor, 0) << r.Key;
    }
  EXPECT_STREQ(g_TlnIniTable[0].Key, "Empfang");
}

// A master with a link port: pass B asks exchange B at unit 1 for its own numbers only, and
// the unit byte is 0 again afterwards.
TEST_F(AnlRead, PairRunsPassBAtUnitOne) {
  ASSERT_TRUE(exchange.SetModel(1, 741));
  StartDde();
  RunMenuCommand(406);
  ASSERT_TRUE(Pump([&] { return Status() == "lese Daten B-Anlage" || !ReadWindowOpen(); }));
  ASSERT_TRUE(Pump([&] { return !ReadWindowOpen(); })) << Status();
  bool passB = false;
  std::vector<std::string> askedOfB;
  for (const auto& f : exchange.ReceivedFrames()) {
    if (f[7] == 0x10 && f[8] == ANL_TYP && f[4] == 1) passB = true;
    if (passB) {
      EXPECT_EQ(f[4], 1) << "pass B request to unit 0";
    }
    if (passB && f[7] == 0x30 && f[8] == GEB_TLN_INFO) askedOfB.push_back(std::to_string(f[10] >> 4) + std::to_string(f[10] & 15));
  }
  EXPECT_TRUE(passB);
  ASSERT_FALSE(askedOfB.empty());
  for (const std::string& n : askedOfB) EXPECT_TRUE(n[0] == '5' || n[0] == '6') << n;  // B's numbers 51.., 60..
  EXPECT_EQ(g_CtiUnit.load(), 0);
  EXPECT_EQ(g_ReadUnit, 0);
}

// A port to exchange B seen by an earlier read does not send a single exchange's read into a
// pass B.
TEST_F(AnlRead, EarlierExchangeBIsForgotten) {
  g_BExchangePresent = 1;
  TypeFour();
  StartDde();
  ASSERT_TRUE(RunRead(406));
  EXPECT_EQ(ReadWindowOpen(), nullptr) << Status();
  for (const auto& f : exchange.ReceivedFrames()) EXPECT_EQ(f[4], 0) << "a request to unit 1";
  EXPECT_EQ(g_BExchangePresent, 0);
}

// Closing the window in pass B leaves the next login addressed to unit 0.
TEST_F(AnlRead, ClosedInPassBResetsTheUnit) {
  ASSERT_TRUE(exchange.SetModel(1, 741));
  StartDde();
  RunMenuCommand(406);
  ASSERT_TRUE(Pump([&] { return Status() == "lese Daten B-Anlage"; }));
  app->windows().Close(ReadWindowOpen());
  EXPECT_EQ(g_CtiUnit.load(), 0);
  EXPECT_EQ(g_ReadUnit, 0);
  EXPECT_EQ(g_ReadMode, READ_MODE_IDLE);
}

// Type characters that count no numbers do not stall the read: it goes on to the S0 ports
// and ends with "no extensions" on an empty table.
TEST_F(AnlRead, TypesWithoutNumbersEnd) {
  for (const char* type : {"70X", "7 X", "7XX"}) {
    SCOPED_TRACE(type);
    exchange.SetTypeText(0, type);
    exchange.ClearTrace();
    StartDde();
    ASSERT_TRUE(RunRead(406));
    EXPECT_EQ(Status(), "Keine Teilnehmer gefunden");
    EXPECT_EQ(Count(0x20, POR_INT_RNR), 0);
    app->windows().Close(ReadWindowOpen());
    CtiClose();
    g_LinkUp = 0;
    g_MainWindow->SessionLinkId = 0;
    dde->Stop();
    dde.reset();
  }
}

TEST_F(AnlRead, TransferErrorAndUnknownTypeStopTheRead) {
  sim::Faults f;
  f.errorItems.insert({0x20, POR_LAND});
  exchange.SetFaults(f);
  StartDde();
  ASSERT_TRUE(RunRead(406));
  EXPECT_EQ(Status(), "Fehler bei der Daten\xFC" "bertragung");
  app->windows().Close(ReadWindowOpen());

  // An answer of class ANL that is not the type's.
  auto* w = new CAnlReadDlg();
  unsigned char frame[CTI_FRAME_SIZE] = {9, 0xAA, 0xE0, 1, 0, 0, 0, 0x18, 29, 0};
  w->ReceiveFrame(11, frame);
  EXPECT_EQ(Status(), "Fehler: Anlagentyp nicht ermittelbar");
}

// AddTln: 0xFF and known numbers are skipped; more than 62 numbers are not entered; the
// ports 1-3 go into their own places.
TEST_F(AnlRead, AddTlnAndPortKinds) {
  auto* w = new CAnlReadDlg();
  w->AnalogCount = 2;
  w->TfeCount = 1;
  w->AddTln(0x21, 0);
  w->AddTln(0x21, 0);
  w->AddTln(0xFF, 1);
  w->AddTln(0x25, 2);
  w->AddTln(0x31, 0xFF);
  EXPECT_EQ(Table(), (std::vector<std::string>{"Ab Tln 21=0", "TFE 25=0", "S0 Tln 31=0"}));
  for (int n = 0x40; n < 0x40 + 70; ++n) w->AddTln(static_cast<std::uint8_t>(n), 0xFF);
  EXPECT_EQ(Table().size(), 62u);
  EXPECT_EQ(CAnlReadDlg::FindTln(0xFF), nullptr);

  w->S0Count = 3;
  unsigned char frame[CTI_FRAME_SIZE] = {12, 0xAA, 0xE0, 1, 0, 0, 0, 0x28, POR_MODE, 3, 0x40, 3, 19};
  w->ReceiveFrame(14, frame);
  EXPECT_EQ(w->PortKinds[2], 2);
  EXPECT_EQ(w->PortKinds[0], 0xFF);
}

// The read ends early with its one reason, shown with the close button: no connection, a
// stopped CTI server (at the login or in the middle of the read; killed too), no answer, a
// lost link, the server's end. After the end nothing else is shown, however long it stays.
enum class Stop { NoPort, StoppedAtLogin, KilledAtLogin, StoppedMidRead, NoAnswer, LinkLost, ServerEnded };
struct EndCase {
  const char* name;
  Stop stop;
  int msg;         // the text shown
  int clockMs;     // when it shows, on the program's clock after the command (-1: not looked at)
};
void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }
struct AnlEnd : AnlRead, ::testing::WithParamInterface<EndCase> {};

TEST_P(AnlEnd, EndsWithItsOneReason) {
  const EndCase& c = GetParam();
  TypeFour();
  if (c.stop == Stop::NoPort) {
    setenv("CTI_COM1", (dir + "/no-such-port").c_str(), 1);
    g_CtiMode = CTI_MODE_SERIAL;
    g_ComPort = 1;
  } else {
    StartDde();
  }
  const bool atLogin = c.stop == Stop::StoppedAtLogin || c.stop == Stop::KilledAtLogin;
  const bool stopped = atLogin || c.stop == Stop::StoppedMidRead;
  if (c.stop == Stop::NoAnswer || c.stop == Stop::LinkLost || c.stop == Stop::ServerEnded) {
    // The read waits for the country code when it ends.
    sim::Faults f;
    f.dropItems.insert({0x20, POR_LAND});
    exchange.SetFaults(f);
  }
  // The request it ends at: the login, or the country code's.
  std::atomic<int> pokesBefore{-1};
  bool asked = false;
  CtiSetSendTap([&](const unsigned char* f, int) {
    const bool login = f[CTI_OFS_TYPE] == 0x10 && f[CTI_OFS_ITEM] == ANL_LINK_ID;
    const bool land = f[CTI_OFS_TYPE] == 0x20 && f[CTI_OFS_ITEM] == POR_LAND;
    if (asked || !(atLogin ? login : land)) return;
    asked = true;
    if (!stopped) return;
    sim::DdeFaults faults;
    faults.stopped = true;
    dde->SetFaults(faults);
    pokesBefore = dde->Stats().pokes;
  });
  // While the program waits in a poke the stopped server never acknowledges, the clock moves
  // on from here: 5 s, then the rest of the poke's 10 s; or the server is killed.
  std::thread mover;
  if (stopped)
    mover = std::thread([&] {
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      while (std::chrono::steady_clock::now() < until && (pokesBefore < 0 || dde->Stats().pokes <= pokesBefore))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      if (c.stop == Stop::KilledAtLogin) {
        dde->Disconnect();
        return;
      }
      clock.AdvanceMs(ANSWER_TIMEOUT_MS);
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      clock.AdvanceMs(10000 - ANSWER_TIMEOUT_MS);
    });
  const std::int64_t start = clock.NowMs();
  RunMenuCommand(406);
  if (!stopped && c.stop != Stop::NoPort) {
    ASSERT_TRUE(Pump([&] { return asked; }));
    Settle(50);
    if (c.stop == Stop::NoAnswer) {
      clock.AdvanceMs(ANSWER_TIMEOUT_MS - 1);
      Settle(50);
      EXPECT_EQ(Status(), "lese Landeskennziffer");
      clock.AdvanceMs(1);
    } else if (c.stop == Stop::LinkLost) {
      g_MainWindow->HandleFrame(CTI_WP_LINK_LOST, 0);
    } else {
      dde->Disconnect();
    }
  }
  std::int64_t shownAt = -1;
  const bool ended = Pump([&] {
    CReadWindow* r = ReadWindowOpen();
    if (shownAt < 0 && r && std::string(r->AbortButton->Text()) == MsgItem(MSG_DONE_BUTTON)) shownAt = clock.NowMs();
    return shownAt >= 0;
  });
  if (mover.joinable()) mover.join();
  ASSERT_TRUE(ended) << Status();
  EXPECT_EQ(Status(), MsgItem(c.msg));
  if (c.clockMs >= 0) {
    EXPECT_EQ(shownAt - start, c.clockMs);
  }
  EXPECT_LE(shownAt - start, 15000);
  // One reason: no answer timer or link timer adds a second one later.
  clock.AdvanceMs(2 * ANSWER_TIMEOUT_MS);
  Settle(100);
  EXPECT_EQ(Status(), MsgItem(c.msg));
  EXPECT_EQ(g_CtiUnit.load(), 0);
  EXPECT_EQ(Shown(), std::vector<std::string>{});
}

const EndCase kEnds[] = {
    {"NoPort", Stop::NoPort, MSG_CANNOT_CONNECT, 0},
    {"StoppedAtLogin", Stop::StoppedAtLogin, MSG_LINK_TIMEOUT, 10000},
    {"KilledAtLogin", Stop::KilledAtLogin, MSG_LINK_LOST, 0},
    {"StoppedMidRead", Stop::StoppedMidRead, MSG_ANL_NO_ANSWER, 10000},
    {"NoAnswer", Stop::NoAnswer, MSG_ANL_NO_ANSWER, ANSWER_TIMEOUT_MS},
    {"LinkLost", Stop::LinkLost, MSG_ANL_LINK_LOST, 0},
    {"ServerEnded", Stop::ServerEnded, MSG_ANL_LINK_LOST, 0},
};
INSTANTIATE_TEST_SUITE_P(Reasons, AnlEnd, ::testing::ValuesIn(kEnds),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace chargetest

namespace chargetest {
namespace {

// The system-data read as the first action while the CTI server has stopped (it reads and
// answers nothing): the program waits for the server no longer than one request's time-out on
// its own clock, and the read's window then says why it ended.
TEST_F(AnlRead, StoppedServerEndsTheFirstReadWithinOneTimeOutAndSaysWhy) {
  TypeFour();
  StartDde();
  dde->Freeze();
  auto mover = std::make_unique<linktest::ClockMover>(clock);
  const std::int64_t start = clock.NowMs();
  RunMenuCommand(406);
  std::int64_t endedAt = -1;
  const bool ended = Pump([&] {
    if (endedAt < 0 && !Status().empty()) endedAt = clock.NowMs();
    return endedAt >= 0;
  });
  mover.reset();
  dde->Thaw();
  ASSERT_TRUE(ended) << "the read window never said why";
  EXPECT_EQ(endedAt - start, 10000);  // one time-out, and only one
  EXPECT_EQ(Status(), MsgItem(MSG_CANNOT_CONNECT));
  EXPECT_EQ(g_LinkUp, 0);
}

}  // namespace
}  // namespace chargetest
