#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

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

// Inputs that are no regular file are refused at once instead of blocking the reader, and a
// file over the caller's limit is refused before it is read.
TEST(Files, OnlyRegularFilesWithinTheLimitAreRead) {
  std::string dir = TempDir();
  ASSERT_EQ(mkfifo((dir + "/fifo").c_str(), 0600), 0);  // no writer: a blocking open would hang
  WriteFile(dir + "/ten", "0123456789");
  struct Case {
    std::string path;
    std::size_t limit;
    int err;  // 0: read
  } cases[] = {
      {dir + "/fifo", kNoSizeLimit, EINVAL}, {dir, kNoSizeLimit, EISDIR},
      {"/dev/zero", kNoSizeLimit, EINVAL},   {dir + "/ten", 9, EFBIG},
      {dir + "/ten", 10, 0},                 {dir + "/missing", kNoSizeLimit, ENOENT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path + " limit " + std::to_string(c.limit));
    std::string out = "kept";
    errno = 0;
    bool ok = ReadWholeFile(c.path, out, c.limit);
    EXPECT_EQ(ok, c.err == 0);
    if (c.err) {
      EXPECT_EQ(errno, c.err);
      EXPECT_EQ(out, "kept");
      EXPECT_LT(OpenInputFile(c.path, c.limit), 0);
      EXPECT_EQ(OpenInputStream(c.path, c.limit), nullptr);
    } else {
      EXPECT_EQ(out, "0123456789");
      std::FILE* f = OpenInputStream(c.path, c.limit);
      ASSERT_NE(f, nullptr);
      char buf[16] = {};
      EXPECT_EQ(std::fread(buf, 1, sizeof buf, f), 10u);
      EXPECT_STREQ(buf, "0123456789");
      std::fclose(f);
    }
  }
  std::filesystem::remove_all(dir);
}

namespace {
// Records the calls of the file helpers and fails the one step it is told to, as a full or
// broken disk would.
struct FaultyFs : FileSystem {
  std::string failStep;  // "fchmod", "write", "fsync", "close", "rename", "folder fsync", "open"
  int failErrno = ENOSPC;
  std::vector<std::string> calls;
  int folderFd = -1;

  bool Fails(const std::string& step) {
    if (step != failStep) return false;
    errno = failErrno;
    return true;
  }
  int Open(const char* path, int flags, mode_t mode) override {
    bool folder = flags & O_DIRECTORY;
    calls.push_back(folder ? "open folder" : "open");
    if (Fails(folder ? "open folder" : "open")) return -1;
    int fd = FileSystem::Open(path, flags, mode);
    if (folder) folderFd = fd;
    return fd;
  }
  ssize_t Write(int fd, const void* b, size_t n) override {
    calls.push_back("write");
    return Fails("write") ? -1 : FileSystem::Write(fd, b, n);
  }
  int Fsync(int fd) override {
    bool folder = fd == folderFd;
    calls.push_back(folder ? "folder fsync" : "fsync");
    return Fails(folder ? "folder fsync" : "fsync") ? -1 : FileSystem::Fsync(fd);
  }
  int Fchmod(int fd, mode_t m) override {
    calls.push_back("fchmod");
    return Fails("fchmod") ? -1 : FileSystem::Fchmod(fd, m);
  }
  int Rename(const char* a, const char* b) override {
    calls.push_back("rename");
    return Fails("rename") ? -1 : FileSystem::Rename(a, b);
  }
  int Close(int fd) override {
    if (fd == folderFd) folderFd = -1;
    int r = FileSystem::Close(fd);
    calls.push_back("close");
    return Fails("close") ? -1 : r;
  }
};

struct InstallFs {
  explicit InstallFs(FileSystem* fs) { SetFileSystem(fs); }
  ~InstallFs() { SetFileSystem(nullptr); }
};

int FilesIn(const std::string& dir) {
  int n = 0;
  for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(dir)) ++n;
  return n;
}
}  // namespace

