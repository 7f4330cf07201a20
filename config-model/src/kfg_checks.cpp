// Consistency checks: the numbers read from the exchange, the port set-up of the system view
// and the group flags of the two companies.
#include <cstring>
#include <string>
#include <string_view>

#include "config_model/kfg_messages.h"
#include "config_model/kfg_record.h"
#include "config_model/text_field.h"
#include "config_model/text_tables.h"

namespace {

bool Is(const char* text, std::string_view table) {
  return std::string_view(text != nullptr ? text : "") == table;
}

bool Is9899(const char* n) { return std::strcmp(n, "98") == 0 || std::strcmp(n, "99") == 0; }

// What one unit group of the view says about its ports, taken into the unit.
struct PortCounts {
  int Links = 0;
  int Ddi = 0;
  int External = 0;  // MSN or DDI ports
};

PortCounts TakeUnitSetup(CKfgRecord& r, const IPortSetupView& view, int unitIndex) {
  CAnlUnit& u = *r.Units[unitIndex];
  PortCounts counts;
  if (const char* model = view.GroupModelName(unitIndex)) u.SetModelFromText(model);
  u.AnalogCount = CKfgRecord::AnalogCountOfModel(u.ModelCode);
  u.TfeCount = CKfgRecord::AuxCountOfModel(u.GetModelText());
  u.AktorCount = u.TfeCount;

  for (int k = 0; k < KFG_PORT_COUNT; ++k) {
    const char* kind = view.PortKindText(unitIndex, k);
    if (kind == nullptr) {
      u.Ports[k].Present = 0;
      u.Ports[k].Kind = PORT_KIND_NONE;
      continue;
    }
    u.Ports[k].Present = 1;
    u.SetPortKindFromText(kind, k);
    const bool msn = Is(kind, MenText(1));
    const bool ddi = Is(kind, MenText(2));
    // An MSN port has no extensions of its own: its number block is freed.
    if (msn && k != 0) r.ClearBlockNumbers(k + 4 * unitIndex);
    // The master's port 0 is never its link.
    if (Is(kind, MenText(4)) && (unitIndex == 1 || k != 0)) ++counts.Links;
    if (ddi) ++counts.Ddi;
    if (msn || ddi) ++counts.External;
  }
  return counts;
}

}  // namespace

int CKfgRecord::CheckNumberTable() {
  KfgSystemData& s = KfgSystemBlock;
  const bool reserved = s.FirmaEntry[0].Reserves9899 != 0 ||
                        (s.FirmenEin != 0 && s.FirmaEntry[1].Reserves9899 != 0);
  const int end = UsedSlots();
  for (int i = 0; i < end; ++i) {
    char* n = s.TlnNumbers[i];
    if (n[0] == 0) continue;
    if (reserved && Is9899(n)) {
      KfgReport(KFG_MSG_ERROR, 2);
      SetText(s.TlnNumbers[i], "");
      continue;
    }
    // A copy: the messages name it after slot i's own number may have been emptied.
    const std::string number(FieldText(s.TlnNumbers[i]));
    for (int j = 0; j < end; ++j) {
      if (j == i || std::strcmp(s.TlnNumbers[j], number.c_str()) != 0) continue;
      KfgReport(KFG_MSG_ERROR, 0, number.c_str());
      SetText(s.TlnNumbers[j], "");
    }
    for (const auto& g : s.Rufgruppe) {
      if (!FieldEmpty(g.Rnr) && FieldEquals(g.Rnr, number)) {
        KfgReport(KFG_MSG_ERROR, 0, number.c_str());
        SetText(s.TlnNumbers[i], "");
        break;
      }
    }
  }
  return 1;
}

int CKfgRecord::CheckPortSetup() {
  // Nothing to take without the view or the unit it shows.
  if (AnlageWindow == nullptr || Units[0] == nullptr) return 1;
  const IPortSetupView& view = *AnlageWindow;
  const KfgSystemData& s = KfgSystemBlock;
  const bool pair = s.Anlagenart == ANLAGENART_PAIR;

  const PortCounts master = TakeUnitSetup(*this, view, 0);
  const CAnlUnit& u0 = *Units[0];
  if (u0.Rs232[0].Service == RS232_SERVICE_PRINTER &&
      u0.Rs232[1].Service == RS232_SERVICE_PRINTER) {
    KfgReport(KFG_MSG_INFO, 39, nullptr, 400);
  }
  if (master.Links > 1) {
    KfgReport(KFG_MSG_ERROR, 4);
    return 0;
  }
  if (master.Links == 0 && pair) {
    KfgReport(KFG_MSG_ERROR, 5);
    return 0;
  }

  if (!view.HasUnitGroup(1) || Units[1] == nullptr) return 1;
  const PortCounts slave = TakeUnitSetup(*this, view, 1);
  if (slave.Links > 1) {
    KfgReport(KFG_MSG_ERROR, 6);
    return 0;
  }
  if (slave.Links == 0 && pair) {
    KfgReport(KFG_MSG_ERROR, 7);
    return 0;
  }
  if (slave.External > 0 && master.Ddi == 0) {
    KfgReport(KFG_MSG_ERROR, 8);
    return 0;
  }
  return 1;
}

int CKfgRecord::ClearForeignGroupFlags() {
  if (KfgSystemBlock.FirmenEin == 0) return 0;
  const int end = UsedSlots();
  for (int slot = 0; slot < end; ++slot) {
    CTlnEntry* e = TlnEntries[slot];
    if (e == nullptr) continue;
    if (e->Firma == 0) {
      e->OrgGroupFlags[2] = e->OrgGroupFlags[3] = 0;
    } else {
      e->OrgGroupFlags[0] = e->OrgGroupFlags[1] = 0;
    }
  }
  return 0;
}
