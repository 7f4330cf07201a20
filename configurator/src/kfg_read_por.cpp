// Read-out of the port items (POR): port kinds and model, codes, extension numbers, MSN and
// DDI tables with their call assignment, door intercoms, serial interfaces, call groups.
#include <cstring>
#include <string_view>

#include "config_model/lvfv.h"
#include "config_model/text_field.h"
#include "config_model/text_tables.h"
#include "exchange_link/cti_pack.h"
#include "exchange_link/cti_requests.h"
#include "exchange_link/cti_session.h"
#include "kfg_read_internal.h"

namespace kfgread {
namespace {

// Every caller reaches the system block through g_KfgRecord, so the record has to exist before any
// POR handler runs.
KfgSystemData& Sys() { return g_KfgRecord->KfgSystemBlock; }

// The bounds test comes before Ports[p] is read, so a negative or too large port is not an MSN
// port. Both MSN kinds count.
bool IsMsnPort(const CAnlUnit* u, int p) {
  return p >= 0 && p < KFG_PORT_COUNT && (u->Ports[p].Kind == PORT_KIND_MSN || u->Ports[p].Kind == PORT_KIND_MSN_S);
}
// A DDI port is recognised by its kind text being menu text 2, not by its Kind field. NextDdiPort
// tests the Kind field instead.
bool IsDdiPort(const CAnlUnit* u, int p) {
  return p >= 0 && p < KFG_PORT_COUNT && std::string_view(u->GetPortKindText(p)) == MenText(2);
}
// Used to drop day-slot answers that name a link port.
bool IsLinkPort(const CAnlUnit* u, int p) { return std::string_view(u->GetPortKindText(p)) == MenText(4); }

// Each two-byte extension number of a list from byte i, up to the data's end or a first 0xFF.
template <class F>
void ForEachNumber(const Answer& a, int i, F f) {
  // Each step needs both bytes of a pair and stops when the pair's first byte is 0xFF. Example:
  // Len 7 from i = 2 gives the pairs at 2 and 4; the pair at 6 would need byte 7, so it is not
  // read.
  for (; i + 1 < a.Len && a.Data[i] != 0xFF; i += 2) {
    char number[5];
    CtiUnpackDigits4(a.Data + i, 2, number);
    f(number);
  }
}

// Hours of 0xFF mean no time, shown as menu text 100. Otherwise both bytes are printed as two hex
// digits, so bytes 0x08 and 0x30 become "08:30".
void SetTimeText(char* field, std::size_t size, int hours, int minutes) {
  if (hours == 0xFF) {
    SetText(field, size, MenText(100));
    return;
  }
  char text[8];
  std::snprintf(text, sizeof text, "%.2x:%.2x", hours, minutes);
  SetText(field, size, text);
}

// Gives null when an index is out of range or the port's table was never created. An MSN port has
// slots per MSN, while a DDI port has one set of slots and ignores msn.
SchaltzeitSlot* MsnSlot(CAnlUnit* u, int port, int msn, int slot) {
  if (port < 0 || port >= KFG_PORT_COUNT || msn < 0 || msn >= KFG_MSN_COUNT || slot < 0 || slot >= KFG_SLOT_DAYS) return nullptr;
  if (IsMsnPort(u, port) && u->MsnTables[port]) return &u->MsnTables[port]->Entries[msn].Slots[slot];
  if (IsDdiPort(u, port) && u->DdiPorts[port]) return &u->DdiPorts[port]->Slots[slot];
  return nullptr;
}

// ---- the walk over external ports and their MSNs ----

// What NextNumberedMsn gives when no MSN of the port is left.
constexpr int NO_MSN_LEFT = KFG_MSN_COUNT;

// From MSN m of port p on: the first MSN with a number, clearing the profiles of the empty
// ones passed when asked; NO_MSN_LEFT when none is left.
int NextNumberedMsn(CAnlUnit* u, int p, int m, bool clear) {
  // Returns at the first MSN with a number, so clearing touches only the empty MSNs passed on the
  // way.
  for (; m < KFG_MSN_COUNT; ++m) {
    if (u->HasMsn(p, m)) return m;
    if (clear)
      for (int prof = 0; prof < AVA_PROFILE_COUNT; ++prof) u->ClearPortProfile(p, m, prof);
  }
  return NO_MSN_LEFT;
}

// The first external port from p on that has something to ask, at its first MSN with a
// number (MSN 0 for a DDI port). False when none is left.
bool FirstNumberedPort(CAnlUnit* u, int p, bool clear) {
  State& st = g_State;
  // A negative port ends the walk, since NextExternalPort gives one after the last external port.
  for (; p >= 0; p = NextExternalPort(p)) {
    if (IsDdiPort(u, p)) {
      st.Port = p;
      st.Msn = 0;
      return true;
    }
    int m = NextNumberedMsn(u, p, 0, clear);
    if (m != NO_MSN_LEFT) {
      st.Port = p;
      st.Msn = m;
      return true;
    }
  }
  return false;
}

// After the last request of an MSN: the next MSN with a number, else the next port at MSN 0.
bool NextMsnPosition(CAnlUnit* u, bool clear) {
  // A DDI port is only asked at MSN 0, so it moves straight to the next port. The next port starts
  // at MSN 0 without checking whether that MSN has a number.
  State& st = g_State;
  if (IsMsnPort(u, st.Port)) {
    st.Msn = NextNumberedMsn(u, st.Port, st.Msn + 1, clear);
    if (st.Msn != NO_MSN_LEFT) return true;
  }
  st.Port = NextExternalPort(st.Port);
  st.Msn = 0;
  return st.Port >= 0;
}

// The state counts days 1 to 7, and the request carries them as 0 to 6. The call always waits for
// the answer.
int SendDaySlot(std::uint8_t item) {
  State& st = g_State;
  const int day = st.Day - 1;
  switch (item) {
    case POR_MSN_AVA_PROFIL: CtiGetPorMsnAvaProfil(POR_GROUP_ISDN, st.Port, st.Msn, day); break;
    case POR_MSN_AVA_SCHALTZEIT: CtiGetPorMsnAvaSchaltzeit(POR_GROUP_ISDN, st.Port, st.Msn, day); break;
    case POR_MSN_AVA_RWS_PROFIL: CtiGetPorMsnAvaRwsProfil(POR_GROUP_ISDN, st.Port, st.Msn, day); break;
    default: CtiGetPorMsnAvaRwsZeit(POR_GROUP_ISDN, st.Port, st.Msn, day); break;
  }
  return KFG_STEP_WAIT;
}

// The four day-slot items run in this order, and after the last one the door-intercom items
// follow.
int DaySlotSuccessor(std::uint8_t item) {
  switch (item) {
    case POR_MSN_AVA_PROFIL: return STEP_POR_MSN_AVA_SCHALTZEIT;
    case POR_MSN_AVA_SCHALTZEIT: return STEP_POR_MSN_AVA_RWS_PROFIL;
    case POR_MSN_AVA_RWS_PROFIL: return STEP_POR_MSN_AVA_RWS_ZEIT;
    default: return STEP_POR_TFE_AVA_TLN;
  }
}

// A null answer stands for a tolerated error answer. Profiles become 0, times become the no-time
// text through hours 0xFF, and RWS times become "0".
void StoreDaySlot(std::uint8_t item, SchaltzeitSlot* s, const Answer* a) {
  if (s == nullptr) return;
  char text[8];
  switch (item) {
    case POR_MSN_AVA_PROFIL:
      s->ProfileA = a ? a->At(4) : 0;
      s->ProfileB = a ? a->At(5) : 0;
      break;
    case POR_MSN_AVA_SCHALTZEIT:
      SetTimeText(s->TimeA, sizeof s->TimeA, a ? a->At(4) : 0xFF, a ? a->At(5) : 0);
      SetTimeText(s->TimeB, sizeof s->TimeB, a ? a->At(6) : 0xFF, a ? a->At(7) : 0);
      break;
    case POR_MSN_AVA_RWS_PROFIL:
      s->RwsProfileA = a ? a->At(4) : 0;
      s->RwsProfileB = a ? a->At(5) : 0;
      break;
    default:
      std::snprintf(text, sizeof text, "%d", a ? a->At(4) : 0);
      SetText(s->RwsTimeA, text);
      std::snprintf(text, sizeof text, "%d", a ? a->At(5) : 0);
      SetText(s->RwsTimeB, text);
      break;
  }
}

// On send, the profile and switch-time items walk only MSNs that have a number. The RWS items
// start at the first external port at MSN 0 instead.
int DaySlotStep(IKfgReadJob* job, Answer& a, int send, int tolerated, CAnlUnit* u) {
  State& st = g_State;
  const std::uint8_t item = a.Item();
  if (send) {
    st.Day = 1;
    bool found;
    if (item == POR_MSN_AVA_PROFIL || item == POR_MSN_AVA_SCHALTZEIT) {
      found = FirstNumberedPort(u, NextExternalPort(-1), false);
    } else {
      st.Port = NextExternalPort(-1);
      st.Msn = 0;
      found = st.Port >= 0;
    }
    return found ? SendDaySlot(item) : DaySlotSuccessor(item);
  }
  // Indexing by item - POR_MSN_AVA_PROFIL needs the four item codes to be consecutive and in this
  // order.
  static const char* const kNames[] = {"POR_MSN_AVA_PROFIL", "POR_MSN_AVA_SCHALTZEIT", "POR_MSN_AVA_RWS_PROFIL",
                                       "POR_MSN_AVA_RWS_ZEIT"};
  Trace(job, "%s (%d:%d:%d)", kNames[item - POR_MSN_AVA_PROFIL], st.Port, st.Msn, st.Day);
  if (tolerated) {
    StoreDaySlot(item, MsnSlot(u, st.Port, st.Msn, st.Day), nullptr);
  } else {
    // An answer for another group or a link port changes nothing. The position does not advance,
    // and the step keeps waiting.
    if (a.At(0) != POR_GROUP_ISDN || IsLinkPort(u, a.At(1))) return KFG_STEP_WAIT;
    // The answer's day byte maps to a slot: day 7 goes to slot 0 and any other day d to d + 1.
    // Request day 0, sent for st.Day 1, lands in slot 1, the same slot a tolerated answer uses.
    const int slot = a.At(3) == 7 ? 0 : a.At(3) + 1;
    StoreDaySlot(item, MsnSlot(u, a.At(1), a.At(2), slot), &a);
  }
  // After seven days the walk moves to the next numbered MSN or port, without clearing profiles.
  if (++st.Day > 7) {
    st.Day = 1;
    if (!NextMsnPosition(u, false)) return DaySlotSuccessor(item);
  }
  return SendDaySlot(item);
}

// ---- door intercoms ----

int TfeSuccessor(std::uint8_t item) {
  switch (item) {
    case POR_TFE_AVA_TLN: return STEP_POR_TFE_AVA_PROFIL;
    case POR_TFE_AVA_PROFIL: return STEP_POR_TFE_AVA_SCHALTZEIT;
    case POR_TFE_AVA_SCHALTZEIT: return STEP_POR_TFE_RUF_DAUER;
    default: return STEP_POR_SER_DIENST;
  }
}

// At most two intercoms are read, matching PorAnswerValid's limit of At(0) < 2. There are none
// when no table exists.
int TfeCount(const CAnlUnit* u) { return u->TfeTable ? (u->TfeCount < 2 ? u->TfeCount : 2) : 0; }

int SendTfe(std::uint8_t item) {
  State& st = g_State;
  switch (item) {
    case POR_TFE_AVA_TLN: CtiGetPorTfeAvaTln(st.Tfe, st.Profile); break;
    case POR_TFE_AVA_PROFIL: CtiGetPorTfeAvaProfil(st.Tfe, st.Day - 1); break;
    case POR_TFE_AVA_SCHALTZEIT: CtiGetPorTfeAvaSchaltzeit(st.Tfe, st.Day - 1); break;
    default: CtiGetPorTfeRufDauer(st.Tfe); break;
  }
  return KFG_STEP_WAIT;
}

// The profile-member item asks profiles 0 to 4 for each intercom, for example ten requests for two
// intercoms. Profile and switch time ask days 1 to 7 each, and ring duration asks once per
// intercom.
int TfeStep(IKfgReadJob* job, Answer& a, int send, int tolerated, CAnlUnit* u) {
  State& st = g_State;
  const std::uint8_t item = a.Item();
  const int count = TfeCount(u);
  const int successor = TfeSuccessor(item);
  if (send) {
    st.Tfe = 0;
    st.Profile = 0;
    st.Day = 1;
    return count > 0 ? SendTfe(item) : successor;
  }
  // An answer that comes outside the loop has no position to store at.
  if (st.Tfe < 0 || st.Tfe >= count || st.Day < 0 || st.Day > 7 || st.Profile < 0 || st.Profile > 4)
    return KFG_STEP_WAIT;
  char text[8];
  switch (item) {
    case POR_TFE_AVA_TLN: {
      Trace(job, "POR_TFE_AVA_TLN (%d:%d)", st.Tfe, st.Profile);
      if (tolerated) {
        u->ClearTfeProfile(st.Tfe, st.Profile);
      } else if (a.At(0) < count) {
        const int t = a.At(0), prof = a.At(1);
        u->ClearTfeProfile(t, prof);
        ForEachNumber(a, 2, [&](const char* number) { u->AddTfeProfileMember(*g_KfgRecord, number, t, prof); });
      }
      if (++st.Profile > 4) {
        st.Profile = 0;
        ++st.Tfe;
      }
      break;
    }
    case POR_TFE_AVA_PROFIL:
    case POR_TFE_AVA_SCHALTZEIT: {
      Trace(job, item == POR_TFE_AVA_PROFIL ? "POR_TFE_AVA_PROFIL (%d:%d)" : "POR_TFE_AVA_SCHALTZEIT (%d:%d)", st.Tfe,
            st.Day);
      TfeSlot* s = nullptr;
      // A tolerated answer uses st.Day as the slot. A real answer maps day 7 to slot 0 and any
      // other day d to d + 1, as in the MSN day slots.
      if (tolerated) s = &u->TfeTable->Entries[st.Tfe].Slots[st.Day];
      else if (a.At(0) < count) s = &u->TfeTable->Entries[a.At(0)].Slots[a.At(1) == 7 ? 0 : a.At(1) + 1];
      if (s && item == POR_TFE_AVA_PROFIL) {
        s->ProfileA = tolerated ? 0 : a.At(2);
        s->ProfileB = tolerated ? 0 : a.At(3);
      } else if (s) {
        // With hours 0xFF the no-time text is written and the minutes byte is not used.
        SetTimeText(s->TimeA, sizeof s->TimeA, tolerated ? 0xFF : a.At(2), a.At(3));
        SetTimeText(s->TimeB, sizeof s->TimeB, tolerated ? 0xFF : a.At(4), a.At(5));
      }
      if (++st.Day > 7) {
        st.Day = 1;
        ++st.Tfe;
      }
      break;
    }
    default: {
      Trace(job, "POR_TFE_RUF_DAUER (%d)", st.Tfe);
      // The ring duration is byte 1 written in decimal. Only intercoms below count are stored.
      std::snprintf(text, sizeof text, "%d", tolerated ? 0 : a.At(1));
      const int t = tolerated ? st.Tfe : a.At(0);
      if (t < count) SetText(u->TfeTable->Entries[t].RingDuration, text);
      ++st.Tfe;
      break;
    }
  }
  // Every item of this group ends once st.Tfe reaches the intercom count.
  return st.Tfe < count ? SendTfe(item) : successor;
}

// ---- the other items ----

int PorMode(IKfgReadJob* job, Answer& a, int send) {
  // On send all four port-kind texts are reset to menu text 0, and port 0 is asked first.
  State& st = g_State;
  if (send) {
    for (auto& k : st.PortKinds) SetText(k, MenText(0));
    st.ModeCounter = 0;
    st.LastModePort = -1;
    CtiGetPorMode(POR_GROUP_ISDN, 0);
    return KFG_STEP_WAIT;
  }
  Trace(job, "POR_MODE (%d)", st.ModeCounter);
  // The mask & 3 keeps any answered port byte inside the four PortKinds entries.
  SetText(st.PortKinds[a.At(1) & 3], MenText(WirePortKindMen(static_cast<std::uint8_t>(a.At(2)))));
  st.LastModePort = a.At(1);
  // Ports 0 to PortCount - 1 are asked in turn. With PortCount 3 the counter takes 0, 1 and 2, so
  // three answers arrive, and after the third the model is refined.
  if (st.ModeCounter + 1 < st.PortCount) {
    CtiGetPorMode(POR_GROUP_ISDN, ++st.ModeCounter);
    return KFG_STEP_WAIT;
  }
  // The model text is refined by the port byte of the last answer. For example, model Lvfv(6) with
  // a last port of 2 becomes Lvfv(11), and Lvfv(8) always becomes 13. Any other model stays as it
  // is.
  const std::string_view model = st.Model;
  const int last = st.LastModePort;
  int refined = 0;
  if (model == Lvfv(6)) refined = last == 1 ? 12 : last == 2 ? 11 : last == 3 ? 10 : 0;
  else if (model == Lvfv(7)) refined = last == 0 ? 14 : last == 1 ? 15 : last == 2 ? 16 : 0;
  else if (model == Lvfv(8)) refined = 13;
  if (refined) SetText(st.Model, Lvfv(refined));
  return STEP_ANL_BETRIEBSART;
}

// With no internal S0 port the walk skips to the call-group request.
int IntRnrAfterAnalog() {
  State& st = g_State;
  st.Port = g_KfgRecord->NextInternalS0Port(-1);
  if (st.Port >= 0) CtiGetPorIntRnr(POR_GROUP_ISDN, st.Port);
  else CtiGetPorIntRnr(POR_GROUP_RUFGRUPPE, 0);
  return KFG_STEP_WAIT;
}

// A slave session writes its extension numbers from slot KFG_UNIT_SLOTS on, so the slots below
// stay untouched.
int PorIntRnr(IKfgReadJob* job, Answer& a, int send, CAnlUnit* u) {
  State& st = g_State;
  KfgSystemData& s = Sys();
  const int base = SlaveSession() ? KFG_UNIT_SLOTS : 0;
  if (send) {
    // On send, only the first character of each number in the session's slots is cleared.
    for (int slot = base; slot < g_KfgRecord->UsedSlots(); ++slot) s.TlnNumbers[slot][0] = 0;
    CtiGetPorIntRnr(POR_GROUP_ANALOG, 0);
    return KFG_STEP_WAIT;
  }
  Trace(job, "POR_INT_RNR (%d)", base + a.At(1));
  const int analog = u->AnalogCount, places = u->AnalogCount + u->TfeCount;
  switch (a.At(0)) {
    case POR_GROUP_ANALOG: {
      const int i = a.At(1);
      if (i < places) {
        // Analog places fill slots from base, and intercom places from base + 8. With 4 analog
        // places and 2 intercoms, i = 4 goes to slot base + 8 and i = 5 to base + 9, leaving slots
        // 4 to 7 alone.
        const int slot = base + (i < analog ? i : i - analog + 8);
        a.Digits4(2, g_KfgRecord->GetTlnNumber(slot), 3);
      }
      if (i + 1 < places) {
        CtiGetPorIntRnr(POR_GROUP_ANALOG, i + 1);
        return KFG_STEP_WAIT;
      }
      return IntRnrAfterAnalog();
    }
    case POR_GROUP_ISDN: {
      // Each ISDN port owns ten slots. Port 2 on a master session fills slots 20 to 29, each one
      // cleared before its digits are unpacked.
      const int first = base + 10 * a.At(1);
      Trace(job, "POR_INT_RNR AB(%d-%d)", first, first + 9);
      if (a.At(1) < u->IsdnPortCount) {
        for (int k = 0; k < 10; ++k) {
          char* number = g_KfgRecord->GetTlnNumber(first + k);
          SetText(number, 3, "");
          a.Digits4(2 + 2 * k, number, 3);
        }
      }
      st.Port = g_KfgRecord->NextInternalS0Port(st.Port);
      if (st.Port >= 0) {
        CtiGetPorIntRnr(POR_GROUP_ISDN, st.Port);
        return KFG_STEP_WAIT;
      }
      // A slave session does not ask for call groups.
      if (SlaveSession()) return STEP_POR_AMT_RNR;
      CtiGetPorIntRnr(POR_GROUP_RUFGRUPPE, 0);
      return KFG_STEP_WAIT;
    }
    case POR_GROUP_RUFGRUPPE:
      // The call groups are the master's: the write-back sends them to the master only.
      if (SlaveSession()) return STEP_POR_AMT_RNR;
      // The four call-group numbers are read as pairs starting at byte 2. NextGroup later relies
      // on these numbers being set.
      for (int g = 0; g < 4; ++g) {
        SetText(s.Rufgruppe[g].Rnr, "");
        a.Digits4(2 + 2 * g, s.Rufgruppe[g].Rnr, sizeof s.Rufgruppe[g].Rnr);
      }
      return STEP_POR_AMT_RNR;
    default:
      // An answer with an unknown group is ignored.
      return KFG_STEP_WAIT;
  }
}

// unitSel is 1 unless the unit's role is slave. It is passed to the table creators.
int PorAmtRnr(IKfgReadJob* job, Answer& a, int send, int tolerated, CAnlUnit* u) {
  State& st = g_State;
  const int unitSel = u->Role != UNIT_ROLE_SLAVE ? 1 : 0;
  if (send) {
    st.Msn = 0;
    st.Port = NextExternalPort(-1);
    // With no external port the step jumps on at once, and the target depends on whether this is a
    // slave session.
    if (st.Port < 0) return SlaveSession() ? STEP_AUX_PIN_VIRTUELL : STEP_AUX_TLN_VIRTUELL;
    CtiGetPorAmtRnr(POR_GROUP_ISDN, st.Port, 0);
    return KFG_STEP_WAIT;
  }
  Trace(job, "POR_AMT_RNR (%d:%d)", st.Port, st.Msn);
  // A tolerated answer still creates the port's table, so later steps find one to fill.
  if (tolerated) {
    if (IsMsnPort(u, st.Port)) g_KfgRecord->CreateMsnTable(unitSel, st.Port);
    else if (IsDdiPort(u, st.Port)) g_KfgRecord->CreateDdiPort(unitSel, st.Port);
  } else if (a.At(0) == POR_GROUP_ISDN) {
    const int port = a.At(1), code = a.At(3);
    // Codes 0x10 to 0x40 give rhythms 1 to 4, and any other code gives 0.
    const int rhythm = code == 0x10 ? 1 : code == 0x20 ? 2 : code == 0x30 ? 3 : code == 0x40 ? 4 : 0;
    if (IsMsnPort(u, port)) {
      g_KfgRecord->CreateMsnTable(unitSel, port);
      if (CMsnTable* t = u->MsnTables[port]) {
        MsnEntry& e = t->Entries[a.At(2)];
        a.Digits24(6, e.Msn, sizeof e.Msn);
        e.Rhythm = rhythm;
        e.OnCw = a.At(4);
        e.OnBusy = a.At(5);
      }
    } else {
      g_KfgRecord->CreateDdiPort(unitSel, port);
      if (CDdiPort* d = u->DdiPorts[port]) {
        a.Digits24(6, d->Number, sizeof d->Number);
        d->Rhythm = rhythm;
        d->OnCw = a.At(4);
        d->OnBusy = a.At(5);
      }
    }
  }
  // An MSN port is asked at every MSN index, numbered or not. Any other port is asked only at MSN
  // 0 before the walk moves on.
  st.Msn = IsMsnPort(u, st.Port) ? st.Msn + 1 : KFG_MSN_COUNT;
  if (st.Msn >= KFG_MSN_COUNT) {
    st.Msn = 0;
    st.Port = NextExternalPort(st.Port);
    if (st.Port < 0) return STEP_AUX_TLN_VIRTUELL;
  }
  CtiGetPorAmtRnr(POR_GROUP_ISDN, st.Port, st.Msn);
  return KFG_STEP_WAIT;
}

// Clearing is switched on here, so the profiles of MSNs without a number are emptied as they are
// skipped.
int PorMsnAvaTln(IKfgReadJob* job, Answer& a, int send, int tolerated, CAnlUnit* u) {
  State& st = g_State;
  if (send) {
    st.Profile = 0;
    if (!FirstNumberedPort(u, NextExternalPort(-1), true)) return STEP_POR_MSN_AVA_PROFIL;
    CtiGetPorMsnAvaTln(POR_GROUP_ISDN, st.Port, st.Msn, 0);
    return KFG_STEP_WAIT;
  }
  Trace(job, "POR_MSN_AVA_TLN (%d:%d:%d)", st.Port, st.Msn, st.Profile);
  if (tolerated) {
    u->ClearPortProfile(st.Port, st.Msn, st.Profile);
  } else if (a.At(0) == POR_GROUP_ISDN) {
    const int port = a.At(1), msn = a.At(2), prof = a.At(3);
    u->ClearPortProfile(port, msn, prof);
    ForEachNumber(a, 4, [&](const char* number) { u->AddPortProfileMember(*g_KfgRecord, number, port, msn, prof); });
  }
  if (++st.Profile > 4) {
    st.Profile = 0;
    if (!NextMsnPosition(u, true)) return STEP_POR_MSN_AVA_PROFIL;
  }
  CtiGetPorMsnAvaTln(POR_GROUP_ISDN, st.Port, st.Msn, st.Profile);
  return KFG_STEP_WAIT;
}

// At most two serial ports are read.
int NextSerial(int s, const CAnlUnit* u) {
  const int count = u->Rs232Count < 2 ? u->Rs232Count : 2;
  return s < count ? s : -1;
}

int PorSerial(IKfgReadJob* job, Answer& a, int send, CAnlUnit* u) {
  State& st = g_State;
  const bool dienst = a.Item() == POR_SER_DIENST;
  const int successor = dienst ? STEP_POR_SER_RATE : STEP_POR_DDI_LEN;
  auto request = [&] {
    if (NextSerial(st.Serial, u) < 0) return successor;
    if (dienst) CtiGetPorSerDienst(POR_GROUP_SERIAL, st.Serial);
    else CtiGetPorSerRate(POR_GROUP_SERIAL, st.Serial);
    return KFG_STEP_WAIT;
  };
  if (send) {
    st.Serial = 0;
    return request();
  }
  Trace(job, dienst ? "POR_SER_DIENST %d(%d)" : "POR_SER_RATE %d(%d)", u->Rs232Count, st.Serial);
  // The mask & 1 keeps the port index at 0 or 1.
  Rs232Port& r = u->Rs232[a.At(1) & 1];
  // Service byte 3 means printer, and anything else means CTI. Rate bytes map as 0 to code 2, 1 to
  // code 3, and any other byte to code 1.
  if (dienst) r.Service = a.At(2) == 3 ? RS232_SERVICE_PRINTER : RS232_SERVICE_CTI;
  else r.BaudCode = a.At(2) == 0 ? 2 : a.At(2) == 1 ? 3 : 1;
  ++st.Serial;
  return request();
}

// With withTargets set, only DDI ports whose record has DigitMode 1 are returned. That mode is set
// by the POR_DDI_LEN answers, so length has to be read before the targets.
int NextDdiPort(const CAnlUnit* u, int p, bool withTargets) {
  for (++p; p < KFG_PORT_COUNT; ++p) {
    if (u->Ports[p].Kind != PORT_KIND_DDI) continue;
    if (!withTargets || (u->DdiPorts[p] && u->DdiPorts[p]->DigitMode == 1)) return p;
  }
  return -1;
}

int PorDdi(IKfgReadJob* job, Answer& a, int send, CAnlUnit* u) {
  State& st = g_State;
  const bool len = a.Item() == POR_DDI_LEN;
  const int successor = len ? STEP_POR_DDI_RNR : STEP_AUX_ALARM_AKTIV;
  if (!send) {
    Trace(job, len ? "POR_DDI_LEN (%d)" : "POR_DDI_RNR (%d)", st.Port);
    // The pointer is null when no record exists for the answered port. In that case only the
    // system fields are written.
    CDdiPort* d = u->DdiPorts[a.At(1)];
    if (len) {
      if (d) d->DigitMode = a.At(2);
      // Every length answer overwrites ZenRnr, so the last DDI port answered decides its value.
      Sys().ZenRnr = static_cast<char>(a.At(3));
      Sys().ZenRnrFlag = 0;
    } else if (d) {
      for (int k = 0; k < 9; ++k) a.Digits4(2 + 2 * k, d->Targets[k], sizeof d->Targets[k]);
    }
  }
  // The walk continues from the stored port, not from the port the answer names.
  st.Port = NextDdiPort(u, send ? -1 : st.Port, !len);
  if (st.Port < 0) return successor;
  if (len) CtiGetPorDdiLen(POR_GROUP_ISDN, st.Port);
  else CtiGetPorDdiRnr(POR_GROUP_ISDN, st.Port);
  return KFG_STEP_WAIT;
}

// Indexes 0 to FirmenEin are asked while the system kind allows a main number. For example, with
// FirmenEin 2 the indexes 0, 1 and 2 are asked, and only index 0's number is kept.
int PorHauptanl(IKfgReadJob* job, Answer& a, int send) {
  State& st = g_State;
  KfgSystemData& s = Sys();
  if (send) {
    st.HauptIndex = -1;
  } else {
    Trace(job, "POR_HAUPTANL (%d)", st.HauptIndex);
    if (st.HauptIndex == 0) a.Digits24(3, s.HauptRnr, sizeof s.HauptRnr);
  }
  ++st.HauptIndex;
  if (st.HauptIndex <= s.FirmenEin && AnlagenartHasHauptRnr(s.Anlagenart)) {
    CtiGetPorHauptanl(POR_GROUP_ISDN, 0, st.HauptIndex);
    return KFG_STEP_WAIT;
  }
  return STEP_ORG_TLN_FA;
}

// Only groups whose number was set by the call-group answer of POR_INT_RNR are visited.
int NextGroup(int g) {
  for (++g; g < 4; ++g)
    if (Sys().Rufgruppe[g].Rnr[0] != 0) return g;
  return -1;
}

// Each listed number marks the first slot whose extension number matches it, and empty numbers are
// skipped. A slave session stores nothing but still walks the groups.
int PorGruppen(IKfgReadJob* job, Answer& a, int send, int tolerated) {
  State& st = g_State;
  KfgSystemData& s = Sys();
  if (!send) {
    Trace(job, "TLN_GRUPPEN_AVA (%d)", st.Group);
    if (!tolerated && st.Group >= 0 && !SlaveSession()) {
      ForEachNumber(a, 1, [&](const char* number) {
        for (int slot = 0; slot < g_KfgRecord->UsedSlots(); ++slot) {
          if (number[0] != 0 && std::strcmp(s.TlnNumbers[slot], number) == 0) {
            s.Rufgruppe[st.Group].Members[slot] = '1';
            break;
          }
        }
      });
    }
  }
  st.Group = NextGroup(send ? -1 : st.Group);
  if (st.Group < 0) return STEP_TLN_CHEF_SEK;
  CtiGetPorGruppenAvaTln(st.Group);
  return KFG_STEP_WAIT;
}

// The country code leads to the area code and that to POR_INT_RNR. A slave session skips both
// codes.
int PorCode(IKfgReadJob* job, Answer& a, int send, bool land) {
  const int successor = land ? STEP_POR_ORT : STEP_POR_INT_RNR;
  if (send) {
    if (SlaveSession()) return successor;
    if (land) CtiGetPorLand(POR_GROUP_ISDN, 0, 0);
    else CtiGetPorOrt(POR_GROUP_ISDN, 0, 0);
    return KFG_STEP_WAIT;
  }
  Trace(job, land ? "POR_LAND" : "POR_ORT");
  KfgSystemData& s = Sys();
  if (land) a.Digits24(3, s.Lkz, sizeof s.Lkz);
  else a.Digits24(3, s.Okz, sizeof s.Okz);
  return successor;
}

}  // namespace

// Checks the indexes each handler uses before it indexes its arrays. Bytes past Len read as 0, so
// a short answer passes with index 0. Analog POR_INT_RNR answers also need a session unit.
bool PorAnswerValid(const Answer& a) {
  const CAnlUnit* u = SessionUnit();
  auto port = [&](int i) { return a.At(i) < KFG_PORT_COUNT; };
  switch (a.Item()) {
    case POR_MODE: case POR_DDI_LEN: case POR_DDI_RNR: return port(1);
    case POR_AMT_RNR: return port(1) && a.At(2) < KFG_MSN_COUNT;
    case POR_MSN_AVA_TLN: return port(1) && a.At(2) < KFG_MSN_COUNT && a.At(3) < AVA_PROFILE_COUNT;
    case POR_MSN_AVA_PROFIL: case POR_MSN_AVA_SCHALTZEIT: case POR_MSN_AVA_RWS_PROFIL: case POR_MSN_AVA_RWS_ZEIT:
      return port(1) && a.At(2) < KFG_MSN_COUNT && a.At(3) <= 7;
    case POR_INT_RNR:
      if (a.At(0) == POR_GROUP_ANALOG) return u != nullptr && a.At(1) < u->AnalogCount + u->TfeCount;
      if (a.At(0) == POR_GROUP_ISDN) return port(1);
      return true;
    case POR_SER_DIENST: case POR_SER_RATE: return a.At(1) < 2;
    case POR_TFE_AVA_TLN: return a.At(0) < 2 && a.At(1) < AVA_PROFILE_COUNT;
    case POR_TFE_AVA_PROFIL: case POR_TFE_AVA_SCHALTZEIT: return a.At(0) < 2 && a.At(1) <= 7;
    case POR_TFE_RUF_DAUER: return a.At(0) < 2;
    default: return true;
  }
}

// Without a session unit nothing is sent or stored, and the step keeps waiting.
int KfgReadPor(IKfgReadJob* job, Answer& a, int send, int tolerated) {
  CAnlUnit* u = SessionUnit();
  if (u == nullptr) return KFG_STEP_WAIT;
  switch (a.Item()) {
    case POR_MODE: return PorMode(job, a, send);
    case POR_LAND: return PorCode(job, a, send, true);
    case POR_ORT: return PorCode(job, a, send, false);
    case POR_HAUPTANL: return PorHauptanl(job, a, send);
    case POR_INT_RNR: return PorIntRnr(job, a, send, u);
    case POR_AMT_RNR: return PorAmtRnr(job, a, send, tolerated, u);
    case POR_MSN_AVA_TLN: return PorMsnAvaTln(job, a, send, tolerated, u);
    case POR_MSN_AVA_PROFIL: case POR_MSN_AVA_SCHALTZEIT: case POR_MSN_AVA_RWS_PROFIL: case POR_MSN_AVA_RWS_ZEIT:
      return DaySlotStep(job, a, send, tolerated, u);
    case POR_TFE_AVA_TLN: case POR_TFE_AVA_PROFIL: case POR_TFE_AVA_SCHALTZEIT: case POR_TFE_RUF_DAUER:
      return TfeStep(job, a, send, tolerated, u);
    case POR_SER_DIENST: case POR_SER_RATE: return PorSerial(job, a, send, u);
    case POR_DDI_LEN: case POR_DDI_RNR: return PorDdi(job, a, send, u);
    case TLN_GRUPPEN_AVA: return PorGruppen(job, a, send, tolerated);
    default: return KFG_STEP_WAIT;
  }
}

}  // namespace kfgread
