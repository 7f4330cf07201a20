#include "charge_evaluation/projects.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "common/file_check.h"
#include "common/format.h"
#include "common/language_tables.h"
#include "common/message.h"
#include "common/settings.h"
#include "common/text_utils.h"
#include "kit/encoding.h"
#include "platform/files.h"

CPrjTable g_PrjTable;
int g_PrjLoaded = 0;
int g_PrjChanged = 0;

namespace {

constexpr char kHead[] = "[Projekte V2.0]";
constexpr char kEnd[] = "[Ende]";

}  // namespace

void ClearProjects() {
  g_PrjTable.Count = 0;
  g_PrjLoaded = 0;
  g_PrjChanged = 0;
  for (CPrjEntry& e : g_PrjTable.Entries) e = CPrjEntry{{}, PRJ_FREE};
}

int CountProjects(const CPrjTable& table) {
  int n = 0;
  for (const CPrjEntry& e : table.Entries) n += e.Number != PRJ_FREE;
  return n;
}

int CheckProjectLine(const char* line) {
  const char* first = std::strchr(line, ';');
  return first && std::strchr(first + 1, ';') ? 1 : 0;
}

int ParseProjectLine(const char* line, CPrjTable& table) {
  const char* p = line;
  while (*p == ' ' || *p == '\t') ++p;
  // The number is read wide, so that "65543" is no project 7.
  long number = 0;
  int digits = 0;
  for (; *p >= '0' && *p <= '9'; ++p, ++digits)
    if (number < PRJ_COUNT) number = number * 10 + (*p - '0');
  if (digits == 0 || number >= PRJ_COUNT) return 0;
  CPrjEntry& e = table.Entries[number];
  e.Number = static_cast<std::int32_t>(number);
  const char* first = std::strchr(line, ';');
  const char* second = first ? std::strchr(first + 1, ';') : nullptr;
  if (second && second > first + 1) {
    std::size_t n = static_cast<std::size_t>(second - first - 1);
    if (n > PRJ_NAME_MAX) n = PRJ_NAME_MAX;
    std::memset(e.Name, 0, sizeof e.Name);
    std::memcpy(e.Name, first + 1, n);
    TrimBlanks(e.Name);
  }
  return 1;
}

PrjReadResult ParseProjectText(std::string_view text, CPrjTable& table) {
  PrjReadResult r;
  table.Count = 0;
  for (CPrjEntry& e : table.Entries) e = CPrjEntry{{}, PRJ_FREE};
  std::size_t at = 0;
  char line[PRJ_LINE_MAX + 1];
  for (int number = 1; at < text.size(); ++number) {
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    // The rest of an over-long line is skipped with it, not read as a line of its own.
    std::size_t n = end - at < PRJ_LINE_MAX ? end - at : PRJ_LINE_MAX;
    std::memcpy(line, text.data() + at, n);
    line[n] = '\0';
    at = end + 1;
    if (number == 1) {
      r.HeadOk = std::strncmp(line, kHead, sizeof kHead - 1) == 0;
      if (!r.HeadOk) break;
      continue;
    }
    if (line[0] == '-') continue;
    if (line[0] == '[') break;
    if (!CheckProjectLine(line)) {
      r.BadLines.push_back(number);
      continue;
    }
    r.Taken += ParseProjectLine(line, table);
  }
  table.Count = static_cast<std::uint16_t>(CountProjects(table));
  return r;
}

std::string FormatProjectFile(const CPrjTable& table) {
  std::string out = std::string(kHead) + "\n";
  char line[32];
  for (int i = 0; i < PRJ_COUNT; ++i) {
    const CPrjEntry& e = table.Entries[i];
    if (e.Number == PRJ_FREE) continue;
    std::snprintf(line, sizeof line, "%03d;", i);
    out += line;
    out.append(e.Name, strnlen(e.Name, sizeof e.Name));
    out += ";\n";
  }
  out += std::string(kEnd) + "\n";
  return out;
}

int ReadProjectFile(kit::Object*) {
  ClearProjects();
  std::string text;
  // Read only: a project file that may not be written is still read. A file larger than any
  // project file is no project file, and is not read.
  PrjReadResult r;
  if (plat::ReadTextFile(g_PrjFile, text, PRJ_FILE_MAX)) {
    r = ParseProjectText(text, g_PrjTable);
  } else if (errno != EFBIG) {
    ShowMessage(0, MSG_KIND_ERROR, MsgItem(MSG_PRJ_CANNOT_OPEN), kit::FileNameText(g_PrjFile));
    g_PrjFile[0] = '\0';
    return 0;
  }
  if (!r.HeadOk) {
    // Empty or foreign: which file it is, and that nothing of it was taken.
    ShowMessage(0, MSG_KIND_ERROR, MsgItem(MSG_PRJ_NOT_A_FILE), kit::FileNameText(g_PrjFile));
    ShowMessage(0, MSG_KIND_ERROR, "%s", MsgItem(MSG_NOTHING_USABLE));
    g_PrjFile[0] = '\0';
    return 1;
  }
  for (int line : r.BadLines)
    ShowMessage(0, MSG_KIND_ERROR, "%s\n\n%s", FormatChecked(MsgItem(MSG_PRJ_BAD_LINE), {FmtArg(line)}),
                MsgItem(MSG_LINE_SKIPPED));
  if (r.Taken > 0) {
    g_PrjLoaded = 1;
  } else {
    ShowMessage(0, MSG_KIND_ERROR, "%s", MsgItem(MSG_NOTHING_USABLE));
    g_PrjFile[0] = '\0';
  }
  return 1;
}

int WriteProjectFile(kit::Object*) {
  if (g_PrjTable.Count == 0 || !g_PrjLoaded) {
    ShowMessage(0, MSG_KIND_INFO, "%s\n%s", MsgItem(MSG_NO_PROJECTS), MsgItem(MSG_CHECK_ENTRY));
    return 0;
  }
  std::string error;
  if (!plat::AtomicSave(g_PrjFile, FormatProjectFile(g_PrjTable), &error)) {
    std::fprintf(stderr, "project file %s: %s\n", g_PrjFile, error.c_str());
    ShowMessage(0, MSG_KIND_ERROR, MsgItem(MSG_PRJ_CANNOT_CREATE), kit::FileNameText(g_PrjFile));
    return 0;
  }
  return 1;
}

void LoadProjectsAtStart(kit::Object* owner) {
  if (g_PrjLoaded || g_PrjFile[0] == '\0') return;
  // A folder in place of the file is refused as a pipe is, not skipped unsaid. A file that is
  // there but cannot be read keeps its name in the settings, as the phone book's does: what
  // stands in its way may be gone at the next start.
  if (CheckFileOverwrite(owner, g_PrjFile, 0) == 1 || plat::IsDirectory(g_PrjFile)) {
    char name[sizeof g_PrjFile];
    std::memcpy(name, g_PrjFile, sizeof name);
    if (ReadProjectFile(owner) == 0) std::memcpy(g_PrjFile, name, sizeof name);
  }
}
