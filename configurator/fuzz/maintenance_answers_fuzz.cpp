// Arbitrary answers of the exchange to the maintenance jobs: memory, firmware and music-on-hold
// reads and writes, the ISDN raw download, erasing, version, checksum and check, the error log,
// the flash window, the remote-maintenance session and ANL item 12. Each input opens one job as
// its menu command does (its file chosen in a folder of its own: reads write beside a dump that
// exists, writes read a small image) and plays steps: frames through the main window or
// straight to the job's handler, with any type, item and data, of any length and cut anywhere;
// raw blocks; time passing; the answers to the questions; the user closing the window or
// pressing the flash window's button.
//
// Beyond what the sanitizers see (the bytes of a frame that did not arrive are poisoned), the
// jobs must ask only for addresses of their range, send only blocks inside it that carry the
// file's bytes for their addresses, never write more than the range to the file, leave the
// chosen file as it was unless the whole range arrived, and leave no file behind once the
// window is closed.
//
// Input: byte 0 the job (kJobs), byte 1 the setup (bits 0-1 the link mode, 2 service mode,
// 3 the chosen file cannot be opened, 4 a read skips to the ends of its ranges); then steps,
// each a step byte and its operands (Step).
#include <dirent.h>
#include <sanitizer/asan_interface.h>
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>

#include "fuzz_shell.h"
#include "configurator/error_log.h"
#include "configurator/job_state.h"
#include "configurator/job_window.h"
#include "configurator/maintenance_jobs.h"
#include "configurator/wave_moh.h"
#include "exchange_link/cti_frame.h"
#include "exchange_link/cti_session.h"
#include "exchange_link/cti_transport.h"
#include "platform/heap.h"

namespace {

using fuzzshell::Drain;
using fuzzshell::g_App;
using fuzzshell::g_Display;
using fuzzshell::Input;

constexpr std::uint16_t kJobs[] = {JOB_ANL_VERSION, JOB_ANL_CRC,  JOB_ANL_CHECK, JOB_FEHLERPROTOKOLL_READ,
                                   JOB_MOH_WRITE,   JOB_LD_WRITE, JOB_MOH_READ,  JOB_LD_READ,
                                   JOB_MEM_READ,    JOB_MOH_ERASE, JOB_LD_ERASE, JOB_FLASH_INFO,
                                   JOB_FWZ_START,   JOB_FWZ_END,  JOB_ANL_ITEM0C};
constexpr unsigned char kModes[] = {CTI_MODE_SERIAL, CTI_MODE_DDE, CTI_MODE_CAPI_DIAL, CTI_MODE_CAPI_WAIT};
// The answers the jobs tell apart (GET, SET, DEL answers, the errors, the exchange's DEL);
// any other byte is taken as it is.
constexpr unsigned char kTypes[] = {0x18, 0x19, 0x1B, 0x1C, 0x1D, 0x1E, 0x13, 0x10, 0x11};
// The items of the maintenance jobs and of the session; any other byte as it is.
constexpr unsigned char kItems[] = {3, 25, 26, 27, 44, 45, 46, 47, 0, 12, 24, 30, 32, 36, 29, 35, 38};

constexpr std::uint8_t kOldDump[] = "the dump chosen before";

std::string g_Dir;        // the chosen files
std::string g_DumpPath;   // what a read was told to write
std::string g_MohPath;    // a music-on-hold file that passes the check
std::string g_LdPath;     // a short firmware image
std::string g_Missing;    // a file in a folder that does not exist
std::string g_Moh, g_Ld;  // their contents

// The job of the input and its range; what it sent is checked against it.
struct Range {
  std::uint32_t start = 0, end = 0;  // the written or read range, end exclusive
  std::uint32_t start2 = 0, end2 = 0;  // the second range of a memory read
  long fileMax = 0;  // what a read may write to its file
  const std::string* image = nullptr;  // what a write sends: its bytes from imageAt on
  long imageAt = 0;
  bool In(std::uint32_t a, std::uint32_t n) const {
    const auto inside = [&](std::uint32_t s, std::uint32_t e) { return a >= s && a <= e && n <= e - a; };
    return inside(start, end) || (end2 && inside(start2, end2));
  }
};
Range g_Range;
// A read let skip most of its range (setup bit 4), so that its end is in reach: the skipped
// bytes are missing from the file.
bool g_SkipAhead = false;
std::string g_SkipFile;  // the read's file the skip was made for (a job started again begins anew)
long g_Skipped = 0;
long FileMax() { return g_Range.fileMax - g_Skipped; }

[[noreturn]] void Fault(const char* what) {
  std::fprintf(stderr, "maintenance_answers_fuzz: %s\n", what);
  __builtin_trap();
}

std::uint32_t U32Be(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
}

// A write sends the file's bytes to their own addresses: those behind the header from the
// range's start on, zeros past the file's end.
void CheckImage(std::uint32_t a, const unsigned char* bytes, int n) {
  if (!g_Range.image) Fault("a job that writes nothing sent data");
  for (int k = 0; k < n; ++k) {
    const std::size_t at = static_cast<std::size_t>(g_Range.imageAt) + (a - g_Range.start) + static_cast<std::size_t>(k);
    const unsigned char want = at < g_Range.image->size() ? static_cast<unsigned char>((*g_Range.image)[at]) : 0;
    if (bytes[k] != want) Fault("a write sent other bytes than the file's for their address");
  }
}

// Every memory request goes to the job's range in whole blocks; every raw block too.
void CheckFrameSent(const unsigned char* f, int count) {
  if (f[CTI_OFS_TYPE] > 0x11 || f[CTI_OFS_ITEM] != 44 || count < CTI_OFS_DATA + 5) return;
  const std::uint32_t a = U32Be(f + CTI_OFS_DATA);
  const int n = f[CTI_OFS_DATA + 4];
  if (n != MEM_BLOCK) Fault("a memory request not of one block");
  if (!g_Range.In(a, MEM_BLOCK)) Fault("a memory request outside the job's range");
  if (f[CTI_OFS_TYPE] == 0x11) CheckImage(a, f + CTI_OFS_DATA + 5, MEM_BLOCK);
}

void CheckRawSent(const unsigned char* b, int count) {
  if (count != RAW_BLOCK_BUFFER) return;  // the request that leaves download mode
  const std::uint32_t a = static_cast<std::uint32_t>(b[4] << 24 | b[3] << 16 | b[6] << 8 | b[5]);
  const int n = b[2] * 256;
  if (n <= 0 || n > RAW_BLOCK_DATA || !g_Range.In(a, static_cast<std::uint32_t>(n)))
    Fault("a raw block outside the flash");
  CheckImage(a, b + 7, n);
}

void WriteFile(const std::string& path, const void* bytes, std::size_t n) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f || std::fwrite(bytes, 1, n, f) != n || std::fclose(f) != 0) abort();
}

