// What is no input file of its kind, chosen in the commands that read one or send one to the
// exchange: a named pipe without a writer (which a plain open waits on for good), a folder, a
// device and a file larger than any valid one. Each is refused at once with one message, and
// the configuration, the phone book with its file name and the open error log stay byte for
// byte as they were; no job window opens.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "common/format.h"
#include "common/telb_book.h"
#include "config_model/kfg_file.h"
#include "config_model/kfg_listing.h"
#include "config_model/kfg_messages.h"
#include "config_model/text_field.h"
#include "config_model_testing/record_dump.h"
#include "configurator/app.h"
#include "configurator/error_log.h"
#include "configurator/kfg_listing_commands.h"
#include "configurator/maintenance_jobs.h"
#include "configurator/telb_commands.h"
#include "configurator/wave_moh.h"
#include "kit_testing/cpu_time.h"
#include "shell_fixture.h"

namespace shelltest {
namespace {

struct BadInputFileTest : ShellTest {
  void SetUp() override {
    ShellTest::SetUp();
    LoadShell();
    RegisterTelbCommands();
    RegisterErrorLog();
    RegisterMaintenanceJobs();
    g_DruckTxtPath = dir + "/druck.txt";
    previousSink = SetKfgMessageSink(ShowKfgMessage);
  }
  void TearDown() override {
    SetKfgMessageSink(previousSink);
    ShellTest::TearDown();
  }
  // A sparse file one byte larger than the limit of its kind.
  std::string Huge(const std::string& name, std::size_t limit) {
    WriteFile(name, "");
    EXPECT_EQ(truncate((dir + "/" + name).c_str(), static_cast<off_t>(limit + 1)), 0);
    return dir + "/" + name;
  }
  std::vector<kit::Object*> Windows() {
    auto& c = app->windows().Children();
    return std::vector<kit::Object*>(c.begin(), c.end());
  }
  KfgMessageFn previousSink = nullptr;
};

std::string FileMessage(const std::string& path) { return FormatChecked(MsgItem(104), {FmtArg(path.c_str())}); }
// A job's file says what it is: a folder, or a pipe or device; else the text given.
std::string JobFileMessage(const std::string& path, int text, const std::string& folder) {
  if (!text) text = path == folder ? MSG_FILE_IS_FOLDER : MSG_FILE_NOT_REGULAR;
  return FormatChecked(MsgItem(text), {FmtArg(path.c_str())});
}

TEST_F(BadInputFileTest, EachReaderRefusesAtOnceAndKeepsTheCurrentData) {
  // The current data: a configuration with its file, a phone book with its file, an error log.
  SetText(g_KfgRecord->KfgSystemBlock.Okz, "0711");
  SetText(g_KfgRecord->KfgFileName, dir + "/anlage.cfg");
  ASSERT_EQ(SaveKfgFile(), 1);
  SetText(g_KfgRecord->KfgSystemBlock.Okz, "089");  // changed since
  ASSERT_NE(g_TelbBook, nullptr);
  TelbAppend(*g_TelbBook, MakeTelbEntry("Meier", "", "089", "1234", 0));
  g_TelbBook->Loaded = 1;
  std::snprintf(g_TelbookPath, sizeof g_TelbookPath, "%s", (dir + "/alt.tlb").c_str());
  ASSERT_EQ(SaveTelbFile(*g_TelbBook, g_TelbookPath, {}), 1);
  auto* log = new CFehlerProtoDlg();
  log->AddRow("     01     0101        beef       0001");
  app->windows().Add(log);
  g_MainWindow->UpdateTitle();

  const CKfgRecord* const record = g_KfgRecord;
  const auto recordBefore = recdump::DumpRecord(*g_KfgRecord);
  const std::string bookBefore = FormatTelbFile(*g_TelbBook);
  const std::string bookPath = g_TelbookPath;
  const std::string title = g_MainWindow->Text();
  const std::vector<kit::Object*> windows = Windows();

  const std::string pipe = dir + "/pipe";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  const std::string folder = dir + "/ordner";
  std::filesystem::create_directory(folder);
  struct Menu {
    int value;
    std::string huge;
    std::function<std::string(const std::string& path, bool huge)> message;
  };
  const Menu menus[] = {
      {10120, Huge("gross.cfg", KFG_FILE_MAX_SIZE),
       [](const std::string& p, bool huge) { return huge ? std::string(KFG_TEXT_BAD_FORMAT) : FileMessage(p); }},
      {10176, Huge("gross.txt", KFG_LISTING_MAX_SIZE), [](const std::string& p, bool) { return FileMessage(p); }},
      // A phone book of any size is read: one of 1 MiB of zeros is no phone book.
      {10330, Huge("gross.tlb", 1u << 20),
       [](const std::string& p, bool huge) { return huge ? FormatChecked(MsgItem(111), {FmtArg(p.c_str())}) : FileMessage(p); }},
      {10480, Huge("gross.err", ERR_FILE_MAX_SIZE), [](const std::string& p, bool) { return FileMessage(p); }},
      // The files that jobs send: refused as they are chosen, before any job window or call.
      {10181, Huge("gross.moh", WAV_FILE_MAX_SIZE),
       [&](const std::string& p, bool huge) { return JobFileMessage(p, huge ? MSG_MOH_TOO_LARGE : 0, folder); }},
      {10182, Huge("gross.Ld", LD_HEADER_SIZE + LD_IMAGE_SIZE),
       [&](const std::string& p, bool huge) { return JobFileMessage(p, huge ? MSG_LD_TOO_LARGE : 0, folder); }},
  };
  for (const Menu& m : menus) {
    for (const std::string& path : {pipe, folder, std::string("/dev/zero"), m.huge}) {
      SCOPED_TRACE(std::to_string(m.value) + " " + path);
      display.messageBoxes.shown.clear();
      display.fileDialogs.QueuePath(path);
      // Opening and importing first offer to save the configuration: not saved.
      const bool asksToSave = m.value == 10120 || m.value == 10176;
      if (asksToSave) display.messageBoxes.QueueAnswer(kit::Answer::NO);
      const auto start = kit::test::ThreadCpuTime();
      RunMenuCommand(m.value);
      EXPECT_LT(kit::test::ThreadCpuTime() - start, std::chrono::seconds(1));
      ASSERT_EQ(Shown().size(), asksToSave ? 2u : 1u);
      EXPECT_EQ(Shown().back(), m.message(path, path == m.huge));
      // The phone book's dialog opens on the book kept; nothing else is left open.
      for (kit::Object* w : Windows()) {
        if (std::find(windows.begin(), windows.end(), w) != windows.end()) continue;
        EXPECT_EQ(m.value, 10330);
        EXPECT_STREQ(w->StringId(), "TELB_DLG");
        app->windows().Subtract(w);
        delete w;
      }
      EXPECT_EQ(g_KfgRecord, record);
      EXPECT_TRUE(recdump::SameRecord(recordBefore, recdump::DumpRecord(*g_KfgRecord)));
      EXPECT_EQ(FormatTelbFile(*g_TelbBook), bookBefore);
      EXPECT_EQ(g_TelbookPath, bookPath);
      EXPECT_EQ(g_TelbBook->Modified, 0);
      EXPECT_EQ(g_MainWindow->Text(), title);
      EXPECT_EQ(log->RowCount(), 1);
      EXPECT_STREQ(log->Row(0), "     01     0101        beef       0001");
    }
  }
  EXPECT_TRUE(std::filesystem::is_fifo(pipe));
}

// A phone book of more than 950 entries is read, its first 950 kept, and the user is told that
// the rest is not kept, so that a later save dropping it comes as no surprise.
TEST_F(BadInputFileTest, APhoneBookOfMoreThan950EntriesSaysTheRestIsNotKept) {
  const std::string big = dir + "/voll.tlb";
  std::string text = "[Telefonbuch]\n";
  for (int i = 0; i < 951; ++i) text += "N" + std::to_string(i) + ";;089;" + std::to_string(1000 + i) + ";0;\n";
  WriteFile("voll.tlb", text + "[Ende Telefonbuch]\n");
  display.fileDialogs.QueuePath(big);
  RunMenuCommand(10330);
  EXPECT_EQ(Shown(), std::vector<std::string>{FormatChecked(MsgItem(760), {FmtArg(950), FmtArg(951), FmtArg(big.c_str())})});
  EXPECT_EQ(TelbCount(*g_TelbBook), 950);
  EXPECT_EQ(g_TelbookPath, big);
}

}  // namespace
}  // namespace shelltest
