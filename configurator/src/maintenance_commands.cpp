// The maintenance jobs' starts and handlers, and the menu commands that choose their files.
#include <sys/stat.h>

#include <cstdio>

#include "common/language_tables.h"
#include "common/message.h"
#include "configurator/job_state.h"
#include "configurator/kfg_file_dialog.h"
#include "configurator/main_menu.h"
#include "configurator/main_window.h"
#include "configurator/maintenance_jobs.h"
#include "configurator/wave_moh.h"
#include "exchange_link/cti_requests.h"
#include "maintenance_frame.h"
#include "platform/files.h"

namespace {

int FileFailed(CJobWindow* job) {
  SetCloseText(job, MsgItem(30));
  ShowJobStatus(job, MsgItem(79), g_PathBuffer);
  return 0;
}

int StartMohWrite(CJobWindow* job) {
  job->DropFile();
  // A named pipe, a device or a folder is refused at once instead of blocking the program.
  job->FileHandle = plat::OpenInputStream(g_PathBuffer, WAV_FILE_MAX_SIZE);
  if (!job->FileHandle) return FileFailed(job);
  if (!CheckWaveFile(job)) {
    std::fclose(job->FileHandle);
    job->FileHandle = nullptr;
    return FileFailed(job);
  }
  job->CurAddr = MEM_MOH_START;
  job->EndAddr = MEM_MOH_END;
  JobWriteMemory(job, 0, nullptr);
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
        SetCloseText(job, MsgItem(30));
        ShowJobStatus(job, MsgItem(163));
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

// A menu command that asks for its file first; no job without a chosen file.
void FileJob(int type, int mode) {
  if (!JobAvailable(mode)) {
    ShowNotAvailable();
    return;
  }
  if (!KfgFileDialog(type, MsgItem(153), g_PathBuffer)) return;
  if (mode == JOB_LD_WRITE && !CheckLdFileSize(g_PathBuffer)) return;
  OpenJobWindow(mode);
}

}  // namespace

int CheckLdFileSize(const char* path) {
  struct stat st {};
  // The job says it cannot open it, also when it is no regular file.
  if (stat(path, &st) != 0 || !S_ISREG(st.st_mode)) return 1;
  if (st.st_size > LD_HEADER_SIZE + LD_IMAGE_SIZE) {
    ShowMessage(0, MSG_KIND_ERROR, MsgItem(715), path);
    return 0;
  }
  if (st.st_size == LD_IMAGE_SIZE)
    return ShowMessage(MSG_FLAG_YES_NO, MSG_KIND_INFO, MsgItem(716), path) == MSG_ANSWER_YES;
  // A truncated image would be completed with zero bytes and could then be activated.
  if (st.st_size < LD_HEADER_SIZE + LD_IMAGE_SIZE)
    return ShowMessage(MSG_FLAG_YES_NO, MSG_KIND_INFO, MsgItem(870), path) == MSG_ANSWER_YES;
  return 1;
}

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
