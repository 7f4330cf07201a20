// The record's model counts: by code or by the model's LVFV name.
#include <string_view>

#include "config_model/kfg_record.h"
#include "config_model/lvfv.h"

namespace {

// A null text is compared as the empty string rather than dereferenced.
bool Is(const char* text, std::string_view table) {
  return std::string_view(text != nullptr ? text : "") == table;
}

}  // namespace

// A code that FindModelByCode does not know counts as 0 analogue slots.
int CKfgRecord::AnalogCountOfModel(int code) {
  const AnlModelInfo* m = FindModelByCode(code);
  return m != nullptr ? m->AnalogCount : 0;
}

int CKfgRecord::PortCountOfModel(const char* name) {
  // Names are tried in this order and the first match wins, so model name 14 gives 1 port; a name
  // matching none gives 0.
  static constexpr struct { int Lvfv; int Ports; } kOrder[] = {
      {10, 4}, {11, 3}, {12, 2}, {16, 3}, {15, 2}, {14, 1}, {13, 2}};
  for (const auto& m : kOrder)
    if (Is(name, Lvfv(m.Lvfv))) return m.Ports;
  return 0;
}

int CKfgRecord::AuxCountOfModel(const char* name) {
  // Every LVFV name from 10 to 16 except 13 gives 2, name 13 gives 1, and any other or null name
  // gives 0.
  for (int n = 10; n <= 16; ++n) {
    if (n == 13) continue;
    if (Is(name, Lvfv(n))) return 2;
  }
  return Is(name, Lvfv(13)) ? 1 : 0;
}

int CKfgRecord::GetMasterAnalogCount() const {
  return Units[0] != nullptr ? AnalogCountOfModel(Units[0]->ModelCode) : 0;
}
int CKfgRecord::GetSlaveAnalogCount() const {
  return Units[1] != nullptr ? AnalogCountOfModel(Units[1]->ModelCode) : 0;
}

// Door intercoms, actors and serial interfaces all follow the model's one auxiliary count.
int CKfgRecord::GetMasterTfeCount() const {
  return Units[0] != nullptr ? AuxCountOfModel(Units[0]->GetModelText()) : 0;
}
int CKfgRecord::GetSlaveTfeCount() const {
  return Units[1] != nullptr ? AuxCountOfModel(Units[1]->GetModelText()) : 0;
}
int CKfgRecord::GetMasterAktorCount() const { return GetMasterTfeCount(); }
int CKfgRecord::GetSlaveAktorCount() const { return GetSlaveTfeCount(); }
int CKfgRecord::GetMasterRs232Count() const { return GetMasterTfeCount(); }
int CKfgRecord::GetSlaveRs232Count() const { return GetSlaveTfeCount(); }

int CKfgRecord::IsUnitModel52X(int unitSel) const {
  // unitSel 1 selects Units[0] and any other value Units[1]; a missing unit answers 0.
  const CAnlUnit* u = Units[unitSel == 1 ? 0 : 1];
  return u != nullptr ? u->IsModel52X() : 0;
}
