// The WAV to music-on-hold converter: its refusals (each with its text, no .moh left), the
// output path, converted files against the oracle (moh_oracle.h) and against golden files,
// and a file made by another program (sox).
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "common/format.h"
#include "common/language_tables.h"
#include "common/message.h"
#include "configurator/wave_moh.h"
#include "kit/services.h"
#include "kit/storage.h"
#include "moh_oracle.h"

namespace {

namespace fs = std::filesystem;

using mohoracle::Chunk;
using mohoracle::Wav;
using mohoracle::WavSpec;

struct WaveMohTest : ::testing::Test {
  kit::ScriptedMessageBoxes boxes;
  kit::ErrorSystem errors{&boxes};
  fs::path dir;
  // The shipped German texts, so that a refusal's text is the one the user reads.
  std::unique_ptr<kit::Storage> language;
  void SetUp() override {
    char t[] = "/tmp/wave_moh_testXXXXXX";
    ASSERT_NE(mkdtemp(t), nullptr);
    dir = t;
    language = std::make_unique<kit::Storage>(CTI_PROGRAM_DIR "/Tarvel98.GER");
    ASSERT_TRUE(language->Ok()) << language->Error();
    g_MsgTable = language->LoadStringTable("MSG_TABELLE");
  }
  void TearDown() override {
    delete g_MsgTable;
    g_MsgTable = nullptr;
    fs::remove_all(dir);
  }
  std::string Write(const std::string& name, const std::string& bytes) {
    const fs::path p = dir / name;
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
    return p.string();
  }
  static std::string Read(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
  }
  // The music-on-hold download takes the file: its check, silent, positioned at the data.
  void ExpectPassesCheck(const std::string& path, long dataAt) {
    boxes.shown.clear();
    std::FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr) << path;
    EXPECT_EQ(CheckWaveStream(f, path), 1) << path;
    EXPECT_EQ(std::ftell(f), dataAt) << path;
    std::fclose(f);
    EXPECT_TRUE(boxes.shown.empty()) << path;
  }
  std::vector<std::string> Texts() const {
    std::vector<std::string> t;
    for (const auto& b : boxes.shown) t.push_back(b.text);
    return t;
  }
};

TEST_F(WaveMohTest, RefusalsShowTheirTextAndLeaveNoMoh) {
  const std::string eightBit(400, '\x90');
  struct Row {
    const char* name;
    std::string bytes;
    std::string text;
  };
  WavSpec ok;
  ok.data = eightBit;
  auto with = [&](auto change) {
    WavSpec w = ok;
    change(w);
    return Wav(w);
  };
  std::string notRiff = Wav(ok);
  notRiff[0] = 'X';
  std::string notWave = Wav(ok);
  notWave[8] = 'X';
  const std::string full = with([](WavSpec& w) { w.beforeData = Chunk("LIST", "abcdef"); });
  const Row rows[] = {
      {"48khz", with([](WavSpec& w) { w.rate = 48000; }), "Unbekannte Abtastfrequenz"},
      {"22khz1", with([](WavSpec& w) { w.rate = 22051; }), "Unbekannte Abtastfrequenz"},
      {"3ch", with([](WavSpec& w) { w.channels = 3; w.blockAlign = 3; }), "Unbekannte Kanal Anzahl"},
      {"24bit", with([](WavSpec& w) { w.blockAlign = 3; w.bits = 24; }), "Unbekannte Anzahl Bytes pro Kanal"},
      {"24bit2", with([](WavSpec& w) { w.channels = 2; w.blockAlign = 6; w.bits = 24; }),
       "Unbekannte Anzahl Bytes pro Kanal"},
      {"float", with([](WavSpec& w) { w.tag = 3; w.blockAlign = 4; w.bits = 32; }), "Kein WAVE_FORMAT_PCM format"},
      {"ext", with([](WavSpec& w) { w.tag = 0xFFFE; w.fmtLen = 40; w.blockAlign = 2; w.bits = 16; }),
       "Kein WAVE_FORMAT_PCM format"},
      {"listfirst", with([](WavSpec& w) { w.beforeFmt = Chunk("LIST", "info"); }), "fmt Chunck fehlt"},
      {"shortfmt", with([](WavSpec& w) { w.fmtLen = 14; }), "fmt Chunck fehlt"},
      {"notriff", notRiff, "Keine WAVE Datei"},
      {"notwave", notWave, "Keine WAVE Datei"},
      {"empty", "", "Keine WAVE Datei"},
      // Ends inside the chunk before "data", and inside the "data" chunk's own head.
      {"cut1", full.substr(0, 40), MsgItem(717)},
      {"cut2", full.substr(0, full.find("data") + 6), MsgItem(717)},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    boxes.shown.clear();
    const std::string in = Write(std::string(r.name) + ".wav", r.bytes);
    EXPECT_EQ(ConvertWavToMoh(in.c_str()), 0);
    EXPECT_EQ(Texts(), std::vector<std::string>{r.text});
    EXPECT_FALSE(fs::exists(dir / (std::string(r.name) + ".moh")));
    EXPECT_EQ(Read(in), r.bytes);
  }
}

