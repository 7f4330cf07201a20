// The job window and job control: one exchange job at a time, in a window that connects,
// sends the first request, guards every answer with a 5000 ms timer, shows one status
// line and, on closing, ends the configuration session, applies or discards a read-out and
// drops the link.
#pragma once
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "common/format.h"
#include "configurator/job_state.h"
#include "kit/kit.h"

class CJobWindow;

// The handler of a job mode: gets every frame of the job that the main window passes on.
// wParam and buf are those of the WM_CTI_FRAME (CtiFrameDataLen bounds the data).
using JobHandler = void (*)(CJobWindow* job, plat::WPARAM wParam, const unsigned char* buf);
// The first step of a job mode whose start is more than one request (files, checks); it sends
// what it needs and returns 1, or returns 0 after showing why nothing was sent.
using JobStarter = int (*)(CJobWindow* job);
void SetJobHandler(int mode, JobHandler handler);
JobHandler GetJobHandler(int mode);
void SetJobStarter(int mode, JobStarter starter);
JobStarter GetJobStarter(int mode);
// A job of that mode can run in this build: it has a handler and, where needed, a starter.
bool JobAvailable(int mode);

class CJobWindow : public UIW_WINDOW {
 public:
  CJobWindow(UIW_WINDOW* owner, int mode);
  explicit CJobWindow(int mode);  // JOB_FLASH_INFO: the stored window "FLASH_STATUS_DLG"
  ~CJobWindow() override;

  EVENT_TYPE Event(const UI_EVENT& event) override;
  void Init();

  int Mode() const { return mode_; }
  bool Finished() const;  // the close button tells the job ended ("OK" or MSG 30)

  UIW_STATUS_BAR* StatusBar = nullptr;
  UIW_STRING* StatusLine = nullptr;
  UIW_WINDOW* OwnerWindow = nullptr;
  UI_WINDOW_OBJECT* CloseButton = nullptr;
  UI_WINDOW_OBJECT* FlashButton = nullptr;
  std::unique_ptr<kit::Timer> AnswerTimer;
  std::unique_ptr<kit::Timer> WaitTimer;
  std::FILE* FileHandle = nullptr;
  // A file being written beside its target (memory reads): removed unless put in place.
  std::string TempPath, TargetPath;
  // Closes the job's file and removes a file being written beside its target. A job is
  // started again by a second login answer or remote-maintenance code: opening its file
  // drops the one opened before, which would stay open and, for a read, be left behind.
  void DropFile();
  std::uint32_t CurAddr = 0;
  std::uint32_t EndAddr = 0;
  unsigned char* BlockBuffers[2] = {nullptr, nullptr};
  int BlockIndex = 0;
  int ItemIndex = 0;
  int ItemCount = 0;
  int ResendCount = 0;
  int Started = 0;
  int Done = 0;
  int SessionOpen = 0;
  int TimerArmed = 0;

 private:
  void Build();
  void OnClose();
  int mode_;
  bool currentSeen_ = false;
  bool closed_ = false;
};

void StartJob(CJobWindow* job, const unsigned char* frame);
// Hands an answer of the running job to the handler of its mode; whatever the handler sends
// re-arms the 5000 ms answer timer, so a request or answer lost on the line ends the job
// with a message instead of leaving it waiting.
void RunJobHandler(CJobWindow* job, plat::WPARAM wParam, const unsigned char* buf);
void StartWaitTimer(CJobWindow* job);
void StopAnswerTimer(CJobWindow* job);
// Guards the answer the job waits for with the 5000 ms timer, for a handler whose answer is
// still due although its last frame sent nothing (a block in flight behind it).
void ArmAnswerTimer(CJobWindow* job);
void SetJobStatusText(CJobWindow* job, const char* text);
void SetCloseText(CJobWindow* job, const char* text);

template <class... A>
void ShowJobStatus(CJobWindow* job, const char* format, const A&... args) {
  if (job) SetJobStatusText(job, FormatChecked(format, {FmtArg(args)...}, 128).c_str());
}
template <class... A>
void ShowElemInfo(CJobWindow* job, const char* format, const A&... args) {
  if (!job) return;
  std::string elem = FormatChecked(format, {FmtArg(args)...}, 119);
  SetJobStatusText(job, FormatChecked("ElemInfo:%s", {FmtArg(elem)}, 128).c_str());
}
