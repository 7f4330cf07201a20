/*
 * Queues message boxes posted from any thread and shows them on the thread that calls
 * ShowWorkerBoxes, through the installed shower or, without one, as a line on stderr.
 */
#include "platform/worker_box.h"

#include <cstdio>
#include <mutex>

#include "platform/messages.h"

namespace plat {
namespace {
struct Boxes {
  std::mutex m;
  std::vector<WorkerBox> pending;
  WorkerBoxShower shower;
};
Boxes& B() {
  static Boxes b;
  return b;
}
}  // namespace

void PostWorkerBox(WorkerBox box) {
  {
    std::lock_guard lock(B().m);
    B().pending.push_back(std::move(box));
  }
  Wake();
}

void SetWorkerBoxShower(WorkerBoxShower shower) {
  std::lock_guard lock(B().m);
  B().shower = std::move(shower);
}

int ShowWorkerBoxes() {
  std::vector<WorkerBox> boxes;
  WorkerBoxShower shower;
  {
    std::lock_guard lock(B().m);
    // Taking the queue and a copy of the shower under the lock lets them run unlocked; boxes
    // posted meanwhile wait for the next call.
    boxes.swap(B().pending);
    shower = B().shower;
  }
  for (const WorkerBox& box : boxes) {
    if (shower)
      shower(box);
    else
      std::fprintf(stderr, "%s: %s\n", box.title.c_str(), box.text.c_str());
  }
  return static_cast<int>(boxes.size());
}

std::vector<WorkerBox> PendingWorkerBoxes() {
  std::lock_guard lock(B().m);
  // Returns a copy and leaves the queue as it is.
  return B().pending;
}

}  // namespace plat
