// A unit's operations on its port and door-intercom tables: ring profiles, the DDI digit
// mode and the default call assignment of port 0.
#include <cstring>
#include <initializer_list>
#include <string_view>

#include "config_model/anl_unit.h"
#include "config_model/kfg_record.h"
#include "config_model/text_field.h"
#include "config_model/text_tables.h"

namespace {

bool Is(const char* text, std::string_view table) {
  // A null text compares as empty.
  return std::string_view(text != nullptr ? text : "") == table;
}

bool IsMsnKind(std::uint8_t kind) { return kind == PORT_KIND_MSN || kind == PORT_KIND_MSN_S; }

// Flag positions of the members: slot s, the virtual extension, call group g.
int SlotPosition(const CKfgRecord& r, const char* number) {
  // A slot's flag position is its slot index, below UsedSlots().
  const int end = r.UsedSlots();
  for (int s = 0; s < end; ++s)
    if (std::strcmp(r.KfgSystemBlock.TlnNumbers[s], number) == 0) return s;
  return -1;
}

int VirtPosition(const CKfgRecord& r, const char* number) {
  // Position UsedSlots() itself is skipped. For example, with 8 used slots the virtual extension
  // is 9 and the call groups are 10 to 13.
  return FieldEquals(r.KfgSystemBlock.VirtTln.Rnr, number) ? r.UsedSlots() + 1 : -1;
}

int GroupPosition(const CKfgRecord& r, const char* number) {
  // Groups with an empty number are skipped, so an empty text never matches them.
  for (int g = 0; g < 4; ++g) {
    const char(&rnr)[3] = r.KfgSystemBlock.Rufgruppe[g].Rnr;
    if (!FieldEmpty(rnr) && FieldEquals(rnr, number)) return r.UsedSlots() + 2 + g;
  }
  return -1;
}

void SetMember(AvaFlags* flags, int position) {
  // A position of -1 from a failed lookup, or one past the flag string, is ignored.
  if (flags != nullptr && position >= 0 && position < AVA_FLAG_COUNT) (*flags)[position] = '1';
}

void Ring(AvaFlags& flags, std::initializer_list<int> slots) {
  // Only sets flags and never clears any, so repeated calls add up.
  for (int s : slots) flags[s] = '1';
}

}  // namespace

AvaFlags* CAnlUnit::PortProfile(int port, int msn, int profile) {
  // Returns null for a bad port or profile, or for a missing table. A DDI port ignores msn, and an
  // MSN port needs msn in 0..9.
  if (port < 0 || port >= KFG_PORT_COUNT || profile < 0 || profile >= AVA_PROFILE_COUNT)
    return nullptr;
  const std::uint8_t kind = Ports[port].Kind;
  if (kind == PORT_KIND_DDI) {
    return DdiPorts[port] != nullptr ? &DdiPorts[port]->Ava[profile] : nullptr;
  }
  if (IsMsnKind(kind) && MsnTables[port] != nullptr && msn >= 0 && msn < 10) {
    return &MsnTables[port]->Entries[msn].Ava[profile];
  }
  return nullptr;
}

AvaFlags* CAnlUnit::TfeProfile(int tfe, int profile) {
  // The entry must exist both in TfeCount and in the two-entry table.
  if (TfeTable == nullptr || tfe < 0 || tfe >= TfeCount || tfe >= 2 || profile < 0 ||
      profile >= AVA_PROFILE_COUNT)
    return nullptr;
  return &TfeTable->Entries[tfe].Ava[profile];
}

void CAnlUnit::ClearPortProfile(int port, int msn, int profile) {
  if (AvaFlags* flags = PortProfile(port, msn, profile)) std::memset(*flags, '0', AVA_FLAG_COUNT);
}

