// The stored charges and call lists are money: a read that does not end normally keeps what it
// got and says so, a delete comes only after the user was asked to save, and its question says
// what is lost. Each path against the simulated exchange: its stores, the file saved and the
// questions asked, step by step.
#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include "charge_evaluation/data_files.h"
#include "charge_evaluation/list_text.h"
#include "charge_evaluation/list_windows.h"
#include "charge_evaluation/off_requests.h"
#include "charge_evaluation/orlin_app.h"
#include "charge_fixture.h"
#include "common/format.h"
#include "common/object_lookup.h"
#include "exchange_link/cti_transport.h"
#include "exchange_link_testing/clock_mover.h"

namespace chargetest {
namespace {

// One store of the exchange, seen from the test: charges (menus 104/105) or the call list
// (106/107).
struct Store {
  const char* name;
  int read, del;               // menu commands
  unsigned char item;          // OFF_GEBUEHREN or OFF_ANRUFLISTE
  int block;                   // records per answer
  int losesUnsaved, losesUnread, askDelete;
  int* present;
  int* unsaved;
  int* incomplete;
  int (*count)();
  const char* ext;
};
const Store kCharges{"Charges", 104, 105, OFF_GEBUEHREN, 8, MSG_DELETE_LOSES_GEB, MSG_DELETE_UNREAD_GEB,
                     MSG_ASK_DELETE_GEB, &g_GebPresent, &g_GebUnsaved, &g_GebReadIncomplete,
                     [] { return static_cast<int>(g_GebImage.Header.Count); }, ".GDS"};
const Store kCalls{"Calls", 106, 107, OFF_ANRUFLISTE, 10, MSG_DELETE_LOSES_ANR, MSG_DELETE_UNREAD_ANR,
                   MSG_ASK_DELETE_ANR, &g_AnrPresent, &g_AnrUnsaved, &g_AnrReadIncomplete,
                   [] { return static_cast<int>(g_AnrImage.Header.Count); }, ".ANR"};

struct StoreSafety : ChargeTest {
  void Fill(const Store& s, std::uint8_t unit, int n) {
    for (int i = 0; i < n; ++i) {
      if (s.item == OFF_GEBUEHREN) exchange.AddCharge(unit, Charge(i));
      else exchange.AddCall(unit, Call(i));
    }
  }
  std::size_t Stored(const Store& s, std::uint8_t unit) {
    return s.item == OFF_GEBUEHREN ? exchange.ChargeCount(unit) : exchange.CallCount(unit);
  }
  // Runs the command until its window is done or it opened none.
  bool Done() {
    CReadWindow* r = ReadWindowOpen();
    return !r || (r->AbortButton && std::string(r->AbortButton->Text()) == MsgItem(MSG_DONE_BUTTON));
  }
  // Starts the read and waits until the exchange has received that many read requests.
  void ReadUntilRequests(const Store& s, int requests) {
    RunMenuCommand(s.read);
    ASSERT_TRUE(Pump([&] { return Count(CTI_GET_OFF, s.item) >= requests; }));
    Settle(50);
  }
  std::string Text(int msg, std::initializer_list<FmtArg> args) { return FormatChecked(MsgItem(msg), args); }
  std::uintmax_t FileSize(const std::string& path) {
    std::error_code ec;
    const auto n = std::filesystem::file_size(path, ec);
    return ec ? 0 : n;
  }
  std::uintmax_t DataFileSize(const Store& s, int records) {
    return s.item == OFF_GEBUEHREN ? GDS_HEADER_SIZE + 30u * records : ANR_HEADER_SIZE + 22u * records;
  }
};

struct StoreCase : StoreSafety, ::testing::WithParamInterface<Store> {};

// An error answer in the middle of the read: the records before it are kept, present and
// unsaved, the read says it is incomplete, exchange B is not asked, and the delete question
// says that the exchange still holds records that were not read; "no" deletes nothing.
TEST_P(StoreCase, ErrorAnswerMidReadKeepsTheRecordsAndDeletesNothingUnread) {
  const Store& s = GetParam();
  Fill(s, 0, 2 * s.block + 3);
  sim::Faults f;
  f.errorRequests.insert({0, CTI_GET_OFF, s.item, {static_cast<std::uint8_t>(s.block), 0}});
  exchange.SetFaults(f);
  StartDde();
  ASSERT_TRUE(RunRead(s.read)) << Status();
  EXPECT_EQ(Status(), Text(MSG_READ_ERROR_ANSWER, {FmtArg('A'), FmtArg(s.block)}));
  EXPECT_EQ(Requests(CTI_GET_OFF, s.item), (std::vector<std::pair<int, int>>{{0, 0}, {0, s.block}}));
  EXPECT_EQ(s.count(), s.block);
  EXPECT_EQ(*s.present, 1);
  EXPECT_EQ(*s.unsaved, 1);
  EXPECT_EQ(*s.incomplete, 1);

  // Closing the window shows the records; the delete first offers them for saving.
  app->windows().Close(ReadWindowOpen());
  Settle(50);
  EXPECT_NE(Top(s.item == OFF_GEBUEHREN ? "GEB_LISTE_DLG" : "ANR_LISTE_DLG"), nullptr);
  const std::string file = dir + "/part" + s.ext;
  display.messageBoxes.QueueAnswer(kit::Answer::YES);
  display.fileDialogs.QueuePath(file);
  display.messageBoxes.QueueAnswer(kit::Answer::NO);
  RunMenuCommand(s.del);
  EXPECT_EQ(ReadWindowOpen(), nullptr);
  EXPECT_EQ(FileSize(file), DataFileSize(s, s.block));
  EXPECT_EQ(*s.unsaved, 0);
  EXPECT_EQ(Boxes(), (std::vector<std::string>{Text(s.losesUnsaved, {FmtArg(s.block)}), MsgItem(s.losesUnread)}));
  EXPECT_EQ(Stored(s, 0), static_cast<std::size_t>(2 * s.block + 3));
  EXPECT_EQ(Count(CTI_DEL_OFF, s.item), 0);

  // Told what it costs, the user may still delete.
  display.messageBoxes.QueueAnswer(kit::Answer::YES);
  ASSERT_TRUE(RunRead(s.del));
  EXPECT_EQ(Boxes().back(), MsgItem(s.losesUnread));
  EXPECT_EQ(Stored(s, 0), 0u);
  EXPECT_EQ(*s.incomplete, 0);
}

// A file opened while a read runs would be mixed with the records still coming: refused, for
// every way of opening one, and the read goes on with its own records.
TEST_P(StoreCase, DataFileIsNotOpenedWhileTheReadRuns) {
  const Store& s = GetParam();
  Fill(s, 0, s.block + 2);
  g_GebImage.Header.Count = 3;
  std::ofstream(dir + "/other.GDS", std::ios::binary) << GdsFileBytes();
  ClearImages();
  sim::OffFaults slow;
  slow.silentFrom = s.block;
  exchange.SetOffFaults(slow);
  StartDde();
  ReadUntilRequests(s, 2);
  for (int command : {101, 201, 202}) {
    SCOPED_TRACE(command);
    display.fileDialogs.QueuePath(dir + "/other.GDS");
    RunMenuCommand(command);
    EXPECT_EQ(display.fileDialogs.asked.size(), 0u);
    EXPECT_EQ(Boxes().back(), MsgItem(MSG_OPEN_WHILE_READING));
    display.fileDialogs.paths.clear();
  }
  EXPECT_EQ(s.count(), s.block);
  EXPECT_EQ(g_GebPresent + g_AnrPresent, 0);
  exchange.SetOffFaults({});
  clock.AdvanceMs(ANSWER_TIMEOUT_MS);
  ASSERT_TRUE(Pump([&] { return Done(); }));
  EXPECT_EQ(Status(), Text(MSG_READ_NO_ANSWER, {FmtArg(s.block)}));
  EXPECT_EQ(s.count(), s.block);

  // Ended, its window still open: a file may be opened again (its dialog titled).
  display.messageBoxes.shown.clear();
  display.fileDialogs.QueueCancel();
  RunMenuCommand(101);
  ASSERT_EQ(display.fileDialogs.asked.size(), 1u);
  EXPECT_EQ(display.fileDialogs.asked[0].title, MsgItem(MSG_TITLE_OPEN_DATA));
  EXPECT_TRUE(Boxes().empty());
  EXPECT_NE(ReadWindowOpen(), nullptr);
}

// The CTI server is killed in the middle of the read: the read ends as on a lost link and says
// so, the program stays (it would lose the records), and saving writes every record read while
// the exchange still holds them all.
TEST_P(StoreCase, ServerKilledMidReadKeepsTheProgramAndTheRecords) {
  const Store& s = GetParam();
  Fill(s, 0, 2 * s.block + 1);
  sim::OffFaults slow;
  slow.silentFrom = s.block;
  exchange.SetOffFaults(slow);
  StartDde();
  ReadUntilRequests(s, 2);
  dde->Stop();
  ASSERT_TRUE(Pump([&] { return Done(); }));
  EXPECT_EQ(Status(), Text(MSG_READ_LINK_LOST, {FmtArg(s.block)}));
  Settle(100);
  EXPECT_EQ(exits, 0);
  EXPECT_TRUE(Boxes().empty());  // the read window has said it
  EXPECT_EQ(app->windows().Owner(), g_MainWindow);
  EXPECT_EQ(g_LinkUp, 0);
  EXPECT_EQ(g_ReadMode, READ_MODE_NONE);
  EXPECT_EQ(*s.present, 1);
  EXPECT_EQ(*s.unsaved, 1);
  EXPECT_EQ(*s.incomplete, 1);

  const std::string file = dir + "/kept" + s.ext;
  display.fileDialogs.QueuePath(file);
  RunMenuCommand(102);
  EXPECT_EQ(FileSize(file), DataFileSize(s, s.block));
  EXPECT_EQ(*s.unsaved, 0);
  EXPECT_EQ(Stored(s, 0), static_cast<std::size_t>(2 * s.block + 1));
}

INSTANTIATE_TEST_SUITE_P(Stores, StoreCase, ::testing::Values(kCharges, kCalls),
                         [](const auto& info) { return std::string(info.param.name); });

// A read that stopped early keeps what it read; a delete then offers it for saving and, when
// the user declines, says that it will be lost and that the exchange holds unread records.
struct StopCase {
  const char* name;
  Store store;
  int stop;  // 0 window closed, MSG_LINK_LOST, MSG_LINK_TIMEOUT (the answer timer)
};
struct StoppedRead : StoreSafety, ::testing::WithParamInterface<StopCase> {};

TEST_P(StoppedRead, KeepsTheRecordsAndTheDeleteAsksBeforeLosingThem) {
  const StopCase& c = GetParam();
  const Store& s = c.store;
  Fill(s, 0, 2 * s.block);
  sim::OffFaults slow;
  slow.silentFrom = s.block;
  exchange.SetOffFaults(slow);
  StartDde();
  ReadUntilRequests(s, 2);
  ASSERT_EQ(s.count(), s.block);
  if (c.stop == 0) {
    // Closed by the user: the list opens with what was read, and a box says the read stopped.
    app->windows().Close(ReadWindowOpen());
    EXPECT_EQ(Boxes(), (std::vector<std::string>{Text(MSG_READ_STOPPED, {FmtArg(s.block)})}));
    EXPECT_NE(Top(s.item == OFF_GEBUEHREN ? "GEB_LISTE_DLG" : "ANR_LISTE_DLG"), nullptr);
    display.messageBoxes.shown.clear();
  } else if (c.stop == MSG_LINK_LOST) {
    g_MainWindow->HandleFrame(CTI_WP_LINK_LOST, 0);
    EXPECT_EQ(Status(), Text(MSG_READ_LINK_LOST, {FmtArg(s.block)}));
  } else {
    clock.AdvanceMs(ANSWER_TIMEOUT_MS - 1);
    Settle(50);
    EXPECT_FALSE(Done());
    clock.AdvanceMs(1);
    ASSERT_TRUE(Pump([&] { return Done(); }));
    EXPECT_EQ(Status(), Text(MSG_READ_NO_ANSWER, {FmtArg(s.block)}));
    EXPECT_EQ(g_LinkUp, 0);  // the link that gave no answer is given up
  }
  Settle(50);
  EXPECT_EQ(s.count(), s.block);
  EXPECT_EQ(*s.present, 1);
  EXPECT_EQ(*s.unsaved, 1);
  EXPECT_EQ(*s.incomplete, 1);
  EXPECT_EQ(Requests(CTI_GET_OFF, s.item), (std::vector<std::pair<int, int>>{{0, 0}, {0, s.block}}));

  // "Save" with the save dialog cancelled calls the delete off; "no" names the loss of unread
  // records next, and "no" to that keeps everything.
  exchange.SetOffFaults({});
  display.messageBoxes.QueueAnswer(kit::Answer::YES);
  display.fileDialogs.QueueCancel();
  RunMenuCommand(s.del);
  ASSERT_EQ(display.fileDialogs.asked.size(), 1u);
  EXPECT_TRUE(display.fileDialogs.asked[0].save);
  display.messageBoxes.QueueAnswer(kit::Answer::NO);
  display.messageBoxes.QueueAnswer(kit::Answer::NO);
  RunMenuCommand(s.del);
  EXPECT_EQ(display.fileDialogs.asked.size(), 1u);
  const std::string loses = Text(s.losesUnsaved, {FmtArg(s.block)});
  EXPECT_EQ(Boxes(), (std::vector<std::string>{loses, loses, MsgItem(s.losesUnread)}));
  EXPECT_EQ(Count(CTI_DEL_OFF, s.item), 0);
  EXPECT_EQ(Stored(s, 0), static_cast<std::size_t>(2 * s.block));
  EXPECT_EQ(s.count(), s.block);
}

const StopCase kStops[] = {
    {"ChargesWindowClosed", kCharges, 0},          {"ChargesLinkLost", kCharges, MSG_LINK_LOST},
    {"ChargesNoAnswer", kCharges, MSG_LINK_TIMEOUT}, {"CallsWindowClosed", kCalls, 0},
    {"CallsLinkLost", kCalls, MSG_LINK_LOST},       {"CallsNoAnswer", kCalls, MSG_LINK_TIMEOUT},
};
INSTANTIATE_TEST_SUITE_P(Stops, StoppedRead, ::testing::ValuesIn(kStops),
                         [](const auto& info) { return std::string(info.param.name); });

// An open list shows what is held after every end of a read: after a complete read of more
// records, a new read that ends early leaves the list with the rows, count, range and total of
// the records it got, as the list shows them when it is closed and opened again.
TEST_P(StoppedRead, AnOpenListShowsTheRecordsHeld) {
  const StopCase& c = GetParam();
  const Store& s = c.store;
  const bool geb = s.item == OFF_GEBUEHREN;
  const char* listName = geb ? "GEB_LISTE_DLG" : "ANR_LISTE_DLG";
  Fill(s, 0, 2 * s.block + 3);
  StartDde();
  ASSERT_TRUE(RunRead(s.read)) << Status();
  ASSERT_NE(Top(listName), nullptr);
  auto rows = [&] {
    UIW_TABLE* t = geb ? g_GebTable : g_AnrListWindow->Table;
    std::vector<std::vector<std::string>> v;
    for (int r = 0; r < t->RowCount(); ++r) v.push_back(t->FillRow(r));
    return v;
  };
  auto shown = [&] {
    std::vector<std::string> v;
    for (const char* name : geb ? std::vector<const char*>{"STAT_GEB_1", "STAT_GEB_2", "STAT_GEB_3"}
                                : std::vector<const char*>{"STAT_ANR_1", "STAT_ANR_2"})
      v.push_back(FindObjectByName(name, Top(listName))->Text());
    return v;
  };
  ASSERT_EQ(rows().size(), static_cast<std::size_t>(2 * s.block + 3));

  sim::OffFaults slow;
  slow.silentFrom = s.block;
  exchange.SetOffFaults(slow);
  display.messageBoxes.QueueAnswer(kit::Answer::NO);  // the records of the first read go
  const int before = Count(CTI_GET_OFF, s.item);
  ReadUntilRequests(s, before + 2);
  if (c.stop == 0) {
    app->windows().Close(ReadWindowOpen());
  } else if (c.stop == MSG_LINK_LOST) {
    g_MainWindow->HandleFrame(CTI_WP_LINK_LOST, 0);
  } else {
    clock.AdvanceMs(ANSWER_TIMEOUT_MS);
    ASSERT_TRUE(Pump([&] { return Done(); }));
  }
  Settle(50);
  ASSERT_EQ(s.count(), s.block);
  ASSERT_EQ(Top(listName) != nullptr, true);
  const auto rowsAfter = rows();
  const auto shownAfter = shown();
  EXPECT_EQ(rowsAfter.size(), static_cast<std::size_t>(s.block));
  EXPECT_EQ(shownAfter[0], CountText(geb ? MSG_GEB_COUNT : MSG_ANR_COUNT, s.block));

  display.messageBoxes.QueueAnswer(kit::Answer::NO);  // not saved as the list closes
  app->windows().Close(Top(listName));
  ASSERT_EQ(Top(listName), nullptr);
  RunMenuCommand(geb ? 201 : 202);
  ASSERT_NE(Top(listName), nullptr);
  EXPECT_EQ(rows(), rowsAfter);
  EXPECT_EQ(shown(), shownAfter);
}

// The complete read, saved and deleted as before: one question, the file holds every record,
// both stores are empty. A single exchange answers B's delete with unit byte 0, which ends
// the delete as the read ends B.
TEST_F(StoreSafety, CompleteReadSavedThenDeletedInBothForms) {
  for (bool pair : {true, false}) {
    SCOPED_TRACE(pair ? "exchanges A and B" : "single exchange answering for B");
    exchange.ClearTrace();
    display.messageBoxes.shown.clear();
    if (pair) ASSERT_TRUE(exchange.SetModel(1, 741));
    else ASSERT_TRUE(exchange.SetModel(1, 0));
    sim::OffFaults f;
    f.absentUnitAsA = !pair;
    exchange.SetOffFaults(f);
    Fill(kCharges, 0, 10);
    if (pair) Fill(kCharges, 1, 3);
    if (!dde) StartDde();
    ASSERT_TRUE(RunRead(104)) << Status();
    const int read = pair ? 13 : 10;
    ASSERT_EQ(g_GebImage.Header.Count, read);
    EXPECT_EQ(g_GebReadIncomplete, 0);
    const std::string file = dir + (pair ? "/pair.GDS" : "/single.GDS");
    display.messageBoxes.QueueAnswer(kit::Answer::YES);
    display.fileDialogs.QueuePath(file);
    display.messageBoxes.QueueAnswer(kit::Answer::YES);
    ASSERT_TRUE(RunRead(105)) << Status();
    EXPECT_EQ(FileSize(file), DataFileSize(kCharges, read));
    EXPECT_EQ(Boxes(), (std::vector<std::string>{Text(MSG_DELETE_LOSES_GEB, {FmtArg(read)}), MsgItem(MSG_ASK_DELETE_GEB)}));
    EXPECT_EQ(Status(), MsgItem(MSG_GEB_DELETED));
    EXPECT_EQ(Requests(CTI_DEL_OFF, OFF_GEBUEHREN), (std::vector<std::pair<int, int>>{{0, 0xFFFF}, {1, 0xFFFF}}));
    EXPECT_EQ(exchange.ChargeCount(0), 0u);
    EXPECT_EQ(exchange.ChargeCount(1), 0u);
    app->windows().Close(ReadWindowOpen());
    if (kit::Window* list = Top("GEB_LISTE_DLG")) app->windows().Close(list);
    Settle(50);
  }
}

// A server that stops altogether (a stopped process: it acknowledges no poke and answers
// nothing) holds the program in the poke of the next request until the poke's 10 s time-out
// run out; the 5 s answer timer, due meanwhile, ends the read as soon as the poke gives up:
// 10 s after the request, not 5. The poke's wait runs on the program's clock, so the test
// moves it on from another thread while the program waits.
TEST_F(StoreSafety, StoppedServerEndsTheReadWhenThePokeGivesUp) {
  Fill(kCharges, 0, 2 * 8);
  StartDde();
  std::int64_t requestAt = -1;
  std::atomic<int> pokesBeforeStop{-1};
  CtiSetSendTap([&](const unsigned char* f, int) {
    if (requestAt >= 0 || f[CTI_OFS_TYPE] != CTI_GET_OFF || f[CTI_OFS_DATA] != 8) return;
    requestAt = clock.NowMs();
    sim::DdeFaults stopped;
    stopped.stopped = true;
    dde->SetFaults(stopped);
    pokesBeforeStop = dde->Stats().pokes;
  });
  std::atomic<bool> gaveUp{false};
  std::thread mover([&] {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < until &&
           (pokesBeforeStop < 0 || dde->Stats().pokes <= pokesBeforeStop))
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    clock.AdvanceMs(ANSWER_TIMEOUT_MS);
    // Time enough for an answer timer that could fire now to show.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    clock.AdvanceMs(10000 - ANSWER_TIMEOUT_MS);
    gaveUp = true;
  });
  RunMenuCommand(104);
  std::int64_t endedAt = -1;
  const bool ended = Pump(
      [&] {
        if (Done() && endedAt < 0) endedAt = clock.NowMs();
        return endedAt >= 0;
      },
      5);
  mover.join();
  ASSERT_TRUE(ended) << "the poke's wait did not follow the program's clock";
  EXPECT_TRUE(gaveUp);
  EXPECT_EQ(endedAt - requestAt, 10000);
  EXPECT_EQ(Status(), Text(MSG_READ_NO_ANSWER, {FmtArg(8)}));
  EXPECT_EQ(g_GebImage.Header.Count, 8);
  EXPECT_EQ(g_LinkUp, 0);
}

// The server ends the conversation while nothing runs: the program ends with it only when that
// loses nothing; with records in memory it says that the server ended and stays. A delete
// under way ends as on a lost link, and the program stays to say what was deleted.
TEST_F(StoreSafety, ServerEndWhileIdleEndsTheProgramOnlyWhenNothingIsLost) {
  Fill(kCharges, 0, 3);
  StartDde();
  ASSERT_TRUE(RunRead(104));
  ASSERT_EQ(ReadWindowOpen(), nullptr);
  ASSERT_EQ(g_GebUnsaved, 1);
  dde->Disconnect();
  ASSERT_TRUE(Pump([&] { return !Boxes().empty(); }));
  EXPECT_EQ(Boxes(), std::vector<std::string>{MsgItem(MSG_SERVER_ENDED)});
  Settle(100);
  EXPECT_EQ(exits, 0);
  EXPECT_EQ(g_LinkUp, 0);

  // Saved, and A's store deleted while the server ends after A's answer.
  display.fileDialogs.QueuePath(dir + "/all.GDS");
  RunMenuCommand(102);
  ASSERT_EQ(g_GebUnsaved, 0);
  ASSERT_TRUE(exchange.SetModel(1, 741));
  sim::OffFaults silentB;
  silentB.silentUnit = 1;
  exchange.SetOffFaults(silentB);
  display.messageBoxes.QueueAnswer(kit::Answer::YES);
  RunMenuCommand(105);
  ASSERT_TRUE(Pump([&] { return Count(CTI_DEL_OFF, OFF_GEBUEHREN) == 2; }));
  Settle(50);
  dde->Disconnect();
  ASSERT_TRUE(Pump([&] { return Done(); }));
  EXPECT_EQ(Status(), MsgItem(MSG_DELETE_B_LINK_LOST));
  Settle(100);
  EXPECT_EQ(exits, 0);
  EXPECT_EQ(Boxes().size(), 2u);  // the two above: the delete window says it

  // Nothing unsaved and nothing running: the program ends with the server.
  app->windows().Close(ReadWindowOpen());
  exchange.SetOffFaults({});
  ASSERT_TRUE(RunRead(406));
  ASSERT_EQ(g_LinkUp, 1);
  dde->Disconnect();
  ASSERT_TRUE(Pump([&] { return exits > 0; }));
  EXPECT_EQ(Boxes().size(), 2u);
}

// The delete goes wrong: exchange B refuses or does not answer after A's store was deleted
// (the window says that A's store is gone), or A does not answer (A's store may be gone).
TEST_F(StoreSafety, TroubleInTheDeleteSaysWhatIsDeleted) {
  ASSERT_TRUE(exchange.SetModel(1, 741));
  StartDde();
  struct Row {
    const char* name;
    bool refuseB;
    int silentUnit;
    int msg;
    std::size_t leftInA;
  } const rows[] = {{"B refuses", true, -1, MSG_DELETE_B_REFUSED, 0},
                    {"B does not answer", false, 1, MSG_DELETE_B_NO_ANSWER, 0},
                    {"A does not answer", false, 0, MSG_DELETE_A_NO_ANSWER, 2}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    exchange.ClearTrace();
    Fill(kCalls, 0, 2 - static_cast<int>(exchange.CallCount(0)));
    Fill(kCalls, 1, 2 - static_cast<int>(exchange.CallCount(1)));
    sim::Faults f;
    if (r.refuseB) f.errorRequests.insert({1, CTI_DEL_OFF, OFF_ANRUFLISTE, {}});
    exchange.SetFaults(f);
    sim::OffFaults o;
    o.silentUnit = r.silentUnit;
    exchange.SetOffFaults(o);
    display.messageBoxes.QueueAnswer(kit::Answer::YES);
    RunMenuCommand(107);
    if (r.silentUnit >= 0) {
      ASSERT_TRUE(Pump([&] { return Count(CTI_DEL_OFF, OFF_ANRUFLISTE) == r.silentUnit + 1; }));
      Settle(50);
      EXPECT_FALSE(Done());
      clock.AdvanceMs(ANSWER_TIMEOUT_MS);
    }
    ASSERT_TRUE(Pump([&] { return Done(); }));
    EXPECT_EQ(Status(), MsgItem(r.msg));
    EXPECT_EQ(exchange.CallCount(0), r.leftInA);
    EXPECT_EQ(exchange.CallCount(1), 2u);
    app->windows().Close(ReadWindowOpen());
    Settle(50);
  }
}

// A pair's delete cut short, over the CTI server and a pty, at each point of it: A's request,
// A's answer, B's request. The line gone (the server killed, the pty hung up) before A's answer:
// A may be deleted; after it, A is deleted and B is not. No answer to a request that went out:
// that exchange may be deleted, also when the server only stopped and carries the request out
// when it goes on. No later word (a timer of the ended delete, the late answer) replaces it.
enum class Cut {
  A_LINE_GONE,      // A's request unanswered, then the line gone
  A_STOPPED,        // the server stops as A's request goes out
  A_ANSWER_KILLED,  // the server killed once it answered A, before B's request
  A_ANSWER_STOPPED, // the server stops once it answered A, as B's request goes out
  B_SILENT,         // B's request unanswered
  B_LINE_GONE,      // B's request unanswered, then the line gone
};
struct PairCut {
  const char* name;
  bool serial;
  Cut cut;
  int msg;
  const char* aboutB;            // what the text says of B's store
  std::size_t leftInA, leftInB;  // once a stopped server went on
};
void PrintTo(const PairCut& c, std::ostream* os) { *os << c.name; }
struct PairDeleteCutShort : StoreSafety, ::testing::WithParamInterface<PairCut> {};

TEST_P(PairDeleteCutShort, SaysWhatIsDeletedAndWhy) {
  const PairCut& c = GetParam();
  ASSERT_TRUE(exchange.SetModel(1, 741));
  Fill(kCharges, 0, 3);
  Fill(kCharges, 1, 3);
  const bool stops = c.cut == Cut::A_STOPPED || c.cut == Cut::A_ANSWER_STOPPED;
  const bool silent = c.cut == Cut::A_LINE_GONE || c.cut == Cut::B_SILENT || c.cut == Cut::B_LINE_GONE;
  const std::uint8_t cutUnit = c.cut == Cut::A_LINE_GONE || c.cut == Cut::A_STOPPED ? 0 : 1;
  sim::OffFaults o;
  if (silent) o.silentUnit = cutUnit;
  exchange.SetOffFaults(o);
  if (c.serial) StartSerial();
  else StartDde();
  // The server stops or dies as the delete request of that unit goes out. Stopped, it takes
  // nothing, so the poke waits out its time on the program's clock, moved on from there.
  std::unique_ptr<linktest::ClockMover> mover;
  bool cutDone = false;
  if (!silent)
    CtiSetSendTap([&](const unsigned char* f, int) {
      if (cutDone || f[CTI_OFS_TYPE] != CTI_DEL_OFF || f[CTI_OFS_UNIT] != cutUnit) return;
      cutDone = true;
      if (!stops) {
        dde->Stop();
        return;
      }
      dde->Freeze();
      mover = std::make_unique<linktest::ClockMover>(clock);
    });
  display.messageBoxes.QueueAnswer(kit::Answer::YES);  // the delete's own question
  RunMenuCommand(105);
  if (silent) {
    ASSERT_TRUE(Pump([&] { return Count(CTI_DEL_OFF, OFF_GEBUEHREN) == cutUnit + 1; }));
    Settle(50);
    ASSERT_FALSE(Done());
  }
  const std::size_t boxes = Boxes().size();
  if (c.cut == Cut::B_SILENT) clock.AdvanceMs(ANSWER_TIMEOUT_MS);
  else if (silent && c.serial) serial->HangUp();
  else if (silent) dde->Stop();
  const bool done = Pump([&] { return Done(); });
  mover.reset();
  CtiSetSendTap(nullptr);
  ASSERT_TRUE(done);
  EXPECT_TRUE(silent || cutDone);
  EXPECT_EQ(Status(), MsgItem(c.msg));
  EXPECT_NE(Status().find(c.aboutB), std::string::npos) << Status();
  clock.AdvanceMs(4 * ANSWER_TIMEOUT_MS);
  Settle(100);
  if (stops) {
    // The server goes on and carries out what it was sent; the window's word holds.
    dde->Thaw();
    ASSERT_TRUE(Pump([&] { return exchange.ChargeCount(cutUnit) == 0; }));
    Settle(100);
  }
  EXPECT_EQ(Status(), MsgItem(c.msg));
  EXPECT_EQ(Boxes().size(), boxes);
  EXPECT_EQ(exchange.ChargeCount(0), c.leftInA);
  EXPECT_EQ(exchange.ChargeCount(1), c.leftInB);
}

const PairCut kPairCuts[] = {
    {"ServerKilledAtARequest", false, Cut::A_LINE_GONE, MSG_DELETE_A_LINK_LOST, "B nicht", 3, 3},
    {"ServerStoppedAtARequest", false, Cut::A_STOPPED, MSG_DELETE_A_NO_ANSWER, "B nicht", 0, 3},
    {"ServerKilledAtAAnswer", false, Cut::A_ANSWER_KILLED, MSG_DELETE_B_LINK_LOST, "Anlage B nicht", 0, 3},
    {"ServerStoppedAtAAnswer", false, Cut::A_ANSWER_STOPPED, MSG_DELETE_B_NO_ANSWER, "B vielleicht", 0, 0},
    {"ServerBSilent", false, Cut::B_SILENT, MSG_DELETE_B_NO_ANSWER, "B vielleicht", 0, 3},
    {"ServerKilledAtBRequest", false, Cut::B_LINE_GONE, MSG_DELETE_B_LINK_LOST, "Anlage B nicht", 0, 3},
    {"PtyBSilent", true, Cut::B_SILENT, MSG_DELETE_B_NO_ANSWER, "B vielleicht", 0, 3},
    {"PtyHungUpAfterA", true, Cut::B_LINE_GONE, MSG_DELETE_B_LINK_LOST, "Anlage B nicht", 0, 3},
    {"PtyHungUpBeforeA", true, Cut::A_LINE_GONE, MSG_DELETE_A_LINK_LOST, "B nicht", 3, 3},
};
INSTANTIATE_TEST_SUITE_P(Cuts, PairDeleteCutShort, ::testing::ValuesIn(kPairCuts),
                         [](const auto& info) { return std::string(info.param.name); });

// Every offer of unsaved records, with each answer: the question names the records and comes
// before a titled save dialog; "save" writes them and the action goes on, "save" with the dialog
// cancelled and Cancel call the action off with the records kept, "no" goes on without them.
enum class Action { LIST_CLOSE, READ, DELETE, EXIT };
enum class Answer { SAVE, SAVE_CANCELLED, DISCARD, CANCEL };
// Queues one answer to an offer: the question's, and the save dialog's where Yes opens it.
template <class Display>
void QueueOfferAnswer(Display& display, Answer answer, const std::string& file) {
  switch (answer) {
    case Answer::SAVE:
      display.messageBoxes.QueueAnswer(kit::Answer::YES);
      display.fileDialogs.QueuePath(file);
      break;
    case Answer::SAVE_CANCELLED:
      display.messageBoxes.QueueAnswer(kit::Answer::YES);
      display.fileDialogs.QueueCancel();
      break;
    case Answer::DISCARD: display.messageBoxes.QueueAnswer(kit::Answer::NO); break;
    case Answer::CANCEL: display.messageBoxes.QueueAnswer(kit::Answer::CANCEL); break;
  }
}
struct OfferRow {
  const char* name;
  Store store;
  Action action;
  Answer answer;
};
struct UnsavedOffer : StoreSafety, ::testing::WithParamInterface<OfferRow> {
  int Question(const OfferRow& r) {
    const bool geb = r.store.item == OFF_GEBUEHREN;
    switch (r.action) {
      case Action::LIST_CLOSE: return MSG_LIST_CLOSE_UNSAVED;
      case Action::READ: return geb ? MSG_DROP_UNSAVED_GEB : MSG_DROP_UNSAVED_ANR;
      case Action::DELETE: return r.store.losesUnsaved;
      case Action::EXIT: return geb ? MSG_EXIT_UNSAVED_GEB : MSG_EXIT_UNSAVED_ANR;
    }
    return 0;
  }
  // Runs the action; true when it went on (the list closed, a request went out, the program may end).
  bool Run(const OfferRow& r) {
    const char* list = r.store.item == OFF_GEBUEHREN ? "GEB_LISTE_DLG" : "ANR_LISTE_DLG";
    switch (r.action) {
      case Action::LIST_CLOSE:
        app->windows().Close(Top(list));
        return Top(list) == nullptr;
      case Action::READ: {
        const int before = Count(CTI_GET_OFF, r.store.item);
        RunMenuCommand(r.store.read);
        Settle(100);
        return Count(CTI_GET_OFF, r.store.item) > before;
      }
      case Action::DELETE:
        RunMenuCommand(r.store.del);
        Settle(100);
        return Count(CTI_DEL_OFF, r.store.item) > 0;
      case Action::EXIT:
        app->windows().exitQuery = MayEndProgram;
        return app->windows().Close(g_MainWindow) == kit::L_EXIT;
    }
    return false;
  }
};

TEST_P(UnsavedOffer, AsksNamingTheRecordsThenSavesOrCallsOff) {
  const OfferRow& r = GetParam();
  const Store& s = r.store;
  Fill(s, 0, 3);
  StartDde();
  ASSERT_TRUE(RunRead(s.read)) << Status();
  ASSERT_EQ(*s.unsaved, 1);
  display.messageBoxes.shown.clear();
  const std::string file = dir + "/offer" + s.ext;
  QueueOfferAnswer(display, r.answer, file);
  // A delete that goes on then asks its own question.
  if (r.action == Action::DELETE && (r.answer == Answer::SAVE || r.answer == Answer::DISCARD))
    display.messageBoxes.QueueAnswer(kit::Answer::YES);
  const bool wentOn = Run(r);

  ASSERT_FALSE(display.messageBoxes.shown.empty());
  EXPECT_EQ(display.messageBoxes.shown[0].text, Text(Question(r), {FmtArg(3)}));
  EXPECT_EQ(display.messageBoxes.shown[0].buttons, kit::Buttons::YES_NO_CANCEL);
  const bool dialog = r.answer == Answer::SAVE || r.answer == Answer::SAVE_CANCELLED;
  ASSERT_EQ(display.fileDialogs.asked.size(), dialog ? 1u : 0u);
  if (dialog) {
    EXPECT_TRUE(display.fileDialogs.asked[0].save);
    EXPECT_EQ(display.fileDialogs.asked[0].title, MsgItem(s.item == OFF_GEBUEHREN ? MSG_TITLE_SAVE_GEB : MSG_TITLE_SAVE_ANR));
  }
  EXPECT_EQ(FileSize(file), r.answer == Answer::SAVE ? DataFileSize(s, 3) : 0u);
  const bool goesOn = r.answer == Answer::SAVE || r.answer == Answer::DISCARD;
  EXPECT_EQ(wentOn, goesOn);
  EXPECT_EQ(Stored(s, 0), r.action == Action::DELETE && goesOn ? 0u : 3u);
  if (!goesOn) {
    // Called off: the records are still there, unsaved, and nothing else was asked.
    EXPECT_EQ(s.count(), 3);
    EXPECT_EQ(*s.present, 1);
    EXPECT_EQ(*s.unsaved, 1);
    EXPECT_EQ(display.messageBoxes.shown.size(), 1u);
  }
}

const OfferRow kOffers[] = {
    {"ListCloseSave", kCharges, Action::LIST_CLOSE, Answer::SAVE},
    {"ListCloseSaveCancelled", kCharges, Action::LIST_CLOSE, Answer::SAVE_CANCELLED},
    {"ListCloseDiscard", kCharges, Action::LIST_CLOSE, Answer::DISCARD},
    {"ListCloseCancel", kCharges, Action::LIST_CLOSE, Answer::CANCEL},
    {"ReadChargesSave", kCharges, Action::READ, Answer::SAVE},
    {"ReadChargesSaveCancelled", kCharges, Action::READ, Answer::SAVE_CANCELLED},
    {"ReadChargesDiscard", kCharges, Action::READ, Answer::DISCARD},
    {"ReadCallsCancel", kCalls, Action::READ, Answer::CANCEL},
    {"DeleteChargesSave", kCharges, Action::DELETE, Answer::SAVE},
    {"DeleteCallsSaveCancelled", kCalls, Action::DELETE, Answer::SAVE_CANCELLED},
    {"DeleteCallsDiscard", kCalls, Action::DELETE, Answer::DISCARD},
    {"DeleteChargesCancel", kCharges, Action::DELETE, Answer::CANCEL},
    {"ExitChargesSave", kCharges, Action::EXIT, Answer::SAVE},
    {"ExitCallsSave", kCalls, Action::EXIT, Answer::SAVE},
    {"ExitChargesSaveCancelled", kCharges, Action::EXIT, Answer::SAVE_CANCELLED},
    {"ExitCallsDiscard", kCalls, Action::EXIT, Answer::DISCARD},
    {"ExitChargesCancel", kCharges, Action::EXIT, Answer::CANCEL},
};
INSTANTIATE_TEST_SUITE_P(Offers, UnsavedOffer, ::testing::ValuesIn(kOffers),
                         [](const auto& info) { return std::string(info.param.name); });

// The main window is closed while a read runs: the records read so far are asked about before
// the read is stopped. Cancel leaves the read running; "save" and "no" stop it, keeping what it
// got, and "save" writes it (a cancelled save dialog keeps the program, the read stopped).
struct QuitRow {
  const char* name;
  Store store;
  Answer answer;
};
struct QuitDuringRead : StoreSafety, ::testing::WithParamInterface<QuitRow> {};

TEST_P(QuitDuringRead, AsksBeforeStoppingTheRead) {
  const QuitRow& r = GetParam();
  const Store& s = r.store;
  const bool geb = s.item == OFF_GEBUEHREN;
  Fill(s, 0, s.block + 4);
  sim::OffFaults slow;
  slow.silentFrom = s.block;
  exchange.SetOffFaults(slow);
  StartDde();
  ReadUntilRequests(s, 2);
  ASSERT_EQ(s.count(), s.block);
  const std::string file = dir + "/atexit" + s.ext;
  QueueOfferAnswer(display, r.answer, file);
  app->windows().exitQuery = MayEndProgram;
  const bool ends = app->windows().Close(g_MainWindow) == kit::L_EXIT;

  // One question, naming the read and its records; nothing else.
  ASSERT_EQ(display.messageBoxes.shown.size(), 1u);
  EXPECT_EQ(display.messageBoxes.shown[0].text,
            Text(geb ? MSG_EXIT_READING_GEB : MSG_EXIT_READING_ANR, {FmtArg(s.block)}));
  EXPECT_EQ(display.messageBoxes.shown[0].buttons, kit::Buttons::YES_NO_CANCEL);
  EXPECT_EQ(ends, r.answer == Answer::SAVE || r.answer == Answer::DISCARD);
  EXPECT_EQ(FileSize(file), r.answer == Answer::SAVE ? DataFileSize(s, s.block) : 0u);
  if (r.answer == Answer::CANCEL) {
    // Still reading: its answer timer runs on and ends it.
    ASSERT_NE(ReadWindowOpen(), nullptr);
    EXPECT_TRUE(ReadWindowOpen()->Running());
    EXPECT_EQ(*s.present, 0);
    EXPECT_EQ(*s.incomplete, 0);
    clock.AdvanceMs(ANSWER_TIMEOUT_MS);
    ASSERT_TRUE(Pump([&] { return Done(); }));
    EXPECT_EQ(Status(), Text(MSG_READ_NO_ANSWER, {FmtArg(s.block)}));
    return;
  }
  // Stopped: its window is gone, and what it got is held (unsaved unless saved).
  EXPECT_EQ(ReadWindowOpen(), nullptr);
  EXPECT_EQ(*s.incomplete, 1);
  EXPECT_EQ(s.count(), s.block);
  EXPECT_EQ(*s.present, 1);
  EXPECT_EQ(*s.unsaved, r.answer == Answer::SAVE_CANCELLED ? 1 : 0);
  EXPECT_EQ(Requests(CTI_GET_OFF, s.item), (std::vector<std::pair<int, int>>{{0, 0}, {0, s.block}}));
}

const QuitRow kQuits[] = {
    {"ChargesSave", kCharges, Answer::SAVE},
    {"ChargesSaveCancelled", kCharges, Answer::SAVE_CANCELLED},
    {"ChargesDiscard", kCharges, Answer::DISCARD},
    {"ChargesCancel", kCharges, Answer::CANCEL},
    {"CallsSave", kCalls, Answer::SAVE},
    {"CallsCancel", kCalls, Answer::CANCEL},
};
INSTANTIATE_TEST_SUITE_P(Quits, QuitDuringRead, ::testing::ValuesIn(kQuits),
                         [](const auto& info) { return std::string(info.param.name); });

// A read that has got nothing yet loses nothing: the program ends at once, the read stopped.
TEST_F(StoreSafety, QuittingBeforeTheFirstRecordAsksNothing) {
  Fill(kCharges, 0, 8);
  sim::OffFaults silent;
  silent.silentFrom = 0;
  exchange.SetOffFaults(silent);
  StartDde();
  ReadUntilRequests(kCharges, 1);
  app->windows().exitQuery = MayEndProgram;
  EXPECT_EQ(app->windows().Close(g_MainWindow), kit::L_EXIT);
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(ReadWindowOpen(), nullptr);
}

// After the offer to save the records held, the delete asks its own question whatever the answer
// ("save" and saved, or "no"); only Cancel ends there. "No" to the delete's question deletes
// nothing and keeps the records in memory.
struct DeleteRow {
  const char* name;
  Store store;
  Answer offer;  // SAVE, DISCARD or CANCEL
  bool deleteYes;
};
struct DeleteQuestion : StoreSafety, ::testing::WithParamInterface<DeleteRow> {};

TEST_P(DeleteQuestion, ComesAfterTheSaveOffer) {
  const DeleteRow& r = GetParam();
  const Store& s = r.store;
  Fill(s, 0, 3);
  StartDde();
  ASSERT_TRUE(RunRead(s.read)) << Status();
  ASSERT_EQ(*s.unsaved, 1);
  display.messageBoxes.shown.clear();
  const std::string file = dir + "/vorher" + s.ext;
  if (r.offer == Answer::SAVE) {
    display.messageBoxes.QueueAnswer(kit::Answer::YES);
    display.fileDialogs.QueuePath(file);
  } else {
    display.messageBoxes.QueueAnswer(r.offer == Answer::CANCEL ? kit::Answer::CANCEL : kit::Answer::NO);
  }
  display.messageBoxes.QueueAnswer(r.deleteYes ? kit::Answer::YES : kit::Answer::NO);
  RunMenuCommand(s.del);
  Settle(100);

  std::vector<std::string> asked{Text(s.losesUnsaved, {FmtArg(3)})};
  if (r.offer != Answer::CANCEL) asked.push_back(MsgItem(s.askDelete));
  ASSERT_EQ(Boxes(), asked);
  if (r.offer != Answer::CANCEL) {
    EXPECT_EQ(display.messageBoxes.shown[1].buttons, kit::Buttons::YES_NO);
  }
  EXPECT_EQ(FileSize(file), r.offer == Answer::SAVE ? DataFileSize(s, 3) : 0u);
  const bool deleted = r.offer != Answer::CANCEL && r.deleteYes;
  EXPECT_EQ(Count(CTI_DEL_OFF, s.item) > 0, deleted);
  EXPECT_EQ(Stored(s, 0), deleted ? 0u : 3u);
  if (!deleted) {
    EXPECT_EQ(ReadWindowOpen(), nullptr);
    EXPECT_EQ(s.count(), 3);
    EXPECT_EQ(*s.present, 1);
    EXPECT_EQ(*s.unsaved, r.offer == Answer::SAVE ? 0 : 1);
  }
}

const DeleteRow kDeletes[] = {
    {"ChargesSavedThenYes", kCharges, Answer::SAVE, true},
    {"ChargesSavedThenNo", kCharges, Answer::SAVE, false},
    {"ChargesNotSavedThenNo", kCharges, Answer::DISCARD, false},
    {"ChargesCancel", kCharges, Answer::CANCEL, true},
    {"CallsNotSavedThenYes", kCalls, Answer::DISCARD, true},
    {"CallsNotSavedThenNo", kCalls, Answer::DISCARD, false},
};
INSTANTIATE_TEST_SUITE_P(Deletes, DeleteQuestion, ::testing::ValuesIn(kDeletes),
                         [](const auto& info) { return std::string(info.param.name); });

// The main window's save offers the one kind it writes, and writes what its dialog offered:
// the unsaved charges first, then the unsaved calls, a name without extension taking the
// kind's; with nothing unsaved, the charges.
TEST_F(StoreSafety, MainSaveOffersOnlyTheKindItWrites) {
  Fill(kCharges, 0, 3);
  Fill(kCalls, 0, 2);
  StartDde();
  ASSERT_TRUE(RunRead(104)) << Status();
  ASSERT_TRUE(RunRead(106)) << Status();
  struct Step {
    const char* name;
    const char* title;
    const char* filter;
    const char* ext;
    std::uintmax_t size;
  } const steps[] = {
      {"gebuehren", MsgItem(MSG_TITLE_SAVE_GEB), "Geb\xFChren Files (*.GDS)|*.Gds", "GDS", DataFileSize(kCharges, 3)},
      {"anrufe", MsgItem(MSG_TITLE_SAVE_ANR), "Anruflisten Files (*.ANR)|*.ANR", "ANR", DataFileSize(kCalls, 2)},
      {"wieder", MsgItem(MSG_TITLE_SAVE_GEB), "Geb\xFChren Files (*.GDS)|*.Gds", "GDS", DataFileSize(kCharges, 3)},
  };
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    const Step& st = steps[i];
    SCOPED_TRACE(st.name);
    display.fileDialogs.QueuePath(dir + "/" + st.name);
    RunMenuCommand(102);
    ASSERT_EQ(display.fileDialogs.asked.size(), i + 1);
    const kit::FileDialogRequest& asked = display.fileDialogs.asked[i];
    EXPECT_TRUE(asked.save);
    EXPECT_EQ(asked.title, st.title);
    EXPECT_EQ(asked.filter, st.filter);
    EXPECT_EQ(asked.defaultExt, st.ext);
    EXPECT_EQ(FileSize(dir + "/" + st.name + "." + st.ext), st.size);
  }
  EXPECT_EQ(g_GebUnsaved + g_AnrUnsaved, 0);
}

