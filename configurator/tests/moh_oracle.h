// The music-on-hold oracle: WAV files built byte by byte, a reader of their own, and a plain
// transcription of the resampler written apart from the converter (it shares only the
// coefficient table). Used by the converter's tests, its benchmarks and the tool that makes
// the golden files (configurator/tools/moh_golden.cpp).
#pragma once
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace mohoracle {

inline void Put16(std::string& s, unsigned v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>((v >> 8) & 0xFF);
}
inline void Put32(std::string& s, std::uint32_t v) {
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

inline std::string Wav(const WavSpec& w) {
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

inline std::string Chunk(const std::string& id, const std::string& body) {
  std::string s = id;
  Put32(s, static_cast<std::uint32_t>(body.size()));
  s += body;
  if (body.size() & 1) s += '\x5A';  // the pad byte
  return s;
}

// One int a channel: 8-bit values as stored (0..255), 16-bit ones signed.
using Frames = std::vector<std::vector<int>>;

inline std::string Encode(const Frames& frames, int bytes) {
  std::string s;
  for (const auto& f : frames)
    for (int v : f) {
      if (bytes == 1) s += static_cast<char>(v);
      else Put16(s, static_cast<unsigned>(v) & 0xFFFF);
    }
  return s;
}

// A deterministic test signal in integers only (the same bytes on every machine): two
// triangle waves, one low and one above the exchange's band, with noise, growing from quiet
// to past full scale so the loud end drives the filter into the clip; the channels differ.
inline Frames Signal(int rate, int channels, int bytes, int count) {
  Frames frames;
  std::uint32_t seed = 2463534242u;
  const int low = rate / 330, high = std::max(2, rate / 5200);  // periods in frames
  auto tri = [](int i, int period) {  // -1024..1024
    const int p = i % period;
    return (p < period / 2 ? p : period - p) * 4096 / period - 1024;
  };
  for (int i = 0; i < count; ++i) {
    std::vector<int> f;
    const long gain = 1 + 60L * i / count;
    for (int ch = 0; ch < channels; ++ch) {
      seed ^= seed << 13;
      seed ^= seed >> 17;
      seed ^= seed << 5;
      const int noise = static_cast<int>(seed >> 22) - 512;
      const long v = (tri(i + 7 * ch, low + ch) + tri(i, high) / 2 + noise / 4) * gain;  // up to 1664 x gain
      const long s16 = std::clamp(v, -32768L, 32767L);
      f.push_back(bytes == 1 ? static_cast<int>(s16 / 256 + 128) : static_cast<int>(s16));
    }
    frames.push_back(f);
  }
  return frames;
}

inline std::string SignalWav(int rate, int channels, int bytes, int count, const std::string& beforeData = "",
                             std::uint32_t fmtLen = 16) {
  WavSpec w;
  w.rate = static_cast<std::uint32_t>(rate);
  w.channels = static_cast<unsigned>(channels);
  w.blockAlign = static_cast<unsigned>(channels * bytes);
  w.bits = static_cast<unsigned>(8 * bytes);
  w.fmtLen = fmtLen;
  w.beforeData = beforeData;
  w.data = Encode(Signal(rate, channels, bytes, count), bytes);
  return Wav(w);
}

// The golden inputs: 8 kHz 8-bit mono, 11.025 kHz 16-bit mono (with a LIST chunk of odd
// length before the data), 44.1 kHz 16-bit stereo (an 18-byte "fmt " chunk).
struct Golden {
  const char* name;
  std::string (*wav)();
};
inline const Golden kGolden[] = {
    {"8000_8bit_mono", [] { return SignalWav(8000, 1, 1, 4000); }},
    {"11025_16bit_mono", [] { return SignalWav(11025, 1, 2, 5513, Chunk("LIST", "INFOICMTodd")); }},
    {"44100_16bit_stereo", [] { return SignalWav(44100, 2, 2, 11025, "", 18); }},
};

// ---- the resampler -----------------------------------------------------------------------
inline const double kTaps[330] = {
#include "moh_filter.inc"
};

inline std::vector<unsigned char> Resample(const Frames& frames, int rate, int channels, int bytes) {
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

// ---- a reader of its own -------------------------------------------------------------------
inline std::uint32_t Get16(const std::string& s, std::size_t at) {
  return static_cast<unsigned char>(s[at]) | static_cast<unsigned char>(s[at + 1]) << 8;
}
inline std::uint32_t Get32(const std::string& s, std::size_t at) { return Get16(s, at) | Get16(s, at + 2) << 16; }

// The .moh file of a PCM wave file the converter accepts; "" for any other.
inline std::string Moh(const std::string& wav) {
  if (wav.size() < 12 || wav.compare(0, 4, "RIFF") != 0 || wav.compare(8, 4, "WAVE") != 0) return "";
  int rate = 0, channels = 0, bytes = 0;
  bool haveFmt = false;
  for (std::size_t at = 12; at + 8 <= wav.size();) {
    const std::string id = wav.substr(at, 4);
    const std::uint32_t len = Get32(wav, at + 4);
    at += 8;
    if (!haveFmt) {
      if (id != "fmt " || len < 16 || at + 16 > wav.size()) return "";
      if (Get16(wav, at) != 1) return "";
      channels = static_cast<int>(Get16(wav, at + 2));
      rate = static_cast<int>(Get32(wav, at + 4));
      if (channels < 1) return "";
      bytes = static_cast<int>(Get16(wav, at + 12)) / channels;
      haveFmt = true;
    } else if (id == "data") {
      if ((rate != 8000 && rate != 11025 && rate != 22050 && rate != 44100) || channels > 2 || bytes < 1 || bytes > 2)
        return "";
      const std::size_t end = std::min<std::size_t>(wav.size(), at + len);
      const std::size_t block = static_cast<std::size_t>(channels * bytes);
      Frames frames;
      for (; at + block <= end; at += block) {
        std::vector<int> f;
        for (int ch = 0; ch < channels; ++ch) {
          const std::size_t p = at + static_cast<std::size_t>(ch * bytes);
          f.push_back(bytes == 1 ? static_cast<unsigned char>(wav[p]) : static_cast<std::int16_t>(Get16(wav, p)));
        }
        frames.push_back(f);
      }
      // The header, as the exchange wants it: 65580 as the RIFF size, PCM, mono, 8 kHz, 8 bit.
      static const unsigned char head[44] = {'R', 'I', 'F', 'F', 44, 0, 1, 0,   'W', 'A', 'V', 'E', 'f', 'm', 't',
                                             ' ', 16,  0,   0,   0, 1, 0, 1,   0,   64,  31,  0,   0,   64,  31,
                                             0,   0,   1,   0,   8, 0, 'd', 'a', 't', 'a', 0,   0,   1,   0};
      const std::vector<unsigned char> samples = Resample(frames, rate, channels, bytes);
      return std::string(reinterpret_cast<const char*>(head), 44) + std::string(samples.begin(), samples.end());
    }
    at += len + (len & 1);
  }
  return "";
}

}  // namespace mohoracle
