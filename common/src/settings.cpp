/*
 * Holds the program's settings in fixed-size globals and moves them to and from the INI file named
 * after the program. ReadIniSettings loads the text keys of kTextKeys, the Init numbers with range
 * checks, and up to TLN_INI_COUNT Teilnehmer entries into g_TlnIniTable. It remembers a load
 * failure, and while that failure stands WriteIniSettings refuses to write, so defaults never
 * replace the file's values. The password is kept apart under Init/PWD, three decimal digits per
 * byte, shifted by a position-dependent addend, and is never written for Orlin98.
 */
#include "common/settings.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/format.h"
#include "exchange_link/cti_transport.h"
#include "kit/encoding.h"
#include "platform/files.h"
#include "platform/ini.h"

CtiProgram g_CtiProgram = CtiProgram::Tarvel98;
std::string g_IniFileName;

char g_TelbookPath[256];
char g_PrjFile[256];
char g_GebFile[256];
char g_AnrFile[256];
char g_V1TarvFile[256];
char g_EigeneOkz[8];
char g_EigeneLkz[6];
char g_PrnName[12];
char g_CapiRnr[24];
std::uint16_t g_PttFaktor = 121;
int g_ComPort = 1;
unsigned char g_DdeEin = 1;
int g_BaudIndex = 2;
int g_Language = 0;
int g_PortPrj = 1;

TlnIniRecord g_TlnIniTable[TLN_INI_COUNT];

namespace {

// Used whenever CTI_PWD_ADDEND gives no valid value.
constexpr unsigned char kPwdAddend = 77;
// A password field holds 21 bytes plus its zero, and its stored form is 63 digits.
constexpr int kPwdLength = 21;

bool IsOrlin() { return g_CtiProgram == CtiProgram::Orlin98; }

std::string g_ReadFailure;       // of the last ReadIniSettings
bool g_PasswordUnknown = false;  // the last ReadIniPassword could not read the file

// One text setting: value points to a global of size bytes. In the other program, orlinOnly keys
// are neither read nor written.
struct TextKey {
  const char* section;
  const char* key;
  char* value;
  unsigned size;
  bool orlinOnly;
};

// In the order they are read and written.
const TextKey kTextKeys[] = {
    {"Files", "Telbook", g_TelbookPath, sizeof g_TelbookPath, false},
    {"Files", "PrjFile", g_PrjFile, sizeof g_PrjFile, true},
    {"Files", "GebFile", g_GebFile, sizeof g_GebFile, true},
    {"Files", "AnrFile", g_AnrFile, sizeof g_AnrFile, true},
    {"Files", "V1TarvFile", g_V1TarvFile, sizeof g_V1TarvFile, false},
    {"Init", "EigeneOkz", g_EigeneOkz, sizeof g_EigeneOkz, false},
    {"Init", "EigeneLkz", g_EigeneLkz, sizeof g_EigeneLkz, false},
    {"Init", "PRN", g_PrnName, sizeof g_PrnName, false},
    {"Init", "CapiRnr", g_CapiRnr, sizeof g_CapiRnr, false},
};

// Only PRN and V1TarvFile have defaults. The returned pointer lives only as long as v1Default.
const char* TextDefault(const char* key, const std::string& v1Default) {
  if (std::strcmp(key, "PRN") == 0) return "PRN";
  if (std::strcmp(key, "V1TarvFile") == 0) return v1Default.c_str();
  return "";
}

// One decimal conversion of sscanf's "%d" (with a width when max > 0): blanks, a sign and at
// least one digit. The value wraps at 32 bits, which keeps its low bits exact.
bool ScanInt(const char*& p, int max, std::uint32_t& out) {
  const char* s = p;
  while (*s == ' ' || (*s >= '\t' && *s <= '\r')) ++s;
  // Without a width the count is practically unlimited; with max 3, "1234" reads as 123.
  int left = max > 0 ? max : 1 << 30;
  bool negative = false;
  if (left > 0 && (*s == '-' || *s == '+')) {
    negative = *s == '-';
    ++s;
    --left;
  }
  std::uint32_t n = 0;
  int digits = 0;
  while (left > 0 && *s >= '0' && *s <= '9') {
    n = n * 10u + static_cast<std::uint32_t>(*s - '0');
    ++s;
    --left;
    ++digits;
  }
  if (digits == 0) return false;
  // Negation is done in unsigned arithmetic, so "-1" gives 4294967295, whose low byte is 255.
  out = negative ? 0u - n : n;
  // p moves only on success, so a failed scan leaves the text in place.
  p = s;
  return true;
}

bool ScanLiteral(const char*& p, char c) {
  if (*p != c) return false;
  ++p;
  return true;
}

void SkipSpace(const char*& p) {
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
}

// Copies at most size - 1 bytes and zero-fills the rest, so dst is always terminated and holds no
// old bytes.
void CopyCut(char* dst, std::size_t size, const char* src) {
  std::size_t n = strnlen(src, size - 1);
  std::memcpy(dst, src, n);
  std::memset(dst + n, 0, size - n);
}

}  // namespace

