// What the extension window shows of the record: the slots of each of the eight blocks of
// ten, the unit a block belongs to, which feature boxes and group boxes an entry gets, the
// choices of its type and outgoing-MSN combos and the text of its charge counter. Plain
// functions on g_KfgRecord, so the windows and their tests agree on one rule each.
#pragma once
#include <string>
#include <vector>

#include "config_model/kfg_record.h"
#include "config_windows/bound_controls.h"

// Blocks 0-3 belong to unit 0, 4-7 to unit 1; blocks 0 and 4 hold a unit's analogue and
// door-intercom extensions, the others the ten extensions of an internal S0 port.
inline constexpr int TLN_BLOCKS = 8;
inline constexpr int TLN_TFE_OFFSET = 8;  // first door-intercom slot within an analogue block

inline bool IsAnalogBlock(int block) { return block == 0 || block == 4; }
// UnitSel of a block: 1 for unit 0, 0 for unit 1.
inline int BlockUnitSel(int block) { return block < 4 ? 1 : 0; }
// The unit of a UnitSel; unit 1 only in a pair that has it.
CAnlUnit* TlnUnit(int unitSel);
// The entry of a slot, or null outside the 80 slots.
CTlnEntry* TlnEntryOf(int slot);
bool TlnSlotNumbered(int slot);
// Types 5 and 6 are the door-intercom types.
bool IsTfeEntry(const CTlnEntry* entry);

// The analogue and door-intercom counts of the block's unit, as far as they fit the block.
int BlockAnalogCount(int block);
int BlockTfeCount(int block);
// The numbered slots of a block in the order the views show them: an analogue block's
// analogue slots, then, withTfe, its door-intercom slots; the ten slots of a port block.
std::vector<int> NumberedBlockSlots(int block, bool withTfe);

// The entries of those slots, with their slots and their 0-based column in a table.
struct TlnColumn {
  CTlnEntry& entry;
  int slot;
  int index;
};
std::vector<TlnColumn> TlnColumns(int block, bool withTfe);

// 1 when a slot of the block has a number.
int BlockHasNumber(int block);
// 1 when one of the slots 10 x block to 10 x block + T + 7 of an analogue block has a number.
int AnalogBlockHasNumber(int block);

// The next-extension page of each position 0-9 of the block's page notebook: the page after
// the slot's page, the last one leading back to the first. Positions without a page keep 0.
void TlnNextPages(const std::vector<int>& pageSlots, int firstSlot, int (&next)[10]);

// Whether FeatureFlags[index] has a box for the slot: never index 8, the actor indexes 9 and
// 10 when that actor of the unit has the function MEN 8, "CLIP" (14) in the analogue blocks.
bool TlnFeatureShown(int index, int slot, int unitSel);
// How the write-back sends FeatureFlags[index]: a rights bit set for 1 only, except the two
// features that go out in the third and fourth words (2 set, 11 cleared, for any value but 0).
CheckSense TlnFeatureSense(int index);
// The OrgGroupFlags groups the entry may belong to, and the MEN text that heads their boxes:
// all four without companies, else the two of its company.
std::vector<int> TlnOrgGroups(const CTlnEntry& entry, int* headingMen);

// The extra type MEN 194 is offered in the first slot of a 52X unit's analogue block when its
// two door-intercom slots have no number.
bool TlnExtraTypeAllowed(int slot, int unitSel);
// The outgoing-MSN choices: MEN 258, the MSNs of unit 0's MSN ports and its DDI numbers, then
// those of unit 1 unless unit 0 is a single unit.
std::vector<std::string> TlnOutMsnChoices();

// The charge counter (thousandths) as "whole,thousandths", the whole part right-aligned in
// three places; "???,???" when no value was read.
std::string TlnGebCounterText(int counter);
