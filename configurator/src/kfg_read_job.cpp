// The read-out as the handler of its job window: traces go to the window's status line, the
// final answer ends the job.
#include "configurator/job_window.h"
#include "configurator/kfg_read.h"
#include "configurator/main_window.h"

namespace {

class JobWindowReadJob : public IKfgReadJob {
 public:
  explicit JobWindowReadJob(CJobWindow* job) : job_(job) {}
  void ElemInfo(const char* text) override { ShowElemInfo(job_, "%s", text); }
  void ReadComplete() override {
    if (job_ == nullptr) return;
    job_->SessionOpen = 0;
    FinishJob(job_, 36);
  }

 private:
  CJobWindow* job_;
};

void KfgReadJobHandler(CJobWindow* job, plat::WPARAM wParam, const unsigned char* buf) {
  if (job != nullptr && job->Done) return;
  JobWindowReadJob readJob(job);
  KfgReadStep(&readJob, wParam, buf);
}

}  // namespace

void RegisterKfgReadJob() { SetJobHandler(JOB_KFG_READ, KfgReadJobHandler); }
