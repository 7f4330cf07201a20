/*
 * Handles file access for the program: its system calls go through a replaceable FileSystem
 * object, beneath helpers for guarded input opening, whole-file and text reading, a line reader,
 * atomic saving and path strings. The read and write helpers reach the system through Fs(), so a
 * substitute installed with SetFileSystem sees those calls, while stat, fcntl, unlink, readlink
 * and getcwd are called directly. Input opening refuses anything but a regular file within a size
 * limit, and every reader here opens through it.
 */
#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <random>

namespace plat {

int FileSystem::Open(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }
ssize_t FileSystem::Read(int fd, void* buffer, size_t count) { return ::read(fd, buffer, count); }
ssize_t FileSystem::Write(int fd, const void* bytes, size_t count) { return ::write(fd, bytes, count); }
int FileSystem::Fsync(int fd) { return ::fsync(fd); }
int FileSystem::Fchmod(int fd, mode_t mode) { return ::fchmod(fd, mode); }
int FileSystem::Rename(const char* from, const char* to) { return ::rename(from, to); }
int FileSystem::Close(int fd) { return ::close(fd); }
int FileSystem::Fstat(int fd, struct stat* st) { return ::fstat(fd, st); }

namespace {
// The default FileSystem; g_fs points to it whenever no substitute is installed.
FileSystem g_systemFs;
std::atomic<FileSystem*> g_fs{&g_systemFs};
FileSystem& Fs() { return *g_fs.load(); }

// Closes without letting close's errno hide the one that made the caller give up.
void CloseKeepingErrno(int fd) {
  int err = errno;
  Fs().Close(fd);
  errno = err;
}
}  // namespace

FileSystem& CurrentFileSystem() { return Fs(); }

// A null argument restores the default. Returns the previous substitute, or null when the default
// was in place.
FileSystem* SetFileSystem(FileSystem* fs) {
  FileSystem* old = g_fs.exchange(fs ? fs : &g_systemFs);
  return old == &g_systemFs ? nullptr : old;
}

int OpenInputFile(const std::string& path, std::size_t maxSize) {
  // O_NONBLOCK keeps the open from waiting on a FIFO that has no writer; the type check below then
  // refuses it, and the flag is cleared before returning.
  int fd = Fs().Open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0);
  if (fd < 0) return -1;
  struct stat st{};
  if (Fs().Fstat(fd, &st) != 0) {
    CloseKeepingErrno(fd);
    return -1;
  }
  // Directories fail with EISDIR and other non-regular files with EINVAL.
  if (!S_ISREG(st.st_mode)) {
    Fs().Close(fd);
    errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    return -1;
  }
  // The size is checked at open time; ReadWholeFile checks again while reading, since the file can
  // grow.
  if (st.st_size < 0 || static_cast<unsigned long long>(st.st_size) > maxSize) {
    Fs().Close(fd);
    errno = EFBIG;
    return -1;
  }
  int fl = fcntl(fd, F_GETFL);
  // From here on, reads block as usual.
  if (fl >= 0) (void)fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
  return fd;
}

std::FILE* OpenInputStream(const std::string& path, std::size_t maxSize) {
  int fd = OpenInputFile(path, maxSize);
  if (fd < 0) return nullptr;
  // On success the stream owns the descriptor; on failure it is closed here with the errno of
  // fdopen kept.
  std::FILE* f = fdopen(fd, "rb");
  if (!f) CloseKeepingErrno(fd);
  return f;
}

// On any failure out is left unchanged; the data is swapped in only after a complete read.
bool ReadWholeFile(const std::string& path, std::string& out, std::size_t maxSize) {
  int fd = OpenInputFile(path, maxSize);
  if (fd < 0) return false;
  std::string data;
  char buf[65536];
  for (;;) {
    ssize_t n = Fs().Read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      CloseKeepingErrno(fd);
      return false;
    }
    if (n == 0) break;
    // Written as a subtraction so the sum cannot overflow: with maxSize 100 and 90 bytes read, a
    // chunk of 11 fails with EFBIG.
    if (static_cast<std::size_t>(n) > maxSize - data.size()) {
      Fs().Close(fd);
      errno = EFBIG;
      return false;
    }
    data.append(buf, static_cast<std::size_t>(n));
  }
  Fs().Close(fd);
  out.swap(data);
  return true;
}

// A Ctrl-Z byte ends the text, and CR is dropped only before LF: a CR LF b CR c Ctrl-Z d becomes a
// LF b CR c.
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

bool ReadTextFile(const std::string& path, std::string& out, std::size_t maxSize) {
  std::string raw;
  if (!ReadWholeFile(path, raw, maxSize)) return false;
  out = TextModeFilter(raw);
  return true;
}

// A failed open records errno, or EIO when errno is zero, and Next then returns false at once.
TextLineReader::TextLineReader(const std::string& path, std::size_t maxLine) : maxLine_(maxLine) {
  fd_ = OpenInputFile(path);
  if (fd_ < 0) error_ = errno ? errno : EIO;
}

TextLineReader::~TextLineReader() {
  if (fd_ >= 0) Fs().Close(fd_);
}

// Refills buf_ when it is used up and returns bytes as 0 to 255; -1 at end of file or on a read
// error, which sets error_ and done_.
int TextLineReader::Get() {
  if (pos_ == len_) {
    if (done_ || fd_ < 0) return -1;
    ssize_t n;
    do n = Fs().Read(fd_, buf_, sizeof buf_);
    while (n < 0 && errno == EINTR);
    if (n <= 0) {
      if (n < 0) error_ = errno ? errno : EIO;
      done_ = true;
      return -1;
    }
    pos_ = 0;
    len_ = static_cast<std::size_t>(n);
  }
  return static_cast<unsigned char>(buf_[pos_++]);
}

