/*
 * Converts a PCM wave file into a .moh file and checks files of that kind. ReadWaveHeader walks
 * the RIFF chunks to fmt and then data, leaving the stream at the first sample. ConvertWavToMoh
 * refuses what it cannot read, derives the output path and asks before replacing a file. It then
 * writes the fixed header followed by the 65,536 bytes Resample produces. MohFileProblem and
 * CheckWaveStream accept only a file already in the target form.
 */
#include "configurator/wave_moh.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "common/file_check.h"
#include "common/language_tables.h"
#include "common/message.h"
#include "configurator/job_window.h"
#include "kit/encoding.h"
#include "platform/files.h"

const unsigned char g_MohWaveHeader[MOH_HEADER_SIZE] = {
    'R', 'I', 'F', 'F', 0x2C, 0x00, 0x01, 0x00,  // 65580: the length of the whole file
    'W', 'A', 'V', 'E', 'f', 'm', 't', ' ',
    16, 0, 0, 0, 1, 0, 1, 0,                       // PCM, mono
    0x40, 0x1F, 0, 0, 0x40, 0x1F, 0, 0,            // 8000 samples and bytes per second
    1, 0, 8, 0, 'd', 'a', 't', 'a',
    0x00, 0x00, 0x01, 0x00,                        // 65536 bytes of data
};

const double g_MohFilter[MOH_TAPS] = {
#include "moh_filter.inc"
};

namespace {

constexpr int CLOCK = 88200;
constexpr int MOH_RATE = 8000;

std::uint32_t Le32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint16_t Le16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

bool ReadExact(std::FILE* f, unsigned char* p, std::size_t n) { return std::fread(p, 1, n, f) == n; }

// Skips n bytes, false when the file ends first.
bool Skip(std::FILE* f, std::uint32_t n) {
  unsigned char scrap[512];
  // Reads and discards in steps of at most 512 bytes; a short read means the file ended first.
  while (n > 0) {
    const std::size_t step = n < sizeof scrap ? n : sizeof scrap;
    if (std::fread(scrap, 1, step, f) != step) return false;
    n -= static_cast<std::uint32_t>(step);
  }
  return true;
}

// The bytes the file still holds from the current position.
std::uint32_t Remaining(std::FILE* f) {
  const long here = std::ftell(f);
  // Gives 0 when the position or the end cannot be found, and restores the position so that
  // reading goes on from where it was.
  if (here < 0 || std::fseek(f, 0, SEEK_END) != 0) return 0;
  const long end = std::ftell(f);
  std::fseek(f, here, SEEK_SET);
  return end > here ? static_cast<std::uint32_t>(end - here) : 0;
}

void Error(const std::string& text) { ShowMessageText(0, MSG_KIND_ERROR, text); }

}  // namespace

