/*
 * Sets up a unit's per-port tables: the ten-entry MSN table, the DDI port, the two-entry TFE table
 * and the alarm data. The constructors fill in their defaults. The getters convert the
 * switching-time texts of the day slots into BCD hour and minute bytes. A time slot left at MEN
 * text 100 reads as 0xFF, the same byte the getters return for an out-of-range index. Ring
 * profiles are strings of the characters '0' and '1'. The compile-time checks tie each structure's
 * field widths to its STORED_SIZE.
 */
#include "config_model/port_tables.h"

#include <cstring>
#include <string_view>

#include "config_model/text_field.h"
#include "config_model/text_tables.h"

#define W(T, f) static_cast<int>(sizeof(T::f))
static_assert(W(SchaltzeitSlot, ProfileA) + W(SchaltzeitSlot, ProfileB) +
                  W(SchaltzeitSlot, RwsProfileA) + W(SchaltzeitSlot, RwsProfileB) +
                  W(SchaltzeitSlot, TimeA) + W(SchaltzeitSlot, TimeB) +
                  W(SchaltzeitSlot, RwsTimeA) + W(SchaltzeitSlot, RwsTimeB) ==
              SchaltzeitSlot::STORED_SIZE);
static_assert(W(TfeSlot, ProfileA) + W(TfeSlot, ProfileB) + W(TfeSlot, ExtraA) +
                  W(TfeSlot, ExtraB) + W(TfeSlot, TimeA) + W(TfeSlot, TimeB) +
                  W(TfeSlot, SlotText) ==
              TfeSlot::STORED_SIZE);
static_assert(W(MsnEntry, Msn) + W(MsnEntry, Rhythm) + W(MsnEntry, OnBusy) + W(MsnEntry, OnCw) +
                  W(MsnEntry, Ava) + KFG_SLOT_DAYS * SchaltzeitSlot::STORED_SIZE ==
              MsnEntry::STORED_SIZE);
// The table is exactly ten MSN entries.
static_assert(10 * MsnEntry::STORED_SIZE == CMsnTable::STORED_SIZE);
static_assert(W(CDdiPort, Number) + W(CDdiPort, Rhythm) + W(CDdiPort, DigitMode) +
                  W(CDdiPort, OnBusy) + W(CDdiPort, OnCw) + W(CDdiPort, Targets) +
                  W(CDdiPort, Ava) + KFG_SLOT_DAYS * SchaltzeitSlot::STORED_SIZE ==
              CDdiPort::STORED_SIZE);
static_assert(W(TfeEntry, Reserved1) + W(TfeEntry, TfeNumber) + W(TfeEntry, Ava) +
                  W(TfeEntry, RingDuration) + KFG_SLOT_DAYS * TfeSlot::STORED_SIZE ==
              TfeEntry::STORED_SIZE);
static_assert(2 * TfeEntry::STORED_SIZE == CTfeTable::STORED_SIZE);
static_assert(W(AlarmZeitWindow, From) + W(AlarmZeitWindow, To) == AlarmZeitWindow::STORED_SIZE);
static_assert(W(CAlarmData, AlarmWahl) + W(CAlarmData, AlarmAktiv) + W(CAlarmData, AlarmRnr) +
                  W(CAlarmData, AlarmDelay) + W(CAlarmData, AlarmUus) +
                  W(CAlarmData, AktorZustand) + W(CAlarmData, AlarmDauer) +
                  8 * AlarmZeitWindow::STORED_SIZE ==
              CAlarmData::STORED_SIZE);
#undef W

namespace {

void ClearFlags(AvaFlags (&ava)[AVA_PROFILE_COUNT]) {
  // Writes the character '0', not a zero byte, into AVA_FLAG_COUNT positions; no terminator is
  // written.
  for (auto& profile : ava) std::memset(profile, '0', AVA_FLAG_COUNT);
}

void DefaultSlots(SchaltzeitSlot (&slots)[KFG_SLOT_DAYS]) {
  for (auto& s : slots) {
    // Every day slot starts with profile 0 and all four times set to MEN text 100.
    s.ProfileA = s.ProfileB = s.RwsProfileA = s.RwsProfileB = 0;
    SetText(s.TimeA, MenText(100));
    SetText(s.TimeB, MenText(100));
    SetText(s.RwsTimeA, MenText(100));
    SetText(s.RwsTimeB, MenText(100));
  }
}

std::uint8_t Nibble(std::string_view t, std::size_t i) {
  // An index past the end or a non-digit yields 0.
  return i < t.size() && t[i] >= '0' && t[i] <= '9' ? static_cast<std::uint8_t>(t[i] - '0') : 0;
}

// Hours: the first two characters, a non-digit counting as 0 (so "8:05" gives 0x80).
std::uint8_t HourBcd(std::string_view t) {
  // Example: "18:00" gives 0x18.
  if (t == MenText(100)) return 0xFF;
  return static_cast<std::uint8_t>(Nibble(t, 0) << 4 | Nibble(t, 1));
}

// Minutes: the two characters after the first ':', 0 without a colon.
std::uint8_t MinuteBcd(std::string_view t) {
  if (t == MenText(100)) return 0xFF;
  const std::size_t colon = t.find(':');
  // Example: "08:30" has its colon at index 2, so characters 3 and 4 give 0x30. "8:5" gives 0x50
  // because the missing character counts as 0.
  if (colon == std::string_view::npos) return 0;
  return static_cast<std::uint8_t>(Nibble(t, colon + 1) << 4 | Nibble(t, colon + 2));
}

bool ValidSlot(int slot) { return slot >= 0 && slot < KFG_SLOT_DAYS; }

}  // namespace

