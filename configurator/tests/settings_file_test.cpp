// A settings file that is there but cannot be read, and one that cannot be written: the start-up
// password is never bypassed, no failed write passes for done, and the file stays as it was.
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>

#include "common/format.h"
#include "common/language_tables.h"
#include "common/settings.h"
#include "common/telb_book.h"
#include "configurator/password_window.h"
#include "platform/files.h"
#include "shell_fixture.h"

namespace shelltest {
namespace {

// Fails what the real disk does not: opening one file (a file even root cannot read) or
// writing anything (a full disk).
struct FaultyFs : plat::FileSystem {
  std::string refuse;  // path whose opening fails with EACCES
  bool diskFull = false;
  int Open(const char* path, int flags, mode_t mode) override {
    if (!refuse.empty() && refuse == path) {
      errno = EACCES;
      return -1;
    }
    return FileSystem::Open(path, flags, mode);
  }
  ssize_t Write(int fd, const void* bytes, size_t count) override {
    if (diskFull) {
      errno = ENOSPC;
      return -1;
    }
    return FileSystem::Write(fd, bytes, count);
  }
};

struct SettingsFileTest : ShellTest {
  void TearDown() override {
    plat::SetFileSystem(nullptr);
    if (!mounted.empty()) umount2(mounted.c_str(), MNT_DETACH);
    ShellTest::TearDown();
  }

  // The stored settings with the password "geheim"; the key "Baud" is left out, so that the
  // save at the end has something to write.
  std::string StoredSettings() {
    char field[22] = "geheim";
    return "[Init]\nCOM=2\nLanguage=10540\nPWD=" + ScramblePassword(field) + "\n";
  }
  int Boxes(const std::string& text) {
    int n = 0;
    for (const auto& b : display.messageBoxes.shown) n += b.text == text;
    return n;
  }
  // The texts of the file errors, while the program's tables are loaded.
  void TakeTexts(int reason) {
    display.Then("texts", [this, reason] {
      for (int err : {920, 921, 922})
        expected[err] = FormatChecked(ErrItem(err), {FmtArg(g_IniFileName), FmtArg(std::strerror(reason))});
      EXPECT_NE(expected[920].find(g_IniFileName), std::string::npos);
    });
  }
  std::map<int, std::string> expected;
  const std::string kWrong = "Das Passwort ist falsch.";