WaveHeader ReadWaveHeader(std::FILE* f, WaveFormat& w) {
  unsigned char head[12];
  if (!ReadExact(f, head, 12) || std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WAVE", 4) != 0)
    return WaveHeader::NotWave;
  unsigned char chunk[8];
  if (!ReadExact(f, chunk, 8) || std::memcmp(chunk, "fmt ", 4) != 0) return WaveHeader::NoFmt;
  const std::uint32_t fmtLen = Le32(chunk + 4);
  unsigned char fmt[18] = {};
  // At most 18 bytes of the fmt chunk are kept, and the rest plus a pad byte for an odd length is
  // skipped: a length of 17 reads 17 and skips 1, and a length of 40 reads 18 and skips 22.
  const std::uint32_t take = fmtLen < 18 ? fmtLen : 18;
  if (take < 16) return WaveHeader::NoFmt;  // too short to name the format
  if (!ReadExact(f, fmt, take) || !Skip(f, fmtLen - take + (fmtLen & 1))) return WaveHeader::ReadError;
  w.FormatTag = Le16(fmt);
  w.Channels = Le16(fmt + 2);
  w.SamplesPerSec = Le32(fmt + 4);
  w.BytesPerSec = Le32(fmt + 8);
  w.BlockAlign = Le16(fmt + 12);
  w.BitsPerSample = Le16(fmt + 14);
  for (;;) {
    if (!ReadExact(f, chunk, 8)) return WaveHeader::ReadError;
    const std::uint32_t len = Le32(chunk + 4);
    if (std::memcmp(chunk, "data", 4) == 0) {
      const std::uint32_t held = Remaining(f);
      w.DeclaredLength = len;
      // The data length is cut to what the file really holds, so a header claiming more cannot
      // send the reader past the end; DeclaredLength keeps the claim.
      w.DataLength = len < held ? len : held;
      return WaveHeader::Ok;
    }
    // Chunks are padded to an even length.
    if (len > 0xFFFFFFFEu || !Skip(f, len + (len & 1))) return WaveHeader::ReadError;
  }
}

std::string MohFileProblem(std::FILE* f, const std::string& name, WaveFormat& w) {
  const auto named = [&name](int msg) { return FormatChecked(MsgItem(msg), {FmtArg(kit::FileNameText(name))}); };
  if (!f) return named(104);
  switch (ReadWaveHeader(f, w)) {
    case WaveHeader::NotWave: return named(MSG_MOH_NOT_WAVE);
    case WaveHeader::NoFmt: return named(MSG_MOH_NO_FMT);
    case WaveHeader::ReadError: return named(MSG_MOH_CUT_HEADER);
    case WaveHeader::Ok: break;
  }
  // Only the form written here passes: PCM, one channel, 8000 samples per second and one byte per
  // frame.
  if (w.FormatTag != 1 || w.Channels != 1 || w.SamplesPerSec != MOH_RATE || w.BlockAlign != 1)
    return named(MSG_MOH_WRONG_FORMAT);
  return "";
}

int CheckWaveStream(std::FILE* f, const std::string& name) {
  WaveFormat w;
  const std::string problem = MohFileProblem(f, name, w);
  if (problem.empty()) return 1;
  Error(problem);
  return 0;
}

std::string MohPathOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  const std::size_t dot = path.find_last_of('.');
  // A dot before the last slash, or no dot at all, gives no name: "a.b/c" and "c" both give "".
  // Likewise "x.moh" gives "" because it would replace its own input, while "d/x.wav" gives
  // "d/x.moh".
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  std::string out = path.substr(0, dot) + ".moh";
  return out == path ? "" : out;
}

namespace {

// The resampler over the input's frames; returns the 65,536 output bytes.
std::vector<unsigned char> Resample(std::FILE* f, const WaveFormat& w) {
  // Both rates run on one clock of 88200 ticks per second: a frame enters every d ticks, and a
  // byte is taken every e ticks. For example, 44100 Hz gives d = 2 and e = 11, so 5.5 frames go in
  // for each byte out.
  const int d = CLOCK / static_cast<int>(w.SamplesPerSec);
  const int e = CLOCK / MOH_RATE;
  const int bytesPerChannel = w.BlockAlign / w.Channels;
  const std::uint64_t frames = w.DataLength / w.BlockAlign;
  // This is enough output for every frame plus the filter's length to pass through, rounded up to
  // whole outputs.
  const std::uint64_t limit = (frames * static_cast<std::uint64_t>(d) + MOH_TAPS + e - 1) / e;
  std::vector<unsigned char> out;
  out.reserve(MOH_SAMPLES);
  float x[MOH_TAPS] = {};
  std::uint64_t read = 0;
  std::vector<unsigned char> frame(w.BlockAlign);
  bool ended = false;
  for (std::uint64_t t = 0; out.size() < limit && out.size() < MOH_SAMPLES; ++t) {
    // x[0] keeps its value between frames, so each input sample is held for d ticks until the next
    // one replaces it.
    if (t % static_cast<std::uint64_t>(d) == 0 && read < frames && !ended) {
      if (!ReadExact(f, frame.data(), frame.size())) {
        ended = true;  // the file ends early: the samples so far stand
      } else {
        ++read;
        int sum = 0;
        for (int ch = 0; ch < w.Channels; ++ch) {
          const unsigned char* p = frame.data() + ch * bytesPerChannel;
          // 8-bit samples are unsigned around 128 and are moved into the signed 16-bit range,
          // while 16-bit ones are read as signed little-endian; two channels are added here and
          // halved after filtering.
          sum += bytesPerChannel == 1 ? (p[0] - 128) * 256 : static_cast<std::int16_t>(Le16(p));
        }
        x[0] = static_cast<float>(sum);
      }
    }
    double y = 0.0;
    for (int k = 0; k < MOH_TAPS; ++k)
      if (x[k] != 0.0f) y += g_MohFilter[k] * x[k];
    for (int k = MOH_TAPS - 1; k > 0; --k) x[k] = x[k - 1];
    if ((t + 1) % static_cast<std::uint64_t>(e) == 0) {
      if (w.Channels == 2) y *= 0.5;
      // The value is cut toward zero, clamped to ±32767 and reduced to its high byte around 128:
      // -32767 gives 1, 0 gives 128 and 32767 gives 255.
      double tv = std::trunc(y);
      if (tv < -32767.0) tv = -32767.0;
      if (tv > 32767.0) tv = 32767.0;
      const int v = static_cast<int>(tv);
      out.push_back(static_cast<unsigned char>((v / 256 + 128) & 0xFF));
    }
  }
  // Short input is padded with 128, the unsigned midpoint, up to the fixed length the header
  // declares.
  out.resize(MOH_SAMPLES, 128);
  return out;
}

}  // namespace

