#include "charge_evaluation/projects.h"

CPrjTable g_PrjTable;

void ClearProjects() {
  g_PrjTable.Count = 0;
  for (CPrjEntry& e : g_PrjTable.Entries) e = CPrjEntry{{}, PRJ_FREE};
}

void LoadProjectsAtStart() {}
