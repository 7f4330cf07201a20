#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "platform/files.h"
#include "platform/process.h"
#include "platform/text.h"

using namespace plat;

namespace {
std::string TempDir() {
  char tmpl[] = "/tmp/platform-test-XXXXXX";
  return mkdtemp(tmpl);
}
void WriteFile(const std::string& path, const std::string& bytes, mode_t mode = 0644) {
  std::ofstream(path, std::ios::binary) << bytes;
  chmod(path.c_str(), mode);
}
}  // namespace

TEST(Files, AtomicSaveReplacesWholeAndKeepsTargetOnFailure) {
  std::string dir = TempDir();
  std::string target = dir + "/a.cfg";
  std::string bytes("\x00\x01\xE4\r\n\x1A tail", 10);
  ASSERT_TRUE(AtomicSave(target, bytes, nullptr, 0600));
  struct stat st{};
  ASSERT_EQ(stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  chmod(target.c_str(), 0640);
  ASSERT_TRUE(AtomicSave(target, bytes));  // an existing file keeps its mode
  ASSERT_EQ(stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  std::string back;
  ASSERT_TRUE(ReadWholeFile(target, back));
  EXPECT_EQ(back, bytes);

  // The folder is not writable: the old contents stay and the error names the file.
  std::string err;
  EXPECT_FALSE(AtomicSave(dir + "/missing/b.cfg", "x", &err));
  EXPECT_NE(err.find("b.cfg"), std::string::npos);
  ASSERT_TRUE(ReadWholeFile(target, back));
  EXPECT_EQ(back, bytes);
}

TEST(Files, TextModeReadingEndsAtCtrlZAndFoldsCrLf) {
  EXPECT_EQ(TextModeFilter("a\r\nb\rc\n\x1A" "after"), "a\nb\rc\n");
  EXPECT_EQ(TextModeFilter("no end"), "no end");
  std::string out = "kept";
  EXPECT_FALSE(ReadTextFile("/nonexistent/file", out));
  EXPECT_EQ(out, "kept");
}

TEST(Files, PathHelpers) {
  struct Case { const char* in; const char* out; } cases[] = {
      {"/a/b.exe", "/a/b.INI"}, {"/a.d/b", "/a.d/b.INI"}, {"b.x.y", "b.x.INI"}, {"/home/u/tarvel98", "/home/u/tarvel98.INI"}};
  for (auto& c : cases) EXPECT_EQ(ReplaceExtension(c.in, ".INI"), c.out) << c.in;
  EXPECT_EQ(DirName("/x/y/z.txt"), "/x/y");
  EXPECT_EQ(BaseName("/x/y/z.txt"), "z.txt");
  EXPECT_FALSE(ProgramPath().empty());
}

TEST(Process, SearchOrderAndWinExecResults) {
  std::string dir = TempDir();
  std::string marker = dir + "/ran";
  WriteFile(dir + "/Pelso98.EXE", "#!/bin/sh\ntouch '" + marker + "'\n", 0755);
  std::string oldPath = getenv("PATH") ? getenv("PATH") : "";
  setenv("PATH", (dir + ":" + oldPath).c_str(), 1);
  EXPECT_EQ(FindProgram("Pelso98.EXE"), dir + "/Pelso98.EXE");
  EXPECT_GT(WinExec("Pelso98.EXE", SW_SHOWMINNOACTIVE), 31u);
  for (int i = 0; i < 200 && access(marker.c_str(), F_OK) != 0; ++i) usleep(10000);
  EXPECT_EQ(access(marker.c_str(), F_OK), 0);
  EXPECT_EQ(WinExec("NoSuchProgram.EXE", SW_SHOWMINNOACTIVE), 2u);
  // A name with a blank is one file name, never a command line.
  EXPECT_EQ(WinExec("Pelso98.EXE --help", SW_SHOWMINNOACTIVE), 2u);
  EXPECT_EQ(WinExec(dir + "/missing.exe", SW_SHOWMAXIMIZED), 2u);
  setenv("PATH", oldPath.c_str(), 1);

  FakeProcessStarter fake;
  SetProcessStarter(&fake);
  EXPECT_EQ(WinExec("Pelso98.EXE", SW_SHOWMINNOACTIVE), 33u);
  SetProcessStarter(nullptr);
  ASSERT_EQ(fake.started.size(), 1u);
}

TEST(Text, Cp1252CaseInsensitiveComparisons) {
  struct Case { const char* a; const char* b; int sign; } cases[] = {
      {"MSG_TABELLE", "msg_tabelle", 0},
      {"\xC4rger", "\xE4RGER", 0},      // umlaut A
      {"Stra\xDF" "e", "STRA\xDF" "E", 0},  // sharp s has no upper case of its own
      {"\x8A", "\x9A", 0},
      {"abc", "abd", -1},
      {"ab", "abc", -1},
      {"\xD7", "\xF7", -1},             // multiplication and division signs are no letters
  };
  for (auto& c : cases) {
    int r = CompareNoCase(c.a, c.b);
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " vs " << c.b;
  }
  EXPECT_TRUE(MatchFilePattern("*.Moh", "MUSIK.MOH"));
  EXPECT_TRUE(MatchFilePattern("*.cfg", "a.b.CFG"));
  EXPECT_FALSE(MatchFilePattern("*.cfg", "a.cfgx"));
  EXPECT_TRUE(MatchFilePattern("a?c*", "ABCdef"));
}