// A decimal value from 1 to 255 replaces the built-in addend; trailing text, 0 or a larger number
// leave the built-in one. Writing and reading must see the same addend, or the stored password
// reads back wrong.
unsigned char PasswordAddend() {
  if (const char* env = std::getenv("CTI_PWD_ADDEND"); env && *env) {
    char* end = nullptr;
    long v = std::strtol(env, &end, 10);
    if (*end == '\0' && v >= 1 && v <= 255) return static_cast<unsigned char>(v);
  }
  return kPwdAddend;
}

void BuildIniFileName() { g_IniFileName = plat::ReplaceExtension(plat::ProgramPath(), ".INI"); }

// Reads "number,group,factor", where number has at most three digits and factor defaults to
// g_PttFaktor. Parts not read stay 0, so "5" gives number 5, group 0 and factor g_PttFaktor. Each
// part keeps only its low bits, so number 300 is stored as 44.
void ParseTlnIniValue(const char* value, TlnIniRecord& rec) {
  std::uint32_t number = 0, group = 0, factor = g_PttFaktor;
  const char* p = value;
  if (ScanInt(p, 3, number) && ScanLiteral(p, ',') && ScanInt(p, 0, group) &&
      ScanLiteral(p, ',')) {
    SkipSpace(p);
    ScanInt(p, 0, factor);
  }
  rec.Number = static_cast<std::uint8_t>(number & 0xFF);
  rec.Group = static_cast<std::uint8_t>(group & 0xFF);
  rec.Factor = static_cast<std::uint16_t>(factor & 0xFFFF);
}

const std::string& IniReadFailure() { return g_ReadFailure; }

