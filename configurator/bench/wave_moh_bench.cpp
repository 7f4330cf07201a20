// Converting a 10-second 44.1 kHz 16-bit stereo WAV file to music on hold, against the 10 s
// the file plays. The .moh holds 65,536 samples (8.192 s), so the converter stops reading
// there: the ratio is the time per 10 s of input it was given, not per second it used.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "configurator/wave_moh.h"
#include "kit/services.h"
#include "moh_oracle.h"

namespace {

TEST(WaveMohBench, TenSecondsOfStereo) {
  kit::ScriptedMessageBoxes boxes;
  kit::ErrorSystem errors{&boxes};
  char t[] = "/tmp/wave_moh_benchXXXXXX";
  ASSERT_NE(mkdtemp(t), nullptr);
  const std::filesystem::path dir = t;
  const std::string in = (dir / "ten.wav").string();
  std::ofstream(in, std::ios::binary) << mohoracle::SignalWav(44100, 2, 2, 441000);
  const auto start = std::chrono::steady_clock::now();
  const int done = ConvertWavToMoh(in.c_str());
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(done, 1);
  EXPECT_TRUE(boxes.shown.empty());
  EXPECT_EQ(std::filesystem::file_size(dir / "ten.moh"), 44u + 65536u);
  std::printf("conversion of 10 s of 44.1 kHz 16-bit stereo: %.3f s; ratio %.4f\n", seconds, seconds / 10.0);
  ::testing::Test::RecordProperty("milliseconds", static_cast<int>(seconds * 1000));
  std::filesystem::remove_all(dir);
}

}  // namespace
