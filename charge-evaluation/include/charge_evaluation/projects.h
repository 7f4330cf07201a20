// The project table: one slot per project number 0-999.
#pragma once
#include <cstdint>

struct CPrjEntry {
  char Name[14];
  std::int32_t Number;  // PRJ_FREE: the slot is free
};
inline constexpr int PRJ_COUNT = 1000;
inline constexpr std::int32_t PRJ_FREE = 0xFFFF;

struct CPrjTable {
  std::uint16_t Count = 0;
  CPrjEntry Entries[PRJ_COUNT];
};
extern CPrjTable g_PrjTable;

// Every slot free, no project.
void ClearProjects();
// The project file named in the settings is read by the project window's module; until that
// is built the table stays empty at start-up.
void LoadProjectsAtStart();