int ReadIniSettings() {
  plat::IniFile ini;
  g_ReadFailure.clear();
  // A file that cannot be read gives the defaults, as a missing one does, but is remembered.
  if (!ini.Load(g_IniFileName)) g_ReadFailure = std::strerror(errno);
  // V1TarvFile defaults to Tarvel.exe in the program's directory.
  std::string v1Default = plat::ProgramDir() + "/Tarvel.exe";
  for (const auto& k : kTextKeys) {
    if (k.orlinOnly && !IsOrlin()) continue;
    // The field is cleared first so no bytes of an earlier value remain past the new text.
    std::memset(k.value, 0, k.size);
    ini.GetString(k.section, k.key, TextDefault(k.key, v1Default), k.value, k.size);
  }
  // Only the low 16 bits are kept, so 65657 becomes 121.
  g_PttFaktor = static_cast<std::uint16_t>(ini.GetInt("Init", "PTTFaktor", 121) & 0xFFFF);
  int com = static_cast<int>(ini.GetInt("Init", "COM", 1));
  g_ComPort = com >= 1 && com <= 4 ? com : 1;
  // DdeEin keeps its low byte without a range check and becomes the starting link mode.
  g_DdeEin = static_cast<unsigned char>(ini.GetInt("Init", "DdeEin", 1) & 0xFF);
  // The baud index picks one of three speeds; any other value falls back like "COM" does.
  int baud = static_cast<int>(ini.GetInt("Init", "Baud", 2));
  g_BaudIndex = baud >= 0 && baud <= 2 ? baud : 2;
  g_Language = static_cast<int>(ini.GetInt("Init", "Language", 0));
  if (IsOrlin()) g_PortPrj = static_cast<int>(ini.GetInt("Init", "PortPrj", 1));

  // Every slot starts unused, so slots the file does not fill are skipped when writing.
  for (auto& r : g_TlnIniTable) {
    std::memset(&r, 0, sizeof r);
    r.Number = TLN_UNUSED;
  }
  char names[800];
  // The loop reads the names as zero-ended texts, up to the first empty one.
  ini.GetString("Teilnehmer", nullptr, "", names, sizeof names);
  int next = 0;
  for (const char* key = names; *key && next < TLN_INI_COUNT; key += std::strlen(key) + 1) {
    // Names longer than 12 characters are skipped and take no slot.
    if (std::strlen(key) > 12) continue;
    // A name cut short by the end of the list is no key of the file.
    std::string found;
    if (!ini.Find("Teilnehmer", key, found)) continue;
    // Values longer than 18 characters are cut before parsing.
    char value[19];
    ini.GetString("Teilnehmer", key, "", value, sizeof value);
    TlnIniRecord& r = g_TlnIniTable[next++];
    ParseTlnIniValue(value, r);
    CopyCut(r.Key, sizeof r.Key, key);
  }

  g_CtiMode = g_DdeEin;
  // Returns 1 when the file was read, and 0 when it could not be loaded and the defaults are in
  // place.
  return g_ReadFailure.empty() ? 1 : 0;
}

int WriteIniSettings(std::string* error) {
  // Settings that were never read are defaults: written back they would replace the user's.
  if (!g_ReadFailure.empty()) {
    if (error) *error = g_ReadFailure;
    return 0;
  }
  plat::IniFile ini;
  if (!ini.Load(g_IniFileName)) {
    if (error) *error = std::strerror(errno);
    return 0;
  }
  bool changed = false;
  for (const auto& k : kTextKeys) {
    if (k.orlinOnly && !IsOrlin()) continue;
    std::string value(k.value, strnlen(k.value, k.size));
    changed |= ini.Write(k.section, k.key, value.c_str());
  }
  auto writeInt = [&](const char* key, int value) {
    char text[16];
    std::snprintf(text, sizeof text, "%i", value);
    changed |= ini.Write("Init", key, text);
  };
  writeInt("PTTFaktor", g_PttFaktor);
  writeInt("COM", g_ComPort);
  writeInt("Language", g_Language);
  writeInt("DdeEin", g_DdeEin);
  writeInt("Baud", g_BaudIndex);
  if (IsOrlin()) writeInt("PortPrj", g_PortPrj);

  changed |= ini.Write("Teilnehmer", nullptr, nullptr);
  for (const auto& r : g_TlnIniTable) {
    if (r.Number == TLN_UNUSED) continue;
    std::string key(r.Key, strnlen(r.Key, sizeof r.Key));
    char text[24];
    std::snprintf(text, sizeof text, "%d,%d,%d", r.Number, r.Group, r.Factor);
    changed |= ini.Write("Teilnehmer", key.c_str(), text);
  }
  // When nothing changed the file is not saved, and this still counts as success.
  if (!changed) return 1;
  if (ini.Save(g_IniFileName)) return 1;
  if (error) *error = std::strerror(errno);
  return 0;
}

// Empty when the last read succeeded; otherwise the format gets the file name and the reason as
// two texts.
std::string IniReadFailureText(const char* format) {
  if (g_ReadFailure.empty()) return "";
  return FormatChecked(format, {FmtArg(kit::FileNameText(g_IniFileName)), FmtArg(g_ReadFailure)});
}

