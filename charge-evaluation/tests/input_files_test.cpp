// Inputs that are no file of their kind: a named pipe without a writer, a folder, a device
// and a file larger than any of its kind, chosen in every command that reads a file and named
// by the settings at start-up. Each is refused at once with the program's message and leaves
// what the program holds byte for byte as it was. Then the settings file itself: one that
// cannot be read is said so at start and is not written over at the end, and a save that
// fails at the end is said so.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "charge_evaluation/data_files.h"
#include "charge_evaluation/projects.h"
#include "charge_fixture.h"
#include "common/format.h"
#include "common/settings.h"
#include "kit_testing/cpu_time.h"
#include "kit_testing/script.h"
#include "list_fixture.h"
#include "platform/files.h"
#include "platform/ini.h"

namespace chargetest {
namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// A file of size bytes that begins with head; the rest is a hole, so size costs nothing.
void SparseFile(const std::string& path, const std::string& head, off_t size) {
  std::ofstream(path, std::ios::binary) << head;
  ASSERT_EQ(truncate(path.c_str(), size), 0) << std::strerror(errno);
}

template <class T>
std::string Raw(const T& v) {
  return std::string(reinterpret_cast<const char*>(&v), sizeof v);
}

struct InputFilesTest : ChargeTest {
  void SetUp() override {
    ChargeTest::SetUp();
    g_GebFile[0] = g_AnrFile[0] = g_PrjFile[0] = 0;
    ClearProjects();
  }
  void TearDown() override {
    ClearProjects();
    g_PrjFile[0] = 0;
    ChargeTest::TearDown();
  }
  // Everything an open command may change, by name: the images, flags and ranges byte for
  // byte, the paths as texts.
  std::vector<std::pair<const char*, std::string>> State() {
    return {{"charges", Raw(g_GebImage)},        {"calls", Raw(g_AnrImage)},
            {"charge range", Raw(g_GebDateRange)}, {"call range", Raw(g_AnrDateRange)},
            {"flags", Raw(g_GebPresent) + Raw(g_GebUnsaved) + Raw(g_AnrPresent) + Raw(g_AnrUnsaved)},
            {"projects", Raw(g_PrjTable) + Raw(g_PrjLoaded) + Raw(g_PrjChanged)},
            {"GebFile", g_GebFile},                {"AnrFile", g_AnrFile},
            {"PrjFile", g_PrjFile}};
  }
  void ExpectState(const std::vector<std::pair<const char*, std::string>>& before) {
    const auto now = State();
    for (std::size_t i = 0; i < now.size(); ++i) EXPECT_TRUE(now[i].second == before[i].second) << now[i].first << " changed";
  }
  void SomeCharges() {
    const std::vector<CGebRecord> r = listtest::ExampleRecords();
    for (std::size_t i = 0; i < r.size(); ++i) g_GebImage.Records[i] = r[i];
    g_GebImage.Header.Count = static_cast<std::uint16_t>(r.size());
    g_GebPresent = g_GebUnsaved = 1;
    std::snprintf(g_GebFile, sizeof g_GebFile, "%s/alt.GDS", dir.c_str());
  }
  void SomeCalls() {
    for (int i = 0; i < 3; ++i) {
      CAnrEntry& e = g_AnrImage.Entries[i];
      e.Duration = static_cast<std::uint16_t>(10 + i);
      e.Tln = 0x22;
      e.Year = 99, e.Month = 4, e.Day = static_cast<std::uint8_t>(1 + i);
      listtest::PackNumber(e.Number, "0221" + std::to_string(i));
    }
    g_AnrImage.Header.Count = 3;
    g_AnrPresent = g_AnrUnsaved = 1;
    std::snprintf(g_AnrFile, sizeof g_AnrFile, "%s/alt.ANR", dir.c_str());
  }
  std::string CannotOpen(const std::string& path) { return FormatChecked(MsgItem(MSG_CANNOT_OPEN), {path}); }
};

// Each command that reads a file, given each kind of wrong input: the message within a second,
// nothing changed.
TEST_F(InputFilesTest, EveryCommandRefusesWhatIsNoFileOfItsKind) {
  const std::string fifo = dir + "/pipe";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string folder = dir + "/ordner";
  std::filesystem::create_directory(folder);
  const std::string device = "/dev/zero";
  struct Command {
    int menu;
    void (InputFilesTest::*prepare)();  // what is there before
    std::string big;                    // a file one byte larger than any of its kind
    std::vector<std::string> bigBoxes;
  };
  const std::string prjHead = "[Projekte V2.0]\n";
  const Command commands[] = {
      {101, nullptr, "Gebuehrend. V3.00", {MsgItem(MSG_UNKNOWN_FORMAT)}},
      {201, &InputFilesTest::SomeCalls, "Gebuehrend. V3.00", {MsgItem(MSG_UNKNOWN_FORMAT)}},
      {202, &InputFilesTest::SomeCharges, std::string("Anrufdaten V2.0\0\xFF\xFF", 18), {MsgItem(MSG_UNKNOWN_FORMAT)}},
      {304, &InputFilesTest::SomeCharges, prjHead, {}},
  };
  for (const Command& c : commands) {
    ClearImages();
    ClearProjects();
    g_GebFile[0] = g_AnrFile[0] = g_PrjFile[0] = 0;
    if (c.prepare) {
      (this->*c.prepare)();
    } else {
      SomeCharges();
      SomeCalls();
    }
    const std::size_t limit = c.menu == 304 ? PRJ_FILE_MAX
                              : c.menu == 201 ? DataFileSizeLimit(FILE_KIND_GEB)
                              : c.menu == 202 ? DataFileSizeLimit(FILE_KIND_ANR)
                                              : DataFileSizeLimit(FILE_KIND_GEB_ANR);
    const std::string big = dir + "/gross" + std::to_string(c.menu);
    SparseFile(big, c.big, static_cast<off_t>(limit) + 1);
    std::vector<std::string> bigBoxes = c.bigBoxes;
    if (c.menu == 304) bigBoxes = {FormatChecked(MsgItem(MSG_PRJ_NOT_A_FILE), {big}), MsgItem(MSG_NOTHING_USABLE)};
    struct Input {
      std::string path;
      std::vector<std::string> boxes;
    } inputs[] = {{fifo, {CannotOpen(fifo)}}, {folder, {CannotOpen(folder)}}, {device, {CannotOpen(device)}}, {big, bigBoxes}};
    for (const Input& in : inputs) {
      SCOPED_TRACE("menu " + std::to_string(c.menu) + " " + in.path);
      const auto before = State();
      const int windows = app->windows().Count();
      display.messageBoxes.shown.clear();
      display.fileDialogs.QueuePath(in.path);
      const auto start = kit::test::ThreadCpuTime();
      RunMenuCommand(c.menu);
      EXPECT_LT(kit::test::ThreadCpuTime() - start, std::chrono::seconds(1));
      EXPECT_EQ(Boxes(), in.boxes);
      ExpectState(before);
      // The project window opens on the empty table all the same, as for a new project file.
      if (kit::Window* w = Top("PROJECT_DLG")) app->windows().Close(w);
      EXPECT_EQ(app->windows().Count(), windows);
    }
  }
}

// The largest file of a kind is still read; one of 4 GiB and 802 bytes is refused unread, not
// taken for its first 802 bytes.
TEST_F(InputFilesTest, SizeLimitOfTheDataFiles) {
  EXPECT_EQ(DataFileSizeLimit(FILE_KIND_GEB), 22u + 30u * 65535u);
  EXPECT_EQ(DataFileSizeLimit(FILE_KIND_ANR), 18u + 22u * 65535u);
  EXPECT_EQ(DataFileSizeLimit(FILE_KIND_GEB_ANR), DataFileSizeLimit(FILE_KIND_GEB));
  const std::string largest = dir + "/voll.GDS";
  SparseFile(largest, std::string("Gebuehrend. V3.00\0\0\0\xFF\xFF", 22), 22 + 30 * 65535);
  std::uint16_t kind = FILE_KIND_GEB;
  display.fileDialogs.QueuePath(largest);
  ASSERT_EQ(OpenDataFile(&kind), 1);
  EXPECT_EQ(g_GebImage.Header.Count, GEB_IMAGE_RECORDS);
  EXPECT_EQ(Boxes(), std::vector<std::string>{FormatChecked(MsgItem(MSG_ONLY_FIRST_FIT), {2000, 65535})});

  SomeCharges();
  const auto before = State();
  std::string head = GdsFileBytes();  // a whole file in its first 802 bytes
  head.resize(802, '\0');
  const std::string wraps = dir + "/riesig.GDS";
  SparseFile(wraps, head, (off_t{1} << 32) + 802);
  display.messageBoxes.shown.clear();
  display.fileDialogs.QueuePath(wraps);
  const auto start = kit::test::ThreadCpuTime();
  kind = FILE_KIND_GEB_ANR;
  EXPECT_EQ(OpenDataFile(&kind), 0);
  EXPECT_LT(kit::test::ThreadCpuTime() - start, std::chrono::seconds(1));
  EXPECT_EQ(Boxes(), std::vector<std::string>{MsgItem(MSG_UNKNOWN_FORMAT)});
  ExpectState(before);
}

// A project file named by the settings that is a named pipe, a device or a folder: said at
// start-up at once, and its path kept (what stands in its way may be gone at the next start).
TEST_F(InputFilesTest, ProjectFileAtStartUp) {
  const std::string fifo = dir + "/projekte.prj", folder = dir + "/ordner.prj";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::filesystem::create_directory(folder);
  for (const std::string& path : {fifo, std::string("/dev/zero"), folder}) {
    SCOPED_TRACE(path);
    display.messageBoxes.shown.clear();
    std::snprintf(g_PrjFile, sizeof g_PrjFile, "%s", path.c_str());
    const auto start = kit::test::ThreadCpuTime();
    LoadProjectsAtStart(g_MainWindow);
    EXPECT_LT(kit::test::ThreadCpuTime() - start, std::chrono::seconds(1));
    EXPECT_EQ(Boxes(), std::vector<std::string>{CannotOpen(path)});
    EXPECT_EQ(std::string(g_PrjFile), path);
    EXPECT_EQ(g_PrjTable.Count, 0);
    EXPECT_EQ(g_PrjLoaded, 0);
  }
}

// ---- the settings file, through the program's own start and end ---------------------------

// Writes that fail as on a full disk; everything else as it is.
struct FullDisk : plat::FileSystem {
  ssize_t Write(int, const void*, size_t) override {
    errno = ENOSPC;
    return -1;
  }
};

struct SettingsFileRun : ::testing::Test {
  void SetUp() override {
    char tmpl[] = "/tmp/orlin-settings-XXXXXX";
    dir = mkdtemp(tmpl);
    std::filesystem::copy_file(std::string(CTI_PROGRAM_DIR) + "/ORLIN98.DAT", dir + "/ORLIN98.DAT");
    ini = dir + "/Orlin98.INI";
    setenv("CTI_INSTANCE_DIR", dir.c_str(), 1);
  }
  void TearDown() override {
    plat::SetFileSystem(nullptr);
    g_OrlinIniOverride.clear();
    unsetenv("CTI_INSTANCE_DIR");
    std::filesystem::remove_all(dir);
  }
  // The program from start to end, its user doing nothing; the boxes it showed.
  std::vector<std::string> Run() {
    std::ofstream(dir + "/run.script") << "idle\n";
    kit::test::ScriptDisplay display(dir + "/run.script", dir + "/run.log");
    static char arg0[] = "Orlin98";
    static char* argv[] = {arg0, nullptr};
    g_OrlinIniOverride = ini;
    {
      kit::Application app(1, argv, &display);
      app.searchPath() = kit::SearchPath({dir});
      EXPECT_EQ(AppMain(), 0);
    }
    plat::SetFileSystem(nullptr);
    std::vector<std::string> boxes;
    for (auto& m : display.messageBoxes.shown) boxes.push_back(m.text);
    return boxes;
  }
  // The program's text n, for what a run showed after its tables are gone.
  std::string Msg(int n, std::initializer_list<FmtArg> args) {
    kit::Storage storage((dir + "/ORLIN98.DAT").c_str());
    kit::StringTable* table = storage.LoadStringTable("MSG_TABELLE");
    const std::string text = table ? FormatChecked(table->Text(n), args) : "";
    delete table;
    return text;
  }
  std::string dir, ini;
};

TEST_F(SettingsFileRun, UnreadableFileIsSaidAtStartAndNotWrittenOver) {
  const std::string kept = "[Init]\r\nCOM=3\r\n" + std::string(plat::IniFile::kMaxBytes, ';');
  struct Case {
    const char* name;
    std::function<void(const std::string&)> make;
    int err;
  } const cases[] = {
      {"a folder", [](const std::string& p) { std::filesystem::create_directory(p); }, EISDIR},
      {"a named pipe", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }, EINVAL},
      {"over 64 KiB", [&](const std::string& p) { std::ofstream(p, std::ios::binary) << kept; }, EFBIG},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(ini);
    c.make(ini);
    struct stat before{};
    ASSERT_EQ(stat(ini.c_str(), &before), 0);
    const std::vector<std::string> boxes = Run();
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.front(), Msg(MSG_INI_UNREADABLE, {ini, std::strerror(c.err)}));
    EXPECT_EQ(boxes.size(), 1u) << boxes.back();
    struct stat after{};
    ASSERT_EQ(stat(ini.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_ino, before.st_ino);
    if (c.err == EFBIG) {
      EXPECT_EQ(ReadFile(ini), kept);
    }
  }
}

