// The headless loop takes input from watched descriptors and shows worker threads' boxes.
#include <unistd.h>

#include <string>

#include "kit_fixture.h"
#include "platform/fdwatch.h"
#include "platform/worker_box.h"

// The byte written makes the pipe readable. A single non-blocking Get runs the watch callback and
// passes the posted box to the shower.
TEST_F(KitFixture, HeadlessLoopRunsWatchedDescriptorsAndWorkerBoxes) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  std::string got;
  plat::WatchFd(fds[0], [&](int fd) {
    char c;
    if (read(fd, &c, 1) == 1) got.push_back(c);
  });
  ASSERT_EQ(write(fds[1], "x", 1), 1);
  std::vector<std::string> shown;
  plat::SetWorkerBoxShower([&](const plat::WorkerBox& b) { shown.push_back(b.title); });
  plat::PostWorkerBox({"Failed to create event for thread!", "TTY Error!", plat::MB_ICONWARNING});

  kit::UIEvent e;
  em().Get(e, false);
  EXPECT_EQ(got, "x");
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0], "TTY Error!");

  // Unhooked before the descriptors close, so later loops neither call these lambdas, which refer
  // to this test's locals, nor watch a closed descriptor.
  plat::SetWorkerBoxShower({});
  plat::UnwatchFd(fds[0]);
  close(fds[0]);
  close(fds[1]);
}
