// The factory state of a configuration, the number blocks of ports, port tables created on
// demand, and the music-on-hold and day texts.
#include <cstring>
#include <string>
#include <string_view>

#include "config_model/kfg_record.h"
#include "config_model/lvfv.h"
#include "config_model/text_field.h"
#include "config_model/text_tables.h"

namespace {

// The code of the system and of company 1 that the exchange has from the factory.
constexpr const char* KFG_FACTORY_CODE = "524163";

bool Is(const char* text, std::string_view table) {
  return std::string_view(text != nullptr ? text : "") == table;
}

}  // namespace

void CKfgRecord::NewConfiguration(const char* name1, const char* name2) {
  KfgSystemData& s = KfgSystemBlock;
  SetText(s.Lkz, Lvfv(47));
  SetText(s.PttRate, Lvfv(48));
  SetText(s.PttText, Lvfv(46));
  SetText(s.Okz, "");
  for (auto& f : s.FirmaEntry) {
    f.Reserves9899 = 0;
    SetText(f.LogoText, "");
  }
  s.MohMode = 2;
  s.FernAktor = 0;
  s.FirmenEin = 0;
  SetText(s.AnlCode, KFG_FACTORY_CODE);
  SetText(s.FirmaCode, KFG_FACTORY_CODE);
  SetText(s.HauptRnr, "");
  SetText(s.Firma2Code, "");
  for (auto& x : s.X31Entry) {
    for (auto& p : x.Pairs) {
      SetText(p.From, "");
      SetText(p.To, "");
    }
  }
  for (auto& g : s.Rufgruppe) {
    SetText(g.Rnr, "");
    std::memset(g.Members, '0', sizeof g.Members);
  }

  // Without names the units keep their models. The names are copied: they may point into
  // the units, which are set anew below.
  std::string n1, n2;
  bool has1 = name1 != nullptr, has2 = name2 != nullptr;
  if (has1) n1 = name1;
  if (has2) n2 = name2;
  if (!has1 && !has2) {
    if (Units[0] != nullptr) {
      n1 = Units[0]->GetModelText();
      has1 = true;
    }
    if (Units[1] != nullptr) {
      n2 = Units[1]->GetModelText();
      has2 = true;
    }
  }
  // A unit 0 that is neither there nor named gets the model of a new configuration.
  if (!has1 && Units[0] == nullptr) {
    n1 = Lvfv(9);
    has1 = true;
  }

  s.TlnCount = 2 * KFG_UNIT_SLOTS;
  for (int slot = 0; slot < 2 * KFG_UNIT_SLOTS; ++slot) {
    if (TlnEntries[slot] != nullptr) {
      TlnEntries[slot]->SetDefaults();
    } else {
      TlnEntries[slot] = new CTlnEntry;
    }
    TlnEntries[slot]->Firma = 0;
    TlnEntries[slot]->TlnTyp = 0;
  }
  for (int slot : {8, 9, 48, 49}) TlnEntries[slot]->TlnTyp = 6;

  const int role0 = has2 ? UNIT_ROLE_MASTER : UNIT_ROLE_SINGLE;
  s.TlnCount = has2 ? 2 * KFG_UNIT_SLOTS : KFG_UNIT_SLOTS;
  if (Units[0] == nullptr) Units[0] = new CAnlUnit(role0);
  Units[0]->Role = role0;
  if (has1) Units[0]->SetModelFromText(n1.c_str());
  Units[0]->SetModelDefaults(*this);

  if (has2) {
    if (Units[1] == nullptr) Units[1] = new CAnlUnit(UNIT_ROLE_SLAVE);
    Units[1]->SetModelFromText(n2.c_str());
    Units[1]->SetModelDefaults(*this);
  }
}

void CKfgRecord::ClearBlockNumbers(int block) {
  if (block < 0 || block > 7) return;
  for (int slot = 10 * block; slot < 10 * block + 10; ++slot)
    SetText(KfgSystemBlock.TlnNumbers[slot], "");
}

void CKfgRecord::CreateMsnTable(int unitSel, int port) {
  CAnlUnit* u = Units[unitSel == 1 ? 0 : 1];
  if (u == nullptr || port < 0 || port >= KFG_PORT_COUNT || u->MsnTables[port] != nullptr)
    return;
  u->MsnTables[port] = new CMsnTable;
  if (port == 0) u->SetDefaultMsnAssignment();
}

void CKfgRecord::CreateDdiPort(int unitSel, int port) {
  CAnlUnit* u = Units[unitSel == 1 ? 0 : 1];
  if (u == nullptr || port < 0 || port >= KFG_PORT_COUNT || u->DdiPorts[port] != nullptr)
    return;
  u->DdiPorts[port] = new CDdiPort;
}

const char* CKfgRecord::GetMohText() const {
  switch (KfgSystemBlock.MohMode) {
    case 1: return MenText(5);
    case 2: return MenText(7);
    case 3: return MenText(6);
    default: return "";
  }
}

void CKfgRecord::SetMohFromText(const char* text) {
  int& m = KfgSystemBlock.MohMode;
  if (Is(text, MenText(5))) {
    m = 1;
  } else if (Is(text, MenText(7))) {
    m = 2;
  } else if (Is(text, MenText(6))) {
    m = 3;
  } else {
    m = 0;
  }
}

int CKfgRecord::DayFromText(const char* text) {
  for (int day = 1; day <= 7; ++day)
    if (Is(text, MenText(152 + day))) return day;
  return 0;
}
