/*
 * Tests the settings module through the globals it fills: defaults when no file exists, clipped
 * and range-checked [Init] values, the [Teilnehmer] table read and written back, the keys each
 * program writes, refusal to overwrite a file that could not be read, and the scrambled password
 * with its addend. Each test gets a fresh scratch folder, and the fixture points g_IniFileName at
 * TARVEL98.INI inside it. No file exists until a test writes one. g_CtiProgram is shared state, so
 * it is reset before and after each test.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/settings.h"
#include "exchange_link/cti_transport.h"
#include "platform/files.h"
#include "platform/scratch_dir.h"

namespace {

// A folder of its own for each caller, removed when the test program ends.
std::string TempDir() { return plat::MakeScratchDir("settings-test"); }

// Binary mode keeps "\r\n" exactly as given, and an existing file is truncated. The stream is a
// temporary that closes at the end of the statement, so the bytes are on disk before the next line
// reads them.
void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Returns the bytes plat::ReadWholeFile put into the string. Tests compare this text as a whole,
// so key order and line endings are checked exactly.
std::string ReadFile(const std::string& path) {
  std::string bytes;
  plat::ReadWholeFile(path, bytes);
  return bytes;
}

// SetUp starts each test as Tarvel98 with a new, empty folder. TearDown restores Tarvel98 because
// some tests switch to Orlin98.
class Settings : public ::testing::Test {
 protected:
  void SetUp() override {
    g_CtiProgram = CtiProgram::Tarvel98;
    g_IniFileName = TempDir() + "/TARVEL98.INI";
  }
  void TearDown() override { g_CtiProgram = CtiProgram::Tarvel98; }
};

// Copies the text into a zeroed 21-byte field, the same shape as the stored password field. At
// most 20 characters are copied, so the last byte stays a terminator and every byte after the text
// is zero.
std::string Password(const char* text) {
  char field[21] = {};
  std::strncpy(field, text, sizeof field - 1);
  return ScramblePassword(field);
}

}  // namespace

// Stale values (g_CtiMode 0, a non-empty telbook path) are planted so the test proves that reading
// without a file overwrites them with the defaults and still returns 1.
TEST_F(Settings, NoFileGivesTheDefaults) {
  g_CtiMode = 0;
  std::strcpy(g_TelbookPath, "stale");
  EXPECT_EQ(ReadIniSettings(), 1);
  EXPECT_EQ(g_DdeEin, 1);
  EXPECT_EQ(g_CtiMode.load(), CTI_MODE_SERIAL);
  EXPECT_EQ(g_ComPort, 1);
  EXPECT_EQ(g_BaudIndex, 2);
  EXPECT_EQ(g_Language, 0);
  EXPECT_EQ(g_PttFaktor, 121);
  EXPECT_STREQ(g_PrnName, "PRN");
  EXPECT_STREQ(g_TelbookPath, "");
  EXPECT_STREQ(g_EigeneLkz, "");
  // The default for V1TarvFile is built from the program's own folder, not from the settings
  // folder.
  EXPECT_EQ(std::string(g_V1TarvFile), plat::ProgramDir() + "/Tarvel.exe");
  for (const auto& r : g_TlnIniTable) EXPECT_EQ(r.Number, TLN_UNUSED);
  EXPECT_FALSE(plat::FileExists(g_IniFileName));  // reading creates nothing
}

// Traced from the cases: COM keeps 3, and 0, 5 and -1 fall back to 1. Baud keeps 0, and 7 and -1
// fall back to 2. DdeEin is held in one unsigned char, so 256 becomes 0. g_CtiMode follows DdeEin.
// EigeneLkz is cut to five characters, so "0049123" becomes "00491".
TEST_F(Settings, ValuesAreCutAndRangesFallBack) {
  struct Case {
    const char* init;
    int com, baud;
    unsigned char ddeEin;
    const char* lkz;
  } cases[] = {
      {"COM=3\nBaud=0\nDdeEin=4\nEigeneLkz=0049123\n", 3, 0, 4, "00491"},
      {"COM=0\nBaud=7\nDdeEin=256\n", 1, 2, 0, ""},  // one byte: 256 is 0, the DDE mode
      {"COM=5\nBaud=-1\nDdeEin=8\n", 1, 2, 8, ""},
      {"COM=-1\nBaud=x\nDdeEin=\n", 1, 0, 1, ""},  // no digits read as 0; empty is the default
  };
  for (const auto& c : cases) {
    WriteFile(g_IniFileName, std::string("[Init]\n") + c.init);
    ReadIniSettings();
    EXPECT_EQ(g_ComPort, c.com) << c.init;
    EXPECT_EQ(g_BaudIndex, c.baud) << c.init;
    EXPECT_EQ(g_DdeEin, c.ddeEin) << c.init;
    EXPECT_EQ(g_CtiMode.load(), c.ddeEin) << c.init;
    EXPECT_STREQ(g_EigeneLkz, c.lkz) << c.init;
  }
}

// The file uses CRLF endings, and [Init] holds a comment and an unknown key that must survive the
// rewrite.
TEST_F(Settings, TeilnehmerEntriesAreReadAndWrittenBack) {
  WriteFile(g_IniFileName,
            "[Init]\r\nPTTFaktor=121\r\n; kept\r\nOwn=1\r\n[Teilnehmer]\r\nMeier=12,3\r\n"
            "Schulz=21,1,250\r\nHuber=7, 2, 90\r\nExtremelyLongKey=1,1,1\r\nChef=1234,5,6\r\n"
            "Big=300,2,70000\r\nNeg=-1,0,0\r\nLeer=\r\nBlank Name=5 ,1,1\r\n");
  ReadIniSettings();
  // Expected values from the input. A missing factor takes PTTFaktor 121, and spaces around values
  // are accepted. "ExtremelyLongKey" gets no slot. "1234,5,6" ends as 123,0,121. Values are stored
  // modulo their size: 300 becomes 44 and 70000 becomes 4464 (70000 - 65536). -1 becomes 255. "5
  // ,1,1" keeps only the number, with group 0 and factor 121.
  struct Want {
    const char* key;
    int number, group, factor;
  } want[] = {{"Meier", 12, 3, 121}, {"Schulz", 21, 1, 250}, {"Huber", 7, 2, 90},
              {"Chef", 123, 0, 121}, {"Big", 44, 2, 4464}, {"Neg", 255, 0, 0},
              {"Leer", 0, 0, 121},   {"Blank Name", 5, 0, 121}};
  for (std::size_t i = 0; i < std::size(want); ++i) {
    const auto& r = g_TlnIniTable[i];
    EXPECT_STREQ(r.Key, want[i].key);
    EXPECT_EQ(r.Number, want[i].number) << want[i].key;
    EXPECT_EQ(r.Group, want[i].group) << want[i].key;
    EXPECT_EQ(r.Factor, want[i].factor) << want[i].key;
  }
  // Eight of the ten lines made entries, so the ninth slot stays unused.
  EXPECT_EQ(g_TlnIniTable[std::size(want)].Number, TLN_UNUSED);

  // Every entry is written back as number,group,factor with no spaces and with CRLF. The "Neg"
  // entry, whose number reads as 255, is left out. The comment line and the Own key from [Init]
  // are kept.
  ASSERT_EQ(WriteIniSettings(), 1);
  std::string bytes = ReadFile(g_IniFileName);
  auto at = bytes.find("[Teilnehmer]\r\n");
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(bytes.substr(at),
            "[Teilnehmer]\r\nMeier=12,3,121\r\nSchulz=21,1,250\r\nHuber=7,2,90\r\n"
            "Chef=123,0,121\r\nBig=44,2,4464\r\nLeer=0,0,121\r\nBlank Name=5,0,121\r\n");
  EXPECT_NE(bytes.find("; kept\r\nOwn=1\r\n"), std::string::npos);
}

// Each used slot's key must match the number it carries, so a truncated name turned into an entry
// would fail the string comparison.
TEST_F(Settings, OnlySixtyTwoEntriesAndNoCutNames) {
  // 63 keys of 12 characters overrun the 800 characters of the key list: the name cut at its
  // end must not become an entry of its own.
  std::string file = "[Teilnehmer]\n";
  for (int i = 0; i < 63; ++i) {
    char line[40];
    std::snprintf(line, sizeof line, "Teilnehmer%02d=%d,1\n", i, i);
    file += line;
  }
  WriteFile(g_IniFileName, file);
  ReadIniSettings();
  int used = 0;
  for (const auto& r : g_TlnIniTable) {
    if (r.Number == TLN_UNUSED) continue;
    ++used;
    char want[16];
    std::snprintf(want, sizeof want, "Teilnehmer%02d", r.Number);
    EXPECT_STREQ(r.Key, want);
  }
  EXPECT_EQ(used, 61);  // 61 whole names and a cut one fit into 800 characters
}

// Tarvel98 reads neither PrjFile nor PortPrj: g_PrjFile stays empty and PortPrj keeps its default
// of 1, while Orlin98 takes both from the file. When writing, both programs keep [Files]/PrjFile
// and write [Init] keys in one fixed order, with a blank line before [Teilnehmer]. Only Orlin98
// adds the empty GebFile and AnrFile keys.
TEST_F(Settings, WriteOrderAndTheExtraKeysOfOrlin98) {
  for (CtiProgram program : {CtiProgram::Tarvel98, CtiProgram::Orlin98}) {
    g_CtiProgram = program;
    std::remove(g_IniFileName.c_str());
    WriteFile(g_IniFileName, "[Files]\nPrjFile=/p/a.prj\n[Init]\nPortPrj=0\n");
    ReadIniSettings();
    bool orlin = program == CtiProgram::Orlin98;
    EXPECT_STREQ(g_PrjFile, orlin ? "/p/a.prj" : "");
    EXPECT_EQ(g_PortPrj, orlin ? 0 : 1);
    std::strcpy(g_TelbookPath, "/home/u/Telefon.tlb");
    std::strcpy(g_V1TarvFile, "/opt/Tarvel.exe");
    std::strcpy(g_EigeneOkz, "030");
    std::strcpy(g_CapiRnr, "301234");
    g_ComPort = 2;
    // The record is filled in field order Factor, Number, Group, Key, so it is written as "Ab Tln
    // 11=11,1,90".
    g_TlnIniTable[0] = TlnIniRecord{90, 11, 1, "Ab Tln 11"};
    ASSERT_EQ(WriteIniSettings(), 1);
    std::string want = orlin ? "[Files]\nPrjFile=/p/a.prj\nTelbook=/home/u/Telefon.tlb\n"
                               "GebFile=\nAnrFile=\nV1TarvFile=/opt/Tarvel.exe\n"
                             : "[Files]\nPrjFile=/p/a.prj\nTelbook=/home/u/Telefon.tlb\n"
                               "V1TarvFile=/opt/Tarvel.exe\n";
    want += "[Init]\nPortPrj=0\nEigeneOkz=030\nEigeneLkz=\nPRN=PRN\nCapiRnr=301234\n"
            "PTTFaktor=121\nCOM=2\nLanguage=0\nDdeEin=1\nBaud=2\n\n[Teilnehmer]\n"
            "Ab Tln 11=11,1,90\n";
    EXPECT_EQ(ReadFile(g_IniFileName), want) << (orlin ? "Orlin98" : "Tarvel98");
  }
}

// Both a folder in the file's place and a path inside a missing folder make the write return 0.
// The folder case also fills the error text.
TEST_F(Settings, WriteFailsWithoutLosingTheFile) {
  // A folder in the file's place cannot be read: nothing may be written over it.
  std::string dir = TempDir();
  g_IniFileName = dir;
  std::string error;
  EXPECT_EQ(WriteIniSettings(&error), 0);
  EXPECT_FALSE(error.empty());
  g_IniFileName = dir + "/missing/TARVEL98.INI";
  EXPECT_EQ(WriteIniSettings(&error), 0);
}

// A file that is there but cannot be read gives the defaults, as a missing one does, but says
// so: its password is unknown (not "none"), and nothing is written over it.
TEST_F(Settings, UnreadableFileIsNeverTakenForAMissingOne) {
  char field[21] = "geheim";
  const std::string stored = "[Init]\nCOM=3\nPWD=" + ScramblePassword(field) + "\n";
  // Three kinds of unreadable file are tried. A folder gives EISDIR, a file over 1 MB gives EFBIG
  // and a named pipe gives EINVAL. Each time, the defaults apply (COM 1 although the file says 3),
  // and the password reads as unknown with an empty buffer. Both writes are refused with the read
  // failure's text.
  enum Kind { Folder, Huge, Pipe };
  for (Kind kind : {Folder, Huge, Pipe}) {
    const bool folder = kind == Folder;
    SCOPED_TRACE(kind == Folder ? "a folder" : kind == Huge ? "1 MB" : "a named pipe");
    std::filesystem::remove_all(g_IniFileName);
    if (folder) std::filesystem::create_directory(g_IniFileName);
    else if (kind == Pipe) ASSERT_EQ(mkfifo(g_IniFileName.c_str(), 0600), 0);  // read at once, never waited on
    else WriteFile(g_IniFileName, stored + std::string(1 << 20, ';'));
    EXPECT_EQ(ReadIniSettings(), 0);
    EXPECT_EQ(IniReadFailure(), std::strerror(folder ? EISDIR : kind == Huge ? EFBIG : EINVAL));
    EXPECT_EQ(g_ComPort, 1);
    char back[22];
    // The buffer is prefilled with 'x' so the test sees that a failed read still clears it instead
    // of leaving old bytes.
    std::memset(back, 'x', sizeof back);
    EXPECT_EQ(ReadIniPassword(back), 0);
    EXPECT_TRUE(StoredPasswordUnknown());
    EXPECT_STREQ(back, "");
    std::string error;
    EXPECT_EQ(WriteIniSettings(&error), 0);
    EXPECT_EQ(error, IniReadFailure());
    EXPECT_EQ(WriteIniPassword(field, &error), 0);
    EXPECT_TRUE(StoredPasswordUnknown());
    if (kind == Huge) {
      EXPECT_EQ(ReadFile(g_IniFileName), stored + std::string(1 << 20, ';'));
    }
    if (kind == Pipe) {
      EXPECT_TRUE(std::filesystem::is_fifo(g_IniFileName));
    }
  }
  // Readable again: settings, password and saves as usual.
  std::filesystem::remove_all(g_IniFileName);
  WriteFile(g_IniFileName, stored);
  // A successful read clears the stored failure text, so the earlier refusals no longer block
  // saving.
  EXPECT_EQ(ReadIniSettings(), 1);
  EXPECT_EQ(IniReadFailure(), "");
  EXPECT_EQ(g_ComPort, 3);
  char back[22];
  EXPECT_EQ(ReadIniPassword(back), 1);
  EXPECT_FALSE(StoredPasswordUnknown());
  EXPECT_STREQ(back, "geheim");
  EXPECT_EQ(WriteIniSettings(), 1);
}

TEST_F(Settings, PasswordScrambleMatchesHandComputedGroups) {
  // Addend 77: group i = (character + 77 i) mod 256.
  struct Case {
    const char* text;
    const char* stored;
  } cases[] = {
      {"", "000077154231052129206027104181002079156233054131208029106183004"},
      {"abc", "097175253231052129206027104181002079156233054131208029106183004"},
      {"ladu", "108174254092052129206027104181002079156233054131208029106183004"},
      {"Geheim99", "071178002076157238007084104181002079156233054131208029106183004"},
      {"\xE4\xDF", "228044154231052129206027104181002079156233054131208029106183004"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Password(c.text), c.stored) << c.text;
    // The buffer is 22 bytes and prefilled with 'x', so index 21 proves the unscrambled text is
    // always terminated even after 21 groups.
    char back[22];
    std::memset(back, 'x', sizeof back);
    UnscramblePassword(c.stored, back);
    EXPECT_STREQ(back, c.text);
    EXPECT_EQ(back[21], '\0');
  }
  // What an earlier, longer password left behind the text's end is not stored.
  char field[21] = "Geheim99";
  field[0] = 'a';
  field[1] = 'b';
  field[2] = 'c';
  field[3] = '\0';
  EXPECT_EQ(ScramblePassword(field), cases[1].stored);

  char back[22];
  // An empty stored value unscrambles to "ladu", the same result as a file without a PWD key.
  UnscramblePassword("", back);
  EXPECT_STREQ(back, "ladu");
  // Too short or not digits: the text ends at the first group that is not three digits.
  UnscramblePassword("09717525323105212920602710418100207915623305413120802910618300", back);
  EXPECT_STREQ(back, "abc");
  UnscramblePassword("097175x53", back);
  EXPECT_STREQ(back, "ab");
  UnscramblePassword("0", back);
  EXPECT_STREQ(back, "");
}

TEST_F(Settings, PasswordInTheFile) {
  char back[22];
  ReadIniPassword(back);
  EXPECT_STREQ(back, "ladu");  // no file, no key
  WriteFile(g_IniFileName, "[Init]\nPWD=\nCOM=2\n");
  ReadIniPassword(back);
  EXPECT_STREQ(back, "ladu");  // an empty value

  char field[21] = "Geheim99";
  // The stored groups begin with 071178002, the hand-computed groups for "Geheim99" above. The
  // plain text never appears in the file, and COM=2 is kept.
  ASSERT_EQ(WriteIniPassword(field), 1);
  std::string bytes = ReadFile(g_IniFileName);
  EXPECT_EQ(bytes.find("Geheim99"), std::string::npos);
  EXPECT_NE(bytes.find("PWD=071178002076157238007084"), std::string::npos);
  EXPECT_NE(bytes.find("COM=2"), std::string::npos);
  ReadIniPassword(back);
  EXPECT_STREQ(back, "Geheim99");

  // An empty field is stored as 21 groups and reads back empty, not as "ladu".
  char empty[21] = {};
  ASSERT_EQ(WriteIniPassword(empty), 1);
  ReadIniPassword(back);
  EXPECT_STREQ(back, "");

  // Orlin98 keeps no password.
  g_CtiProgram = CtiProgram::Orlin98;
  EXPECT_EQ(WriteIniPassword(field), 0);
  ReadIniPassword(back);
  EXPECT_STREQ(back, "ladu");
}

// With addend 1, "a" gives 097, and the zero bytes that follow give 0+1 = 001 and 0+2 = 002.
// unsetenv restores the default addend 77 for later tests.
TEST_F(Settings, PasswordAddendComesFromTheEnvironmentWhenSet) {
  setenv("CTI_PWD_ADDEND", "1", 1);
  EXPECT_EQ(Password("a").substr(0, 9), "097001002");
  setenv("CTI_PWD_ADDEND", "0", 1);  // 0 would store the plain codes: not taken
  EXPECT_EQ(PasswordAddend(), 77);
  unsetenv("CTI_PWD_ADDEND");
}

// BuildIniFileName takes the program's path and swaps its extension for ".INI". WriteIniInt
// creates the file with its section, writes the sign of negative numbers and uses LF endings.
TEST_F(Settings, IniPathAndWriteIniInt) {
  BuildIniFileName();
  EXPECT_EQ(g_IniFileName, plat::ReplaceExtension(plat::ProgramPath(), ".INI"));
  std::string path = TempDir() + "/x.ini";
  EXPECT_EQ(WriteIniInt("Init", "COM", -3, path), 1);
  EXPECT_EQ(ReadFile(path), "[Init]\nCOM=-3\n");
}
