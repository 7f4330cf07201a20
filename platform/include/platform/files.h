// File helpers: whole-file reading, Windows text-mode reading, the one atomic save that
// every saved file goes through, and the program's own path.
#pragma once
#include <sys/types.h>

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

struct stat;

namespace plat {

inline constexpr std::size_t kNoSizeLimit = static_cast<std::size_t>(-1);

// Every input file is opened here: without blocking (a named pipe or a device never hangs
// the program), and only a regular file is kept. Returns the descriptor (close-on-exec,
// blocking again) or -1 with errno: EISDIR for a folder, EINVAL for anything else that is not
// a regular file, EFBIG for a file larger than maxSize bytes, or what open said.
int OpenInputFile(const std::string& path, std::size_t maxSize = kNoSizeLimit);
// The same as a stream for reading bytes ("rb"); null with errno as above.
std::FILE* OpenInputStream(const std::string& path, std::size_t maxSize = kNoSizeLimit);

// Reads a whole regular file as bytes; false when it cannot be read (out is left as it was,
// errno says why, as OpenInputFile does). A file larger than maxSize is refused before a
// byte of it is read, and so is one that grows past maxSize while it is read.
bool ReadWholeFile(const std::string& path, std::string& out, std::size_t maxSize = kNoSizeLimit);

// Reads a file as Windows text mode does: CR LF becomes LF and a Ctrl-Z ends the text.
bool ReadTextFile(const std::string& path, std::string& out, std::size_t maxSize = kNoSizeLimit);
std::string TextModeFilter(std::string_view raw);

// Reads a regular file of any length line by line as Windows text mode does (CR LF is LF, a
// Ctrl-Z ends the text), holding one bounded line at a time: of a line longer than maxLine
// characters the first maxLine are given and the rest is passed over, never held in memory.
// What is no regular file is refused as OpenInputFile refuses it.
class TextLineReader {
 public:
  TextLineReader(const std::string& path, std::size_t maxLine);
  ~TextLineReader();
  TextLineReader(const TextLineReader&) = delete;
  TextLineReader& operator=(const TextLineReader&) = delete;

  bool IsOpen() const { return fd_ >= 0; }
  // The next line without its LF (cut says whether characters were passed over); false at the
  // end of the text, and when the file could not be opened or read (Error() is then not 0).
  bool Next(std::string& line, bool* cut = nullptr);
  // 0, or the errno of the failed open or read.
  int Error() const { return error_; }

 private:
  int Get();  // the next byte, or -1 at the end of the file or on a read error
  int fd_ = -1;
  int error_ = 0;
  bool done_ = false;
  std::size_t maxLine_;
  std::size_t pos_ = 0, len_ = 0;
  char buf_[65536];
};

// Writes the bytes to a temporary file in the target's folder, flushes it to disk, renames it
// over the target and flushes the folder, so that a crash leaves the old file or the new one.
// On failure the target is untouched (unless only the folder's flush failed), the temporary
// file removed, and error (when given) and errno say what failed. A file that exists keeps its
// permissions; a new one gets newFileMode.
bool AtomicSave(const std::string& path, std::string_view bytes, std::string* error = nullptr,
                unsigned newFileMode = 0644);

bool FileExists(const std::string& path);
bool IsDirectory(const std::string& path);

// The running program's file (from /proc/self/exe) and its folder, without the last '/'.
std::string ProgramPath();
std::string ProgramDir();
std::string WorkingDir();

// The path with the extension of its file name replaced by ext (ext includes the dot), or
// ext appended when the file name has none: "/a/b.exe" -> "/a/b.INI", "/a.d/b" -> "/a.d/b.INI".
std::string ReplaceExtension(const std::string& path, const std::string& ext);

// Folder part and file-name part of a path split at its last '/'.
std::string DirName(const std::string& path);
std::string BaseName(const std::string& path);

// The system calls behind ReadWholeFile and AtomicSave. Tests install a layer of their own to
// make a step fail as a full disk or an unreadable file would (even for root); each call
// returns what the system call does and sets errno.
class FileSystem {
 public:
  virtual ~FileSystem() = default;
  virtual int Open(const char* path, int flags, mode_t mode);
  virtual ssize_t Read(int fd, void* buffer, size_t count);
  virtual ssize_t Write(int fd, const void* bytes, size_t count);
  virtual int Fsync(int fd);
  virtual int Fchmod(int fd, mode_t mode);
  virtual int Rename(const char* from, const char* to);
  virtual int Close(int fd);
  virtual int Fstat(int fd, struct stat* st);
};
// Installs a layer (null: the system's); returns the one installed before.
FileSystem* SetFileSystem(FileSystem* fs);
// The layer installed now, for readers of their own.
FileSystem& CurrentFileSystem();

}  // namespace plat
