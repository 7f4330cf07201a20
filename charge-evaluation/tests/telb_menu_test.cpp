// The other phone book of the charge program's menu (301), chosen as what is no book: a named
// pipe without a writer, a folder and a device. Each is refused at once with the program's
// file message; the book, its file name (which the settings file keeps) stay as they were.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "charge_evaluation/orlin_app.h"
#include "charge_fixture.h"
#include "common/format.h"
#include "common/settings.h"
#include "common/telb_book.h"
#include "kit_testing/cpu_time.h"

namespace chargetest {
namespace {

struct TelbMenuTest : ChargeTest {
  void SetUp() override {
    ChargeTest::SetUp();
    TelbBook& book = g_TelbBook ? *g_TelbBook : CreateTelbBook();
    ClearTelb(book);
    TelbAppend(book, MakeTelbEntry("Meier", "", "089", "1234", 0));
    book.Loaded = 1;
    book.Modified = 0;  // nothing to offer for saving first
    std::snprintf(g_TelbookPath, sizeof g_TelbookPath, "%s", (dir + "/alt.tlb").c_str());
  }
  void TearDown() override {
    ClearTelb(*g_TelbBook);
    g_TelbookPath[0] = '\0';
    ChargeTest::TearDown();
  }
};

TEST_F(TelbMenuTest, WhatIsNoBookIsRefusedAtOnceAndTheBookStays) {
  const std::string pipe = dir + "/pipe.tlb";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  const std::string folder = dir + "/ordner.tlb";
  std::filesystem::create_directory(folder);
  const std::string before = FormatTelbFile(*g_TelbBook);
  const std::string path = g_TelbookPath;
  for (const std::string& other : {pipe, folder, std::string("/dev/zero")}) {
    SCOPED_TRACE(other);
    display.messageBoxes.shown.clear();
    display.fileDialogs.QueuePath(other);
    const auto start = kit::test::ThreadCpuTime();
    RunMenuCommand(301);
    EXPECT_LT(kit::test::ThreadCpuTime() - start, std::chrono::seconds(1));
    EXPECT_EQ(Boxes(), std::vector<std::string>{FormatChecked(MsgItem(30), {FmtArg(other.c_str())})});
    EXPECT_EQ(FormatTelbFile(*g_TelbBook), before);
    EXPECT_EQ(g_TelbBook->Loaded, 1);
    EXPECT_EQ(g_TelbBook->Modified, 0);
    EXPECT_EQ(g_TelbookPath, path);
    // The dialog opens on the book kept.
    kit::Window* dlg = Top("TELB_DLG");
    ASSERT_NE(dlg, nullptr);
    app->windows().Close(dlg);
  }
}

// "Speichern unter" of the phone book onto a file that is there: the question names it; No
// keeps it and the book its old path, Yes replaces it.
TEST_F(TelbMenuTest, SaveAsReplacesAFileOnlyWhenTheUserAgrees) {
  const std::string other = dir + "/anderes.tlb";
  std::ofstream(other, std::ios::binary) << "old";
  const std::string path = g_TelbookPath;
  for (kit::Answer answer : {kit::Answer::NO, kit::Answer::YES}) {
    SCOPED_TRACE(answer == kit::Answer::NO ? "no" : "yes");
    display.messageBoxes.shown.clear();
    display.messageBoxes.QueueAnswer(answer);
    display.fileDialogs.QueuePath(other);
    RunMenuCommand(302);
    EXPECT_EQ(Boxes(), std::vector<std::string>{FormatChecked(MsgItem(22), {FmtArg("anderes.tlb")}, 256)});
    std::ifstream f(other, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes, answer == kit::Answer::NO ? std::string("old") : FormatTelbFile(*g_TelbBook));
    EXPECT_EQ(g_TelbookPath, answer == kit::Answer::NO ? path : other);
  }
}

// A book is read however large its file: one of 1 MiB and more whose end is missing loads what
// it holds and says so.
TEST_F(TelbMenuTest, ALargeBookCutShortLoadsWhatItHolds) {
  const std::string big = dir + "/gross.tlb";
  std::ofstream(big) << "[Telefonbuch]\nSchulz;;089;555;0;\n";
  ASSERT_EQ(truncate(big.c_str(), (1 << 20) + 1), 0);  // the rest one line of zero bytes
  display.fileDialogs.QueuePath(big);
  RunMenuCommand(301);
  EXPECT_EQ(Boxes(), std::vector<std::string>{FormatChecked(MsgItem(986), {FmtArg(1), FmtArg(big.c_str())})});
  ASSERT_EQ(TelbCount(*g_TelbBook), 1);
  EXPECT_STREQ(g_TelbBook->Order[0]->Name, "Schulz");
  EXPECT_EQ(g_TelbookPath, big);
  kit::Window* dlg = Top("TELB_DLG");
  ASSERT_NE(dlg, nullptr);
  app->windows().Close(dlg);
}

// A book of more than 950 entries loads its first 950 and says that the rest is not kept.
TEST_F(TelbMenuTest, ABookOfMoreThan950EntriesSaysTheRestIsNotKept) {
  const std::string big = dir + "/voll.tlb";
  {
    std::ofstream f(big);
    f << "[Telefonbuch]\n";
    for (int i = 0; i < 960; ++i) f << "N" << i << ";;089;" << 1000 + i << ";0;\n";
    f << "[Ende Telefonbuch]\n";
  }
  display.fileDialogs.QueuePath(big);
  RunMenuCommand(301);
  EXPECT_EQ(Boxes(), std::vector<std::string>{
                         FormatChecked(MsgItem(987), {FmtArg(950), FmtArg(960), FmtArg(big.c_str())})});
  EXPECT_EQ(Boxes()[0], "Nur die ersten 950 von 960 Eintr\xE4gen des Telefonbuchs " + big +
                            " wurden geladen. Die \xFC" "brigen werden nicht behalten: Beim Speichern fehlen sie in der Datei.");
  EXPECT_EQ(TelbCount(*g_TelbBook), 950);
  if (kit::Window* dlg = Top("TELB_DLG")) app->windows().Close(dlg);
}

}  // namespace
}  // namespace chargetest