TEST_F(SettingsFileRun, FailedSaveAtTheEndIsSaid) {
  const std::string old = "[Init]\r\nCOM=3\r\n";
  std::ofstream(ini, std::ios::binary) << old;
  FullDisk full;
  plat::SetFileSystem(&full);
  const std::vector<std::string> boxes = Run();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], Msg(MSG_INI_NOT_SAVED, {ini, std::strerror(ENOSPC)}));
  EXPECT_EQ(ReadFile(ini), old);
  // Saved as usual once the disk takes it.
  EXPECT_TRUE(Run().empty());
  EXPECT_NE(ReadFile(ini).find("PTTFaktor=121"), std::string::npos) << ReadFile(ini);
}

// A phone book or project file the settings name that cannot be reached at start: said at
// once, and the settings written at the end still name it; a book without its end line loads
// and says so.
TEST_F(SettingsFileRun, PhoneBookAndProjectFileAtStartUp) {
  const std::string folder = dir + "/ordner.tlb", prjFolder = dir + "/ordner.prj";
  std::filesystem::create_directory(folder);
  std::filesystem::create_directory(prjFolder);
  const std::string pipe = dir + "/pipe.tlb";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  const std::string cut = dir + "/kurz.tlb";
  std::ofstream(cut, std::ios::binary) << "[Telefonbuch]\nMeier;;89;1234;0;\nSchulz;;89;5555;0;\n";
  struct Case {
    std::string key;
    std::string path;
    std::string box;
  } const cases[] = {
      {"Telbook", folder, Msg(30, {folder})},
      {"Telbook", pipe, Msg(30, {pipe})},
      {"Telbook", cut, Msg(986, {2, cut})},
      {"PrjFile", prjFolder, Msg(30, {prjFolder})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::ofstream(ini, std::ios::binary) << "[Files]\r\n" << c.key << "=" << c.path << "\r\n";
    const auto start = std::chrono::steady_clock::now();
    const std::vector<std::string> boxes = Run();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    EXPECT_EQ(boxes, std::vector<std::string>{c.box});
    const std::string after = ReadFile(ini);
    const std::string entry = c.key + "=" + c.path;
    const std::size_t at = after.find(entry);
    ASSERT_NE(at, std::string::npos) << after;
    EXPECT_TRUE(after.compare(at + entry.size(), 1, "\r") == 0 || after.compare(at + entry.size(), 1, "\n") == 0) << after;
  }
}

}  // namespace
}  // namespace chargetest
