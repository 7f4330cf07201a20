// The project table (one slot per project number 0-999) and the project file that keeps it:
// a text file named by the setting "PrjFile", "[Projekte V2.0]" then "NNN;name;" lines.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kit {
class Object;
}

struct CPrjEntry {
  char Name[14];        // at most 13 characters
  std::int32_t Number;  // the slot's own number, or PRJ_FREE
};
inline constexpr int PRJ_COUNT = 1000;
inline constexpr std::int32_t PRJ_FREE = 0xFFFF;
inline constexpr int PRJ_NAME_MAX = 13;
inline constexpr std::size_t PRJ_LINE_MAX = 259;  // characters of a line that are read
// The largest project file read: a head, every project and an end line at the longest a line
// is read, with CR LF, and as many skipped lines again.
inline constexpr std::size_t PRJ_FILE_MAX = 2 * (PRJ_COUNT + 2) * (PRJ_LINE_MAX + 2);

struct CPrjTable {
  std::uint16_t Count = 0;
  CPrjEntry Entries[PRJ_COUNT];
};
extern CPrjTable g_PrjTable;
extern int g_PrjLoaded;   // the file has been read, or the table is to be written
extern int g_PrjChanged;  // the project window changed the table

// Count 0, both flags 0, every slot free.
void ClearProjects();
// Used slots.
int CountProjects(const CPrjTable& table);

// What a read of project-file text found, for the messages the reader shows.
struct PrjReadResult {
  bool HeadOk = false;           // the first line begins with "[Projekte V2.0]"
  int Taken = 0;                 // lines that gave a project
  std::vector<int> BadLines;     // line numbers (1 = the head) without two ';'
};
// Fills table (cleared first) from file text (text mode: CR LF and LF, Ctrl-Z ends it). Lines
// longer than PRJ_LINE_MAX are read up to there, the rest of them is skipped.
PrjReadResult ParseProjectText(std::string_view text, CPrjTable& table);
// 1 when the line holds a ';' and a second one after it.
int CheckProjectLine(const char* line);
// 1 when the line gave a project (into table): leading digits as the number below 1000, the
// name between the first two ';' cut to 13 characters and trimmed; an empty name keeps the
// slot's former one. A line without leading digits gives none.
int ParseProjectLine(const char* line, CPrjTable& table);
// The file's bytes: the head, "%03d;%s;" for every used slot in number order, "[Ende]".
std::string FormatProjectFile(const CPrjTable& table);

// On g_PrjTable and the setting "PrjFile", with their messages (owner unused by the boxes).
// 1 when the file could be opened; a file that cannot be read or gives nothing usable forgets
// the path.
int ReadProjectFile(kit::Object* owner = nullptr);
// 1 written; 0 after saying why (nothing to write, or the file could not be saved).
int WriteProjectFile(kit::Object* owner = nullptr);
// Reads the project file when none is loaded, a path is set and the file is there.
void LoadProjectsAtStart(kit::Object* owner = nullptr);

// The charge program's texts of the project table.
inline constexpr int MSG_PRJ_CANNOT_OPEN = 30;    // %s: the path
inline constexpr int MSG_PRJ_CANNOT_CREATE = 34;  // %s: the path
inline constexpr int MSG_PRJ_NOT_A_FILE = 36;     // %s: the path
inline constexpr int MSG_NOTHING_USABLE = 37;
inline constexpr int MSG_NO_PROJECTS = 38;
inline constexpr int MSG_CHECK_ENTRY = 39;        // the second line under a refusal
inline constexpr int MSG_PRJ_BAD_LINE = 41;       // %d: the line number
inline constexpr int MSG_LINE_SKIPPED = 103;
