/*
 * Holds one exchange unit's model, port kinds, serial settings and owned sub-tables, and
 * translates between its stored codes and the texts of the Lvfv and MenText tables.
 * SetModelDefaults resets a unit for its model. It recomputes the counts, gives the unit fresh
 * door-intercom and alarm tables, detaches every port's MSN and DDI table, and rewrites the unit's
 * extension slots in a CKfgRecord. Replaced tables are moved into the Retired lists until
 * ReleaseRetired clears them; the destructor deletes only the tables still attached.
 */
#include "config_model/anl_unit.h"

#include <cstring>
#include <string_view>

#include "config_model/kfg_record.h"
#include "config_model/lvfv.h"
#include "config_model/text_field.h"
#include "config_model/text_tables.h"

// Only the listed members' sizes and the stored sizes of the port and serial records are summed. A
// type change that makes this sum differ from CAnlUnit::STORED_SIZE fails to compile, instead of
// shifting the unit block that kfg_file.cpp writes field by field.
#define W(f) static_cast<int>(sizeof(CAnlUnit::f))
static_assert(W(Role) + W(ModelCode) + W(AnalogCount) + W(IsdnPortCount) + W(TfeCount) +
                  KFG_PORT_COUNT * PortDesc::STORED_SIZE + W(Rs232Count) +
                  2 * Rs232Port::STORED_SIZE + W(AktorCount) + W(AktorState) +
                  W(AktorFunction) ==
              CAnlUnit::STORED_SIZE);
#undef W

namespace {

constexpr AnlModelInfo kModels[] = {
    {310, 13, 0, 4, 2, 1},  {520, 14, 52, 8, 1, 2}, {521, 15, 52, 8, 2, 2},
    {522, 16, 52, 8, 3, 2}, {740, 12, 74, 6, 2, 2}, {741, 11, 74, 6, 3, 2},
    {742, 10, 74, 6, 4, 2},
};

// A null text compares as the empty string, so it can match only an empty table text.
bool Is(const char* text, std::string_view table) {
  return std::string_view(text != nullptr ? text : "") == table;
}

// Two serial interfaces, indexes 0 and 1: outside that range the getters return "" and the setters
// change nothing.
bool ValidSerial(int serial) { return serial >= 0 && serial < 2; }
bool ValidPort(int port) { return port >= 0 && port < KFG_PORT_COUNT; }

}  // namespace

// Linear search; an unknown code gives nullptr, which GetModelText shows as "XXX" and
// SetModelDefaults answers by leaving out all model-specific port setup.
const AnlModelInfo* FindModelByCode(int code) {
  for (const auto& m : kModels)
    if (m.Code == code) return &m;
  return nullptr;
}

// Every AktorFunction text starts as MenText(5); a stored unit read from a file overwrites it.
CAnlUnit::CAnlUnit(int role) : Role(role) {
  for (auto& f : AktorFunction) SetText(f, MenText(5));
}

// Only tables still attached are deleted here; tables already moved into the Retired lists are not
// touched.
CAnlUnit::~CAnlUnit() {
  for (int k = 0; k < KFG_PORT_COUNT; ++k) {
    delete MsnTables[k];
    MsnTables[k] = nullptr;
    delete DdiPorts[k];
    DdiPorts[k] = nullptr;
  }
  delete TfeTable;
  TfeTable = nullptr;
  delete AlarmData;
  AlarmData = nullptr;
}

// Tries the Lvfv texts in kOrder's sequence; the first equal text sets its code. For example a
// name equal to Lvfv(15) gives 521, while a null or unmatched name falls back to 520.
void CAnlUnit::SetModelFromText(const char* name) {
  static constexpr struct { int Lvfv; std::uint16_t Code; } kOrder[] = {
      {13, 310}, {14, 520}, {15, 521}, {16, 522}, {12, 740}, {11, 741}, {10, 742}};
  for (const auto& m : kOrder) {
    if (Is(name, Lvfv(m.Lvfv))) {
      ModelCode = m.Code;
      return;
    }
  }
  ModelCode = 520;
}