// A non-zero first reads TimeA, otherwise TimeB. An MSN outside 0..9 or a bad slot gives 0xFF.
std::uint8_t CMsnTable::GetSlotHourBcd(int first, int msn, int slot) const {
  if (msn < 0 || msn >= 10 || !ValidSlot(slot)) return 0xFF;
  const SchaltzeitSlot& s = Entries[msn].Slots[slot];
  return HourBcd(first ? FieldText(s.TimeA) : FieldText(s.TimeB));
}

std::uint8_t CMsnTable::GetSlotMinuteBcd(int first, int msn, int slot) const {
  if (msn < 0 || msn >= 10 || !ValidSlot(slot)) return 0xFF;
  const SchaltzeitSlot& s = Entries[msn].Slots[slot];
  return MinuteBcd(first ? FieldText(s.TimeA) : FieldText(s.TimeB));
}

// Only TFE entries 0 and 1 exist. Example: the default "08:00" gives 0x08 for the hour and 0x00
// for the minute.
std::uint8_t CTfeTable::GetSlotHourBcd(int first, int tfe, int slot) const {
  if (tfe < 0 || tfe >= 2 || !ValidSlot(slot)) return 0xFF;
  const TfeSlot& s = Entries[tfe].Slots[slot];
  return HourBcd(first ? FieldText(s.TimeA) : FieldText(s.TimeB));
}

std::uint8_t CTfeTable::GetSlotMinuteBcd(int first, int tfe, int slot) const {
  if (tfe < 0 || tfe >= 2 || !ValidSlot(slot)) return 0xFF;
  const TfeSlot& s = Entries[tfe].Slots[slot];
  return MinuteBcd(first ? FieldText(s.TimeA) : FieldText(s.TimeB));
}

// Each of the ten MSNs starts empty, with cleared ring profiles and default day slots.
CMsnTable::CMsnTable() {
  for (auto& e : Entries) {
    SetText(e.Msn, "");
    e.Rhythm = e.OnBusy = e.OnCw = 0;
    ClearFlags(e.Ava);
    DefaultSlots(e.Slots);
  }
}

CDdiPort::CDdiPort() {
  SetText(Number, "");
  Rhythm = 0;
  // DigitMode 2 is the mode that GetDdiDigitModeText shows as MEN text 124.
  DigitMode = 2;
  OnBusy = OnCw = 0;
  for (auto& t : Targets) SetText(t, "");
  ClearFlags(Ava);
  DefaultSlots(Slots);
}

CTfeTable::CTfeTable() {
  for (auto& e : Entries) {
    e.Reserved1 = 0;
    SetText(e.TfeNumber, "");
    ClearFlags(e.Ava);
    e.Ava[0][0] = e.Ava[0][1] = e.Ava[0][2] = '1';  // slots 0-2 ring in profile 1
    // Both default times are real times, so the BCD getters return 0x08:0x00 and 0x18:0x00 rather
    // than 0xFF.
    SetText(e.RingDuration, "30");
    for (auto& s : e.Slots) {
      s.ProfileA = s.ProfileB = s.ExtraA = s.ExtraB = 0;
      SetText(s.TimeA, "08:00");
      SetText(s.TimeB, "18:00");
      SetText(s.SlotText, MenText(100));
    }
  }
}

// Each window defaults to the whole day, 00:00 to 23:59.
CAlarmData::CAlarmData() {
  AlarmWahl = AlarmAktiv = 0;
  for (auto& r : AlarmRnr) SetText(r, "");
  SetText(AlarmDelay, "60");
  SetText(AlarmUus, "ALARM");
  for (auto& z : AktorZustand) SetText(z, MenText(302));
  for (auto& d : AlarmDauer) SetText(d, "0");
  for (auto& w : AlarmZeit) {
    SetText(w.From, "00:00");
    SetText(w.To, "23:59");
  }
}