TEST_F(WaveMohTest, OutputPathUsesTheFileNamesLastDot) {
  struct Row {
    const char* in;
    const char* out;
  } rows[] = {
      {"/a/b.wav", "/a/b.moh"},           {"/a.d/b.wav", "/a.d/b.moh"},   {"/a/b.x.wav", "/a/b.x.moh"},
      {"b.WAV", "b.moh"},                 {"/a/.wav", "/a/.moh"},         {"/a.d/b", ""},
      {"/a/b.moh", ""},                   {"b", ""},
  };
  for (const Row& r : rows) EXPECT_EQ(MohPathOf(r.in), r.out) << r.in;

  WavSpec w;
  w.data = std::string(100, '\x80');
  // A dotted folder and a file name without a dot: nothing is written beside or above it.
  const std::string plain = Write("sounds.v1/tune", Wav(w));
  EXPECT_EQ(ConvertWavToMoh(plain.c_str()), 0);
  EXPECT_EQ(Texts(), std::vector<std::string>{FormatChecked(MsgItem(718), {FmtArg(plain)})});
  EXPECT_FALSE(fs::exists(dir / "sounds.moh"));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir / "sounds.v1"), fs::directory_iterator()), 1);
  // A .moh input would be overwritten by its own conversion.
  boxes.shown.clear();
  const std::string wav = Wav(w);
  const std::string moh = Write("tune.moh", wav);
  EXPECT_EQ(ConvertWavToMoh(moh.c_str()), 0);
  EXPECT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(Read(moh), wav);
  // A missing file names itself.
  boxes.shown.clear();
  const std::string missing = (dir / "none.wav").string();
  EXPECT_EQ(ConvertWavToMoh(missing.c_str()), 0);
  EXPECT_EQ(Texts(), std::vector<std::string>{"Datei existiert nicht >" + missing + "<"});
  EXPECT_FALSE(fs::exists(dir / "none.moh"));
  // No file to read, refused at once: a named pipe without a writer, a folder, a device.
  const std::string pipe = (dir / "pipe.wav").string();
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  fs::create_directory(dir / "folder.wav");
  fs::create_symlink("/dev/zero", dir / "device.wav");
  for (const std::string& other : {pipe, (dir / "folder.wav").string(), (dir / "device.wav").string()}) {
    SCOPED_TRACE(other);
    boxes.shown.clear();
    EXPECT_EQ(ConvertWavToMoh(other.c_str()), 0);
    EXPECT_EQ(Texts(), std::vector<std::string>{"Datei existiert nicht >" + other + "<"});
  }
  EXPECT_FALSE(fs::exists(dir / "pipe.moh"));
  EXPECT_FALSE(fs::exists(dir / "folder.moh"));
}

