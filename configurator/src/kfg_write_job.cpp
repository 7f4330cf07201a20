// The write-back as the handler of its job window: traces go to the window's status line, the
// master's final answer ends the job and starts the 10-second wait.
#include "common/language_tables.h"
#include "configurator/job_window.h"
#include "configurator/kfg_write.h"

namespace {

class JobWindowWriteJob : public IKfgWriteJob {
 public:
  explicit JobWindowWriteJob(CJobWindow* job) : job_(job) {}
  void ElemInfo(const char* text) override { ShowElemInfo(job_, "%s", text); }
  void SessionClosed() override {
    if (job_) job_->SessionOpen = 0;
  }
  void ModelRefused() override {
    if (job_ && kit::App()) kit::App()->events().Put(UI_EVENT(kit::S_CLOSE, job_));
  }
  void WriteComplete() override {
    if (job_ == nullptr) return;
    ShowJobStatus(job_, MsgItem(29));
    job_->SessionOpen = 0;
    EndJob(job_, JobEnd::RestartWait, 151);
  }

 private:
  CJobWindow* job_;
};

void KfgWriteJobHandler(CJobWindow* job, plat::WPARAM wParam, const unsigned char* buf) {
  if (job != nullptr && job->Done) return;
  JobWindowWriteJob writeJob(job);
  KfgWriteStep(&writeJob, wParam, buf);
}

}  // namespace

void RegisterKfgWriteJob() { SetJobHandler(JOB_KFG_WRITE, KfgWriteJobHandler); }