// Every step of a save is checked, and the folder is flushed after the rename so that a crash
// cannot lose the new file.
TEST(Files, AtomicSaveChecksEveryStepAndFlushesTheFolder) {
  std::string dir = TempDir();
  std::string target = dir + "/a.cfg";
  WriteFile(target, "old", 0640);

  FaultyFs fs;
  {
    InstallFs use(&fs);
    ASSERT_TRUE(AtomicSave(target, "new"));
  }
  std::vector<std::string> expected = {"open", "fchmod", "write", "fsync", "close", "open folder",
                                       "rename", "folder fsync", "close"};
  EXPECT_EQ(fs.calls, expected);

  struct Case {
    const char* step;
    int err;
    const char* content;  // of the target afterwards
  } cases[] = {
      {"open", EACCES, "new"},
      {"fchmod", EPERM, "new"},
      {"write", ENOSPC, "new"},
      {"fsync", EIO, "new"},
      {"close", EDQUOT, "new"},
      {"open folder", EACCES, "new"},
      {"rename", EXDEV, "new"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    FaultyFs faulty;
    faulty.failStep = c.step;
    faulty.failErrno = c.err;
    std::string err;
    {
      InstallFs use(&faulty);
      EXPECT_FALSE(AtomicSave(target, "newer", &err));
    }
    EXPECT_NE(err.find(target), std::string::npos) << err;
    EXPECT_NE(err.find(std::strerror(c.err)), std::string::npos) << err;
    std::string back;
    ASSERT_TRUE(ReadWholeFile(target, back));
    EXPECT_EQ(back, c.content);
    EXPECT_EQ(FilesIn(dir), 1) << "the temporary file is left behind";
  }
  // After the rename the new file is what every reader sees: a folder flush that fails then
  // (or a file system that cannot flush folders) does not turn the save into a failure.
  for (int err : {EIO, EINVAL}) {
    FaultyFs noFolderSync;
    noFolderSync.failStep = "folder fsync";
    noFolderSync.failErrno = err;
    InstallFs use(&noFolderSync);
    const std::string bytes = "newest" + std::to_string(err);
    EXPECT_TRUE(AtomicSave(target, bytes));
    std::string back;
    ASSERT_TRUE(ReadWholeFile(target, back));
    EXPECT_EQ(back, bytes);
    EXPECT_EQ(FilesIn(dir), 1);
  }
  std::filesystem::remove_all(dir);
}

TEST(Files, TextModeReadingEndsAtCtrlZAndFoldsCrLf) {
  EXPECT_EQ(TextModeFilter("a\r\nb\rc\n\x1A" "after"), "a\nb\rc\n");
  EXPECT_EQ(TextModeFilter("no end"), "no end");
  std::string out = "kept";
  EXPECT_FALSE(ReadTextFile("/nonexistent/file", out));
  EXPECT_EQ(out, "kept");
}

// A file of any length is read a line at a time as text mode reads it, a line held only up to
// its bound, also where a line end or a long line straddles the reader's 64 KiB chunks.
TEST(Files, TextLineReaderGivesBoundedLinesAsTextModeReadsThem) {
  using Lines = std::vector<std::pair<std::string, bool>>;  // line, cut
  const std::string chunk(65535, 'a');
  struct Case {
    const char* what;
    std::string bytes;
    std::size_t maxLine;
    Lines lines;
  } cases[] = {
      {"CR LF and LF", "a\r\nb\n", 9, {{"a", false}, {"b", false}}},
      {"a lone CR stays", "a\rb\r\r\n", 9, {{"a\rb\r", false}}},
      {"Ctrl-Z ends the text", "x\n\x1Ay\n", 9, {{"x", false}}},
      {"Ctrl-Z ends a last line", "x\ny\x1Az\n", 9, {{"x", false}, {"y", false}}},
      {"last line without LF", "a\nlast", 9, {{"a", false}, {"last", false}}},
      {"empty lines", "\n\n", 9, {{"", false}, {"", false}}},
      {"nothing", "", 9, {}},
      {"long lines are cut", "abcdef\nxy\nabcd", 3, {{"abc", true}, {"xy", false}, {"abc", true}}},
      {"CR LF across two chunks", chunk + "\r\nb", 70000, {{chunk, false}, {"b", false}}},
      {"CR at the end of a chunk", chunk + "\rb\n", 70000, {{chunk + "\rb", false}}},
      {"a line longer than a chunk", std::string(200000, 'z') + "\nq", 10, {{std::string(10, 'z'), true}, {"q", false}}},
  };
  std::string dir = TempDir();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile(dir + "/f", c.bytes);
    TextLineReader in(dir + "/f", c.maxLine);
    ASSERT_TRUE(in.IsOpen());
    Lines got;
    std::string line = "kept";
    bool cut = false;
    while (in.Next(line, &cut)) got.emplace_back(line, cut);
    EXPECT_EQ(got, c.lines);
    EXPECT_FALSE(in.Next(line, &cut));
    EXPECT_EQ(in.Error(), 0);
  }

  // What is no regular file is not opened; a read that fails ends the lines with its errno.
  ASSERT_EQ(mkfifo((dir + "/fifo").c_str(), 0600), 0);
  for (const std::string& path : {dir + "/fifo", dir, std::string("/dev/zero"), dir + "/missing"}) {
    TextLineReader in(path, 9);
    std::string line;
    EXPECT_FALSE(in.IsOpen()) << path;
    EXPECT_FALSE(in.Next(line)) << path;
    EXPECT_NE(in.Error(), 0) << path;
  }
  struct SecondReadFails : FileSystem {
    int reads = 0;
    ssize_t Read(int fd, void* b, size_t n) override {
      if (++reads == 2) {
        errno = EIO;
        return -1;
      }
      return FileSystem::Read(fd, b, n);
    }
  } fs;
  WriteFile(dir + "/f", "one\n" + std::string(70000, 'x') + "\ntwo\n");
  InstallFs install(&fs);
  TextLineReader in(dir + "/f", 9);
  std::string line;
  EXPECT_TRUE(in.Next(line));
  EXPECT_EQ(line, "one");
  EXPECT_FALSE(in.Next(line));
  EXPECT_EQ(in.Error(), EIO);
  std::filesystem::remove_all(dir);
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
