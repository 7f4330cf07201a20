/*
 * Exercises the INI layer of plat from three sides: IniFile::Parse builds an in-memory file from
 * raw bytes, GetString and GetInt read it by profile-function rules, and Write edits those same
 * bytes in place and reports whether they changed. Bytes hands the bytes back for exact
 * comparison. The profile functions are then run against real files in a folder made by TempDir. A
 * BrokenDisk put in through SetFileSystem makes reads fail, showing that Load and writes leave
 * unreadable files alone. The tests that install a file system or set CTI_WININI put the previous
 * state back before they end.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/files.h"
#include "platform/ini.h"

using namespace plat;

namespace {

// mkdtemp replaces the six X characters of the array in place and returns a pointer into it, so
// the name is copied into the std::string before the array goes out of scope; each call makes a
// new folder.
std::string TempDir() {
  char tmpl[] = "/tmp/ini-test-XXXXXX";
  return mkdtemp(tmpl);
}

// One fixture for every reading rule in the table below: a comment and a key before any section,
// blanks around "COM = 3", quoted and half-quoted values, a value longer than a small buffer, keys
// that differ only in case, a name with high CP1252 bytes, a second section that names Init again
// once its blanks are dropped, CR LF lines under Files, and a Ctrl-Z byte after which "Late" must
// stay unseen.
const std::string kFile =
    "; settings\n"
    "orphan=before any section\n"
    "[Init]\n"
    "  COM = 3  \n"
    "Baud=x7\n"
    "Empty=\n"
    "Neg=-5\n"
    "Big=4294967297\n"
    "Num=12abc\n"
    "Quoted=\"  a b  \"\n"
    "Single='x'\n"
    "Half=\"abc\n"
    "Lkz=0049123\n"
    "; Hidden=1\n"
    "NoEquals\n"
    "=nameless\n"
    "dup=first\n"
    "DUP=second\n"
    "Gr\xFC\xDF" "e=\xE4\xF6\x80\n"
    "[ init ]\n"
    "COM=9\n"
    "[Files]\r\n"
    "Telbook=/home/u/b.tlb\r\n"
    "\x1A" "Late=after the end\n";

// The buffer is pre-filled with '#' so bytes that GetString leaves alone stay visible. The whole
// size-byte buffer is returned, so callers either cut it at the first zero with c_str() or compare
// it byte for byte, as the enumeration test does. When result is given, it gets GetString's count.
std::string Get(const IniFile& f, const char* sec, const char* key, const char* def,
                unsigned size, unsigned* result = nullptr) {
  std::string buf(size, '#');
  unsigned n = f.GetString(sec, key, def, buf.data(), size);
  if (result) *result = n;
  return buf;
}

}  // namespace

// One row per rule of the profile functions the settings rely on.
TEST(Ini, ReadingRules) {
  IniFile f = IniFile::Parse(kFile);
  // value is the expected text up to the first zero byte; size is the buffer length handed to
  // GetString, which only the Lkz row makes small enough to matter.
  struct Case {
    const char* what;
    const char* sec;
    const char* key;
    const char* def;
    unsigned size;
    std::string value;
  } cases[] = {
      {"blanks around names and values dropped", "Init", "COM", "d", 32, "3"},
      {"names match case-insensitively", "INIT", "com", "d", 32, "3"},
      {"CP1252 names fold case, values pass as bytes", "init", "GR\xDC\xDF" "E", "d", 32,
       "\xE4\xF6\x80"},
      {"the first of two equal keys wins", "Init", "dup", "d", 32, "first"},
      {"the first of two equal sections wins", "Init", "COM", "d", 32, "3"},
      {"an empty value is found and empty", "Init", "Empty", "d", 32, ""},
      {"matching quotes are dropped, inner blanks kept", "Init", "Quoted", "d", 32, "  a b  "},
      {"single quotes too", "Init", "Single", "d", 32, "x"},
      {"an unmatched quote stays", "Init", "Half", "d", 32, "\"abc"},
      {"a value is cut to size - 1", "Init", "Lkz", "d", 6, "00491"},
      {"a comment line is no key", "Init", "; Hidden", "d", 32, "d"},
      {"a line without '=' is no key", "Init", "NoEquals", "d", 32, "d"},
      {"lines before the first section are no keys", "", "orphan", "d", 32, "d"},
      {"a missing key gives the default", "Init", "Missing", "PRN", 32, "PRN"},
      {"the default loses trailing blanks", "Init", "Missing", "PRN  ", 32, "PRN"},
      {"a null default is empty", "Init", "Missing", nullptr, 32, ""},
      {"a missing section gives the default", "Nowhere", "COM", "d", 32, "d"},
      {"CR LF lines read like LF lines", "Files", "Telbook", "d", 32, "/home/u/b.tlb"},
      {"nothing after a Ctrl-Z is read", "Files", "Late", "d", 32, "d"},
  };
  // Both the text and the returned count are checked: with size 6 the Lkz row must come back as
  // its first five characters and a count of 5, one byte being kept for the terminating zero.
  for (auto& c : cases) {
    unsigned n = 0;
    std::string buf = Get(f, c.sec, c.key, c.def, c.size, &n);
    EXPECT_EQ(std::string(buf.c_str()), c.value) << c.what;
    EXPECT_EQ(n, c.value.size()) << c.what;
  }

  // value is unsigned because GetInt's result is compared as unsigned: Neg expects -5 in its
  // two's-complement form, and Big, 4294967297 or 2^32 + 1, expects 1 after the 32-bit wrap.
  struct IntCase {
    const char* what;
    const char* key;
    int def;
    unsigned value;
  } ints[] = {
      {"decimal value", "COM", 1, 3},
      {"no digits give 0, not the default", "Baud", 2, 0},
      {"an empty value gives the default", "Empty", 2, 2},
      {"a missing key gives the default", "Missing", 121, 121},
      {"a sign is taken", "Neg", 0, static_cast<unsigned>(-5)},
      {"digits wrap at 32 bits", "Big", 0, 1},
      {"the number stops at the first other character", "Num", 0, 12},
  };
  // Every integer row reads the Init section of kFile, so Baud's "x7" yields 0 while the empty
  // value yields the default.
  for (auto& c : ints) EXPECT_EQ(f.GetInt("Init", c.key, c.def), c.value) << c.what;
}

TEST(Ini, EnumerationInFileOrderAndItsCut) {
  // Besides three keys, the section holds a comment line and a line "x" without '='. It is
  // followed by an empty [U] and a second [t] whose key gh must not be listed.
  IniFile f = IniFile::Parse("[T]\nab=1\n;c=2\ncd=3\nx\nef=4\n[U]\n[t]\ngh=5\n");
  unsigned n = 0;
  // A null key lists the key names of the section, each ended by a zero byte. "t" finds the first
  // [T], so the count is 9, the bytes of "ab\0cd\0ef\0", and the list's closing second zero is not
  // counted.
  std::string all = Get(f, "t", nullptr, nullptr, 32, &n);
  EXPECT_EQ(n, 9u);
  EXPECT_EQ(all.substr(0, 10), std::string("ab\0cd\0ef\0\0", 10));

  // Too small: the last name is cut, two zero bytes end the list, the result is size - 2.
  std::string cut = Get(f, "T", nullptr, nullptr, 6, &n);
  // Worked case: size 6 holds "ab", its zero, the "c" of "cd", its zero and the closing zero, so
  // the count is 4, or 6 - 2.
  EXPECT_EQ(n, 4u);
  EXPECT_EQ(cut, std::string("ab\0c\0\0", 6));

  // A null section lists section names instead: T and U only, since [t] repeats T.
  EXPECT_EQ(Get(f, nullptr, nullptr, nullptr, 32, &n).substr(0, 5), std::string("T\0U\0\0", 5));
  // A missing section still gets the two closing zero bytes, and the count is 0.
  EXPECT_EQ(Get(f, "none", nullptr, nullptr, 4, &n).substr(0, 2), std::string("\0\0", 2));
  EXPECT_EQ(n, 0u);
}

TEST(Ini, WritesKeepLayoutCommentsAndLineEnds) {
  // CR LF throughout, comments between keys, a blank line before the next section's comment, and a
  // last line "Telbook=a" with no line end; every expected result keeps these as they stand.
  const std::string crlf =
      "; head\r\n[Init]\r\nCOM = 1\r\n; note\r\nBaud=2\r\n\r\n; next section\r\n[Files]\r\n"
      "Telbook=a";
  // changed is Write's expected return; after is the whole expected byte image.
  struct Case {
    const char* what;
    const char* sec;
    const char* key;
    const char* value;
    bool changed;
    std::string after;
  } cases[] = {
      {"an existing key is replaced where it stands", "init", "com", "4", true,
       "; head\r\n[Init]\r\nCOM=4\r\n; note\r\nBaud=2\r\n\r\n; next section\r\n[Files]\r\n"
       "Telbook=a"},
      {"a new key goes behind the last key of its section", "Init", "Language", "0", true,
       "; head\r\n[Init]\r\nCOM = 1\r\n; note\r\nBaud=2\r\nLanguage=0\r\n\r\n; next section\r\n"
       "[Files]\r\nTelbook=a"},
      {"a new key behind an unterminated last line ends it first", "Files", "V1", "x", true,
       "; head\r\n[Init]\r\nCOM = 1\r\n; note\r\nBaud=2\r\n\r\n; next section\r\n[Files]\r\n"
       "Telbook=a\r\nV1=x\r\n"},
      {"a new section goes to the end behind a blank line", "Teilnehmer", "Meier", "12,3,121",
       true,
       "; head\r\n[Init]\r\nCOM = 1\r\n; note\r\nBaud=2\r\n\r\n; next section\r\n[Files]\r\n"
       "Telbook=a\r\n\r\n[Teilnehmer]\r\nMeier=12,3,121\r\n"},
      {"a null value deletes the key", "Init", "Baud", nullptr, true,
       "; head\r\n[Init]\r\nCOM = 1\r\n; note\r\n\r\n; next section\r\n[Files]\r\nTelbook=a"},
      {"a null key deletes the section with its lines", "Init", nullptr, nullptr, true,
       "; head\r\n[Files]\r\nTelbook=a"},
      {"a line break in a value writes only its first line", "Init", "Baud", "7\n[Init]\nPWD=1",
       true,
       "; head\r\n[Init]\r\nCOM = 1\r\n; note\r\nBaud=7\r\n\r\n; next section\r\n[Files]\r\n"
       "Telbook=a"},
      {"the same value again changes nothing", "Init", "Baud", "2", false, crlf},
      {"deleting what is not there changes nothing", "Nowhere", nullptr, nullptr, false, crlf},
  };
  // Each case parses crlf afresh, so no case sees another's edits. A replaced key keeps the file's
  // spelling "COM" but loses its blanks. Deleting Init takes its comment and the blank line before
  // [Files] with it.
  for (auto& c : cases) {
    IniFile f = IniFile::Parse(crlf);
    EXPECT_EQ(f.Write(c.sec, c.key, c.value), c.changed) << c.what;
    EXPECT_EQ(f.Bytes(), c.after) << c.what;
  }

  // LF files stay LF, a Ctrl-Z and what follows it stay at the end, duplicates of a deleted
  // section go with it.
  IniFile f = IniFile::Parse("[A]\nx=1\n[a]\ny=2\n[B]\nz=3\n\x1A" "junk");
  // Deleting A also removes the later [a], because sections match case-insensitively.
  EXPECT_TRUE(f.Write("A", nullptr, nullptr));
  // The new section goes behind a blank line but in front of the Ctrl-Z, which keeps its trailing
  // bytes.
  EXPECT_TRUE(f.Write("C", "k", "v"));
  EXPECT_EQ(f.Bytes(), "[B]\nz=3\n\n[C]\nk=v\n\x1A" "junk");
  // An empty file has no line ends to copy, so the new section gets LF ones and no blank line
  // before it.
  IniFile empty = IniFile::Parse("");
  EXPECT_TRUE(empty.Write("S", "k", "v"));
  EXPECT_EQ(empty.Bytes(), "[S]\nk=v\n");
}

TEST(Ini, ParseGivesTheBytesBackUnchanged) {
  // The inputs hold a lone CR, a bracket line without a closing bracket, two Ctrl-Z bytes and
  // embedded zero bytes, none of which Parse may lose or alter.
  for (std::string s : {std::string("a\r\n\r\n[x\n]=\r\r\n;\n\x1A\x1A\r\n"), std::string("\n\n"),
                        std::string("[S]\nk=v"), std::string("\x1A"), std::string("\0=\0", 3)})
    EXPECT_EQ(IniFile::Parse(s).Bytes(), s);
}

TEST(Ini, ProfileFunctionsOnFiles) {
  std::string dir = TempDir();
  std::string path = dir + "/T.INI";
  char buf[16];

  // No file: defaults, and a write creates it with LF line ends.
  EXPECT_EQ(GetPrivateProfileInt("Init", "COM", 1, path), 1u);
  // The file does not exist yet, so the default "PRN" is copied and its length 3 returned.
  EXPECT_EQ(GetPrivateProfileString("Init", "PRN", "PRN", buf, sizeof buf, path), 3u);
  EXPECT_TRUE(WritePrivateProfileString("Init", "COM", "2", path));
  EXPECT_TRUE(WritePrivateProfileString("Init", "PRN", "LPT1", path));
  // The value written just before is read back with a different letter case for both names.
  EXPECT_EQ(GetPrivateProfileInt("init", "com", 1, path), 2u);  // visible at once
  std::string bytes;
  ASSERT_TRUE(ReadWholeFile(path, bytes));
  // Write order is kept within the section: COM first, then PRN.
  EXPECT_EQ(bytes, "[Init]\nCOM=2\nPRN=LPT1\n");

  // All three null is accepted as a flush; a key without a section, or a key that is only a blank,
  // is refused.
  EXPECT_TRUE(WritePrivateProfileString(nullptr, nullptr, nullptr, path));  // a flush
  EXPECT_FALSE(WritePrivateProfileString(nullptr, "k", "v", path));
  EXPECT_FALSE(WritePrivateProfileString("Init", " ", "v", path));

  // Deleting from a missing file does not create it.
  EXPECT_TRUE(WritePrivateProfileString("Init", nullptr, nullptr, dir + "/none.ini"));
  EXPECT_FALSE(FileExists(dir + "/none.ini"));

  // A file that is there but cannot be read is not overwritten with the one key.
  std::string err;
  // dir is the folder itself, which exists but cannot be read as a file; the write fails and err
  // must say why.
  EXPECT_FALSE(WritePrivateProfileString("Init", "COM", "3", dir, &err));
  EXPECT_FALSE(err.empty());
  // A folder that is missing fails the save and says so.
  EXPECT_FALSE(WritePrivateProfileString("Init", "COM", "3", dir + "/no/T.INI", &err));
}

namespace {
// A disk that fails the read of every file.
struct BrokenDisk : FileSystem {
  // err chooses the failure. EACCES makes Open fail as if access were denied. Any other value lets
  // Open reach the real file system and then fails every Read with that value.
  int err = EIO;
  int Open(const char* path, int flags, mode_t mode) override {
    if (err == EACCES) {
      errno = err;
      return -1;
    }
    return FileSystem::Open(path, flags, mode);
  }
  // Every read fails with the chosen errno, however many bytes were asked for.
  ssize_t Read(int, void*, size_t) override {
    errno = err;
    return -1;
  }
};
}  // namespace

// A file that is there but cannot be read is no missing file: Load fails with the reason and
// a write leaves it alone.
TEST(Ini, UnreadableFilesAreNotMissingOnes) {
  std::string dir = TempDir();
  std::string path = dir + "/T.INI";
  struct Case {
    const char* what;
    int err;
  } cases[] = {{"a folder", EISDIR}, {"no permission", EACCES}, {"a read error", EIO}, {"too large", EFBIG}};
  // EISDIR comes from a real folder at the path and EFBIG from a real file longer than
  // IniFile::kMaxBytes; only EACCES and EIO need the BrokenDisk.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears whatever the previous case left at the path, file or folder.
    std::filesystem::remove_all(path);
    std::string bytes = "[Init]\nCOM=2\n";
    if (c.err == EISDIR) {
      std::filesystem::create_directory(path);
    } else {
      // kMaxBytes filler bytes on top of the 13 bytes of the section push the file past the limit.
      if (c.err == EFBIG) bytes += std::string(IniFile::kMaxBytes, ';');
      ASSERT_TRUE(AtomicSave(path, bytes));
    }
    BrokenDisk disk;
    disk.err = c.err;
    if (c.err == EACCES || c.err == EIO) SetFileSystem(&disk);
    // The file starts with its own content, so a failed Load can be seen not to clear or replace
    // it.
    IniFile f = IniFile::Parse("[Kept]\n");
    std::string error;
    // Reset so the check below proves Load itself set errno.
    errno = 0;
    EXPECT_FALSE(f.Load(path, &error));
    EXPECT_EQ(errno, c.err);
    EXPECT_NE(error.find(path), std::string::npos) << error;
    EXPECT_NE(error.find(std::strerror(c.err)), std::string::npos) << error;
    EXPECT_EQ(f.Bytes(), "[Kept]\n");
    // The write must fail with the same errno instead of treating the file as empty and
    // overwriting it with the one key.
    EXPECT_FALSE(WritePrivateProfileString("Init", "COM", "3", path, &error));
    EXPECT_EQ(errno, c.err);
    // The real file system comes back before the file is read again below.
    SetFileSystem(nullptr);
    // A folder has no bytes to compare; every other case must find its file unchanged.
    if (c.err != EISDIR) {
      std::string back;
      ASSERT_TRUE(ReadWholeFile(path, back));
      EXPECT_EQ(back, bytes);
    }
  }
  // A missing file, or a missing folder, is an empty file.
  IniFile f;
  // Only existing but unreadable files fail: a missing file or a missing folder loads as empty and
  // succeeds.
  EXPECT_TRUE(f.Load(dir + "/none.ini"));
  EXPECT_TRUE(f.Load(dir + "/none/T.INI"));
  std::filesystem::remove_all(dir);
}

TEST(Ini, WinIniStandInFollowsCtiWinIni) {
  std::string dir = TempDir();
  std::string path = dir + "/sub/win.ini";
  // The old value is copied because the pointer from getenv need not survive setenv.
  const char* old = getenv("CTI_WININI");
  std::string saved = old ? old : "";
  // The sub folder does not exist yet, and both writes below must still succeed.
  setenv("CTI_WININI", path.c_str(), 1);
  EXPECT_EQ(WinIniPath(), path);
  EXPECT_TRUE(WriteProfileString("TTYDDE", "PORT", "3"));
  EXPECT_TRUE(WriteProfileString("TTYDDE", "SPEED", "9600"));
  // Lower-case names find the upper-case entries; the value comes back as 9600.
  EXPECT_EQ(GetProfileInt("ttydde", "speed", 0), 9600u);
  char buf[8];
  EXPECT_EQ(GetProfileString("TTYDDE", "PORT", "", buf, sizeof buf), 1u);
  EXPECT_STREQ(buf, "3");
  unsetenv("CTI_WININI");
  // With CTI_WININI unset, the path falls back to a folder under HOME; this check is skipped when
  // HOME is unset or empty.
  if (const char* home = getenv("HOME"); home && *home) {
    EXPECT_EQ(WinIniPath(), std::string(home) + "/.config/cti/win.ini");
  }
  // Restored only when it was set before; otherwise the unsetenv above already put it back.
  if (old) setenv("CTI_WININI", saved.c_str(), 1);
}
