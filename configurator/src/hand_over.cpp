// The hand-over to the earlier configuration program: the exchange asks for it, the link is
// already closed, and this window starts the program and stays until the user closes it.
#include <fcntl.h>
#include <linux/close_range.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "common/language_tables.h"
#include "common/message.h"
#include "common/settings.h"
#include "configurator/actor_job.h"
#include "configurator/main_window.h"
#include "kit/encoding.h"

int StartProgram(const char* path) {
  if (!path || !path[0]) return ENOENT;
  // The path is run as it stands: no shell, so no blank or sign in it can start another
  // program. The program is started by a child that leaves at once, so nothing waits for it
  // and it leaves no zombie; a pipe closed by the exec tells a failed start from a good one.
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return errno;
  const pid_t child = fork();
  if (child < 0) {
    const int e = errno;
    close(fds[0]);
    close(fds[1]);
    return e;
  }
  if (child == 0) {
    close(fds[0]);
    setsid();
    const pid_t grandchild = fork();
    if (grandchild != 0) {
      if (grandchild < 0) {
        const int e = errno;
        (void)!write(fds[1], &e, sizeof e);
      }
      _exit(0);
    }
    // Like a program started on the other platform, it inherits none of our files (the
    // exchange's line, sockets, the display's connection).
    if (close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) != 0) {
      // A kernel without it: each descriptor is marked one by one.
      const long most = sysconf(_SC_OPEN_MAX);
      for (int fd = 3; fd < (most > 0 && most < 65536 ? most : 65536); ++fd) fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
    char* const argv[] = {const_cast<char*>(path), nullptr};
    execv(path, argv);
    const int e = errno;
    (void)!write(fds[1], &e, sizeof e);
    _exit(127);
  }
  close(fds[1]);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  int error = 0;
  ssize_t n;
  do n = read(fds[0], &error, sizeof error);
  while (n < 0 && errno == EINTR);
  close(fds[0]);
  return n == static_cast<ssize_t>(sizeof error) ? error : 0;
}

CFwzDosDlg::CFwzDosDlg() : UIW_WINDOW("FWZDOSDLG") {}

CFwzDosDlg::~CFwzDosDlg() { ShowMessage(0, MSG_KIND_INFO, "%s", MsgItem(35)); }

void StartHandOverDialog() {
  auto* dlg = new CFwzDosDlg();
  // On the screen before the message: a second hand-over while the user reads it finds the
  // window and starts nothing.
  if (kit::App()) {
    kit::WindowManager& wm = kit::App()->windows();
    wm.Center(dlg);
    wm.Add(dlg);
  }
  ShowMessage(0, MSG_KIND_INFO, "%s\n%s\n%s", MsgItem(31), MsgItem(32), MsgItem(33));
  // Whatever keeps the start from happening, the user is told (the path may also be there
  // but not be a program).
  if (StartProgram(g_V1TarvFile) != 0) ShowMessage(0, MSG_KIND_INFO, MsgItem(34), kit::FileNameText(g_V1TarvFile));
  if (!kit::App()) delete dlg;
}

void RegisterHandOver() { g_StartHandOverDialog = StartHandOverDialog; }