// A line ends at LF, CR LF, end of file or Ctrl-Z, and the ending is not stored; a lone CR stays
// in the line. Characters past maxLine_ are dropped and *cut set, yet the rest of the line is
// still consumed. Returns false at the end with nothing read or on an error, while an empty line
// between two LFs returns true.
bool TextLineReader::Next(std::string& line, bool* cut) {
  line.clear();
  if (cut) *cut = false;
  bool any = false;
  for (;;) {
    int c = done_ ? -1 : Get();
    if (c == '\r') {
      // The byte after CR is peeked: stepping pos_ back works even after a refill, because Get
      // then left pos_ at 1.
      int d = Get();
      if (d == '\n') return !error_;
      if (d >= 0) --pos_;  // not part of a line end: read again
      if (d == -1 && error_) return false;
    } else if (c == '\n') {
      return !error_;
    } else if (c == -1 || c == 0x1A) {
      done_ = true;
      return any && !error_;
    }
    any = true;
    if (line.size() < maxLine_) line.push_back(static_cast<char>(c));
    else if (cut) *cut = true;
  }
}

namespace {
// Loops over short writes and EINTR; any other error returns false with errno set.
bool WriteAll(int fd, std::string_view bytes) {
  const char* p = bytes.data();
  std::size_t left = bytes.size();
  while (left) {
    ssize_t n = Fs().Write(fd, p, left);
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

// Writes into a hidden temporary beside the target, such as a/.b.txt.tmpN for a/b.txt with N below
// 2 to the 24th, then renames it over path, so readers see either the old file or the whole new
// one. The temporary takes the current file's permission bits, or newFileMode when the file does
// not exist. On failure the temporary is removed, error gets a message naming path, and errno
// holds the cause.
bool AtomicSave(const std::string& path, std::string_view bytes, std::string* error, unsigned newFileMode) {
  auto fail = [&](const char* what, int err) {
    if (error) *error = std::string(what) + " " + path + ": " + std::strerror(err);
    errno = err;
    return false;
  };
  std::string dir = DirName(path);
  std::random_device rd;
  std::string tmp = (dir.empty() ? std::string() : dir + "/") + "." + BaseName(path) + ".tmp" +
                    std::to_string(rd() & 0xFFFFFF);
  // O_EXCL makes the open fail if a file of that name already exists, instead of writing into it.
  int fd = Fs().Open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return fail("cannot create a file beside", errno);
  // Closes and removes the temporary, reporting the errno of the step that failed.
  auto drop = [&](const char* what) {
    int err = errno;
    Fs().Close(fd);
    unlink(tmp.c_str());
    return fail(what, err);
  };
  struct stat st{};
  mode_t mode = stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : (newFileMode & 07777);
  if (Fs().Fchmod(fd, mode) != 0) return drop("cannot set the permissions for");
  if (!WriteAll(fd, bytes)) return drop("cannot write");
  if (Fs().Fsync(fd) != 0) return drop("cannot flush");
  if (Fs().Close(fd) != 0) {
    int err = errno;
    unlink(tmp.c_str());
    return fail("cannot close", err);
  }
  // The rename lives in the folder: until the folder is on disk a crash can lose the new file.
  // The folder is opened before the rename, so a folder that cannot be opened fails the save
  // while the old file is still in place.
  int dfd = Fs().Open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (dfd < 0) {
    int err = errno;
    unlink(tmp.c_str());
    return fail("cannot open the folder of", err);
  }
  if (Fs().Rename(tmp.c_str(), path.c_str()) != 0) {
    int err = errno;
    Fs().Close(dfd);
    unlink(tmp.c_str());
    return fail("cannot replace", err);
  }
  // Once renamed, the new file is the one every reader sees: a folder flush that fails after
  // that must not report the save as failed, or the caller would keep state the file no longer
  // holds. A file system that cannot flush a folder (EINVAL) keeps its renames by itself.
  (void)Fs().Fsync(dfd);
  Fs().Close(dfd);
  return true;
}

// True for anything that exists and is not a directory; a path that cannot be stat'ed counts as
// absent.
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
  // One byte of the buffer is kept back; a path that fills the rest comes back cut, and failure
  // gives an empty string.
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return std::string();
  return std::string(buf, static_cast<std::size_t>(n));
}

std::string ProgramDir() { return DirName(ProgramPath()); }

std::string WorkingDir() {
  char buf[4096];
  // Falls back to "." when the path cannot be read, for instance when it is longer than the
  // buffer.
  if (!getcwd(buf, sizeof buf)) return std::string(".");
  return buf;
}

// a/b/c gives a/b, /x gives /, and a name without a slash gives an empty string, which AtomicSave
// treats as the current folder.
std::string DirName(const std::string& path) {
  auto slash = path.rfind('/');
  if (slash == std::string::npos) return std::string();
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Everything after the last slash: a/b.txt gives b.txt, and a/ gives an empty string.
std::string BaseName(const std::string& path) {
  auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Only a dot inside the last path part counts: with ext .bak, a/b.txt gives a/b.bak, while
// v.1/readme gives v.1/readme.bak.
std::string ReplaceExtension(const std::string& path, const std::string& ext) {
  auto slash = path.rfind('/');
  std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  auto dot = path.rfind('.');
  if (dot == std::string::npos || dot < nameStart) return path + ext;
  return path.substr(0, dot) + ext;
}

}  // namespace plat
