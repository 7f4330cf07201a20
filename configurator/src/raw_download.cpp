// The firmware download over the ISDN B channel: raw blocks of up to 1792 bytes, two in
// flight, each in its own buffer so that it can be sent again after an error answer.
#include <cstdio>
#include <cstring>
#include <deque>

#include "common/language_tables.h"
#include "common/message.h"
#include "configurator/job_state.h"
#include "configurator/main_window.h"
#include "configurator/maintenance_jobs.h"
#include "exchange_link/cti_capi.h"
#include "exchange_link/cti_transport.h"
#include "exchange_link/cti_checksum.h"
#include "exchange_link/cti_requests.h"
#include "maintenance_frame.h"

namespace {

constexpr unsigned char MT_ADD_ERROR = 0x1E;  // "error, low bits 14": the exchange gives up
constexpr int RAW_HEAD = 7;

// Blocks sent and not yet answered, oldest first; the exchange answers in order. A block sent
// again goes to the back, and no new block goes out until it is answered.
struct RawState {
  std::deque<int> inFlight;
  int resends[2] = {0, 0};
  std::uint32_t address[2] = {0, 0};
  bool resendOpen = false;
  bool ended = false;
  bool left = false;  // the exchange has said it left download mode after the end
  // The job that asked the exchange into download mode (SET ANL 47), and whether anything
  // took it out again: our DEL ANL 47 or the exchange's own word.
  const CJobWindow* entered = nullptr;
  bool delSent = false;
  bool exchangeLeft = false;
};
RawState g_raw;

void SendBuffer(CJobWindow* job, int index) {
  const unsigned char* b = job->BlockBuffers[index];
  CtiSendRaw(b, RAW_BLOCK_BUFFER);
}

// Sent from the job's handler, which counts it as owed; the exchange's DEL of its own that
// answers it is no answer by its type, so the main window is told what it settles.
void LeaveDownloadMode() {
  g_raw.delSent = true;
  CtiDelAnlItem2F();
  if (g_MainWindow) g_MainWindow->DownloadEndSent();
}

void Stop(CJobWindow* job, int msg) {
  LeaveDownloadMode();
  if (job->FileHandle) std::fclose(job->FileHandle);
  job->FileHandle = nullptr;
  FinishJob(job, msg);
}

// Fills the free buffer with the next block of the file and sends it; false when the file
// failed (the job is then over).
bool SendNew(CJobWindow* job) {
  const int index = job->BlockIndex;
  unsigned char* b = job->BlockBuffers[index];
  const std::uint32_t left = job->EndAddr - job->CurAddr;
  const int n = left < RAW_BLOCK_DATA ? static_cast<int>(left) : RAW_BLOCK_DATA;
  const std::size_t got = std::fread(b + RAW_HEAD, 1, static_cast<std::size_t>(n), job->FileHandle);
  if (got < static_cast<std::size_t>(n) && std::ferror(job->FileHandle)) {
    Stop(job, 177);
    return false;
  }
  if (got < static_cast<std::size_t>(n)) std::memset(b + RAW_HEAD + got, 0, static_cast<std::size_t>(n) - got);
  const std::uint32_t a = job->CurAddr;
  b[0] = 0xAA;
  b[1] = 0xD0;
  b[2] = static_cast<unsigned char>(n / 256);
  b[3] = static_cast<unsigned char>(a >> 16);
  b[4] = static_cast<unsigned char>(a >> 24);
  b[5] = static_cast<unsigned char>(a);
  b[6] = static_cast<unsigned char>(a >> 8);
  const std::uint16_t sum = CtiChecksum(b, RAW_HEAD + n);
  b[RAW_HEAD + n] = static_cast<unsigned char>(sum);
  b[RAW_HEAD + n + 1] = static_cast<unsigned char>(sum >> 8);
  SendBuffer(job, index);
  g_raw.inFlight.push_back(index);
  g_raw.resends[index] = 0;
  g_raw.address[index] = a;
  job->BlockIndex ^= 1;
  if (a != MEM_FLASH_START) ShowJobStatus(job, MsgItem(178), n, static_cast<unsigned>(a >> 16), static_cast<unsigned>(a & 0xFFFF));
  job->CurAddr += static_cast<std::uint32_t>(n);
  return true;
}

void FillPipeline(CJobWindow* job) {
  while (!g_raw.resendOpen && g_raw.inFlight.size() < 2 && job->CurAddr < job->EndAddr)
    if (!SendNew(job)) return;
  if (job->CurAddr >= job->EndAddr && g_raw.inFlight.empty() && !g_raw.ended) {
    g_raw.ended = true;
    job->CurAddr = 0xFFFFFFFF;
    job->DataPhase = 0;  // every block is in the flash: the image is whole
    LeaveDownloadMode();
    ShowJobStatus(job, MsgItem(165));
    if (job->FileHandle) std::fclose(job->FileHandle);
    job->FileHandle = nullptr;
  }
}

void Answered(CJobWindow* job) {
  if (!g_raw.inFlight.empty()) {
    const int index = g_raw.inFlight.front();
    g_raw.inFlight.pop_front();
    // The block sent again is the last one in flight: its answer reopens the pipeline.
    if (g_raw.resendOpen && g_raw.inFlight.empty()) g_raw.resendOpen = false;
    job->ResendCount = g_raw.resends[index] = 0;
  }
  FillPipeline(job);
}

void Refused(CJobWindow* job) {
  if (g_raw.inFlight.empty()) return Stop(job, 179);
  const int index = g_raw.inFlight.front();
  if (g_raw.resends[index] >= RAW_RESENDS) return Stop(job, 179);
  g_raw.inFlight.pop_front();
  g_raw.inFlight.push_back(index);
  job->ResendCount = ++g_raw.resends[index];
  g_raw.resendOpen = true;
  SendBuffer(job, index);
  const std::uint32_t a = g_raw.address[index];
  ShowJobStatus(job, MsgItem(181), static_cast<unsigned>(a >> 16), static_cast<unsigned>(a & 0xFFFF));
}

}  // namespace