  // A small file system that is full, where the test may mount one.
  bool MountFullDisk(const std::string& at) {
    std::filesystem::create_directory(at);
    if (mount("tmpfs", at.c_str(), "tmpfs", 0, "size=64k") != 0) return false;
    mounted = at;
    return true;
  }
  void FillDisk(const std::string& at) {
    int fd = open((at + "/filler").c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    std::string block(4096, 'x');
    while (write(fd, block.data(), block.size()) > 0) {
    }
    close(fd);
  }

  FaultyFs fs;
  std::string mounted;
};

// One row per way a settings file can be there and not readable: the start-up says so with the
// file and the reason, only the master password opens the program, a change of password fails
// visibly, and the file is never written over.
TEST_F(SettingsFileTest, UnreadableSettingsFileBypassesNothing) {
  struct Case {
    const char* what;
    int reason;
  } cases[] = {
      {"a folder", EISDIR},
      {"mode 000", EACCES},
      {"1 MB of garbage", EFBIG},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string path = dir + "/Tarvel98.INI";
    std::filesystem::remove_all(path);
    std::string before;
    if (c.reason == EISDIR) {
      std::filesystem::create_directory(path);
    } else if (c.reason == EACCES) {
      before = StoredSettings();
      WriteFile("Tarvel98.INI", before);
      chmod(path.c_str(), 0);
      int probe = open(path.c_str(), O_RDONLY);
      if (probe >= 0) {  // root reads it all the same: the file layer refuses in its place
        close(probe);
        fs.refuse = path;
        plat::SetFileSystem(&fs);
      }
    } else {
      before.assign(1 << 20, '\0');
      for (std::size_t i = 0; i < before.size(); ++i) before[i] = static_cast<char>((i * 7919u) >> 3);
      WriteFile("Tarvel98.INI", before);
    }
    display.messageBoxes.shown.clear();

    TakeTexts(c.reason);
    display.Then("told", [this] { EXPECT_EQ(Boxes(expected[920]), 1); });
    Enter("");         // "no password stored" is not what an unreadable file says
    Enter("geheim");   // nor is the password the file may hold
    Enter("Gute Wander");
    display.Then("in", [this] {
      EXPECT_EQ(g_PasswordOk, 1);
      EXPECT_EQ(g_ServiceMode, 1);
      EXPECT_NE(Top("HAUPTMENUE"), nullptr);
      RunMenuCommand(10520);
    });
    Enter("neu");
    display.Then("not stored", [this] {
      EXPECT_EQ(Top("WIN_PASS_WORT"), nullptr);
      EXPECT_EQ(Boxes(expected[921]), 1);
      EXPECT_TRUE(StoredPasswordUnknown());
    });
    EXPECT_EQ(AppMain(), 0);
    EXPECT_EQ(Boxes(kWrong), 2);
    EXPECT_EQ(Boxes(expected[922]), 0) << "told at the start, not tried at the end";
    EXPECT_EQ(display.messageBoxes.shown.size(), 4u);
    plat::SetFileSystem(nullptr);
    fs.refuse.clear();
    // Nothing was written over the file, neither at once nor at the end.
    if (c.reason == EISDIR) {
      EXPECT_TRUE(plat::IsDirectory(path));
    } else {
      chmod(path.c_str(), 0600);
      std::string after;
      ASSERT_TRUE(plat::ReadWholeFile(path, after));
      EXPECT_TRUE(after == before);
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 3) << "files left beside it";
  }
}

// The phone book the settings name, at start: one that cannot be reached is said and keeps its
// name in the settings written at the end; one without its end line loads and says so.
TEST_F(SettingsFileTest, PhoneBookAtStartUp) {
  const std::string folder = dir + "/ordner.tlb";
  std::filesystem::create_directory(folder);
  const std::string cut = dir + "/kurz.tlb";
  WriteFile("kurz.tlb", "[Telefonbuch]\nMeier;;89;1234;0;\n");
  struct Case {
    std::string path;
    std::function<std::string()> box;  // while the tables are loaded
    int entries;
  } cases[] = {
      {folder, [&] { return FormatChecked(MsgItem(104), {FmtArg(folder)}); }, 0},
      {cut, [&] { return FormatChecked(MsgItem(871), {FmtArg(1), FmtArg(cut)}); }, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    WriteFile("Tarvel98.INI", "[Files]\nTelbook=" + c.path + "\n");
    display.messageBoxes.shown.clear();
    std::string box;
    Enter("");
    display.Then("in", [&] {
      box = c.box();
      EXPECT_EQ(TelbCount(*g_TelbBook), c.entries);
      EXPECT_EQ(std::string(g_TelbookPath), c.path);
    });
    EXPECT_EQ(AppMain(), 0);
    EXPECT_EQ(Boxes(box), 1);
    EXPECT_EQ(display.messageBoxes.shown.size(), 1u);
    EXPECT_NE(ReadFile(g_IniFileOverride).find("Telbook=" + c.path + "\n"), std::string::npos)
        << ReadFile(g_IniFileOverride);
  }
  g_TelbookPath[0] = '\0';
}

// A full disk: the change of password and the save at the end fail and say so, the old password
// stays in force, and the file is as it was.
TEST_F(SettingsFileTest, FullDiskKeepsTheOldPasswordAndSaysSo) {
  std::string at = dir + "/full";
  if (MountFullDisk(at)) {
    g_IniFileOverride = at + "/Tarvel98.INI";
    std::ofstream(g_IniFileOverride, std::ios::binary) << StoredSettings();
    FillDisk(at);
  } else {  // no tmpfs for this test: the file layer plays the full disk
    WriteFile("Tarvel98.INI", StoredSettings());
    fs.diskFull = true;
    plat::SetFileSystem(&fs);
  }
  display.messageBoxes.shown.clear();
  TakeTexts(ENOSPC);
  Enter("");
  Enter("geheim");
  display.Then("change", [] {
    EXPECT_EQ(g_ServiceMode, 0);
    RunMenuCommand(10520);
  });
  Enter("neu");
  display.Then("not stored", [this] {
    EXPECT_EQ(Boxes(expected[921]), 1);
    EXPECT_STREQ(g_KfgRecord->StartPassword, "geheim");
  });
  EXPECT_EQ(AppMain(), 0);
  EXPECT_EQ(Boxes(expected[922]), 1) << "the failed save at the end";
  EXPECT_EQ(Boxes(kWrong), 1);
  EXPECT_EQ(display.messageBoxes.shown.size(), 3u);
  std::string after;
  ASSERT_TRUE(plat::ReadWholeFile(g_IniFileOverride, after));
  EXPECT_EQ(after, StoredSettings());

  // The next start still wants the old password.
  display.messageBoxes.shown.clear();
  Enter("neu");
  Enter("geheim");
  display.Then("in", [] { EXPECT_EQ(g_PasswordOk, 1); });
  EXPECT_EQ(AppMain(), 0);
  EXPECT_EQ(Boxes(kWrong), 1);
}

}  // namespace
}  // namespace shelltest
