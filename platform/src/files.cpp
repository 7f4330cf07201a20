#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

namespace plat {

bool ReadWholeFile(const std::string& path, std::string& out) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st{};
  if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    close(fd);
    return false;
  }
  std::string data;
  char buf[65536];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      close(fd);
      return false;
    }
    if (n == 0) break;
    data.append(buf, static_cast<std::size_t>(n));
  }
  close(fd);
  out.swap(data);
  return true;
}

std::string TextModeFilter(std::string_view raw) {
  std::string out;
  out.reserve(raw.size());
  for (std::size_t i = 0; i < raw.size(); ++i) {
    char c = raw[i];
    if (c == '\x1A') break;
    if (c == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n') continue;
    out.push_back(c);
  }
  return out;
}

bool ReadTextFile(const std::string& path, std::string& out) {
  std::string raw;
  if (!ReadWholeFile(path, raw)) return false;
  out = TextModeFilter(raw);
  return true;
}

namespace {
bool WriteAll(int fd, std::string_view bytes) {
  const char* p = bytes.data();
  std::size_t left = bytes.size();
  while (left) {
    ssize_t n = write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return true;
}
}  // namespace

bool AtomicSave(const std::string& path, std::string_view bytes, std::string* error, unsigned newFileMode) {
  auto fail = [&](const char* what, int err) {
    if (error) *error = std::string(what) + " " + path + ": " + std::strerror(err);
    return false;
  };
  std::string dir = DirName(path);
  std::random_device rd;
  std::string tmp = (dir.empty() ? std::string() : dir + "/") + "." + BaseName(path) + ".tmp" +
                    std::to_string(rd() & 0xFFFFFF);
  int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return fail("cannot create a file beside", errno);
  struct stat st{};
  fchmod(fd, stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : (newFileMode & 07777));
  if (!WriteAll(fd, bytes)) {
    int err = errno;
    close(fd);
    unlink(tmp.c_str());
    return fail("cannot write", err);
  }
  if (fsync(fd) != 0) {
    int err = errno;
    close(fd);
    unlink(tmp.c_str());
    return fail("cannot flush", err);
  }
  if (close(fd) != 0) {
    int err = errno;
    unlink(tmp.c_str());
    return fail("cannot close", err);
  }
  if (rename(tmp.c_str(), path.c_str()) != 0) {
    int err = errno;
    unlink(tmp.c_str());
    return fail("cannot replace", err);
  }
  return true;
}

bool FileExists(const std::string& path) {
  struct stat st{};
  return stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool IsDirectory(const std::string& path) {
  struct stat st{};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string ProgramPath() {
  char buf[4096];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return std::string();
  return std::string(buf, static_cast<std::size_t>(n));
}

std::string ProgramDir() { return DirName(ProgramPath()); }

std::string WorkingDir() {
  char buf[4096];
  if (!getcwd(buf, sizeof buf)) return std::string(".");
  return buf;
}

std::string DirName(const std::string& path) {
  auto slash = path.rfind('/');
  if (slash == std::string::npos) return std::string();
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string BaseName(const std::string& path) {
  auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string ReplaceExtension(const std::string& path, const std::string& ext) {
  auto slash = path.rfind('/');
  std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  auto dot = path.rfind('.');
  if (dot == std::string::npos || dot < nameStart) return path + ext;
  return path.substr(0, dot) + ext;
}

}  // namespace plat