const char* CAnlUnit::GetModelText() const {
  const AnlModelInfo* m = FindModelByCode(ModelCode);
  return m != nullptr ? Lvfv(m->LvfvName) : "XXX";
}

int CAnlUnit::IsModel52X() const { return ModelCode >= 520 && ModelCode <= 522 ? 1 : 0; }
int CAnlUnit::IsModel74X() const { return ModelCode >= 740 && ModelCode <= 742 ? 1 : 0; }

namespace {
// Both link kinds share MenText(4), so the text alone cannot say which link kind a port has;
// SetPortKindFromText chooses it from the unit's role.
constexpr struct {
  std::uint8_t Kind;
  int Men;
} kPortKindTexts[] = {
    {PORT_KIND_MSN, 1}, {PORT_KIND_DDI, 2}, {PORT_KIND_INTERN, 3}, {PORT_KIND_LINK_82, 4}, {PORT_KIND_LINK_C2, 4},
};
}  // namespace

int PortKindMen(std::uint8_t kind) {
  for (const auto& k : kPortKindTexts)
    if (k.Kind == kind) return k.Men;
  return 0;
}

// Ignores bit 0 on both sides, so a code and the code with bit 0 flipped give the same text (codes
// 6 and 7 both match a row whose Kind is 6 or 7); the first matching row wins.
int WirePortKindMen(std::uint8_t code) {
  for (const auto& k : kPortKindTexts)
    if ((k.Kind | 1) == (code | 1)) return k.Men;
  return 0;
}

// An invalid port gives MenText(0).
const char* CAnlUnit::GetPortKindText(int port) const {
  return MenText(ValidPort(port) ? PortKindMen(Ports[port].Kind) : 0);
}

// Any text that matches none of the four texts, null included, sets PORT_KIND_NONE. A link text
// gives LINK_C2 on a slave and LINK_82 on any other role.
void CAnlUnit::SetPortKindFromText(const char* text, int port) {
  if (!ValidPort(port)) return;
  std::uint8_t& kind = Ports[port].Kind;
  if (Is(text, MenText(4))) {
    kind = Role != UNIT_ROLE_SLAVE ? PORT_KIND_LINK_82 : PORT_KIND_LINK_C2;
  } else if (Is(text, MenText(3))) {
    kind = PORT_KIND_INTERN;
  } else if (Is(text, MenText(2))) {
    kind = PORT_KIND_DDI;
  } else if (Is(text, MenText(1))) {
    kind = PORT_KIND_MSN;
  } else {
    kind = PORT_KIND_NONE;
  }
}

// msn indexes 0 to 9; a port without an MSN table has no MSN.
int CAnlUnit::HasMsn(int port, int msn) const {
  if (!ValidPort(port) || msn < 0 || msn >= 10 || MsnTables[port] == nullptr) return 0;
  return FieldEmpty(MsnTables[port]->Entries[msn].Msn) ? 0 : 1;
}

const char* CAnlUnit::GetRs232ServiceText(int serial) const {
  if (!ValidSerial(serial)) return "";
  switch (Rs232[serial].Service) {
    case RS232_SERVICE_CTI: return MenText(127);
    case RS232_SERVICE_PRINTER: return MenText(128);
    default: return "";
  }
}

// Unlike the port kind, an unmatched text leaves the service unchanged.
void CAnlUnit::SetRs232ServiceFromText(const char* text, int serial) {
  if (!ValidSerial(serial)) return;
  if (Is(text, MenText(127))) {
    Rs232[serial].Service = RS232_SERVICE_CTI;
  } else if (Is(text, MenText(128))) {
    Rs232[serial].Service = RS232_SERVICE_PRINTER;
  }
}

