// The main window's link handling: polls, login refusals and the link time-out, link loss,
// the menu's refusals during a read, and the dial-out hang-up.
#include <cstring>

#include "charge_evaluation/anl_read.h"
#include "charge_evaluation/off_requests.h"
#include "charge_fixture.h"
#include "common/format.h"
#include "common/telb_book.h"
#include "platform/heap.h"
#include "exchange_link/cti_requests.h"

namespace chargetest {
namespace {

// A received frame as the transports hand it over.
plat::LPARAM Received(const std::vector<std::uint8_t>& bytes) {
  auto* buf = static_cast<unsigned char*>(plat::LocalAlloc(CTI_FRAME_SIZE));
  std::memcpy(buf, bytes.data(), bytes.size());
  return reinterpret_cast<plat::LPARAM>(buf);
}

TEST_F(ChargeTest, PollOfAnotherLinkIsNeitherAnsweredNorHandedOn) {
  int sent = 0;
  CtiSetSendTap([&](const unsigned char*, int) { ++sent; });
  g_MainWindow->SessionLinkId = 0x1234;
  auto* read = new CGebReadDlg();
  g_MainWindow->ReadWindow = read;
  g_ReadMode = READ_MODE_GEB;
  // A poll with another link id, and one with ours.
  g_MainWindow->HandleFrame(11, Received({9, 0xAA, 0xE0, 1, 0, 0x35, 0x12, CTI_GET_ANL, ANL_POLL, 0}));
  EXPECT_EQ(sent, 0);
  EXPECT_EQ(g_GebImage.Header.Count, 0);
  g_MainWindow->HandleFrame(11, Received({9, 0xAA, 0xE0, 2, 0, 0x34, 0x12, CTI_GET_ANL, ANL_POLL, 0}));
  EXPECT_EQ(sent, 1);
}

TEST_F(ChargeTest, MenuRefusesReadsAndDeletesWhileOneRuns) {
  StartDde();
  RunMenuCommand(104);
  ASSERT_NE(ReadWindowOpen(), nullptr);
  const int windows = app->windows().Count();
  display.messageBoxes.QueueAnswer(kit::Answer::YES);
  display.messageBoxes.QueueAnswer(kit::Answer::YES);
  for (int command : {104, 105, 106, 107}) RunMenuCommand(command);
  EXPECT_EQ(app->windows().Count(), windows);
  RunMenuCommand(406);  // not refused
  EXPECT_EQ(app->windows().Count(), windows + 1);
  EXPECT_EQ(g_ReadMode, READ_MODE_ANL);
}

// The orphaned read's window closing does not end the system-data read that took over.
TEST_F(ChargeTest, ClosingAnOrphanedReadLeavesTheCurrentOne) {
  StartDde();
  RunMenuCommand(104);
  CReadWindow* charges = ReadWindowOpen();
  ASSERT_TRUE(Pump([&] { return charges->Started == 1; }));
  RunMenuCommand(406);
  ASSERT_TRUE(Pump([&] { return g_MainWindow->ReadWindow != charges; }));
  CReadWindow* anl = g_MainWindow->ReadWindow;
  app->windows().Close(charges);
  EXPECT_EQ(g_MainWindow->ReadWindow, anl);
  EXPECT_EQ(g_ReadMode, READ_MODE_ANL);
  ASSERT_TRUE(Pump([&] { return !ReadWindowOpen(); })) << Status();
}

// Refused logins are repeated until the link time-out (on the fake clock) closes the link.
TEST_F(ChargeTest, LoginRefusedUntilTheTimeOut) {
  sim::Faults f;
  f.refuseLogin = true;
  exchange.SetFaults(f);
  StartDde();
  RunMenuCommand(104);
  ASSERT_TRUE(Pump([&] { return Count(0x10, ANL_LINK_ID) >= 3; }));
  EXPECT_EQ(Status(), MsgItem(MSG_LOGIN_REFUSED));
  EXPECT_EQ(g_LinkUp, 1);
  clock.AdvanceMs(LINK_TIMEOUT_MS);
  ASSERT_TRUE(Pump([&] { return g_LinkUp == 0; }));
  EXPECT_EQ(Status(), MsgItem(MSG_LINK_TIMEOUT));
  EXPECT_EQ(std::string(ReadWindowOpen()->AbortButton->Text()), MsgItem(MSG_DONE_BUTTON));
  EXPECT_EQ(g_ReadMode, READ_MODE_NONE);
  EXPECT_EQ(Count(CTI_GET_OFF, OFF_GEBUEHREN), 0);
}

// After a lost link the next read logs in again before it asks anything: no request goes out
// without a link id.
TEST_F(ChargeTest, LinkLostThenTheNextReadLogsInAgain) {
  exchange.AddCharge(0, Charge(1));
  StartDde();
  RunMenuCommand(104);
  ASSERT_TRUE(Pump([&] { return Count(CTI_GET_OFF, OFF_GEBUEHREN) >= 1; }));
  g_MainWindow->HandleFrame(CTI_WP_LINK_LOST, 0);
  EXPECT_EQ(Status(), FormatChecked(MsgItem(MSG_READ_LINK_LOST), {FmtArg(0)}));  // nothing read yet
  EXPECT_EQ(g_ReadMode, READ_MODE_NONE);
  app->windows().Close(ReadWindowOpen());
  Settle();
  exchange.ClearTrace();
  ASSERT_TRUE(RunRead(104));
  const auto frames = exchange.ReceivedFrames();
  ASSERT_GE(frames.size(), 2u);
  EXPECT_EQ(frames[0][7], 0x10);  // the login first
  EXPECT_EQ(frames[0][8], ANL_LINK_ID);
  for (std::size_t i = 1; i < frames.size(); ++i)
    EXPECT_NE(frames[i][5] | frames[i][6] << 8, 0) << "request " << i << " without a link id";
  EXPECT_EQ(g_GebImage.Header.Count, 1);
}

// A read window closing in dial-out mode hangs up the call.
TEST_F(ChargeTest, DialOutHangsUpWhenTheReadWindowCloses) {
  static int hangUps = 0;
  hangUps = 0;
  g_CapiOps.HangUp = [](unsigned, unsigned, unsigned) { ++hangUps; };
  g_CtiMode = CTI_MODE_CAPI_DIAL;
  g_CtiConn->ApplId = 3;
  g_LinkUp = 1;
  auto* read = new CGebReadDlg();
  g_MainWindow->ReadWindow = read;
  app->windows().Close(read);
  EXPECT_EQ(hangUps, 1);
  EXPECT_EQ(g_LinkUp, 0);
  EXPECT_EQ(g_ReadMode, READ_MODE_IDLE);
  g_CtiMode = CTI_MODE_DDE;
}

// The phone book counts as saved only after a save that worked.
TEST_F(ChargeTest, PhoneBookSaveCancelledKeepsItModified) {
  TelbBook& book = CreateTelbBook();
  book.Loaded = 1;
  book.Modified = 1;
  display.fileDialogs.QueueCancel();
  RunMenuCommand(302);
  EXPECT_EQ(book.Modified, 1);
  display.fileDialogs.QueuePath(dir + "/book.tlb");
  RunMenuCommand(302);
  EXPECT_EQ(book.Modified, 0);
  book.Loaded = 0;
}

// The help menu shows the contents of the help on help, and the program's contents and index.
TEST_F(ChargeTest, HelpMenuShowsContentsAndIndex) {
  for (int command : {501, 502, 503}) RunMenuCommand(command);
  ASSERT_EQ(display.help.shown.size(), 3u);
  EXPECT_EQ(display.help.shown[0].file, "WINHELP.HLP");
  EXPECT_EQ(display.help.shown[1].file, "Orlin98.hlp");
  EXPECT_EQ(display.help.topics, (std::vector<std::string>{"contents", "contents", "index"}));
}

// The print set-up chosen once is kept for the run.
TEST_F(ChargeTest, PrintSetupIsKept) {
  EXPECT_EQ(g_PrintDlg.copies, 1);
  EXPECT_EQ(g_PrintDlg.toPage, 0xFFFF);
  display.printer.dialogAnswers.push_back(true);
  RunMenuCommand(402);
  EXPECT_EQ(display.printer.dialogsShown, 1);
}

}  // namespace
}  // namespace chargetest