// Nothing is written while a read failure stands. A failed save is printed to standard error and
// also returned as text for the user.
std::string SaveIniSettingsAtExit(const char* format) {
  if (!g_ReadFailure.empty()) return "";
  std::string reason;
  if (WriteIniSettings(&reason)) return "";
  std::fprintf(stderr, "cannot save the settings in %s: %s\n", g_IniFileName.c_str(), reason.c_str());
  return FormatChecked(format, {FmtArg(kit::FileNameText(g_IniFileName)), FmtArg(reason)});
}

int WriteIniInt(const char* section, const char* key, int value, const std::string& file) {
  char text[16];
  std::snprintf(text, sizeof text, "%i", value);
  return plat::WritePrivateProfileString(section, key, text, file) ? 1 : 0;
}

std::string ScramblePassword(const char* field) {
  unsigned addend = PasswordAddend();
  // Bytes behind the text's end count as zero: what an earlier, longer password left in the
  // field must not reach the file.
  std::size_t len = strnlen(field, kPwdLength);
  std::string out;
  for (int i = 0; i < kPwdLength; ++i) {
    unsigned c = static_cast<std::size_t>(i) < len ? static_cast<unsigned char>(field[i]) : 0u;
    char group[4];
    // Byte c at position i becomes (c + i * addend) mod 256 in three digits; with an addend of 10,
    // 'A' (65) at position 2 gives 085.
    std::snprintf(group, sizeof group, "%03u", (c + static_cast<unsigned>(i) * addend) & 0xFFu);
    out += group;
  }
  return out;
}

// An empty or missing value gives a fixed default password.
void UnscramblePassword(const char* value, char* dst) {
  if (!value || !*value) {
    CopyCut(dst, kPwdLength + 1, "ladu");
    return;
  }
  unsigned addend = PasswordAddend();
  std::size_t len = std::strlen(value);
  for (int i = 0; i < kPwdLength; ++i) {
    std::size_t at = static_cast<std::size_t>(i) * 3;
    // A group that is missing or not three digits gives a zero byte, which ends the text.
    unsigned v = 0;
    bool ok = at + 3 <= len;
    for (std::size_t j = at; ok && j < at + 3; ++j) {
      ok = value[j] >= '0' && value[j] <= '9';
      v = v * 10 + static_cast<unsigned>(value[j] - '0');
    }
    // Subtracting i * addend modulo 256 restores each byte of ScramblePassword's output; dst must
    // hold kPwdLength + 1 bytes.
    dst[i] = ok ? static_cast<char>((v - static_cast<unsigned>(i) * addend) & 0xFFu) : '\0';
  }
  dst[kPwdLength] = '\0';
}

int WriteIniPassword(const char* field, std::string* error) {
  // Orlin98 stores no password, so nothing is written and 0 is returned.
  if (IsOrlin()) return 0;
  std::string value = ScramblePassword(field);
  if (!plat::WritePrivateProfileString("Init", "PWD", value.c_str(), g_IniFileName)) {
    if (error) *error = std::strerror(errno);
    return 0;
  }
  g_PasswordUnknown = false;
  return 1;
}

// Orlin98 reads no file and gets the default password. Otherwise a file that cannot be loaded
// gives an empty password, returns 0 and marks the password as unknown.
int ReadIniPassword(char* dst) {
  char value[80] = {};
  g_PasswordUnknown = false;
  if (!IsOrlin()) {
    plat::IniFile ini;
    if (!ini.Load(g_IniFileName)) {
      g_PasswordUnknown = true;
      std::memset(dst, 0, kPwdLength + 1);
      return 0;
    }
    ini.GetString("Init", "PWD", "", value, sizeof value);
  }
  UnscramblePassword(value, dst);
  return 1;
}

bool StoredPasswordUnknown() { return g_PasswordUnknown; }
