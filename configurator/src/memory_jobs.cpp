// Memory, firmware and music-on-hold transfers in 128-byte blocks, erasing, and the version,
// checksum and check queries.
#include <cstdio>
#include <cstring>
#include <string>

#include "common/format.h"
#include "common/language_tables.h"
#include "common/message.h"
#include "configurator/job_state.h"
#include "configurator/main_window.h"
#include "configurator/maintenance_jobs.h"
#include "configurator/wave_moh.h"
#include "exchange_link/cti_requests.h"
#include "maintenance_frame.h"
#include "platform/clock.h"

namespace {

// MEN item: the version line's wording, taking where the exchange runs from and the version.
constexpr int MEN_VERSION_LINE = 360;

bool Ask(const char* first, const char* second) {
  return ShowMessage(MSG_FLAG_YES_NO, MSG_KIND_INFO, "%s,%s", first, second) == MSG_ANSWER_YES;
}

void CloseFile(CJobWindow* job) {
  if (job->FileHandle) std::fclose(job->FileHandle);
  job->FileHandle = nullptr;
}

// A failed read or write: the partial file goes, the chosen one stays as it was.
void Fail(CJobWindow* job, int msg) {
  CloseFile(job);
  DiscardJobTempFile(job);
  FinishJob(job, msg);
}

void ShowBlockStatus(CJobWindow* job, int msg, int count, std::uint32_t address) {
  ShowJobStatus(job, MsgItem(msg), count, static_cast<unsigned>(address >> 16), static_cast<unsigned>(address & 0xFFFF));
}

// The text field of an answer from a frame offset, up to its NUL, at most room - 1 bytes.
std::string AnswerText(const MaintAnswer& a, int from, int room) {
  std::string s;
  for (int i = from; i < from + room - 1 && a.Has(i) && a.At(i); ++i) s.push_back(static_cast<char>(a.At(i)));
  return s;
}

std::uint32_t Release(const MaintAnswer& a) {
  std::uint32_t r = 0;
  for (int i = 0; i < 4; ++i) r |= static_cast<std::uint32_t>(a.At(VER_OFS_RELEASE + i)) << (8 * i);
  return r;
}

bool RunsFromFlash(const MaintAnswer& a) { return a.Has(VER_OFS_FLASH) && a.At(VER_OFS_FLASH) == 'F'; }

void AskOtherBank(CJobWindow* job) {
  if (ShowMessage(MSG_FLAG_YES_NO, MSG_KIND_INFO, "%s", MsgItem(180)) == MSG_ANSWER_YES) {
    CtiGetAnlItem2D(0);
  } else {
    ShowJobStatus(job, "%s, %s", MsgItem(165), MsgItem(173));
    CtiGetAnlItem2E(0);
  }
}

// The next 128 bytes of the file to the exchange; at the end the job's last step.
void SendNextBlock(CJobWindow* job) {
  if (job->CurAddr < job->EndAddr) {
    unsigned char block[MEM_BLOCK] = {};
    const std::size_t got = job->FileHandle ? std::fread(block, 1, MEM_BLOCK, job->FileHandle) : 0;
    if (!job->FileHandle || (got < MEM_BLOCK && std::ferror(job->FileHandle))) return Fail(job, 177);
    CtiSetAnlItem2C(job->CurAddr, block, MEM_BLOCK);
    job->DataPhase = 1;  // the exchange may hold part of the file from now on
    ShowBlockStatus(job, 178, MEM_BLOCK, job->CurAddr);
    job->CurAddr += MEM_BLOCK;
    return;
  }
  job->DataPhase = 0;  // every block was taken
  CloseFile(job);
  if (g_JobState == JOB_MOH_WRITE) FinishJob(job, MSG_MOH_WRITTEN);
  else AskOtherBank(job);
}

}  // namespace

// The answers that the serial and the ISDN download share.
bool FlashAnswer(CJobWindow* job, const MaintAnswer& a) {
  if (a.Is(MT_GET_ANSWER, MI_FLASH_BANK)) {
    if (FlashBankOf(a) < 0) {
      FinishJob(job, 171);
      return true;
    }
    const int other = FlashBankOf(a) ^ 1;
    ShowJobStatus(job, MsgItem(168), other);
    CtiSetAnlItem2D(other);
    return true;
  }
  if (a.Is(MT_GET_ANSWER, MI_FLASH_CHECK)) {
    const unsigned sum = static_cast<unsigned>(a.At(11) << 8 | a.At(12));
    ShowJobStatus(job, a.At(10) ? "FLASH OK Crc = %04X" : "FLASH NOK Crc = %04X", sum);
    FinishJob(job, -1);
    return true;
  }
  if (a.Is(MT_SET_ANSWER, MI_FLASH_BANK)) {
    if (Ask(MsgItem(160), MsgItem(162)) && Ask(MsgItem(161), MsgItem(162))) {
      CtiSetAnlItem1C();
      plat::Sleep(1000);
    }
    FinishJob(job, 169);
    return true;
  }
  return false;
}