// The charge list closed with "no" leaves the charges in memory: the program's end still asks
// for them, and Cancel there keeps the program running; after both stores are given up, the
// later offer of the teardown asks nothing more.
TEST_F(StoreSafety, ExitOffersChargesWhoseListWasClosed) {
  Fill(kCharges, 0, 3);
  Fill(kCalls, 0, 2);
  StartDde();
  ASSERT_TRUE(RunRead(104)) << Status();
  ASSERT_TRUE(RunRead(106)) << Status();
  display.messageBoxes.QueueAnswer(kit::Answer::NO);
  app->windows().Close(Top("GEB_LISTE_DLG"));
  app->windows().Close(Top("ANR_LISTE_DLG"));
  ASSERT_EQ(Top("GEB_LISTE_DLG"), nullptr);
  ASSERT_EQ(Top("ANR_LISTE_DLG"), nullptr);
  app->windows().exitQuery = MayEndProgram;
  display.messageBoxes.shown.clear();
  display.messageBoxes.QueueAnswer(kit::Answer::NO);
  display.messageBoxes.QueueAnswer(kit::Answer::CANCEL);
  EXPECT_EQ(app->windows().Close(g_MainWindow), 0);
  EXPECT_EQ(Boxes(), (std::vector<std::string>{Text(MSG_EXIT_UNSAVED_GEB, {FmtArg(3)}), Text(MSG_EXIT_UNSAVED_ANR, {FmtArg(2)})}));
  EXPECT_EQ(g_GebUnsaved, 1);  // a "no" followed by Cancel gives nothing up
  EXPECT_EQ(g_AnrUnsaved, 1);
  display.messageBoxes.QueueAnswer(kit::Answer::NO);
  display.messageBoxes.QueueAnswer(kit::Answer::NO);
  EXPECT_EQ(app->windows().Close(g_MainWindow), kit::L_EXIT);
  display.messageBoxes.shown.clear();
  EXPECT_TRUE(OfferUnsavedAtExit(false));
  EXPECT_TRUE(Boxes().empty());
}

// Past the point where the end can be called off, a save dialog that is cancelled asks again:
// the records are saved or given up, never dropped unasked.
TEST_F(StoreSafety, TeardownOfferAsksAgainUntilSavedOrGivenUp) {
  Fill(kCharges, 0, 3);
  StartDde();
  ASSERT_TRUE(RunRead(104)) << Status();
  const std::string file = dir + "/spaet.GDS";
  display.messageBoxes.QueueAnswer(kit::Answer::YES);
  display.fileDialogs.QueueCancel();
  display.messageBoxes.QueueAnswer(kit::Answer::YES);
  display.fileDialogs.QueuePath(file);
  EXPECT_TRUE(OfferUnsavedAtExit(false));
  const std::string q = Text(MSG_EXIT_UNSAVED_GEB, {FmtArg(3)});
  EXPECT_EQ(Boxes(), (std::vector<std::string>{q, q}));
  EXPECT_EQ(display.messageBoxes.shown[0].buttons, kit::Buttons::YES_NO);
  EXPECT_EQ(FileSize(file), DataFileSize(kCharges, 3));
}

}  // namespace
}  // namespace chargetest