int ConvertWavToMoh(const char* path) {
  // A path with no dot anywhere is refused before anything is opened.
  if (!path || !std::strchr(path, '.')) return 0;
  // A named pipe, a device or a folder is refused at once, and so is a file larger than a
  // RIFF file can be.
  std::FILE* f = plat::OpenInputStream(path, WAV_FILE_MAX_SIZE);
  if (!f) {
    Error(FormatChecked("Datei existiert nicht >%s<", {FmtArg(kit::FileNameText(path))}));
    return 0;
  }
  WaveFormat w;
  const WaveHeader h = ReadWaveHeader(f, w);
  const char* refusal = nullptr;
  // The checks run in order, so only the first problem is shown. The conversion accepts 8000,
  // 11025, 22050 or 44100 Hz, one or two channels and one or two bytes per channel.
  if (h == WaveHeader::NotWave) refusal = "Keine WAVE Datei";
  else if (h == WaveHeader::NoFmt) refusal = "fmt Chunck fehlt";
  else if (h == WaveHeader::ReadError) refusal = MsgItem(717);
  else if (w.FormatTag != 1) refusal = "Kein WAVE_FORMAT_PCM format";
  else if (w.SamplesPerSec != 8000 && w.SamplesPerSec != 11025 && w.SamplesPerSec != 22050 && w.SamplesPerSec != 44100)
    refusal = "Unbekannte Abtastfrequenz";
  else if (w.Channels != 1 && w.Channels != 2) refusal = "Unbekannte Kanal Anzahl";
  else if (w.BlockAlign / w.Channels != 1 && w.BlockAlign / w.Channels != 2) refusal = "Unbekannte Anzahl Bytes pro Kanal";
  if (refusal) {
    std::fclose(f);
    Error(refusal);
    return 0;
  }
  const std::string out = MohPathOf(path);
  if (out.empty()) {
    std::fclose(f);
    Error(FormatChecked(MsgItem(718), {FmtArg(kit::FileNameText(path))}));
    return 0;
  }
  // A .moh file of that name is replaced only when the user agrees.
  if (!MayReplaceFile(out)) {
    std::fclose(f);
    return 0;
  }
  std::vector<unsigned char> samples = Resample(f, w);
  std::fclose(f);
  std::string bytes(reinterpret_cast<const char*>(g_MohWaveHeader), MOH_HEADER_SIZE);
  // Bytes 20 and 21 take the input's format tag, which the checks above hold to 1.
  bytes[20] = static_cast<char>(w.FormatTag & 0xFF);
  bytes[21] = static_cast<char>(w.FormatTag >> 8);
  bytes.append(reinterpret_cast<const char*>(samples.data()), samples.size());
  if (!plat::AtomicSave(out, bytes, nullptr)) {
    // When the save fails, the message names the output path, not the input.
    Error(FormatChecked("Kann Datei nicht \xF6" "ffnen >%s<\n", {FmtArg(kit::FileNameText(out))}));
    return 0;
  }
  return 1;
}