TEST_F(WaveMohTest, ConvertedFilesMatchTheOracleAndPassTheCheck) {
  struct Row {
    const char* name;
    int rate, channels, bytes;
    int frames;
    std::string beforeData;
    std::int64_t extraDataLen;  // the "data" chunk claims this many bytes beyond the file's end
  } rows[] = {
      {"m8", 8000, 1, 1, 2000, Chunk("LIST", "odd"), 0},
      {"m11", 11025, 1, 2, 1500, "", 0},
      {"s44", 44100, 2, 2, 3000, Chunk("fact", "abcde") + Chunk("junk", ""), 0},
      {"s22cut", 22050, 2, 1, 900, "", 1000},
      {"long8", 8000, 1, 1, 70000, "", 0},  // more than 65,536 output samples
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    boxes.shown.clear();
    std::vector<std::vector<int>> frames;
    unsigned seed = 12345;
    for (int i = 0; i < r.frames; ++i) {
      std::vector<int> f;
      for (int ch = 0; ch < r.channels; ++ch) {
        seed = seed * 1103515245u + 12345u;
        // A loud square wave with noise: full-scale steps drive the filter past the clip.
        const int square = (i / 37) % 2 ? 1 : -1;
        if (r.bytes == 1) f.push_back(std::clamp(128 + square * 127 + static_cast<int>(seed >> 28) - 8, 0, 255));
        else f.push_back(std::clamp(square * 32767 + static_cast<int>(seed >> 20) - 2048, -32768, 32767));
      }
      frames.push_back(f);
    }
    WavSpec w;
    w.rate = static_cast<std::uint32_t>(r.rate);
    w.channels = static_cast<unsigned>(r.channels);
    w.blockAlign = static_cast<unsigned>(r.channels * r.bytes);
    w.bits = static_cast<unsigned>(8 * r.bytes);
    w.beforeData = r.beforeData;
    w.data = mohoracle::Encode(frames, r.bytes);
    if (r.extraDataLen) w.dataLen = static_cast<std::int64_t>(w.data.size()) + r.extraDataLen;
    const std::string in = Write(std::string(r.name) + ".wav", Wav(w));
    ASSERT_EQ(ConvertWavToMoh(in.c_str()), 1);
    EXPECT_TRUE(boxes.shown.empty());
    const std::string out = (dir / (std::string(r.name) + ".moh")).string();
    const std::string moh = Read(out);
    ASSERT_EQ(moh.size(), 44u + 65536u);
    EXPECT_EQ(moh.substr(0, 44), std::string(reinterpret_cast<const char*>(g_MohWaveHeader), 44));
    const std::vector<unsigned char> want = mohoracle::Resample(frames, r.rate, r.channels, r.bytes);
    const std::string samples = moh.substr(44);
    std::size_t firstDiff = 0;
    while (firstDiff < want.size() && static_cast<unsigned char>(samples[firstDiff]) == want[firstDiff]) ++firstDiff;
    EXPECT_EQ(firstDiff, want.size()) << "first differing sample";
    // Not all silence or all clipped: the input reached the output.
    EXPECT_NE(samples.find_first_not_of(std::string("\x80\x00\xFF", 3)), std::string::npos);

    ExpectPassesCheck(out, 44);
  }
}

