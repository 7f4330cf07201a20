// The files of the memory-reading jobs: written beside the chosen file under a temporary name
// and renamed over it when the read is complete, so that a broken-off read leaves the chosen
// file as it was.
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "common/language_tables.h"
#include "configurator/job_state.h"
#include "configurator/job_window.h"
#include "maintenance_frame.h"

int OpenJobTempFile(CJobWindow* job) {
  job->DropFile();
  std::string temp = std::string(g_PathBuffer) + ".XXXXXX";
  const int fd = mkstemp(temp.data());
  // mkstemp makes the file owner-only; the renamed dump gets the mode of a file made as usual.
  const mode_t mask = umask(0);
  umask(mask);
  const bool moded = fd >= 0 && fchmod(fd, 0666 & ~mask) == 0;
  std::FILE* f = moded ? fdopen(fd, "wb") : nullptr;
  if (!f) {
    if (fd >= 0) {
      close(fd);
      std::remove(temp.c_str());
    }
    SetCloseText(job, MsgItem(30));
    ShowJobStatus(job, MsgItem(79), g_PathBuffer);
    return 0;
  }
  job->FileHandle = f;
  job->TempPath = temp;
  job->TargetPath = g_PathBuffer;
  return 1;
}

bool CommitJobTempFile(CJobWindow* job) {
  if (job->TempPath.empty()) return false;
  if (std::rename(job->TempPath.c_str(), job->TargetPath.c_str()) != 0) return false;
  job->TempPath.clear();
  return true;
}

void DiscardJobTempFile(CJobWindow* job) {
  if (job->TempPath.empty()) return;
  std::remove(job->TempPath.c_str());
  job->TempPath.clear();
}
