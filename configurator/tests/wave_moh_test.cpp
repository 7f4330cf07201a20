// The WAV to music-on-hold converter: its refusals (each with its text, no .moh left), the
// output path, and converted files against a plain transcription of the resampler written
// here, apart from the converter (it shares only the coefficient table).
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/language_tables.h"
#include "common/message.h"
#include "configurator/wave_moh.h"
#include "kit/services.h"

namespace {

namespace fs = std::filesystem;

void Put16(std::string& s, unsigned v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>((v >> 8) & 0xFF);
}
void Put32(std::string& s, std::uint32_t v) {
  Put16(s, v & 0xFFFF);
  Put16(s, v >> 16);
}

struct WavSpec {
  unsigned tag = 1, channels = 1, blockAlign = 1, bits = 8;
  std::uint32_t rate = 8000;
  std::uint32_t fmtLen = 16;
  std::string beforeFmt;   // chunks between "WAVE" and "fmt "
  std::string beforeData;  // chunks between "fmt " and "data"
  std::string data;
  std::int64_t dataLen = -1;  // the length written in the "data" chunk; -1: the data's own
};

std::string Wav(const WavSpec& w) {
  std::string s = "RIFF";
  Put32(s, 0);  // the readers take the RIFF size as it stands
  s += "WAVE" + w.beforeFmt + "fmt ";
  Put32(s, w.fmtLen);
  std::string fmt;
  Put16(fmt, w.tag);
  Put16(fmt, w.channels);
  Put32(fmt, w.rate);
  Put32(fmt, w.rate * w.blockAlign);
  Put16(fmt, w.blockAlign);
  Put16(fmt, w.bits);
  fmt.resize(w.fmtLen, '\0');
  s += fmt + w.beforeData + "data";
  Put32(s, w.dataLen < 0 ? static_cast<std::uint32_t>(w.data.size()) : static_cast<std::uint32_t>(w.dataLen));
  return s + w.data;
}

std::string Chunk(const std::string& id, const std::string& body) {
  std::string s = id;
  Put32(s, static_cast<std::uint32_t>(body.size()));
  s += body;
  if (body.size() & 1) s += '\x5A';  // the pad byte
  return s;
}

// ---- the oracle ------------------------------------------------------------------------
const double kTaps[330] = {
#include "moh_filter.inc"
};

// Frames as the input's values: one int a channel (8-bit as stored, 16-bit signed).
std::vector<unsigned char> Oracle(const std::vector<std::vector<int>>& frames, int rate, int channels, int bytes) {
  const long d = 88200 / rate, e = 88200 / 8000;
  const long F = static_cast<long>(frames.size());
  const long S = (F * d + 330 + e - 1) / e;
  float x[330] = {};
  long next = 0;
  std::vector<unsigned char> out;
  for (long t = 0; static_cast<long>(out.size()) < S && out.size() < 65536; ++t) {
    if (t % d == 0 && next < F) {
      int sum = 0;
      for (int ch = 0; ch < channels; ++ch) {
        const int v = frames[static_cast<std::size_t>(next)][static_cast<std::size_t>(ch)];
        sum += bytes == 1 ? (v - 128) * 256 : v;
      }
      x[0] = static_cast<float>(sum);
      ++next;
    }
    double y = 0;
    for (int k = 0; k < 330; ++k) y += kTaps[k] * x[k];
    for (int k = 329; k > 0; --k) x[k] = x[k - 1];
    if ((t + 1) % e == 0) {
      if (channels == 2) y *= 0.5;
      long v = static_cast<long>(y);  // truncated
      if (v < -32767) v = -32767;
      if (v > 32767) v = 32767;
      out.push_back(static_cast<unsigned char>((v / 256 + 128) % 256));
    }
  }
  while (out.size() < 65536) out.push_back(128);
  return out;
}

std::string Encode(const std::vector<std::vector<int>>& frames, int bytes) {
  std::string s;
  for (const auto& f : frames)
    for (int v : f) {
      if (bytes == 1) s += static_cast<char>(v);
      else Put16(s, static_cast<unsigned>(v) & 0xFFFF);
    }
  return s;
}

struct WaveMohTest : ::testing::Test {
  kit::ScriptedMessageBoxes boxes;
  kit::ErrorSystem errors{&boxes};
  fs::path dir;
  void SetUp() override {
    char t[] = "/tmp/wave_moh_testXXXXXX";
    ASSERT_NE(mkdtemp(t), nullptr);
    dir = t;
  }
  void TearDown() override { fs::remove_all(dir); }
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
    w.data = Encode(frames, r.bytes);
    if (r.extraDataLen) w.dataLen = static_cast<std::int64_t>(w.data.size()) + r.extraDataLen;
    const std::string in = Write(std::string(r.name) + ".wav", Wav(w));
    ASSERT_EQ(ConvertWavToMoh(in.c_str()), 1);
    EXPECT_TRUE(boxes.shown.empty());
    const std::string out = (dir / (std::string(r.name) + ".moh")).string();
    const std::string moh = Read(out);
    ASSERT_EQ(moh.size(), 44u + 65536u);
    EXPECT_EQ(moh.substr(0, 44), std::string(reinterpret_cast<const char*>(g_MohWaveHeader), 44));
    const std::vector<unsigned char> want = Oracle(frames, r.rate, r.channels, r.bytes);
    const std::string samples = moh.substr(44);
    std::size_t firstDiff = 0;
    while (firstDiff < want.size() && static_cast<unsigned char>(samples[firstDiff]) == want[firstDiff]) ++firstDiff;
    EXPECT_EQ(firstDiff, want.size()) << "first differing sample";
    // Not all silence or all clipped: the input reached the output.
    EXPECT_NE(samples.find_first_not_of(std::string("\x80\x00\xFF", 3)), std::string::npos);

    std::FILE* f = std::fopen(out.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(CheckWaveStream(f), 1);
    EXPECT_EQ(std::ftell(f), 44);
    std::fclose(f);
    EXPECT_TRUE(boxes.shown.empty());
  }
}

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
    std::vector<std::string> texts;
  } rows[] = {
      {"ok", with([](WavSpec& w) { w.beforeData = Chunk("LIST", "x"); }), 1, {}},
      {"notwave", notWave, 0, {MsgItem(183)}},
      {"nofmt", with([](WavSpec& w) { w.beforeFmt = Chunk("LIST", "ab"); }), 0, {MsgItem(185)}},
      {"stereo", with([](WavSpec& w) { w.channels = 2; w.blockAlign = 2; }), 0, {MsgItem(184)}},
      {"11k", with([](WavSpec& w) { w.rate = 11025; }), 0, {MsgItem(184)}},
      {"16bit", with([](WavSpec& w) { w.blockAlign = 2; w.bits = 16; }), 0, {MsgItem(184)}},
      {"tag3", with([](WavSpec& w) { w.tag = 3; }), 0, {MsgItem(184)}},
      {"cut", Wav(moh).substr(0, 38), 0, {}},  // a read error says nothing
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    boxes.shown.clear();
    const std::string path = Write(std::string(r.name) + ".moh", r.bytes);
    std::FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(CheckWaveStream(f), r.result);
    if (r.result) {
      EXPECT_EQ(std::ftell(f), static_cast<long>(r.bytes.size() - 100));
    }
    std::fclose(f);
    EXPECT_EQ(Texts(), r.texts);
  }
}

}  // namespace