// Each refusal is one box that names the file, a header cut short included.
TEST_F(WaveMohTest, CheckRefusesWhatTheExchangeCannotPlay) {
  WavSpec moh;
  moh.data = std::string(100, '\x80');
  auto with = [&](auto change) {
    WavSpec w = moh;
    change(w);
    return Wav(w);
  };
  std::string notWave = Wav(moh);
  notWave[8] = 'X';
  struct Row {
    const char* name;
    std::string bytes;
    int result;
    int text;  // 0: none
  } rows[] = {
      {"ok", with([](WavSpec& w) { w.beforeData = Chunk("LIST", "x"); }), 1, 0},
      {"notwave", notWave, 0, MSG_MOH_NOT_WAVE},
      {"nofmt", with([](WavSpec& w) { w.beforeFmt = Chunk("LIST", "ab"); }), 0, MSG_MOH_NO_FMT},
      {"stereo", with([](WavSpec& w) { w.channels = 2; w.blockAlign = 2; }), 0, MSG_MOH_WRONG_FORMAT},
      {"11k", with([](WavSpec& w) { w.rate = 11025; }), 0, MSG_MOH_WRONG_FORMAT},
      {"16bit", with([](WavSpec& w) { w.blockAlign = 2; w.bits = 16; }), 0, MSG_MOH_WRONG_FORMAT},
      {"tag3", with([](WavSpec& w) { w.tag = 3; }), 0, MSG_MOH_WRONG_FORMAT},
      {"cut", Wav(moh).substr(0, 38), 0, MSG_MOH_CUT_HEADER},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    boxes.shown.clear();
    const std::string path = Write(std::string(r.name) + ".moh", r.bytes);
    std::FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(CheckWaveStream(f, path), r.result);
    if (r.result) {
      EXPECT_EQ(std::ftell(f), static_cast<long>(r.bytes.size() - 100));
    }
    std::fclose(f);
    std::vector<std::string> want;
    if (r.text) want.push_back(FormatChecked(MsgItem(r.text), {FmtArg(path)}));
    EXPECT_EQ(Texts(), want);
  }
}

// The golden files in tests/data/moh came from the oracle, which links nothing of the
// program. After a deliberate change to the resampler's arithmetic or to the inputs, write
// them anew with
//   cmake --build build/asan --target moh_golden && build/asan/tests/moh_golden configurator/tests/data/moh
// and say in the commit why the bytes changed.
TEST_F(WaveMohTest, ConversionsEqualTheGoldenFiles) {
  for (const mohoracle::Golden& g : mohoracle::kGolden) {
    SCOPED_TRACE(g.name);
    const std::string base = std::string(CTI_TEST_DATA_DIR) + "/moh/" + g.name;
    const std::string wav = Read(base + ".wav"), golden = Read(base + ".moh");
    ASSERT_EQ(golden.size(), 44u + 65536u);
    // The oracle still makes them: they can be regenerated.
    EXPECT_TRUE(g.wav() == wav);
    EXPECT_TRUE(mohoracle::Moh(wav) == golden);
    const std::string in = Write(std::string(g.name) + ".wav", wav);
    ASSERT_EQ(ConvertWavToMoh(in.c_str()), 1);
    const std::string moh = Read((dir / (std::string(g.name) + ".moh")).string());
    ASSERT_EQ(moh.size(), golden.size());
    std::size_t firstDiff = 0;
    while (firstDiff < moh.size() && moh[firstDiff] == golden[firstDiff]) ++firstDiff;
    EXPECT_EQ(firstDiff, golden.size()) << "first differing byte";
  }
}

// A file written by another program: sox's own header passes the download's check, and its
// conversion equals the oracle's and passes too. scripts/setup installs sox.
TEST_F(WaveMohTest, AFileMadeBySoxPassesTheCheckAndConverts) {
  ASSERT_EQ(std::system("sox --version >/dev/null 2>&1"), 0) << "sox is not installed (scripts/setup installs it)";
  const std::string in = (dir / "sox.wav").string();
  const std::string cmd = "sox -D -n -r 8000 -b 8 -c 1 -e unsigned-integer '" + in +
                          "' synth 1.5 sine 440 sine 3400 remix - gain -n -1 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  const std::string wav = Read(in);
  ASSERT_GT(wav.size(), 12000u);
  ExpectPassesCheck(in, static_cast<long>(wav.size() - 12000));
  ASSERT_EQ(ConvertWavToMoh(in.c_str()), 1);
  const std::string out = (dir / "sox.moh").string();
  EXPECT_TRUE(Read(out) == mohoracle::Moh(wav));
  ExpectPassesCheck(out, 44);
}

}  // namespace
