// Switching between two pages of an 85-column grid (a pair with all 80 slots, four call
// groups and the virtual extension numbered) on the headless display, against creating and
// deleting the same 425 check boxes alone: what a page change costs beyond its boxes.
#include <chrono>
#include <cstdio>
#include <cstring>

#include "config_windows/call_distribution.h"
#include "window_fixture.h"

namespace {

using Clock = std::chrono::steady_clock;

struct GridBench : wintest::WindowTest {};

TEST_F(GridBench, PageSwitchAgainstItsBoxesAlone) {
  NewRecord(10, 14);
  CKfgRecord& rec = *g_KfgRecord;
  KfgSystemData& s = rec.KfgSystemBlock;
  // Slot numbers run from "10" to "89" (slot 23 gives '1'+2 and '0'+3, "33"), each slot of the
  // standard type so that every slot becomes a grid column.
  for (int slot = 0; slot < 80; ++slot) {
    s.TlnNumbers[slot][0] = static_cast<char>('1' + slot / 10);
    s.TlnNumbers[slot][1] = static_cast<char>('0' + slot % 10);
    s.TlnNumbers[slot][2] = 0;
    rec.TlnEntries[slot]->TlnTyp = 1;
  }
  // Call groups "90" to "93" and the virtual extension "95" give the other five columns.
  for (int g = 0; g < 4; ++g) {
    s.Rufgruppe[g].Rnr[0] = '9';
    s.Rufgruppe[g].Rnr[1] = static_cast<char>('0' + g);
    s.Rufgruppe[g].Rnr[2] = 0;
  }
  std::strcpy(s.VirtTln.Rnr, "95");
  rec.Units[0]->Ports[0] = {1, PORT_KIND_MSN};
  rec.CreateMsnTable(UNITSEL_UNIT0, 0);
  MsnEntry* e = rec.Units[0]->MsnTables[0]->Entries;
  std::strcpy(e[0].Msn, "4711");
  std::strcpy(e[1].Msn, "4712");
  // 80 slots, four groups and the virtual extension: 85 targets.
  ASSERT_EQ(AvaGridTargets(rec).size(), 85u);
  RunMenuCommand(10220);
  user.RunUntilIdle();
  ASSERT_NE(g_VertDlg, nullptr);
  UIW_NOTEBOOK* book = g_VertDlg->Notebook;
  ASSERT_EQ(book->PageCount(), 2);

  const int rounds = 400;
  auto t0 = Clock::now();
  // 1 - current page flips between pages 0 and 1 each round.
  for (int i = 0; i < rounds; ++i) book->ShowPage(1 - book->CurrentPage());
  const double switchUs = std::chrono::duration<double, std::micro>(Clock::now() - t0).count() / rounds;
  // The page left showing must still hold its grid after all the switches.
  ASSERT_NE(static_cast<CMsnVertPage*>(book->Page(book->CurrentPage()))->Grid(), nullptr);

  t0 = Clock::now();
  for (int i = 0; i < rounds; ++i) {
    auto* holder = new UIW_WINDOW(0, 0, 50, 10);
    // 85 columns times AVA_PROFILE_COUNT rows gives the 425 boxes of one page, bound to the first
    // MSN entry's flags.
    for (int t = 0; t < 85; ++t)
      for (int r = 0; r < AVA_PROFILE_COUNT; ++r)
        holder->Add(new CCheckBox(10 * t, 15 * r, 40, " ", &e[0].Ava[r][t], 0, kit::OF_MINICELL, ToggleCheckBox, 0));
    delete holder;
  }
  const double boxesUs = std::chrono::duration<double, std::micro>(Clock::now() - t0).count() / rounds;
  std::printf("page switch %.1f us, 425 boxes made and deleted %.1f us, ratio %.2f\n", switchUs, boxesUs,
              switchUs / boxesUs);
  // The ratio is also recorded as a test property, so it appears in the test report.
  RecordProperty("ratio", std::to_string(switchUs / boxesUs));
}

}  // namespace
