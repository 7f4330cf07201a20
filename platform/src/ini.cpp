/*
 * Reads and edits INI-style settings files while keeping every untouched byte. Parse splits the
 * text into lines, and MakeLine tags each one as a section header, a key or plain text, with its
 * own line ending; anything from the first Ctrl-Z on is kept as an unparsed tail. Lookups walk
 * this line list: a section runs from its header to the next header, and names match without
 * regard to case. Write edits the list in place, and Save writes it back through AtomicSave. The
 * free profile functions load the file afresh on every call, and the unprefixed ones use a
 * per-user win.ini path.
 */
#include "platform/ini.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/files.h"
#include "platform/text.h"

namespace plat {

namespace {

// A line feed is not blank here, because the text has already been split at line feeds.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// Returns a view into the same characters, so the result is valid only while the string behind s
// lives.
std::string_view Trim(std::string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e && IsBlank(s[b])) ++b;
  while (e > b && IsBlank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

// A name or value holding a line break or a Ctrl-Z would read back as other lines, or end the
// file early; only its first line is written.
std::string FirstLine(const char* s) {
  std::string_view v(s);
  auto cut = v.find_first_of("\r\n\x1A");
  return std::string(cut == std::string_view::npos ? v : v.substr(0, cut));
}

// Names are looked up without their blanks; written the same way.
std::string CleanName(const char* s) {
  // The name is trimmed both before and after the cut, so "  a \n b" gives "a". A name that starts
  // with a line break comes out empty.
  std::string first = FirstLine(std::string(Trim(s)).c_str());
  return std::string(Trim(first));
}

// Called only on key lines, which always hold an '='. The value is everything after the first '=',
// so "a = b=c" gives "b=c". One pair of matching quotes around the whole value is removed: "'x'"
// gives x, while "'x\"" is kept as it is.
std::string_view ValueOf(const std::string& text) {
  auto eq = text.find('=');
  std::string_view v = Trim(std::string_view(text).substr(eq + 1));
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
    v = v.substr(1, v.size() - 2);
  return v;
}

// Copies at most size-1 bytes and ends them with a zero byte, returning the count without that
// zero: "hello" into size 4 gives "hel" and 3. A size of 0 writes nothing.
unsigned CopyCut(std::string_view v, char* out, unsigned size) {
  if (size == 0) return 0;
  std::size_t n = v.size() < size - 1 ? v.size() : size - 1;
  std::memcpy(out, v.data(), n);
  out[n] = '\0';
  return static_cast<unsigned>(n);
}

// The names, each ended by a zero byte, and one more zero byte; a list that does not fit is
// cut and ended by two zero bytes.
unsigned CopyList(const std::vector<std::string>& names, char* out, unsigned size) {
  if (size == 0) return 0;
  std::string joined;
  for (auto& n : names) {
    joined += n;
    joined.push_back('\0');
  }
  // Names a and bc join to the 5 bytes "a\0bc\0", so they fit from size 6 on. The count returned
  // leaves out the final zero.
  if (joined.size() + 1 <= size) {
    std::memcpy(out, joined.data(), joined.size());
    out[joined.size()] = '\0';
    if (joined.empty() && size >= 2) out[1] = '\0';  // an empty list is ended twice as well
    return static_cast<unsigned>(joined.size());
  }
  if (size == 1) {
    out[0] = '\0';
    return 0;
  }
  // The cut may fall inside a name. With size 4, the same list gives "a\0" followed by two zeros,
  // and the function returns 2.
  std::memcpy(out, joined.data(), size - 2);
  out[size - 2] = '\0';
  out[size - 1] = '\0';
  return size - 2;
}

// Parents are made first, recursing up to a folder that exists or to a path whose DirName does not
// change. A folder that appears in the meantime (EEXIST) counts as made.
bool MakeDirs(const std::string& dir) {
  if (dir.empty() || IsDirectory(dir)) return true;
  std::string parent = DirName(dir);
  if (!parent.empty() && parent != dir && !MakeDirs(parent)) return false;
  return mkdir(dir.c_str(), 0755) == 0 || errno == EEXIST;
}

}  // namespace

// A trimmed line that starts with '[' and holds a ']' is a section, named by the trimmed text
// between the '[' and the last ']', so "[ a ]x]" is named "a ]x". Any other line that does not
// start with ';' and has a non-empty name before its first '=' is a key. Everything else keeps the
// default kind and is carried as plain text.
IniFile::Line IniFile::MakeLine(std::string text, std::string eol) {
  Line line;
  line.text = std::move(text);
  line.eol = std::move(eol);
  std::string_view t = Trim(line.text);
  if (!t.empty() && t.front() == '[') {
    auto close = t.rfind(']');
    if (close != std::string_view::npos) {
      line.kind = Kind::Section;
      line.name = std::string(Trim(t.substr(1, close - 1)));
    }
  } else if (!t.empty() && t.front() != ';') {
    auto eq = line.text.find('=');
    if (eq != std::string::npos) {
      std::string_view key = Trim(std::string_view(line.text).substr(0, eq));
      if (!key.empty()) {
        line.kind = Kind::Key;
        line.name = std::string(key);
      }
    }
  }
  return line;
}

// Each line feed ends a line, and a carriage return just before it joins that line's ending, so
// both CRLF and LF files come back byte for byte from Bytes. Empty input gives no lines.
IniFile IniFile::Parse(std::string_view bytes) {
  IniFile f;
  // Everything from the first Ctrl-Z on is stored in tail_ and written back after the lines.
  auto z = bytes.find('\x1A');
  std::string_view text = bytes;
  if (z != std::string_view::npos) {
    f.tail_ = std::string(bytes.substr(z));
    text = bytes.substr(0, z);
  }
  std::size_t pos = 0;
  while (pos < text.size()) {
    auto nl = text.find('\n', pos);
    if (nl == std::string_view::npos) {
      // The last line has no line feed, so its ending stays empty.
      f.lines_.push_back(MakeLine(std::string(text.substr(pos)), ""));
      break;
    }
    std::size_t end = nl;
    std::string eol = "\n";
    if (end > pos && text[end - 1] == '\r') {
      --end;
      eol = "\r\n";
    }
    f.lines_.push_back(MakeLine(std::string(text.substr(pos, end - pos)), eol));
    pos = nl + 1;
  }
  return f;
}

// On success the whole object is replaced. A missing file, or a missing folder on the way to it,
// gives an empty file and true. Any other read error leaves the object as it was, sets errno,
// fills error when that is non-null, and returns false.
bool IniFile::Load(const std::string& path, std::string* error) {
  std::string bytes;
  int err = 0;
  // A file larger than any settings file is refused before it is read.
  if (!ReadWholeFile(path, bytes, kMaxBytes)) {
    err = errno;
    // Only a file that is not there is no file; a folder without access may hide one.
    if (err == ENOENT || err == ENOTDIR) {
      *this = IniFile();
      return true;
    }
  }
  if (err) {
    if (error) *error = "cannot read " + path + ": " + std::strerror(err);
    errno = err;
    return false;
  }
  *this = Parse(bytes);
  return true;
}

bool IniFile::Save(const std::string& path, std::string* error) const {
  // Settings files may hold the scrambled start-up password: a new one is the user's alone.
  return AtomicSave(path, Bytes(), error, 0600);
}

// Reverses Parse: each line's text and its own ending, then the Ctrl-Z tail.
std::string IniFile::Bytes() const {
  std::string out;
  for (auto& l : lines_) {
    out += l.text;
    out += l.eol;
  }
  out += tail_;
  return out;
}

// Returns the first matching header or -1. Keys under a later header with the same name are never
// reached by Find, Keys or FindKey.
int IniFile::FindSection(std::string_view section) const {
  for (std::size_t i = 0; i < lines_.size(); ++i)
    if (lines_[i].kind == Kind::Section && EqualNoCase(lines_[i].name, Trim(section)))
      return static_cast<int>(i);
  return -1;
}

// One past the section's last line: the index of the next header, or the line count.
int IniFile::SectionEnd(int header) const {
  std::size_t i = static_cast<std::size_t>(header) + 1;
  while (i < lines_.size() && lines_[i].kind != Kind::Section) ++i;
  return static_cast<int>(i);
}

// Only the first key with that name in the section is found; later duplicates are shadowed.
int IniFile::FindKey(int header, std::string_view key) const {
  int end = SectionEnd(header);
  for (int i = header + 1; i < end; ++i)
    if (lines_[i].kind == Kind::Key && EqualNoCase(lines_[i].name, Trim(key))) return i;
  return -1;
}

bool IniFile::Find(std::string_view section, std::string_view key, std::string& value) const {
  int h = FindSection(section);
  if (h < 0) return false;
  int k = FindKey(h, key);
  if (k < 0) return false;
  value = std::string(ValueOf(lines_[k].text));
  return true;
}

std::vector<std::string> IniFile::Keys(std::string_view section) const {
  std::vector<std::string> keys;
  int h = FindSection(section);
  if (h < 0) return keys;
  int end = SectionEnd(h);
  for (int i = h + 1; i < end; ++i)
    if (lines_[i].kind == Kind::Key) keys.push_back(lines_[i].name);
  return keys;
}

// Repeated headers are listed once, under the spelling met first.
std::vector<std::string> IniFile::Sections() const {
  std::vector<std::string> names;
  for (auto& l : lines_) {
    if (l.kind != Kind::Section) continue;
    bool seen = false;
    for (auto& n : names) seen = seen || EqualNoCase(n, l.name);
    if (!seen) names.push_back(l.name);
  }
  return names;
}

// A null section lists all section names, and a null key lists that section's keys, both in
// CopyList's zero-separated form. Otherwise the value found, or else the default with its trailing
// spaces (not tabs) removed, goes through CopyCut. A null default counts as empty.
unsigned IniFile::GetString(const char* section, const char* key, const char* def, char* out,
                            unsigned size) const {
  if (!section) return CopyList(Sections(), out, size);
  if (!key) return CopyList(Keys(section), out, size);
  std::string value;
  if (Find(section, key, value)) return CopyCut(value, out, size);
  std::string_view d = def ? def : "";
  while (!d.empty() && d.back() == ' ') d.remove_suffix(1);
  return CopyCut(d, out, size);
}

// Reads an optional sign and the leading decimal digits and ignores the rest: "12abc" gives 12 and
// "abc" gives 0. A missing or empty value gives def. The arithmetic is 32-bit unsigned, so a minus
// sign negates modulo 2^32: "-1" returns 4294967295.
unsigned IniFile::GetInt(const char* section, const char* key, int def) const {
  std::string value;
  if (!section || !key || !Find(section, key, value) || value.empty())
    return static_cast<unsigned>(def);
  std::size_t i = 0;
  while (i < value.size() && IsBlank(value[i])) ++i;
  bool negative = false;
  if (i < value.size() && (value[i] == '-' || value[i] == '+')) negative = value[i++] == '-';
  std::uint32_t n = 0;
  for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i)
    n = n * 10u + static_cast<std::uint32_t>(value[i] - '0');
  return negative ? 0u - n : n;
}

// New lines take the ending of the first line that has one, so a CRLF file stays CRLF. A file with
// no ended line gets line feeds.
std::string IniFile::NewLineEnd() const {
  for (auto& l : lines_)
    if (!l.eol.empty()) return l.eol;
  return "\n";
}

void IniFile::InsertLines(int at, std::vector<Line> lines) {
  std::string eol = NewLineEnd();
  // The line before the insertion point may be the file's last, unended line. It needs an ending
  // first, or the new text would run onto it.
  if (at > 0 && lines_[at - 1].eol.empty()) lines_[at - 1].eol = eol;
  for (auto& l : lines) l.eol = eol;
  lines_.insert(lines_.begin() + at, std::make_move_iterator(lines.begin()),
                std::make_move_iterator(lines.end()));
}

// A null key removes every section with this name, and a null value removes every matching key in
// the first such section. Otherwise the key is set. Returns true only if the lines changed.
bool IniFile::Write(const char* section, const char* key, const char* value) {
  if (!section) return false;
  std::string sec = CleanName(section);
  if (!key) {
    bool changed = false;
    // The search restarts after each erase, because the indices have shifted.
    for (int h = FindSection(sec); h >= 0; h = FindSection(sec)) {
      lines_.erase(lines_.begin() + h, lines_.begin() + SectionEnd(h));
      changed = true;
    }
    return changed;
  }
  std::string k = CleanName(key);
  if (k.empty()) return false;  // "=value" would read back as no key at all
  int h = FindSection(sec);
  if (!value) {
    if (h < 0) return false;
    bool changed = false;
    for (int i = FindKey(h, k); i >= 0; i = FindKey(h, k)) {
      lines_.erase(lines_.begin() + i);
      changed = true;
    }
    return changed;
  }
  std::string v = FirstLine(value);
  if (h < 0) {
    std::vector<Line> add;
    // A new section goes at the end, after a blank separator line unless the file is empty or
    // already ends in a blank line.
    if (!lines_.empty() && !Trim(lines_.back().text).empty()) add.push_back(MakeLine("", ""));
    add.push_back(MakeLine("[" + sec + "]", ""));
    add.push_back(MakeLine(k + "=" + v, ""));
    InsertLines(static_cast<int>(lines_.size()), std::move(add));
    return true;
  }
  int i = FindKey(h, k);
  if (i >= 0) {
    // The stored name keeps its spelling, and the rewritten line loses any blanks around '='. An
    // identical line counts as no change.
    std::string text = lines_[i].name + "=" + v;
    if (text == lines_[i].text) return false;
    lines_[i] = MakeLine(std::move(text), lines_[i].eol);
    return true;
  }
  // A new key goes after the section's last key, ahead of any trailing comments or blank lines, or
  // right after the header when the section has no keys.
  int at = h + 1;
  int end = SectionEnd(h);
  for (int j = h + 1; j < end; ++j)
    if (lines_[j].kind == Kind::Key) at = j + 1;
  std::vector<Line> add;
  add.push_back(MakeLine(k + "=" + v, ""));
  InsertLines(at, std::move(add));
  return true;
}

unsigned GetPrivateProfileString(const char* section, const char* key, const char* def,
                                 char* out, unsigned size, const std::string& file) {
  IniFile f;
  f.Load(file);  // an unreadable file gives the defaults, as a missing one does
  return f.GetString(section, key, def, out, size);
}

unsigned GetPrivateProfileInt(const char* section, const char* key, int def,
                              const std::string& file) {
  IniFile f;
  f.Load(file);
  return f.GetInt(section, key, def);
}

bool WritePrivateProfileString(const char* section, const char* key, const char* value,
                               const std::string& file, std::string* error) {
  // With a null section, success means nothing was asked for, so the call is accepted only when
  // key and value are null too.
  if (!section) return !key && !value;
  // An empty key name is refused before the file is read.
  if (key && CleanName(key).empty()) {
    if (error) *error = "empty key name for " + file;
    errno = EINVAL;
    return false;
  }
  IniFile f;
  if (!f.Load(file, error)) return false;
  // When nothing changed, the file is not rewritten, and that still counts as success.
  if (!f.Write(section, key, value)) return true;
  return f.Save(file, error);
}

// A non-empty CTI_WININI names the file outright. Otherwise the file lives under .config/cti in
// HOME, in the password-database home, or in the working folder, in that order.
std::string WinIniPath() {
  const char* env = std::getenv("CTI_WININI");
  if (env && *env) return env;
  std::string home;
  if (const char* h = std::getenv("HOME"); h && *h) {
    home = h;
  } else if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) {
    home = pw->pw_dir;
  } else {
    home = ".";
  }
  return home + "/.config/cti/win.ini";
}

unsigned GetProfileString(const char* section, const char* key, const char* def, char* out,
                          unsigned size) {
  return GetPrivateProfileString(section, key, def, out, size, WinIniPath());
}

unsigned GetProfileInt(const char* section, const char* key, int def) {
  return GetPrivateProfileInt(section, key, def, WinIniPath());
}

bool WriteProfileString(const char* section, const char* key, const char* value,
                        std::string* error) {
  std::string path = WinIniPath();
  // Only the writing side creates the folder; reading treats a missing folder as a missing file.
  if (!MakeDirs(DirName(path))) {
    if (error) *error = "cannot create the folder of " + path + ": " + std::strerror(errno);
    return false;
  }
  return WritePrivateProfileString(section, key, value, path, error);
}

}  // namespace plat
