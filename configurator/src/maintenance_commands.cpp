// The maintenance jobs' starts and handlers, and the menu commands that choose their files.
#include <cstdio>

#include "common/file_check.h"
#include "common/language_tables.h"
#include "common/message.h"
#include "common/settings.h"
#include "configurator/job_state.h"
#include "configurator/kfg_file_dialog.h"
#include "configurator/main_menu.h"
#include "configurator/main_window.h"
#include "configurator/maintenance_jobs.h"
#include "configurator/wave_moh.h"
#include "exchange_link/cti_requests.h"
#include "exchange_link/cti_transport.h"
#include "maintenance_frame.h"
#include "platform/files.h"

namespace {

// The file chosen for a writing job, held open since it was checked, goes back to its start
// (the job starts again on a second login answer). A job window opened without one, not by
// its command, checks its file now: a refusal is said in the status line and nothing is sent;
// the questions about a file belong to choosing it and are not asked here.
int TakeJobFile(CJobWindow* job, ChosenFile (*check)(const char*)) {
  if (job->FileHandle) {
    std::rewind(job->FileHandle);
    return 1;
  }
  const ChosenFile c = check(g_PathBuffer);
  if (!c.Problem.empty()) {
    EndJob(job, JobEnd::Refused);
    ShowJobStatus(job, "%s", c.Problem);
    return 0;
  }
  job->FileHandle = c.File;
  std::rewind(job->FileHandle);
  return 1;
}

int RefuseHeldFile(CJobWindow* job, const std::string& problem) {
  job->DropFile();
  EndJob(job, JobEnd::Refused);
  ShowJobStatus(job, "%s", problem);
  return 0;
}

int StartMohWrite(CJobWindow* job) {
  if (!TakeJobFile(job, CheckMohFile)) return 0;
  // Read again up to the data: it was checked when chosen, so this fails only for a file
  // changed since.
  WaveFormat w;
  const std::string problem = MohFileProblem(job->FileHandle, g_PathBuffer, w);
  if (!problem.empty()) return RefuseHeldFile(job, problem);
  job->CurAddr = MEM_MOH_START;
  job->EndAddr = MEM_MOH_END;
  JobWriteMemory(job, 0, nullptr);
  return 1;
}

int StartLdWrite(CJobWindow* job) {
  if (!TakeJobFile(job, CheckLdFile)) return 0;
  job->CurAddr = MEM_FLASH_START;
  job->EndAddr = MEM_FLASH_END;
  CtiGetAnlItem03();
  // Over an ISDN call the image goes in raw blocks.
  if (g_DdeEin == CTI_MODE_CAPI_DIAL || g_DdeEin == CTI_MODE_CAPI_WAIT_2K) g_JobState = JOB_LD_WRITE_CAPI;
  return 1;
}

// The reading jobs: the file is written beside the chosen one until the read is complete.
int StartRead(CJobWindow* job) {
  if (!OpenJobTempFile(job)) return 0;
  switch (g_JobState) {
    case JOB_MOH_READ:
      if (std::fwrite(g_MohWaveHeader, 1, MOH_HEADER_SIZE, job->FileHandle) != MOH_HEADER_SIZE) {
        std::fclose(job->FileHandle);
        job->FileHandle = nullptr;
        DiscardJobTempFile(job);
        EndJob(job, JobEnd::Refused, 163);
        return 0;
      }
      job->CurAddr = MEM_MOH_START;
      job->EndAddr = MEM_MOH_END;
      break;
    case JOB_LD_READ:
      job->CurAddr = MEM_FLASH_START;
      job->EndAddr = MEM_FLASH_END;
      break;
    default:  // the memory: the high range first, then the low one
      job->CurAddr = MEM_HIGH_START;
      job->EndAddr = MEM_HIGH_END;
      break;
  }
  CtiGetAnlItem2C(job->CurAddr, MEM_BLOCK);
  return 1;
}

// A menu command that asks for its file first; no job without a chosen file. A file to send
// is opened and checked here, before any connection, and the job window gets it open.
void FileJob(int type, int mode) {
  if (!JobAvailable(mode)) {
    ShowNotAvailable();
    return;
  }
  if (!KfgFileDialog(type, MsgItem(153), g_PathBuffer)) return;
  // The dialog proposes the last path chosen, often a configuration: a read from the
  // exchange replaces a file only when the user agrees.
  if (!(type & FILEDLG_OPEN) && !MayReplaceFile(g_PathBuffer)) return;
  std::FILE* file = nullptr;
  if (mode == JOB_LD_WRITE || mode == JOB_MOH_WRITE) {
    file = ChooseFileToSend(mode == JOB_LD_WRITE ? CheckLdFile(g_PathBuffer) : CheckMohFile(g_PathBuffer));
    if (!file) return;
  }
  CJobWindow* job = OpenJobWindow(mode);
  if (job) job->FileHandle = file;
  else if (file) std::fclose(file);
}

}  // namespace

void RegisterMaintenanceJobs() {
  SetJobHandler(JOB_ANL_VERSION, JobShowVersion);
  SetJobHandler(JOB_ANL_CRC, JobShowCrc);
  SetJobHandler(JOB_ANL_CHECK, JobShowCheck);
  SetJobHandler(JOB_MOH_WRITE, JobWriteMemory);
  SetJobHandler(JOB_LD_WRITE, JobWriteMemory);
  SetJobHandler(JOB_LD_WRITE_RAW, JobLdWriteCapi);  // no command starts it; kept for callers of the mode
  SetJobHandler(JOB_LD_WRITE_CAPI, JobLdWriteCapi);
  for (int mode : {JOB_MOH_READ, JOB_LD_READ, JOB_MEM_READ}) {
    SetJobHandler(mode, JobReadMemory);
    SetJobStarter(mode, StartRead);
  }
  SetJobStarter(JOB_MOH_WRITE, StartMohWrite);
  SetJobStarter(JOB_LD_WRITE, StartLdWrite);
  SetJobHandler(JOB_MOH_ERASE, JobEraseAnswer);
  SetJobHandler(JOB_LD_ERASE, JobEraseAnswer);
  SetJobHandler(JOB_FLASH_INFO, JobFlashInfo);
  SetJobHandler(JOB_FLASH_SWITCH, JobFlashSwitch);
  RegisterRemoteJobs();
  RegisterMenuWindow(10181, [] { FileJob(FILEDLG_MOH | FILEDLG_OPEN, JOB_MOH_WRITE); });
  RegisterMenuWindow(10182, [] { FileJob(FILEDLG_LD | FILEDLG_OPEN, JOB_LD_WRITE); });
  RegisterMenuWindow(10183, [] { FileJob(FILEDLG_MOH, JOB_MOH_READ); });
  RegisterMenuWindow(10184, [] { FileJob(FILEDLG_LD, JOB_LD_READ); });
  RegisterMenuWindow(10185, [] { FileJob(FILEDLG_LD, JOB_MEM_READ); });
  RegisterMenuWindow(10175, [] {
    if (KfgFileDialog(FILEDLG_WAV | FILEDLG_OPEN, MsgItem(157), g_PathBuffer)) {
      if (kit::App()) kit::App()->events().DeviceState(kit::D_MOUSE, kit::DM_WAIT);
      ConvertWavToMoh(g_PathBuffer);
      if (kit::App()) kit::App()->events().DeviceState(kit::D_MOUSE, kit::DM_VIEW);
    }
  });
}
