// INI files with the profile-function rules of Windows, which the programs' settings rely on.
//
// Reading: section and key names match case-insensitively (CP1252); the first of two equal
// names wins; blanks around names and values are dropped, and a value enclosed in matching
// quotes loses them; lines beginning with ';', lines without '=' and lines before the first
// section are no keys. CR LF and LF are read alike and a Ctrl-Z ends the text.
// Writing: an existing key is replaced where it stands, a new key goes behind the last key of
// its section, a new section to the end of the file; comments, foreign lines, the order, each
// line's own line end and any bytes from a Ctrl-Z on are kept. New lines take the file's line
// end (LF for a new file). Bytes are passed through as they are: nothing is escaped.
// Every call reads the file anew, so a write is visible to the next read; every write goes
// through AtomicSave.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace plat {

class IniFile {
 public:
  // Parses the bytes of a file; Bytes() gives them back unchanged until something is written.
  static IniFile Parse(std::string_view bytes);

  // A missing file loads as an empty one. False (the object unchanged, errno and error saying
  // why) when the file is there but cannot be read: a folder, no permission, a read error, or
  // more than kMaxBytes, which no settings file holds.
  bool Load(const std::string& path, std::string* error = nullptr);
  static constexpr std::size_t kMaxBytes = 65536;
  bool Save(const std::string& path, std::string* error = nullptr) const;
  std::string Bytes() const;

  // GetPrivateProfileString on this file. key null: the section's key names, each ended by a
  // zero byte, one more zero byte at the end; section null: the section names likewise.
  // A value is cut to size - 1 characters; a list that does not fit is cut and ended by two
  // zero bytes and the result is size - 2. def null counts as "", and loses trailing blanks.
  // Returns the number of characters stored, without the final zero byte.
  unsigned GetString(const char* section, const char* key, const char* def, char* out,
                     unsigned size) const;
  // GetPrivateProfileInt: a missing or empty value gives def; otherwise the decimal number at
  // the start of the value with an optional sign (wrapping at 32 bits), 0 when there is none.
  unsigned GetInt(const char* section, const char* key, int def) const;
  // WritePrivateProfileString: key null deletes the section (every section of that name),
  // value null deletes the key. Returns true when the file's contents changed.
  bool Write(const char* section, const char* key, const char* value);

  // Convenience forms for code of our own and tests.
  bool Find(std::string_view section, std::string_view key, std::string& value) const;
  std::vector<std::string> Keys(std::string_view section) const;
  std::vector<std::string> Sections() const;

 private:
  enum class Kind { Other, Section, Key };
  struct Line {
    std::string text;  // the line without its line end
    std::string eol;   // "\r\n", "\n", or "" for a last line without one
    Kind kind = Kind::Other;
    std::string name;  // section or key name, blanks dropped
  };
  static Line MakeLine(std::string text, std::string eol);
  int FindSection(std::string_view section) const;             // header line, or -1
  int SectionEnd(int header) const;                            // first line after the section
  int FindKey(int header, std::string_view key) const;         // key line, or -1
  std::string NewLineEnd() const;
  void InsertLines(int at, std::vector<Line> lines);

  std::vector<Line> lines_;
  std::string tail_;  // from a Ctrl-Z on, kept as it is
};

// As on Windows, a file that cannot be read gives the defaults; code that must tell the two
// apart loads an IniFile itself.
unsigned GetPrivateProfileString(const char* section, const char* key, const char* def,
                                 char* out, unsigned size, const std::string& file);
unsigned GetPrivateProfileInt(const char* section, const char* key, int def,
                              const std::string& file);
// False when the file cannot be read or saved (error, when given, and errno say why). All
// three names null is a flush and succeeds; a null section otherwise fails.
bool WritePrivateProfileString(const char* section, const char* key, const char* value,
                               const std::string& file, std::string* error = nullptr);

// The file that stands in for WIN.INI: CTI_WININI, else ~/.config/cti/win.ini.
std::string WinIniPath();
unsigned GetProfileString(const char* section, const char* key, const char* def, char* out,
                          unsigned size);
unsigned GetProfileInt(const char* section, const char* key, int def);
// Creates the stand-in's folder when it is missing.
bool WriteProfileString(const char* section, const char* key, const char* value,
                        std::string* error = nullptr);

}  // namespace plat
