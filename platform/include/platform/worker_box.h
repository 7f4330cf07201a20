// Message boxes that a worker thread has to show. The worker queues the box and wakes the
// GUI thread; the GUI thread shows every queued box through the shower the kit installs
// (without one the box goes to standard error).
#pragma once
#include <functional>
#include <string>
#include <vector>

namespace plat {

inline constexpr unsigned MB_OK = 0x00;
inline constexpr unsigned MB_ICONWARNING = 0x30;

struct WorkerBox {
  std::string text;
  std::string title;
  unsigned flags = MB_OK;
};

// Any thread.
void PostWorkerBox(WorkerBox box);

// GUI side: who shows the boxes, and the call in the event loop that shows the queued ones.
using WorkerBoxShower = std::function<void(const WorkerBox&)>;
void SetWorkerBoxShower(WorkerBoxShower shower);
int ShowWorkerBoxes();  // returns how many were shown

// Boxes queued and not yet shown (tests).
std::vector<WorkerBox> PendingWorkerBoxes();

}  // namespace plat