std::string ReadFile(const std::string& path) {
  std::string s;
  if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
    char b[4096];
    for (std::size_t got; (got = std::fread(b, 1, sizeof b, f)) > 0;) s.append(b, got);
    std::fclose(f);
  }
  return s;
}

std::set<std::string> FilesInDir() {
  std::set<std::string> names;
  if (DIR* d = opendir(g_Dir.c_str())) {
    while (dirent* e = readdir(d))
      if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, "..")) names.insert(e->d_name);
    closedir(d);
  }
  return names;
}

bool SetUpOnce() {
  static const std::string base = fuzzshell::SetUpShell("/tmp/maintenance_answers_fuzzXXXXXX");
  std::atexit([] {
    std::error_code ec;
    std::filesystem::remove_all(base, ec);
  });
  RegisterMaintenanceJobs();
  RegisterErrorLog();
  g_Dir = base + "/jobs";
  mkdir(g_Dir.c_str(), 0700);
  g_DumpPath = g_Dir + "/dump.Ld";
  g_MohPath = g_Dir + "/music.moh";
  g_LdPath = g_Dir + "/fw.Ld";
  g_Missing = base + "/none/file";
  std::string moh(reinterpret_cast<const char*>(g_MohWaveHeader), MOH_HEADER_SIZE);
  for (int i = 0; i < 300; ++i) moh.push_back(static_cast<char>(128 + i % 50));
  WriteFile(g_MohPath, moh.data(), moh.size());
  g_Moh = moh;
  std::string ld(LD_HEADER_SIZE, 'H');
  for (int i = 0; i < 2 * RAW_BLOCK_DATA + 300; ++i) ld.push_back(static_cast<char>(i * 7));
  WriteFile(g_LdPath, ld.data(), ld.size());
  g_Ld = ld;
  CtiSetSendTap(CheckFrameSent);
  CtiSetRawSendTap(CheckRawSent);
  return true;
}

CJobWindow* Job() { return g_MainWindow->JobWindow; }