const char* CAnlUnit::GetBaudText(int serial) const {
  if (!ValidSerial(serial)) return "";
  // Stored codes 1, 2 and 3 stand for 9600, 2400 and 4800 baud; any other code shows as "".
  switch (Rs232[serial].BaudCode) {
    case 1: return "9600";
    case 2: return "2400";
    case 3: return "4800";
    default: return "";
  }
}

void CAnlUnit::SetBaudFromText(const char* text, int serial) {
  if (!ValidSerial(serial)) return;
  if (Is(text, "2400")) {
    Rs232[serial].BaudCode = 2;
  } else if (Is(text, "4800")) {
    Rs232[serial].BaudCode = 3;
  } else if (Is(text, "9600")) {
    Rs232[serial].BaudCode = 1;
  }
}

void CAnlUnit::ReleaseRetired() {
  RetiredTfe.clear();
  RetiredAlarm.clear();
  RetiredMsn.clear();
  RetiredDdi.clear();
}

// Returns 0 whether or not a global record exists, since the overload returns 0 too.
int CAnlUnit::SetModelDefaults() {
  if (g_KfgRecord == nullptr) return 0;
  return SetModelDefaults(*g_KfgRecord);
}

// A slave's slots are the second KFG_UNIT_SLOTS of the record, so base offsets every slot index
// below.
int CAnlUnit::SetModelDefaults(CKfgRecord& record) {
  const bool slave = Role == UNIT_ROLE_SLAVE;
  const int base = slave ? KFG_UNIT_SLOTS : 0;
  const char* name = GetModelText();
  const AnlModelInfo* model = FindModelByCode(ModelCode);

  // 1. Counts.
  AnalogCount = CKfgRecord::AnalogCountOfModel(ModelCode);
  // One auxiliary count from the model name serves the door intercoms, the serial interfaces and
  // the actors; only the first two actor states are reset.
  TfeCount = Rs232Count = AktorCount = CKfgRecord::AuxCountOfModel(name);
  for (int i = 0; i < AktorCount && i < 2; ++i) AktorState[i] = 0;

  // 2.-4. Fresh door-intercom and alarm tables; port tables are created again on demand.
  if (TfeTable != nullptr) RetiredTfe.emplace_back(TfeTable);
  TfeTable = new CTfeTable;
  const int isdnPorts = CKfgRecord::PortCountOfModel(name);
  for (int j = 0; j < KFG_PORT_COUNT; ++j) {
    // Ports at or above the model's port count are marked absent.
    Ports[j].Present = j < isdnPorts ? 1 : 0;
    if (MsnTables[j] != nullptr) RetiredMsn.emplace_back(MsnTables[j]);
    if (DdiPorts[j] != nullptr) RetiredDdi.emplace_back(DdiPorts[j]);
    MsnTables[j] = nullptr;
    DdiPorts[j] = nullptr;
  }
  if (AlarmData != nullptr) RetiredAlarm.emplace_back(AlarmData);
  AlarmData = new CAlarmData;

  // 5. Serial interfaces: CTI at 9600; the 310 has only one.
  Rs232[0] = {RS232_SERVICE_CTI, 1};
  Rs232[1] = ModelCode == 310 ? Rs232Port{RS232_ABSENT, 0} : Rs232Port{RS232_SERVICE_CTI, 1};

  // 6. Port kinds. A role other than master and single is handled as a slave.
  const bool master = Role == UNIT_ROLE_MASTER;
  const bool single = Role == UNIT_ROLE_SINGLE;
  // Port 0's kind is set in the branch below; every other port starts as none.
  for (int j = 1; j < KFG_PORT_COUNT; ++j) Ports[j].Kind = PORT_KIND_NONE;
  if (master) {
    Ports[0].Kind = PORT_KIND_MSN;
    Ports[1].Kind = PORT_KIND_LINK_C2;
  } else {
    Ports[0].Kind = single ? PORT_KIND_MSN : PORT_KIND_LINK_C2;
  }
  if (model != nullptr) {
    if (master) {
      // The master's link takes port 1, so its internal S0 ports start at port 2; the 310
      // keeps its port count.
      if (ModelCode != 310) IsdnPortCount = model->IsdnPorts;
      // On a 520 master neither port 0 nor port 1 gets a kind.
      if (ModelCode == 520) Ports[0].Kind = Ports[1].Kind = PORT_KIND_NONE;
      for (int j = 2; j < model->IsdnPorts; ++j) Ports[j].Kind = PORT_KIND_INTERN;
    } else {
      IsdnPortCount = model->IsdnPorts;
      for (int j = 1; j < model->IsdnPorts; ++j) Ports[j].Kind = PORT_KIND_INTERN;
    }
  }

  // 7. The unit's extension entries back to their defaults, their numbers emptied.
  const int first = slave ? KFG_UNIT_SLOTS : 0;
  // A master or single unit resets slots 0 up to KFG_UNIT_SLOTS. A slave resets from
  // KFG_UNIT_SLOTS up to UsedSlots(). Missing entries are created and existing ones keep their
  // objects.
  const int end = slave ? record.UsedSlots() : KFG_UNIT_SLOTS;
  for (int s = first; s < end; ++s) {
    if (record.TlnEntries[s] != nullptr) {
      record.TlnEntries[s]->SetDefaults();
    } else {
      record.TlnEntries[s] = new CTlnEntry;
    }
    SetText(record.KfgSystemBlock.TlnNumbers[s], "");
  }

  // 8. Default numbers of the analogue block.
  record.SetDefaultNumbers(slave ? -2 : -1);

  // Creates a missing entry on first use, so the steps below can assign to any slot.
  auto entry = [&record](int slot) -> CTlnEntry& {
    if (record.TlnEntries[slot] == nullptr) record.TlnEntries[slot] = new CTlnEntry;
    return *record.TlnEntries[slot];
  };

  // 9. Analogue slots: the last one (and on a 52X the one before it) get their own type and
  // class.
  const int analog = AnalogCount < 10 ? AnalogCount : 10;
  for (int k = 0; k < analog; ++k) {
    CTlnEntry& e = entry(base + k);
    const bool last = k == analog - 1;
    const bool beforeLast = IsModel52X() && k == analog - 2;
    if (last || beforeLast) {
      e.TlnTyp = last ? 7 : 2;
      SetText(e.KlasseText, MenText(145));
      e.FeatureFlags[0] = e.FeatureFlags[3] = 1;
    } else {
      e.TlnTyp = 1;
    }
  }

  // 10. Door intercoms in slots 8 and 9; an unused door-intercom slot has neither number nor
  // extension.
  for (int k = 0; k < 2; ++k) {
    // Slots 8 and 9 may also be analogue slots; this loop runs later and so overrides them. With
    // TfeCount 1, slot 8 gets type 6 and slot 9 is emptied with type 0.
    const int slot = base + 8 + k;
    if (k < TfeCount) {
      entry(slot).TlnTyp = 6;
    } else {
      SetText(record.KfgSystemBlock.TlnNumbers[slot], "");
      entry(slot).TlnTyp = 0;
    }
  }

  // 11. Internal S0 ports 1-3: their block's numbers, ordinary extensions.
  for (int p = 1; p < KFG_PORT_COUNT; ++p) {
    // Port p owns slots base+10p to base+10p+9 and number block p, or p+4 on a slave. For example
    // a slave's internal port 2 uses block 6 and slots KFG_UNIT_SLOTS+20 to KFG_UNIT_SLOTS+29.
    if (!Is(GetPortKindText(p), MenText(3))) continue;
    record.SetDefaultNumbers(slave ? p + 4 : p);
    for (int s = base + 10 * p; s < base + 10 * p + 10; ++s) entry(s).TlnTyp = 1;
  }
  return 0;
}
