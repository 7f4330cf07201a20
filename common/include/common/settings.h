// The program's settings file beside the program file: the keys of the sections "Files" and
// "Init", read once at start-up into the globals below and written back once at the end, the
// per-extension entries of "Teilnehmer", and the stored start-up password.
#pragma once
#include <cstdint>
#include <string>

// Which program's settings these are. Orlin98 has the extra keys "PrjFile", "GebFile",
// "AnrFile" and "PortPrj" and no stored password.
enum class CtiProgram { Tarvel98, Orlin98 };
extern CtiProgram g_CtiProgram;

extern std::string g_IniFileName;
// The program file's path with its extension replaced by ".INI".
void BuildIniFileName();

// [Files]
extern char g_TelbookPath[256];
extern char g_PrjFile[256];  // Orlin98: the project file
extern char g_GebFile[256];  // Orlin98: the last charge data file
extern char g_AnrFile[256];  // Orlin98: the last call-list file
extern char g_V1TarvFile[256];
// [Init]
extern char g_EigeneOkz[8];
extern char g_EigeneLkz[6];
extern char g_PrnName[12];
extern char g_CapiRnr[24];
extern std::uint16_t g_PttFaktor;
extern int g_ComPort;           // 1..4
extern unsigned char g_DdeEin;  // the transport mode, copied into g_CtiMode
extern int g_BaudIndex;         // 0 = 2400, 1 = 4800, 2 = 9600
extern int g_Language;
extern int g_PortPrj;  // Orlin98

// One entry of "Teilnehmer": key=Number,Group,Factor.
struct TlnIniRecord {
  std::uint16_t Factor;
  std::uint8_t Number;  // 255 = unused
  std::uint8_t Group;
  char Key[20];         // at most 12 characters are read
};
inline constexpr int TLN_INI_COUNT = 62;
inline constexpr std::uint8_t TLN_UNUSED = 255;
extern TlnIniRecord g_TlnIniTable[TLN_INI_COUNT];

// Reads every key into its global (missing keys give their defaults), fills g_TlnIniTable and
// sets g_CtiMode from g_DdeEin. 1; 0 when the file is there but cannot be read: the globals
// then hold the defaults, IniReadFailure() says why, and nothing writes over the file.
int ReadIniSettings();
// The reason the last ReadIniSettings could not read the file; "" after a good read.
const std::string& IniReadFailure();
// Writes every key back and rewrites "Teilnehmer" from the used records. 1, or 0 when the file
// could not be read or saved, or was not read at start-up (error gets the reason; the file is
// then as it was).
int WriteIniSettings(std::string* error = nullptr);
// What the user is told about the settings file, in a text of the program's own (format: %s
// the path, %s the reason). At start-up: why the file could not be read, "" after a good
// read. At the end of the run: the settings are written unless they could not be read (the
// user was told then); "" when written or skipped, else why not (also on stderr).
std::string IniReadFailureText(const char* format);
std::string SaveIniSettingsAtExit(const char* format);
// Writes an integer as "%i". 1 or 0.
int WriteIniInt(const char* section, const char* key, int value, const std::string& file);

// The start-up password (Tarvel98): "PWD" holds 21 groups of three digits, position i as
// (character + i * addend) mod 256. Writes at once; 1 or 0 (error gets the reason). Orlin98
// stores none.
int WriteIniPassword(const char* field, std::string* error = nullptr);  // the 21-character field
// Into 22 characters: the password, or "ladu" when none is stored; 1. 0 when the file is
// there but cannot be read: dst is then empty and StoredPasswordUnknown() true, so that an
// unreadable file never passes for one without a password.
int ReadIniPassword(char* dst);
// The last read of the password failed, and no password was written since.
bool StoredPasswordUnknown();

// The pieces above, without a file (tests).
void ParseTlnIniValue(const char* value, TlnIniRecord& rec);  // "%3d,%d, %d" over the defaults
std::string ScramblePassword(const char* field);
void UnscramblePassword(const char* value, char* dst);
// The password addend: CTI_PWD_ADDEND (1..255) when set, else the program's own value.
unsigned char PasswordAddend();