void ResetRawDownload() { g_raw = RawState{}; }

bool LeaveCutShortDownload(const CJobWindow* job, bool linkGone) {
  if (!job || g_raw.entered != job || g_raw.delSent || g_raw.exchangeLeft) return false;
  g_raw.delSent = true;
  // A link that is gone carries nothing (its call is being cleared): the exchange is reached
  // again by a new call.
  if (linkGone || !CtiCapiGetState().bChannelUp) return false;
  CtiDelAnlItem2F();
  return true;
}

bool OwnsDownloadMode(const CJobWindow* job) { return job && g_raw.entered == job; }

void ForgetDownloadOwner(const CJobWindow* job) {
  // A window made later at the same address is not the one that asked.
  if (job && g_raw.entered == job) g_raw.entered = nullptr;
}

namespace {

void HandleRawDownload(CJobWindow* job, plat::WPARAM wParam, const unsigned char* buf) {
  const MaintAnswer a(wParam, buf);
  if (FlashAnswer(job, a)) return;
  if (a.Is(MT_GET_ANSWER, MI_VERSION)) {
    if (LdDownloadBegun(job)) return;  // a repeated one (LdDownloadBegun)
    ResetRawDownload();
    StartLdDownload(job, wParam, buf);
    if (!job->Done && g_JobState == JOB_LD_WRITE_CAPI) {
      // SET ANL 47 went out: from here on the flash may hold part of the new image.
      g_raw.entered = job;
      job->DataPhase = 1;
    }
    return;
  }
  if (!job->BlockBuffers[0]) return FinishJob(job, 179);  // no download was started
  if ((a.Type == MT_DEL_REQUEST || a.Type == MT_DEL_ANSWER) && a.Item == MI_DOWNLOAD) {
    // The exchange has left download mode.
    g_raw.exchangeLeft = true;
    if (g_raw.ended && g_JobState == JOB_LD_WRITE_CAPI) {
      // Its DEL request and its answer to ours may both come: the question is asked once.
      if (g_raw.left) return;
      g_raw.left = true;
      ShowJobStatus(job, "%s", MsgItem(165));
      if (ShowMessage(MSG_FLAG_YES_NO, MSG_KIND_INFO, "%s", MsgItem(180)) == MSG_ANSWER_YES) {
        CtiGetAnlItem2D(0);
      } else {
        ShowJobStatus(job, "%s, %s", MsgItem(165), MsgItem(173));
        CtiGetAnlItem2E(0);
      }
    } else {
      if (job->FileHandle) std::fclose(job->FileHandle);
      job->FileHandle = nullptr;
      FinishJob(job, 179);
    }
    return;
  }
  if (a.Type == MT_SET_ANSWER) {
    if (g_raw.ended) return;  // a late answer after the last block
    // The first is the answer to entering download mode.
    if (a.Item == MI_DOWNLOAD && g_raw.inFlight.empty() && job->CurAddr == MEM_FLASH_START) return FillPipeline(job);
    return Answered(job);
  }
  if (a.Type == MT_SET_ERROR) {
    if (!g_raw.ended) return Refused(job);
    // After the last block was taken a block's error is about nothing still open: the
    // download is not reported as failed afterwards. A refused switch of the bank is.
    if (a.Item == MI_FLASH_BANK) FinishJob(job, 179);
    return;
  }
  if (a.Type == MT_ADD_ERROR) return Stop(job, 179);
}

}  // namespace

// Until it is over the download always waits for the exchange: a block's answer (also one
// whose frame sends nothing new, with the other block still in flight), the exchange leaving
// download mode, or the answers to the flash requests after it. Each wait is guarded, so a
// lost answer ends the job with the no-answer text instead of leaving it waiting for good.
void JobLdWriteCapi(CJobWindow* job, plat::WPARAM wParam, const unsigned char* buf) {
  HandleRawDownload(job, wParam, buf);
  if (!job->Done) ArmAnswerTimer(job);
}
