// Music on hold: the .moh file layout (a RIFF/WAVE file of 65,536 unsigned 8-bit samples at
// 8 kHz), the check before it is sent, and the conversion of a PCM .wav file to it.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

inline constexpr int MOH_HEADER_SIZE = 44;
inline constexpr std::uint32_t MOH_SAMPLES = 65536;
extern const unsigned char g_MohWaveHeader[MOH_HEADER_SIZE];
// No wave file is larger: "RIFF", its 32-bit size and that many bytes.
inline constexpr std::uint64_t WAV_FILE_MAX_SIZE = 8ull + 0xFFFFFFFFull;

// What the header of a wave file says.
struct WaveFormat {
  std::uint16_t FormatTag = 0, Channels = 0, BlockAlign = 0, BitsPerSample = 0;
  std::uint32_t SamplesPerSec = 0, BytesPerSec = 0;
  std::uint32_t DataLength = 0;      // bytes of the "data" chunk (cut to what the file holds)
  std::uint32_t DeclaredLength = 0;  // what the "data" chunk's header says it holds
};
enum class WaveHeader { Ok, NotWave, NoFmt, ReadError };

// Reads "RIFF", "WAVE", the "fmt " chunk (18 bytes of it when longer) and skips the chunks
// up to "data" (pad bytes included); positioned at the data when Ok. A file that ends before
// "data" is a read error.
WaveHeader ReadWaveHeader(std::FILE* f, WaveFormat& format);

// Texts of the music-on-hold file's check (MSG_TABELLE), each naming the file.
inline constexpr int MSG_MOH_NOT_WAVE = 704, MSG_MOH_NO_FMT = 705, MSG_MOH_WRONG_FORMAT = 706,
                     MSG_MOH_CUT_HEADER = 707;

// Why the exchange cannot take the open file as music on hold (PCM, mono, 8000 per second, one
// byte a sample), as one text that names the file; "" when it can, positioned at the data
// and with its format read.
std::string MohFileProblem(std::FILE* f, const std::string& name, WaveFormat& format);
// The same check with the refusal shown in one box: 1 when the exchange can take the file.
int CheckWaveStream(std::FILE* f, const std::string& name);

// The 330 filter coefficients of the resampler.
inline constexpr int MOH_TAPS = 330;
extern const double g_MohFilter[MOH_TAPS];

// Converts the .wav file into a .moh file beside it (the name's extension replaced); every
// refusal shows its message and leaves no .moh file. 1 when the file was written.
int ConvertWavToMoh(const char* path);
// The output path of an input path: everything from the file name's last '.' replaced by
// ".moh"; "" when the file name has no '.' (a dotted folder does not count) or the result is
// the input itself.
std::string MohPathOf(const std::string& path);