// Opens the job as its menu command does: its file chosen, then the window; the link is up,
// so the first request goes out at once.
void OpenJob(std::uint16_t mode, bool missing) {
  g_Range = Range{};
  const char* path = "";
  switch (mode) {
    case JOB_MOH_WRITE:
      path = g_MohPath.c_str();
      g_Range = {MEM_MOH_START, MEM_MOH_END, 0, 0, 0, &g_Moh, MOH_HEADER_SIZE};
      break;
    case JOB_LD_WRITE:
      path = g_LdPath.c_str();
      g_Range = {MEM_FLASH_START, MEM_FLASH_END, 0, 0, 0, &g_Ld, LD_HEADER_SIZE};
      break;
    case JOB_MOH_READ:
      path = g_DumpPath.c_str();
      g_Range = {MEM_MOH_START, MEM_MOH_END, 0, 0, MOH_HEADER_SIZE + static_cast<long>(MEM_MOH_END - MEM_MOH_START)};
      break;
    case JOB_LD_READ:
      path = g_DumpPath.c_str();
      g_Range = {MEM_FLASH_START, MEM_FLASH_END, 0, 0, static_cast<long>(MEM_FLASH_END - MEM_FLASH_START)};
      break;
    case JOB_MEM_READ:
      path = g_DumpPath.c_str();
      g_Range = {MEM_HIGH_START, MEM_HIGH_END, MEM_LOW_START, MEM_LOW_END,
                 static_cast<long>(MEM_HIGH_END - MEM_HIGH_START + MEM_LOW_END - MEM_LOW_START)};
      break;
    default: break;
  }
  if (*path && missing) path = g_Missing.c_str();
  std::snprintf(g_PathBuffer, sizeof g_PathBuffer, "%s", path);
  if (mode == JOB_FLASH_INFO) new CJobWindow(mode);
  else if (mode == JOB_FEHLERPROTOKOLL_READ) new CJobWindow(new CFehlerProtoDlg(), mode);
  else new CJobWindow(nullptr, mode);
}

// A frame as the transport hands it over: a frame buffer whose bytes past what arrived are
// poisoned, so that reading them is caught.
unsigned char* MakeFrame(Input& in, plat::WPARAM& wParam) {
  auto* buf = static_cast<unsigned char*>(plat::LocalAlloc(CTI_FRAME_SIZE));
  if (!buf) return nullptr;
  const std::uint8_t t = in.Byte();
  const std::uint8_t i = in.Byte();
  const std::uint8_t flags = in.Byte();
  buf[CTI_OFS_SYNC1] = CTI_FRAME_SYNC1;
  buf[CTI_OFS_SYNC2] = CTI_FRAME_SYNC2;
  buf[CTI_OFS_LINK_ID] = 0x34;
  buf[CTI_OFS_LINK_ID + 1] = 0x12;
  buf[CTI_OFS_TYPE] = t < sizeof kTypes ? kTypes[t] : t;
  buf[CTI_OFS_ITEM] = i < sizeof kItems ? kItems[i] : i;
  // The data: up to a whole frame's room, or as much as the input has left; a block-sized
  // answer is made of a fill byte, so that a read that carries a whole block is easy to reach.
  int have = 0;
  const int want = in.Byte() % (CTI_FRAME_MAX_DATA + 1);
  if (flags & 8) {
    const std::uint8_t fill = in.Byte();
    for (; have < want; ++have) buf[CTI_OFS_DATA + have] = fill;
  } else {
    while (have < want && !in.Empty()) buf[CTI_OFS_DATA + have++] = in.Byte();
  }
  // The count byte of the frame may claim more or less than arrived.
  buf[CTI_OFS_N] = flags & 1 ? in.Byte() : static_cast<unsigned char>(have);
  buf[CTI_OFS_COUNT] = static_cast<unsigned char>(9 + have);
  const bool dde = CtiModeIsDde(g_CtiMode.load());
  wParam = static_cast<plat::WPARAM>(dde ? 9 + have : 11 + have);
  // Cut short on the way: fewer bytes arrived than the frame holds.
  if (flags & 2) wParam = wParam > (dde ? 9u : 11u) ? wParam - 1 - in.Byte() % (have + 1) : wParam;
  if (wParam == CTI_WP_LINK_LOST || wParam == CTI_WP_LINK_BACK || wParam == CTI_WP_RAW_BLOCK) wParam = 9 + have;
  const int arrived = CtiFrameDataLen(wParam, buf);
  ASAN_POISON_MEMORY_REGION(buf + CTI_OFS_DATA + arrived, CTI_FRAME_SIZE - CTI_OFS_DATA - arrived);
  return buf;
}

void FreeFrame(unsigned char* buf) {
  ASAN_UNPOISON_MEMORY_REGION(buf, CTI_FRAME_SIZE);
  plat::LocalFree(buf);
}

