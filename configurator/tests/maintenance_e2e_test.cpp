// The memory, firmware, music-on-hold and flash jobs from their menu commands against the
// simulated exchange on a pty: what lands in the files, what lands in the exchange.
#include <sys/stat.h>

#include <cstring>
#include <filesystem>

#include "common/format.h"
#include "common/object_lookup.h"
#include "configurator/kfg_file_dialog.h"
#include "configurator/maintenance_jobs.h"
#include "configurator/wave_moh.h"
#include "exchange_link/cti_checksum.h"
#include "shell_fixture.h"

namespace shelltest {
namespace {

// Request codes that `Received` pairs with an item number to count how many such requests reached
// the simulated exchange, for example `Received(kSetAnl, 44)`.
constexpr int kSetAnl = 0x11, kGetAnl = 0x10, kDelAnl = 0x13;

// Each test starts from a running simulated exchange, a loaded shell and the registered
// maintenance jobs. Work is queued as display steps, and `Run` performs those steps in order while
// the application loop runs.
struct MaintenanceTest : ShellTest {
  void SetUp() override {
    ShellTest::SetUp();
    StartExchange();
    LoadShell();
    RegisterMaintenanceJobs();
  }
  std::string Path(const std::string& name) const { return dir + "/" + name; }
  // Returns the first job window among the application's windows, or null once it is closed.
  // `Status` and `JobDone` both go through it and fall back to an empty text or to false.
  CJobWindow* Job() {
    for (kit::Object* w : app->windows().Children())
      if (auto* j = dynamic_cast<CJobWindow*>(w)) return j;
    return nullptr;
  }
  std::string Status() {
    CJobWindow* j = Job();
    return j && j->StatusLine ? j->StatusLine->Text() : "";
  }
  bool JobDone() {
    CJobWindow* j = Job();
    return j && j->Finished();
  }
  // Waits (in rounds, a long job outlasts one step's time) until the job has ended. Only a round
  // in which the line carried nothing counts against the limit: a busy machine makes a job slow,
  // not stuck.
  void UntilDone(const std::string& what, std::function<void()> check) { AddRound(what, std::move(check), 0, true); }
  // Each round notes its start time and the line's byte count. Its condition lets the action run
  // once the job has ended or 8 seconds have passed. The action counts the round as idle only if
  // the byte count has not moved. After 20 idle rounds, each up to 8 seconds and so at most 160
  // seconds of silence, it stops waiting. It then expects the job to be done and runs `check`;
  // otherwise it queues another round.
  void AddRound(const std::string& what, std::function<void()> check, int idleRounds, bool first) {
    auto started = std::chrono::steady_clock::now();
    const int carried = LineBytes();
    Step step{what,
              [this, started] { return JobDone() || std::chrono::steady_clock::now() - started > std::chrono::seconds(8); },
              [this, what, check, idleRounds, carried] {
                // A round in which any byte crossed the line resets nothing but also adds nothing,
                // so a slow transfer can run for as many rounds as it needs.
                const int idle = LineBytes() == carried ? idleRounds + 1 : idleRounds;
                if (JobDone() || idle >= 20) {
                  EXPECT_TRUE(JobDone()) << what;
                  return check();
                }
                AddRound(what, check, idle, false);
              }};
    // A later round goes first: the steps after it wait for it.
    if (first) display.steps.push_back(std::move(step));
    else display.steps.push_front(std::move(step));
  }
  // Bytes in both directions on the simulated serial face. Only a change between two reads
  // matters, never the value itself.
  int LineBytes() {
    const sim::SerialFaceStats s = serial->Stats();
    return s.bytesIn + s.bytesOut;
  }
  // The command runs when the loop reaches this step, not at once, so it follows everything queued
  // before it.
  void Menu(int value) {
    display.Then("menu " + std::to_string(value), [value] { RunMenuCommand(value); });
  }
  void Close() {
    display.Then("close", [this] {
      // Posts a close event to the job window; when no job window is open, nothing is posted.
      if (CJobWindow* j = Job()) app->events().Put(UI_EVENT(kit::S_CLOSE, j));
    });
  }
  // Reads the simulated exchange's memory through its maintenance callback, so tests compare the
  // file with what the exchange holds at that moment.
  std::vector<std::uint8_t> Sim(std::uint32_t address, std::uint32_t count) {
    std::vector<std::uint8_t> out;
    exchange.WithMaintenance([&](sim::SimMaintenance& m) { out = m.Read(address, count); });
    return out;
  }
  int MemoryReads() {
    int n = 0;
    exchange.WithMaintenance([&](sim::SimMaintenance& m) { n = m.memoryReads; });
    return n;
  }
  int MemoryWrites() {
    int n = 0;
    exchange.WithMaintenance([&](sim::SimMaintenance& m) { n = m.memoryWrites; });
    return n;
  }
  // Nothing is left beside the chosen file.
  void NoPartFile(const std::string& name) {
    // Any directory entry whose name contains the chosen name followed by a dot, such as a suffix
    // appended to "mem.ld", fails the test.
    for (auto& e : std::filesystem::directory_iterator(dir))
      EXPECT_EQ(e.path().filename().string().find(name + "."), std::string::npos) << e.path();
  }
  // Turns bytes into a string so that large buffers compare with one `==` and no
  // element-by-element output.
  static std::string Bytes(const std::vector<std::uint8_t>& v) { return std::string(v.begin(), v.end()); }
  void Run() { app->Loop(); }
};

// 8192 reads fill 0x100000 bytes, so each read carries 128 bytes. The file is the 0xE000 bytes at
// 0x100000 followed by the 0xF2000 bytes at 0x00E000, since 0xE000 + 0xF2000 = 0x100000. The old
// file is replaced only after the YES to the question.
TEST_F(MaintenanceTest, MemoryDumpIsOneMegabyteInTheExchangesOrderAndReplacesTheFileOnlyWhenComplete) {
  WriteFile("mem.ld", "old");
  display.fileDialogs.QueuePath(Path("mem.ld"));
  display.messageBoxes.QueueAnswer(kit::Answer::YES);  // replace the file that is there
  Menu(10185);
  UntilDone("dump", [this] {
    EXPECT_EQ(Status(), "Der Speicher wurde vollst\xE4ndig gelesen.");
    EXPECT_EQ(MemoryReads(), 8192);
  });
  Close();
  Run();
  const std::string dump = ReadFile(Path("mem.ld"));
  ASSERT_EQ(dump.size(), 0x100000u);
  EXPECT_TRUE(dump == Bytes(Sim(0x100000, 0xE000)) + Bytes(Sim(0x00E000, 0xF2000)));
  NoPartFile("mem.ld");
}

// The fault makes the simulated exchange break off the dump partway. The status line reports the
// abort, and the old contents must survive with no leftover file beside them.
TEST_F(MaintenanceTest, AnInterruptedDumpLeavesTheChosenFileAsItWas) {
  WriteFile("mem.ld", "old");
  sim::Faults f;
  f.errorAt = {40};
  exchange.SetFaults(f);
  display.fileDialogs.QueuePath(Path("mem.ld"));
  display.messageBoxes.QueueAnswer(kit::Answer::YES);
  Menu(10185);
  UntilDone("dump", [this] {
    EXPECT_EQ(Status(), "Die Anlage hat das Lesen des Speichers abgebrochen.");
  });
  Close();
  Run();
  EXPECT_EQ(ReadFile(Path("mem.ld")), "old");
  NoPartFile("mem.ld");
}

// 512 reads of 128 bytes give 65536 bytes from 0x190000, stored after the 44-byte WAVE header that
// the program writes in front.
TEST_F(MaintenanceTest, MusicOnHoldReadHasTheHeaderAndTheRange) {
  display.fileDialogs.QueuePath(Path("music.moh"));
  Menu(10183);
  UntilDone("read", [this] { EXPECT_EQ(MemoryReads(), 512); });
  Close();
  Run();
  const std::string file = ReadFile(Path("music.moh"));
  ASSERT_EQ(file.size(), 44u + 65536u);
  EXPECT_EQ(file.substr(0, 44), std::string(reinterpret_cast<const char*>(g_MohWaveHeader), 44));
  EXPECT_TRUE(file.substr(44) == Bytes(Sim(0x190000, 0x10000)));
}

// The dump is written under a temporary name first; the renamed file has the mode any new
// file gets, not the temporary file's owner-only one.
TEST_F(MaintenanceTest, AReadFileHasTheModeOfANewFile) {
  // With umask 027, a new file created with mode 0666 gets 0666 & ~027 = 0640, so the final file
  // must show exactly that. The old mask is restored only after the loop has run.
  const mode_t old = umask(027);
  display.fileDialogs.QueuePath(Path("music.moh"));
  Menu(10183);
  UntilDone("read", [this] { EXPECT_EQ(MemoryReads(), 512); });
  Close();
  Run();
  umask(old);
  struct stat st {};
  ASSERT_EQ(stat(Path("music.moh").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

// Music shorter than the exchange's 65,536 bytes is padded with zero bytes there. When the
// file ends before its header says, that is said first, naming the file: sent only when the
// user confirms it, else nothing is connected or sent. A complete upload says so.
struct ShortMusic {
  const char* name;
  std::uint32_t declared;  // the data length the header gives; the file holds 1000 bytes
  std::vector<kit::Answer> answers;
  // Whether a write job starts; false means no job window opens and nothing goes over the line.
  bool sent;
};
struct ShortMusicTest : MaintenanceTest, ::testing::WithParamInterface<ShortMusic> {};

// The file holds 1000 music bytes. The loop writes the declared length into header bytes 40 to 43,
// lowest byte first: 65536 becomes 00 00 01 00. The exchange area is filled with 0xFF beforehand,
// so zero padding can only come from the upload.
TEST_P(ShortMusicTest, IsPaddedWithZerosAndACutOneIsSaid) {
  const ShortMusic& r = GetParam();
  std::string music;
  for (int i = 0; i < 1000; ++i) music.push_back(static_cast<char>(i * 3 + 1));
  std::string file(reinterpret_cast<const char*>(g_MohWaveHeader), 44);
  for (int k = 0; k < 4; ++k) file[40 + k] = static_cast<char>(r.declared >> (8 * k));
  WriteFile("short.moh", file + music);
  exchange.WithMaintenance([](sim::SimMaintenance& m) { m.Write(0x190000, std::vector<std::uint8_t>(0x10000, 0xFF)); });
  display.Then("choose", [this, r] {
    for (auto a : r.answers) display.messageBoxes.QueueAnswer(a);
    display.fileDialogs.QueuePath(Path("short.moh"));
    RunMenuCommand(10181);
    // A file whose header matches its length shows no box. A cut file shows exactly one box, the
    // one each queued answer goes to.
    ASSERT_EQ(Shown().size(), r.answers.size());
    if (!r.answers.empty()) {
      EXPECT_EQ(Shown()[0], FormatChecked(MsgItem(MSG_MOH_CUT_DATA), {FmtArg(Path("short.moh")), FmtArg(1000u), FmtArg(65536u)}));
    }
    EXPECT_EQ(Job() != nullptr, r.sent);
  });
  if (r.sent) {
    UntilDone("write", [this, music] {
      EXPECT_EQ(Status(), "Die Wartemusik wurde vollst\xE4ndig geschrieben.");
      EXPECT_EQ(MemoryWrites(), 512);
      const std::vector<std::uint8_t> moh = Sim(0x190000, 0x10000);
      EXPECT_TRUE(Bytes(moh).substr(0, 1000) == music);
      EXPECT_TRUE(Bytes(moh).substr(1000) == std::string(0x10000 - 1000, '\0'));
    });
    Close();
  }
  Run();
  // Neither a memory write nor a request with either of these code and item pairs may have reached
  // the exchange.
  if (!r.sent) {
    EXPECT_EQ(MemoryWrites(), 0);
    EXPECT_EQ(Received(kGetAnl, 3) + Received(kSetAnl, 44), 0);
  }
}

// 1000 declared bytes match the file, so no question is asked. 65536 declared bytes exceed it, so
// the cut box appears and its answer decides the upload.
INSTANTIATE_TEST_SUITE_P(Rows, ShortMusicTest,
                         ::testing::Values(ShortMusic{"ShortAndWhole", 1000, {}, true},
                                           ShortMusic{"CutShortSentAnyway", 65536, {kit::Answer::YES}, true},
                                           ShortMusic{"CutShortNotSent", 65536, {kit::Answer::NO}, false}),
                         [](const ::testing::TestParamInfo<ShortMusic>& p) { return std::string(p.param.name); });

// "WAVX" where a WAVE file has "WAVE" makes the file fail the check when it is chosen, so no job
// window opens and no write happens.
TEST_F(MaintenanceTest, AFileThatIsNoMusicOnHoldIsNotSent) {
  WriteFile("bad.moh", "RIFF\x10\0\0\0WAVX");
  display.fileDialogs.QueuePath(Path("bad.moh"));
  Menu(10181);
  display.Then("refused", [this] {
    EXPECT_EQ(Job(), nullptr);
    ASSERT_EQ(Shown().size(), 1u);
    EXPECT_EQ(Shown()[0], "Die Datei " + Path("bad.moh") + " ist keine WAVE-Datei.");
  });
  Run();
  EXPECT_EQ(MemoryWrites(), 0);
}

struct Firmware {
  std::string file, image;
};
// A 128-byte header of 'H' followed by a 1 MiB image whose bytes vary with their offset, so a
// block written to the wrong place changes the compared image.
Firmware MakeFirmware() {
  Firmware f;
  f.file.assign(128, 'H');
  for (std::uint32_t i = 0; i < 0x100000; ++i) f.image.push_back(static_cast<char>((i * 31) ^ (i >> 9)));
  f.file += f.image;
  return f;
}

// NO keeps the active bank. The image still goes into bank 1 in 8192 writes of 128 bytes. The
// status carries the image's byte sum kept in 16 bits, which wraps modulo 65536 and is printed as
// four hex digits.
TEST_F(MaintenanceTest, FirmwareDownloadWithoutSwitchingChecksTheFlash) {
  const Firmware fw = MakeFirmware();
  WriteFile("fw.Ld", fw.file);
  display.fileDialogs.QueuePath(Path("fw.Ld"));
  display.messageBoxes.QueueAnswer(kit::Answer::NO);  // MSG 180: stay on this bank
  Menu(10182);
  UntilDone("download", [this, &fw] {
    EXPECT_EQ(MemoryWrites(), 8192);
    std::uint16_t sum = 0;
    for (char c : fw.image) sum = static_cast<std::uint16_t>(sum + static_cast<unsigned char>(c));
    char want[40];
    std::snprintf(want, sizeof want, "FLASH OK Crc = %04X", sum);
    EXPECT_EQ(Status(), want);
    EXPECT_EQ(Received(kGetAnl, 46), 1);
  });
  Close();
  Run();
  exchange.WithMaintenance([&](sim::SimMaintenance& m) {
    EXPECT_TRUE(Bytes(m.Bank(1)) == fw.image);
    EXPECT_EQ(m.ActiveBank(), 0);
    EXPECT_EQ(m.Restarts(), 0);
  });
}

// A firmware download or a music upload cut short on the serial line, by a cancel or by an
// exchange that stops answering: one box says that the exchange may now hold part of what
// was sent and that it is to be loaded again (a cancel's own box follows it).
TEST_F(MaintenanceTest, AnUploadCutShortSaysTheExchangeMayHoldPartOfIt) {
  WriteFile("fw.Ld", MakeFirmware().file);
  std::string music(reinterpret_cast<const char*>(g_MohWaveHeader), 44);
  music += std::string(0x10000, '\x80');
  WriteFile("musik.moh", music);
  struct Row {
    const char* name;
    int menu;
    const char* file;
    int text;
    bool cancel;
  };
  const Row rows[] = {{"firmware, no answer", 10182, "fw.Ld", MSG_LD_WRITE_CUT_SHORT, false},
                      {"firmware, cancelled", 10182, "fw.Ld", MSG_LD_WRITE_CUT_SHORT, true},
                      {"music, no answer", 10181, "musik.moh", MSG_MOH_WRITE_CUT_SHORT, false},
                      {"music, cancelled", 10181, "musik.moh", MSG_MOH_WRITE_CUT_SHORT, true}};
  // Shared pointers keep the write count and the quiet deadline alive for steps that run after
  // this loop has ended, and let the start, writing and silent steps of a row see one another's
  // values.
  auto writes = std::make_shared<int>(0);
  auto quiet = std::make_shared<std::chrono::steady_clock::time_point>();
  for (const Row& r : rows) {
    display.Then(std::string("start: ") + r.name, [this, r, writes] {
      // Clears the dropped items left by the previous row, so each row's upload starts with an
      // answering exchange.
      exchange.SetFaults({});
      *writes = MemoryWrites();
      display.messageBoxes.shown.clear();
      display.fileDialogs.QueuePath(Path(r.file));
      RunMenuCommand(r.menu);
    });
    // Acts only once at least 5 more writes than at the row's start have arrived, so the cut comes
    // in the middle of the upload.
    display.Add(std::string("writing: ") + r.name, [this, writes] { return MemoryWrites() >= *writes + 5; }, [this, r, quiet] {
      if (r.cancel) {
        app->events().Put(UI_EVENT(kit::S_CLOSE, Job()));
        return;
      }
      sim::Faults f;
      // Requests with this code and item are still taken by the simulated exchange but never
      // answered, which halts the upload at its next block.
      f.dropItems.insert({kSetAnl, 44});  // taken, and no answer
      exchange.SetFaults(f);
      *quiet = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    });
    if (!r.cancel) {
      // The block on its way when the exchange fell silent went out: its answer timer runs
      // out on the fake clock.
      display.Add(std::string("silent: ") + r.name, [quiet] { return std::chrono::steady_clock::now() > *quiet; }, [this] {
        // Moves the fake clock on by 5000 ms so that the pending answer timer runs out, instead of
        // waiting in real time.
        plat::AdvanceTime(clock, 5000);
      });
      display.Add(std::string("no answer: ") + r.name, [this] { return JobDone(); }, [this] {
        EXPECT_EQ(Status(), MsgItem(43));
      });
      Close();
    }
    // Once the window is gone, the boxes shown must be the cut-short text alone, or, for a cancel,
    // that text followed by message 148 and message 149 joined by a newline.
    display.Add(std::string("told: ") + r.name, [this] { return Job() == nullptr; }, [this, r] {
      SCOPED_TRACE(r.name);
      std::vector<std::string> want{MsgItem(r.text)};
      if (r.cancel) want.push_back(std::string(MsgItem(148)) + "\n" + MsgItem(149));
      EXPECT_EQ(Shown(), want);
    });
  }
  Run();
}

// Three YES answers lead to writing the image, switching the bank (item 45) and restarting (item
// 28). Afterwards bank 1 is active, one restart has happened and bank 1 holds the image.
TEST_F(MaintenanceTest, FirmwareDownloadThenSwitchAndRestart) {
  const Firmware fw = MakeFirmware();
  WriteFile("fw.Ld", fw.file);
  display.fileDialogs.QueuePath(Path("fw.Ld"));
  for (auto a : {kit::Answer::YES, kit::Answer::YES, kit::Answer::YES}) display.messageBoxes.QueueAnswer(a);
  Menu(10182);
  UntilDone("download", [this] {
    EXPECT_EQ(Status(), "Die Flash-Bank wurde umgeschaltet.");
    EXPECT_EQ(Received(kSetAnl, 45), 1);
    EXPECT_EQ(Received(kSetAnl, 28), 1);
  });
  Close();
  Run();
  exchange.WithMaintenance([&](sim::SimMaintenance& m) {
    EXPECT_EQ(m.ActiveBank(), 1);
    EXPECT_EQ(m.Restarts(), 1);
    EXPECT_TRUE(Bytes(m.Bank(1)) == fw.image);
  });
}

// A version without flash makes the job fail before any memory write. The YES only gets the short
// image of 128 + 4096 bytes past the size question.
TEST_F(MaintenanceTest, FirmwareIsNotWrittenIntoAnExchangeThatRunsFromEprom) {
  exchange.WithMaintenance([](sim::SimMaintenance& m) {
    sim::SimVersion v;
    v.flash = false;
    m.SetVersion(v);
  });
  WriteFile("fw.Ld", std::string(128 + 4096, 'x'));
  display.fileDialogs.QueuePath(Path("fw.Ld"));
  display.messageBoxes.QueueAnswer(kit::Answer::YES);  // a short image: load it anyway
  Menu(10182);
  UntilDone("refused", [this] {
    EXPECT_EQ(Status(), "Die \xDC" "bertragung in die Anlage ist fehlgeschlagen.");
    EXPECT_EQ(MemoryWrites(), 0);
  });
  Close();
  Run();
}

// As the file is chosen: what cannot be an image is refused with one box naming it; what may
// be a mistake is asked about; a file that is taken is open at its start.
TEST_F(MaintenanceTest, FirmwareFileSizesThatCannotBeAnImage) {
  // Sizes are measured against the 128-byte header plus the 0x100000-byte image. Only the exact
  // sum passes without a box. A bare 0x100000 or a short file is asked about. Anything larger, a
  // header alone, or an empty file is refused.
  struct Row {
    const char* what;
    long size;
    std::vector<kit::Answer> answers;
    bool started;
    int refusal;  // 0: none
  } rows[] = {
      {"larger than header and image", 128 + 0x100000 + 1, {}, false, MSG_LD_TOO_LARGE},
      {"a dump, not sent", 0x100000, {kit::Answer::NO}, false, 0},
      {"a dump, sent anyway", 0x100000, {kit::Answer::YES}, true, 0},
      {"header and image", 128 + 0x100000, {}, true, 0},
      {"a short image, not sent", 128 + 4096, {kit::Answer::NO}, false, 0},
      {"a short image, sent anyway", 128 + 4096, {kit::Answer::YES}, true, 0},
      {"one byte short", 128 + 0x100000 - 1, {kit::Answer::NO}, false, 0},
      {"one byte of image", 129, {kit::Answer::YES}, true, 0},
      {"a header alone", 128, {}, false, MSG_LD_NO_IMAGE},
      {"empty", 0, {}, false, MSG_FILE_EMPTY},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    WriteFile("f.Ld", std::string(static_cast<std::size_t>(r.size), 'x'));
    display.messageBoxes.shown.clear();
    for (auto a : r.answers) display.messageBoxes.QueueAnswer(a);
    // Checking and choosing give either an open file or null. The test closes the file itself and
    // expects its position to be at the start.
    std::FILE* f = ChooseFileToSend(CheckLdFile(Path("f.Ld").c_str()));
    EXPECT_EQ(f != nullptr, r.started);
    if (f) {
      EXPECT_EQ(std::ftell(f), 0);
      std::fclose(f);
    }
    // Every queued answer goes to one box, and a refusal adds one more before them, so the count
    // also proves that no unexpected box appeared.
    ASSERT_EQ(Shown().size(), r.answers.size() + (r.refusal ? 1 : 0));
    if (r.refusal) {
      EXPECT_EQ(Shown()[0], FormatChecked(MsgItem(r.refusal), {FmtArg(Path("f.Ld"))}));
    }
  }
}

// A file name from the file system is UTF-8; the refusal that names it shows its CP1252
// letters, as every program text is shown, and the file is still found by its bytes.
TEST_F(MaintenanceTest, RefusalsNameAUtf8FileInItsLetters) {
  // The same letters in two encodings: the UTF-8 bytes name the file on disk, and the CP1252 bytes
  // are what the boxes must show.
  const std::string utf8 = "Gr\xC3\xBC\xC3\x9F" "e";
  const std::string shown = "Gr\xFC\xDF" "e";
  WriteFile(utf8 + ".Ld", std::string(128, 'H'));
  WriteFile(utf8 + ".moh", "RIFF\x10\0\0\0WAVX");
  struct Row {
    const char* what;
    std::function<void()> act;
    std::string box;
  } const rows[] = {
      {"a firmware file that is no image", [&] { EXPECT_EQ(ChooseFileToSend(CheckLdFile(Path(utf8 + ".Ld").c_str())), nullptr); },
       FormatChecked(MsgItem(MSG_LD_NO_IMAGE), {FmtArg(Path(shown + ".Ld"))})},
      {"a file that is not there", [&] { EXPECT_EQ(ChooseFileToSend(CheckLdFile(Path(utf8 + "2.Ld").c_str())), nullptr); },
       FormatChecked(MsgItem(MSG_FILE_MISSING), {FmtArg(Path(shown + "2.Ld"))})},
      {"music on hold that is no WAVE file", [&] { EXPECT_EQ(ChooseFileToSend(CheckMohFile(Path(utf8 + ".moh").c_str())), nullptr); },
       "Die Datei " + Path(shown + ".moh") + " ist keine WAVE-Datei."},
      {"a WAVE file to convert that is not there", [&] { EXPECT_EQ(ConvertWavToMoh(Path(utf8 + ".wav").c_str()), 0); },
       "Datei existiert nicht >" + Path(shown + ".wav") + "<"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    display.messageBoxes.shown.clear();
    r.act();
    // Each action must show exactly one box, the one naming the file in its CP1252 letters.
    EXPECT_EQ(Shown(), std::vector<std::string>{r.box});
  }
}

TEST_F(MaintenanceTest, ACancelledFileDialogStartsNoJob) {
  // A path left from earlier must be emptied by each cancelled dialog, and no job state may
  // remain.
  std::strcpy(g_PathBuffer, "/tmp/last.cfg");
  for (int value : {10181, 10182, 10183, 10184, 10185}) {
    SCOPED_TRACE(value);
    display.fileDialogs.QueueCancel();
    RunMenuCommand(value);
    EXPECT_EQ(Job(), nullptr);
    EXPECT_EQ(g_JobState, JOB_NONE);
    EXPECT_STREQ(g_PathBuffer, "");
  }
}

// The checksum row's expected status is filled in at run time from the sum of bank 0, printed as
// high byte then low byte in two lowercase hex digits each. Service mode adds the release to the
// version text, and a nonzero check result gives the error status.
TEST_F(MaintenanceTest, VersionChecksumAndCheck) {
  struct Row {
    int value;
    bool service;
    std::uint8_t check;
    std::string status;
  } rows[] = {
      {10410, false, 0, "FLASH-Version V3.20"},
      {10410, true, 0, "FLASH-Version V3.20 Release 01020304"},
      {10420, false, 0, ""},
      {10430, false, 0, "Anlagenpr\xFC" "fung: OK"},
      {10430, false, 7, "Anlagenpr\xFC" "fung: Fehler gefunden"},
  };
  std::uint16_t sum = 0;
  exchange.WithMaintenance([&](sim::SimMaintenance& m) { sum = sim::SimMaintenance::Sum(m.Bank(0)); });
  char crc[40];
  std::snprintf(crc, sizeof crc, "Pr\xFC" "fsumme 0x%02x%02x", sum >> 8, sum & 0xFF);
  rows[2].status = crc;
  for (const Row& r : rows) {
    display.Then("start", [this, r] {
      g_ServiceMode = r.service;
      // The check result is set before the command starts, so the answer to that command already
      // carries it.
      exchange.WithMaintenance([&](sim::SimMaintenance& m) { m.SetCheckResult(0, r.check); });
      RunMenuCommand(r.value);
    });
    UntilDone("answer", [this, r] { EXPECT_EQ(Status(), r.status) << r.value; });
    Close();
  }
  Run();
}

// One delete request for item 44 after YES leaves the whole 64 KiB music area at 0xFF.
TEST_F(MaintenanceTest, EraseMusicOnHold) {
  display.messageBoxes.QueueAnswer(kit::Answer::YES);
  Menu(10188);
  UntilDone("erased", [this] {
    EXPECT_EQ(Status(), "Der Speicherbereich der Anlage wurde gel\xF6scht.");
    EXPECT_EQ(Received(kDelAnl, 44), 1);
  });
  Close();
  Run();
  EXPECT_EQ(Bytes(Sim(0x190000, 0x10000)), std::string(0x10000, '\xFF'));
}

// The first button press switches the bank and turns the button into a restart button. The second
// press, with two YES answers queued, sends the restart (item 28). After that the job is done and
// the button can no longer be selected.
TEST_F(MaintenanceTest, FlashWindowShowsTheBankAndSwitchesIt) {
  Menu(10187);
  // The stored window's close button says "close" from the start: the extra button tells.
  display.Add("filled", [this] { return Job() && Job()->FlashButton; }, [this] {
    CJobWindow* j = Job();
    ASSERT_NE(j, nullptr);
    EXPECT_STREQ(FindObjectByName("FLASH_AKTIV_TITEL", j)->Text(), "Aktive Flash-Bank: 0");
    EXPECT_STREQ(FindObjectByName("FLASH_VER_STRING1", j)->Text(), "V3.20");
    EXPECT_STREQ(FindObjectByName("FLASH_LAND_STRING1", j)->Text(), "D");
    EXPECT_STREQ(FindObjectByName("FLASH_OEM_STRING1", j)->Text(), "CTI");
    EXPECT_STREQ(FindObjectByName("FLASH_INTVER_STRING1", j)->Text(), "01020304");
    ASSERT_NE(j->FlashButton, nullptr);
    EXPECT_EQ(j->FlashButton->Value(), FLASH_BUTTON_SWITCH);
    static_cast<kit::Button*>(j->FlashButton)->Press();
  });
  display.Add("switched", [this] { return Job() && Job()->FlashButton && Job()->FlashButton->Value() == FLASH_BUTTON_RESTART; },
              [this] {
                EXPECT_EQ(Status(), "Die Flash-Bank wurde umgeschaltet.");
                display.messageBoxes.QueueAnswer(kit::Answer::YES);
                display.messageBoxes.QueueAnswer(kit::Answer::YES);
                static_cast<kit::Button*>(Job()->FlashButton)->Press();
              });
  // Waits for the restart request itself, since the window stays open after it.
  display.Add("restarted", [this] { return Received(kSetAnl, 28) == 1; }, [this] {
    EXPECT_EQ(Job()->Done, 1);
    EXPECT_FALSE(Job()->FlashButton->Selectable());
  });
  Close();
  Run();
  // The switch done through the window leaves bank 1 active in the simulated exchange.
  exchange.WithMaintenance([](sim::SimMaintenance& m) { EXPECT_EQ(m.ActiveBank(), 1); });
}

}  // namespace
}  // namespace shelltest
