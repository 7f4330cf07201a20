// The jobs' files. Those of the memory-reading jobs are written beside the chosen file under a
// temporary name and renamed over it when the read is complete, so that a broken-off read
// leaves the chosen file as it was. Those that the writing jobs send are opened and checked as
// they are chosen, before any connection.
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "common/language_tables.h"
#include "common/message.h"
#include "configurator/job_state.h"
#include "configurator/job_window.h"
#include "configurator/maintenance_jobs.h"
#include "configurator/wave_moh.h"
#include "kit/encoding.h"
#include "maintenance_frame.h"
#include "platform/files.h"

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
    EndJob(job, JobEnd::Refused);
    ShowJobStatus(job, MsgItem(79), kit::FileNameText(g_PathBuffer));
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

// ---- the files that the writing jobs send, checked when they are chosen ----

namespace {

// The refusal or question that names the file, the name as text (the path itself opens it).
std::string Named(int msg, const char* path) { return FormatChecked(MsgItem(msg), {FmtArg(kit::FileNameText(path))}); }

// Why the opener refused the file, with the errno it set.
std::string OpenProblem(const char* path, int err, int tooLarge) {
  switch (err) {
    case EISDIR: return Named(MSG_FILE_IS_FOLDER, path);
    case EINVAL: return Named(MSG_FILE_NOT_REGULAR, path);
    case EFBIG: return Named(tooLarge, path);
    case ENOENT: return Named(MSG_FILE_MISSING, path);
    case EACCES: case EPERM: return Named(MSG_FILE_NO_ACCESS, path);
    default: return Named(104, path);
  }
}

// Opens a file to send; its size, or -1 with the problem set.
long long OpenToSend(ChosenFile& c, const char* path, std::uint64_t maxSize, int tooLarge) {
  c.File = plat::OpenInputStream(path, static_cast<std::size_t>(maxSize));
  if (!c.File) {
    c.Problem = OpenProblem(path, errno, tooLarge);
    return -1;
  }
  struct stat st {};
  if (fstat(fileno(c.File), &st) != 0) {
    c.Problem = Named(104, path);
    return -1;
  }
  if (st.st_size == 0) c.Problem = Named(MSG_FILE_EMPTY, path);
  return static_cast<long long>(st.st_size);
}

ChosenFile Refused(ChosenFile c) {
  if (c.File) std::fclose(c.File);
  c.File = nullptr;
  c.Question.clear();
  return c;
}

}  // namespace

ChosenFile CheckLdFile(const char* path) {
  ChosenFile c;
  const long long size = OpenToSend(c, path, LD_HEADER_SIZE + LD_IMAGE_SIZE, MSG_LD_TOO_LARGE);
  if (!c.Problem.empty()) return Refused(std::move(c));
  // A header alone holds nothing to write: the flash bank would only be filled with zeros.
  if (size <= LD_HEADER_SIZE) c.Problem = Named(MSG_LD_NO_IMAGE, path);
  else if (size == LD_IMAGE_SIZE) c.Question = Named(MSG_LD_IS_DUMP, path);
  // A truncated image would be completed with zero bytes and could then be activated.
  else if (size < LD_HEADER_SIZE + LD_IMAGE_SIZE) c.Question = Named(MSG_LD_SHORT, path);
  return c.Problem.empty() ? c : Refused(std::move(c));
}

ChosenFile CheckMohFile(const char* path) {
  ChosenFile c;
  OpenToSend(c, path, WAV_FILE_MAX_SIZE, MSG_MOH_TOO_LARGE);
  if (!c.Problem.empty()) return Refused(std::move(c));
  WaveFormat w;
  c.Problem = MohFileProblem(c.File, path, w);
  if (!c.Problem.empty()) return Refused(std::move(c));
  // Music that ends before its header says, within what the exchange holds: the rest of the
  // exchange's music would be zero bytes. Whether that is wanted only the user knows.
  if (w.DataLength < w.DeclaredLength && w.DataLength < MOH_SAMPLES)
    c.Question = FormatChecked(MsgItem(MSG_MOH_CUT_DATA), {FmtArg(kit::FileNameText(path)), FmtArg(w.DataLength), FmtArg(w.DeclaredLength)});
  return c;
}

std::FILE* ChooseFileToSend(const ChosenFile& c) {
  if (!c.Problem.empty()) {
    ShowMessageText(0, MSG_KIND_ERROR, c.Problem);
    return nullptr;
  }
  if (!c.Question.empty() && ShowMessageText(MSG_FLAG_YES_NO, MSG_KIND_INFO, c.Question) != MSG_ANSWER_YES) {
    std::fclose(c.File);
    return nullptr;
  }
  return c.File;
}