void FrameToWindow(Input& in) {
  plat::WPARAM wParam = 0;
  if (unsigned char* buf = MakeFrame(in, wParam)) {
    g_MainWindow->HandleFrame(wParam, reinterpret_cast<plat::LPARAM>(buf));
  }
}

void FrameToHandler(Input& in) {
  plat::WPARAM wParam = 0;
  if (unsigned char* buf = MakeFrame(in, wParam)) {
    RunJobHandler(Job(), wParam, buf);
    FreeFrame(buf);
  }
}

void UserStep(Input& in) {
  CJobWindow* job = Job();
  switch (in.Byte() % 4) {
    case 0:
      if (job) g_App->events().Put(UI_EVENT(kit::S_CLOSE, job));
      break;
    case 1:
      if (auto* button = job ? dynamic_cast<kit::Button*>(job->FlashButton) : nullptr) button->Press();
      break;
    case 2:
      g_MainWindow->HandleFrame(CTI_WP_LINK_LOST, 0);
      break;
    default:
      g_Display->messageBoxes.QueueAnswer(in.Byte() & 1 ? kit::Answer::YES : kit::Answer::NO);
      break;
  }
}

// Moves a read that is at the start of a range to its last two blocks, as if the blocks
// between had arrived; the request already sent is answered into the new place.
void SkipAhead() {
  CJobWindow* job = Job();
  if (!g_SkipAhead || !job || job->Done || !g_Range.fileMax || job->EndAddr - job->CurAddr <= 2 * MEM_BLOCK) return;
  if (job->CurAddr != g_Range.start && job->CurAddr != g_Range.start2) return;
  if (job->TempPath != g_SkipFile) {
    g_SkipFile = job->TempPath;
    g_Skipped = 0;
  }
  const std::uint32_t to = job->EndAddr - 2 * MEM_BLOCK;
  g_Skipped += static_cast<long>(to - job->CurAddr);
  job->CurAddr = to;
}

void Step(Input& in) {
  switch (in.Byte() % 8) {
    case 0: case 1: case 2: FrameToWindow(in); break;
    case 3: case 4: FrameToHandler(in); break;
    case 5: fuzzshell::RawBlock(in); break;
    case 6: plat::AdvanceTime(*fuzzshell::g_Clock, 50 * static_cast<std::int64_t>(in.Byte())); break;
    default: UserStep(in); break;
  }
  Drain();
  SkipAhead();
  // What a read has written so far stays within its range.
  if (CJobWindow* job = Job(); job && job->FileHandle && !job->TempPath.empty() && g_Range.fileMax &&
                               std::ftell(job->FileHandle) > FileMax())
    Fault("a read wrote more than its range");
}

// Closes what the input left open and checks the files.
void Reset() {
  if (CJobWindow* job = Job()) g_App->events().Put(UI_EVENT(kit::S_CLOSE, job));
  Drain();
  if (g_ErrList) g_App->events().Put(UI_EVENT(kit::S_CLOSE, g_ErrList));
  Drain();
  if (g_MainWindow->LinkTimer) g_MainWindow->LinkTimer->Stop();
  Drain();
  const std::string dump = ReadFile(g_DumpPath);
  if (dump != std::string(reinterpret_cast<const char*>(kOldDump), sizeof kOldDump) &&
      !(g_Range.fileMax && static_cast<long>(dump.size()) == FileMax()))
    Fault("the chosen file changed without the whole range read");
  if (FilesInDir() != std::set<std::string>{"dump.Ld", "music.moh", "fw.Ld"}) Fault("a file was left behind");
  ResetJobState();
  CtiResetSession();
  g_CtiUnit = 0;
  g_Display->messageBoxes.shown.clear();
  g_Display->messageBoxes.answers.clear();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static bool once = SetUpOnce();
  (void)once;
  Input in{data, size};
  const std::uint16_t mode = kJobs[in.Byte() % (sizeof kJobs / sizeof kJobs[0])];
  const std::uint8_t setup = in.Byte();
  g_CtiMode = kModes[setup & 3];
  g_DdeEin = g_CtiMode.load();
  g_ServiceMode = setup & 4 ? 1 : 0;
  g_LinkUp = 1;
  g_CtiLinkId = 0x1234;
  g_JobState = JOB_IDLE;
  WriteFile(g_DumpPath, kOldDump, sizeof kOldDump);
  OpenJob(mode, setup & 8);
  g_SkipAhead = setup & 16;
  g_SkipFile.clear();
  g_Skipped = 0;
  Drain();
  SkipAhead();
  while (!in.Empty()) Step(in);
  Reset();
  return 0;
}