// The virtual extension is looked up before the slots, then the call groups. A number that matches
// both a slot and the virtual extension is therefore marked at the virtual position here, but at
// the slot position by AddTfeProfileMember.
void CAnlUnit::AddPortProfileMember(CKfgRecord& record, const char* number, int port, int msn,
                                    int profile) {
  AvaFlags* flags = PortProfile(port, msn, profile);
  // An empty number is a filler of the exchange's member list, not a member.
  if (flags == nullptr || number == nullptr || number[0] == 0) return;
  int pos = VirtPosition(record, number);
  if (pos < 0) pos = SlotPosition(record, number);
  if (pos < 0) pos = GroupPosition(record, number);
  SetMember(flags, pos);
}

void CAnlUnit::AddPortProfileMember(const char* number, int port, int msn, int profile) {
  // Does nothing when there is no global record.
  if (g_KfgRecord != nullptr) AddPortProfileMember(*g_KfgRecord, number, port, msn, profile);
}

void CAnlUnit::ClearTfeProfile(int tfe, int profile) {
  if (AvaFlags* flags = TfeProfile(tfe, profile)) std::memset(*flags, '0', AVA_FLAG_COUNT);
}

void CAnlUnit::AddTfeProfileMember(CKfgRecord& record, const char* number, int tfe,
                                   int profile) {
  AvaFlags* flags = TfeProfile(tfe, profile);
  if (flags == nullptr || number == nullptr || number[0] == 0) return;
  int pos = SlotPosition(record, number);
  if (pos < 0) pos = VirtPosition(record, number);
  if (pos < 0) pos = GroupPosition(record, number);
  SetMember(flags, pos);
}

void CAnlUnit::AddTfeProfileMember(const char* number, int tfe, int profile) {
  if (g_KfgRecord != nullptr) AddTfeProfileMember(*g_KfgRecord, number, tfe, profile);
}

const char* CAnlUnit::GetDdiDigitModeText(int port) const {
  // Only DigitMode 2 shows MEN text 124. Any other mode, a bad port or a missing DDI port shows
  // 123.
  const bool two = port >= 0 && port < KFG_PORT_COUNT && DdiPorts[port] != nullptr &&
                   DdiPorts[port]->DigitMode == 2;
  return MenText(two ? 124 : 123);
}

void CAnlUnit::SetDdiDigitModeFromText(const char* text, int port) {
  // Text that matches neither mode leaves DigitMode unchanged.
  if (port < 0 || port >= KFG_PORT_COUNT || DdiPorts[port] == nullptr) return;
  if (Is(text, MenText(123))) {
    DdiPorts[port]->DigitMode = 1;
  } else if (Is(text, MenText(124))) {
    DdiPorts[port]->DigitMode = 2;
  }
}

void CAnlUnit::SetDefaultMsnAssignment() {
  // Nothing is assigned on a slave unit or without a table on port 0. The method only adds flags
  // to profile 0 of MSNs 0 to 2 and clears none.
  if (Role == UNIT_ROLE_SLAVE || MsnTables[0] == nullptr) return;
  AvaFlags& msn0 = MsnTables[0]->Entries[0].Ava[0];
  AvaFlags& msn1 = MsnTables[0]->Entries[1].Ava[0];
  AvaFlags& msn2 = MsnTables[0]->Entries[2].Ava[0];
  const bool is52 = IsModel52X() != 0;
  const bool is74 = IsModel74X() != 0;

  // Example: for a 74X unit other than model 520, MSN 0 rings slots 0 to 4, MSN 1 rings slot 5 and
  // MSN 2 rings slots 11 to 19.
  Ring(msn0, {0, 1, 2});
  if (is52 || is74) Ring(msn0, {3});
  if (ModelCode == 520) Ring(msn0, {4, 5});
  if (is74) Ring(msn0, {4});

  // MSN 1 rings the last analogue slot.
  Ring(msn1, {is52 ? 7 : is74 ? 5 : 3});

  // Model 520 rings slots 4 to 6 on MSN 2; every other model rings 11 to 19.
  if (ModelCode == 520) {
    Ring(msn2, {4, 5, 6});
  } else {
    Ring(msn2, {11, 12, 13, 14, 15, 16, 17, 18, 19});
  }
}