void JobReadMemory(CJobWindow* job, plat::WPARAM wParam, const unsigned char* buf) {
  const MaintAnswer a(wParam, buf);
  // An answer that does not carry the whole block counts as an error answer.
  if (!a.Is(MT_GET_ANSWER, MI_MEMORY) || !a.Has(15 + MEM_BLOCK - 1)) return Fail(job, 167);
  ShowBlockStatus(job, 172, MEM_BLOCK, job->CurAddr);
  const std::uint32_t at = job->CurAddr;
  job->CurAddr += MEM_BLOCK;
  if (g_JobState == JOB_MEM_READ && at == MEM_HIGH_END - MEM_BLOCK) {
    job->CurAddr = MEM_LOW_START;
    job->EndAddr = MEM_LOW_END;
  }
  if (!job->FileHandle || std::fwrite(a.Data + 5, 1, MEM_BLOCK, job->FileHandle) != MEM_BLOCK) return Fail(job, 163);
  if (job->CurAddr >= job->EndAddr) {
    const bool flushed = std::fflush(job->FileHandle) == 0;
    CloseFile(job);
    if (!flushed || !CommitJobTempFile(job)) return Fail(job, 163);
    FinishJob(job, 166);
    return;
  }
  CtiGetAnlItem2C(job->CurAddr, MEM_BLOCK);
}

// Its header read from the file, or the file already closed after the last block.
bool LdDownloadBegun(CJobWindow* job) {
  return job->FileHandle ? std::ftell(job->FileHandle) != 0 : job->BlockBuffers[0] != nullptr;
}

void JobWriteMemory(CJobWindow* job, plat::WPARAM wParam, const unsigned char* buf) {
  const MaintAnswer a(wParam, buf);
  if (FlashAnswer(job, a)) return;
  // The start of the job passes no frame: it goes on as on a SET answer. A firmware download
  // sends its first block on the version answer; a SET answer before it answers no block of
  // this job, and going on would send the file's header as the image, unchecked.
  if (!buf) return SendNextBlock(job);
  if (a.Type == MT_SET_ANSWER) {
    if (g_JobState == JOB_LD_WRITE && !LdDownloadBegun(job)) return;
    return SendNextBlock(job);
  }
  if (a.Is(MT_GET_ANSWER, MI_VERSION)) {
    if (LdDownloadBegun(job)) return;  // a repeated one (LdDownloadBegun)
    return StartLdDownload(job, wParam, buf);
  }
  CloseFile(job);
  FinishJob(job, 179);
}

void StartLdDownload(CJobWindow* job, plat::WPARAM wParam, const unsigned char* buf) {
  const MaintAnswer a(wParam, buf);
  if (!RunsFromFlash(a)) {
    CloseFile(job);
    FinishJob(job, 179);
    return;
  }
  if (!job->BlockBuffers[0]) {
    job->BlockBuffers[0] = new unsigned char[RAW_BLOCK_BUFFER]();
    job->BlockBuffers[1] = new unsigned char[RAW_BLOCK_BUFFER]();
  }
  if (!job->FileHandle || std::fread(job->BlockBuffers[0], 1, LD_HEADER_SIZE, job->FileHandle) != LD_HEADER_SIZE) {
    CloseFile(job);
    FinishJob(job, 177);
    return;
  }
  if (g_JobState == JOB_LD_WRITE_CAPI) CtiSetAnlItem2F(64);
  else SendNextBlock(job);
}

void JobEraseAnswer(CJobWindow* job, plat::WPARAM wParam, const unsigned char* buf) {
  const MaintAnswer a(wParam, buf);
  FinishJob(job, a.Type == MT_DEL_ANSWER ? 164 : 182);
}

void JobShowVersion(CJobWindow* job, plat::WPARAM wParam, const unsigned char* buf) {
  const MaintAnswer a(wParam, buf);
  if (!a.Is(MT_GET_ANSWER, MI_VERSION)) return;
  FinishJob(job, -1);
  const char* where = RunsFromFlash(a) ? "FLASH" : "EPROM";
  const std::string text = AnswerText(a, VER_OFS_TEXT, VER_OFS_COUNTRY - VER_OFS_TEXT);
  // Where it runs and its version, worded as the language puts them ("FLASH-Version V3.20").
  const std::string version = FormatChecked(MenItem(MEN_VERSION_LINE), {FmtArg(where), FmtArg(text)});
  if (g_ServiceMode) ShowJobStatus(job, "%s Release %08X", version, Release(a));
  else ShowJobStatus(job, "%s", version);
}

void JobShowCrc(CJobWindow* job, plat::WPARAM wParam, const unsigned char* buf) {
  const MaintAnswer a(wParam, buf);
  if (!a.Is(MT_GET_ANSWER, MI_CHECKSUM)) return;
  FinishJob(job, -1);
  ShowJobStatus(job, "%s 0x%02x%02x", MenItem(312), a.At(10), a.At(11));
}

void JobShowCheck(CJobWindow* job, plat::WPARAM wParam, const unsigned char* buf) {
  const MaintAnswer a(wParam, buf);
  if (!a.Is(MT_GET_ANSWER, MI_CHECK)) return;
  FinishJob(job, -1);
  ShowJobStatus(job, "%s %s", MenItem(313), MenItem(a.At(10) || a.At(11) ? 314 : 93));
}

// Versions, texts, country and OEM of an answer into the flash window (flash_window.cpp).
std::string VersionText(const MaintAnswer& a) { return AnswerText(a, VER_OFS_TEXT, VER_OFS_COUNTRY - VER_OFS_TEXT); }
std::string CountryText(const MaintAnswer& a) { return AnswerText(a, VER_OFS_COUNTRY, VER_OFS_OEM - VER_OFS_COUNTRY); }
std::string OemText(const MaintAnswer& a) { return AnswerText(a, VER_OFS_OEM, VER_OFS_FLASH - VER_OFS_OEM); }
std::uint32_t ReleaseOf(const MaintAnswer& a) { return Release(a); }
bool FlashMarked(const MaintAnswer& a) { return RunsFromFlash(a); }
