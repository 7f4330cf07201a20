// The fields of a record that a configuration listing carries, as record-dump lines: a
// printed listing imported back must give them again. Each field left out is named here with
// the condition under which the listing does not print it.
#pragma once
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "config_model/kfg_record.h"
#include "config_model/text_tables.h"
#include "config_model_testing/record_dump.h"

namespace shelltest {

inline std::vector<std::string> ListedFields(const CKfgRecord& r) {
  using recdump::Ix;
  const KfgSystemData& d = r.KfgSystemBlock;
  std::set<std::string> unprinted = {"KfgFileName", "StartPassword", "sys.ZenRnrFlag"};
  auto drop = [&](const std::string& path) { unprinted.insert(path); };
  auto men100 = [](const char* t) { return std::strcmp(t, MenText(100)) == 0; };
  // Fields no line prints.
  static const char* const kNever[] = {".Mode", "sys.VirtTln2.", ".SekAktiv", ".Chef1Aktiv", ".Chef2Aktiv",
                                       "sys.Reserved[", ".Rs232Count", ".OnBusy", ".OnCw", ".Reserved1",
                                       ".TfeNumber", ".SlotText", ".FeatureFlags[8]", ".HotlineDelay",
                                       ".GebCounter", ".GebReset", ".SonstigesText"};
  // The ring flags a member list prints: the numbered slots of the walk (only its first may be
  // of a special type) and the virtual extension; a call group's own position is not printed.
  std::string printedFlags(AVA_FLAG_COUNT, '-');
  for (int s = r.NextTln(-1, 1); s >= 0; s = r.NextTln(s, 0))
    if (s < AVA_FLAG_COUNT) printedFlags[s] = 'x';
  if (r.HasVirtTln() && r.UsedSlots() + 1 < AVA_FLAG_COUNT) printedFlags[r.UsedSlots() + 1] = 'x';
  auto anyMember = [&](const AvaFlags* ava) {
    for (int p = 0; p < AVA_PROFILE_COUNT; ++p)
      for (int i = 0; i < AVA_FLAG_COUNT; ++i)
        if (printedFlags[i] == 'x' && ava[p][i] == '1') return true;
    return false;
  };
  auto slotFields = [&](const std::string& p, const SchaltzeitSlot& s) {
    if (men100(s.TimeA)) drop(p + ".ProfileA");
    if (men100(s.TimeB)) drop(p + ".ProfileB");
    if (men100(s.RwsTimeA)) drop(p + ".RwsProfileA");
    if (men100(s.RwsTimeB)) drop(p + ".RwsProfileB");
  };
  auto schedule = [&](const std::string& p, const AvaFlags* ava, const SchaltzeitSlot* slots) {
    for (int j = 0; j < KFG_SLOT_DAYS; ++j) {
      const std::string sp = Ix(p + ".Slots", j);
      // Without a member in its profiles an entry prints no slots.
      if (!anyMember(ava)) {
        for (const char* f : {".ProfileA", ".ProfileB", ".RwsProfileA", ".RwsProfileB", ".TimeA", ".TimeB",
                              ".RwsTimeA", ".RwsTimeB"})
          drop(sp + f);
      }
      slotFields(sp, slots[j]);
    }
  };
  for (int u = 0; u < 2; ++u) {
    const CAnlUnit* unit = r.Units[u];
    if (!unit) continue;
    const std::string up = Ix("unit", u);
    for (int k = 0; k < KFG_PORT_COUNT; ++k) {
      if (!unit->Ports[k].Present) drop(Ix(up + ".Ports", k) + ".Kind");
      if (const CMsnTable* t = unit->MsnTables[k]) {
        for (int m = 0; m < KFG_MSN_COUNT; ++m) {
          const std::string ep = Ix(Ix(up + ".MsnTables", k) + ".Entries", m);
          const MsnEntry& e = t->Entries[m];
          if (e.Msn[0]) {
            schedule(ep, e.Ava, e.Slots);
            continue;
          }
          // An MSN without a number prints nothing.
          drop(ep + ".Rhythm");
          for (int p = 0; p < AVA_PROFILE_COUNT; ++p) drop(Ix(ep + ".Ava", p));
          for (int j = 0; j < KFG_SLOT_DAYS; ++j)
            for (const char* f : {".ProfileA", ".ProfileB", ".RwsProfileA", ".RwsProfileB", ".TimeA", ".TimeB",
                                  ".RwsTimeA", ".RwsTimeB"})
              drop(Ix(ep + ".Slots", j) + f);
        }
      }
      if (const CDdiPort* p = unit->DdiPorts[k]) schedule(Ix(up + ".DdiPorts", k), p->Ava, p->Slots);
    }
    if (const CTfeTable* t = unit->TfeTable) {
      for (int i = 0; i < 2; ++i) {
        const std::string tp = Ix(up + ".TfeTable.Entries", i);
        const TfeEntry& e = t->Entries[i];
        const bool listed = i < unit->TfeCount;
        if (!listed)
          for (int p = 0; p < AVA_PROFILE_COUNT; ++p) drop(Ix(tp + ".Ava", p));
        if (!listed) drop(tp + ".RingDuration");
        for (int j = 0; j < KFG_SLOT_DAYS; ++j) {
          const std::string sp = Ix(tp + ".Slots", j);
          const TfeSlot& s = e.Slots[j];
          if (!listed || men100(s.TimeA)) drop(sp + ".ProfileA");
          if (!listed || men100(s.TimeB)) drop(sp + ".ProfileB");
          if (!listed) drop(sp + ".TimeA"), drop(sp + ".TimeB");
          if (!listed || men100(e.RingDuration)) drop(sp + ".ExtraA"), drop(sp + ".ExtraB");
        }
      }
    }
    // The actors' alarm functions are printed with the alarm data only.
    if (!unit->AlarmData) drop(Ix(up + ".AktorFunction", 0)), drop(Ix(up + ".AktorFunction", 1));
  }
  for (int s = 0; s < KFG_SLOT_COUNT; ++s) {
    const CTlnEntry* e = r.TlnEntries[s];
    const std::string tp = Ix("tln", s);
    // Entries are printed for the numbered slots below TlnCount only.
    if (s >= r.UsedSlots() || !d.TlnNumbers[s][0]) {
      drop(tp + ".*");
      continue;
    }
    if (!e) continue;
    if (!d.TlnNumbers[s][0] || !e->UmlZeitRnr[0]) drop(tp + ".UmlDelay");
    if (!(s < 8 || (s >= 40 && s < 48))) drop(Ix(tp + ".FeatureFlags", 14));
    if (e->IsSpecialType()) {
      for (const char* f : {".Firma", ".RechteKlasse", ".KlasseText", ".OutMsn", ".SonstigesMode", ".UmlBesetztAktiv",
                            ".UmlBesetztRnr", ".UmlZeitAktiv", ".UmlZeitRnr", ".UmlDelay", ".HotlineRnr", ".Zeit1",
                            ".Zeit2", ".MeteringPulse", ".GebInfo"})
        drop(tp + f);
      for (const char* f : {".FeatureFlags[", ".OrgGroupFlags[", ".WeekdayFlags["}) drop(tp + f + std::string("*"));
    }
  }

  std::vector<std::string> kept;
  // The list entries and the X.31 texts are printed in order without their positions.
  std::string lists, x31;
  for (const std::string& line : recdump::DumpRecord(r)) {
    const std::string path = line.substr(0, line.find('='));
    const std::string value = line.substr(line.find('=') + 1);
    bool skip = unprinted.count(path) > 0;
    for (const char* f : kNever) skip = skip || path.find(f) != std::string::npos;
    for (const std::string& u : unprinted)
      if (u.back() == '*' && path.rfind(u.substr(0, u.size() - 1), 0) == 0) skip = true;
    if (path.find(".FreiNrList[") != std::string::npos) {
      if (value != "''") lists += path.substr(0, path.rfind('[')) + value + " ";
      continue;
    }
    if (path.find(".X31Entry[") != std::string::npos) {
      if (value != "''" && path.find(".Mode") == std::string::npos) x31 += path.substr(path.rfind('.')) + value + " ";
      continue;
    }
    if (skip) continue;
    if (path.find(".Ava[") != std::string::npos || path.find(".Members") != std::string::npos) {
      std::string flags = value;
      for (std::size_t i = 1; i + 1 < flags.size() && i - 1 < printedFlags.size(); ++i)
        if (printedFlags[i - 1] != 'x') flags[i] = '-';
      kept.push_back(path + "=" + flags);
      continue;
    }
    kept.push_back(line);
  }
  kept.push_back("lists=" + lists);
  kept.push_back("x31=" + x31);
  return kept;
}

}  // namespace shelltest
