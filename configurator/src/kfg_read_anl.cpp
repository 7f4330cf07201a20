// Read-out of the system (ANL), auxiliary (AUX) and charge (GEB) items.
#include <cstring>
#include <string_view>

#include "common/message.h"
#include "config_model/input_mask.h"
#include "config_model/lvfv.h"
#include "config_model/text_field.h"
#include "config_model/text_tables.h"
#include "exchange_link/cti_requests.h"
#include "exchange_link/cti_session.h"
#include "kfg_read_internal.h"

namespace kfgread {
namespace {

// Dereferences g_KfgRecord unchecked; KfgReadStep returns before any handler runs when it is null.
KfgSystemData& Sys() { return g_KfgRecord->KfgSystemBlock; }

// Compares only the first three characters. An Lvfv text shorter than three characters never
// matches.
bool PrefixMatches(const char* type, const char* lvfv) {
  return std::strlen(lvfv) >= 3 && std::strncmp(type, lvfv, 3) == 0;
}

// The first of Lvfv(6), Lvfv(7) and Lvfv(8) whose three-character prefix matches the reported type
// selects the model. The session's unit is then rebuilt with a master role for unit 0 or a slave
// role for unit 1. The model name is kept for the ANL_BETRIEBSART request. No match shows a
// message and stops the walk.
int AnlTyp(IKfgReadJob* job, Answer& a) {
  char type[CTI_FRAME_MAX_DATA + 1];
  a.Text(0, type, sizeof type);
  Trace(job, "ANL_TYP '%.100s'", type);
  for (int n : {6, 7, 8}) {
    if (!PrefixMatches(type, Lvfv(n))) continue;
    const int u = SessionUnitIndex();
    // The old unit and whatever was read into it are discarded.
    delete g_KfgRecord->Units[u];
    g_KfgRecord->Units[u] = new CAnlUnit(u == 0 ? UNIT_ROLE_MASTER : UNIT_ROLE_SLAVE);
    // A slave makes the record count the extensions of both units.
    if (u == 1) Sys().TlnCount = 2 * KFG_UNIT_SLOTS;
    SetText(g_State.Model, Lvfv(n));
    return STEP_ANL_MAX_PARA;
  }
  ShowMessage(0x20, 0, "%s\n%s", ErrText(36), ErrText(37));
  return KFG_STEP_WAIT;
}

int AnlBetriebsart(IKfgReadJob* job, Answer& a) {
  Trace(job, "ANL_BETRIEBSART");
  if (SessionUnit() == nullptr) return KFG_STEP_WAIT;
  KfgSystemData& s = Sys();
  if (!SlaveSession()) {
    g_KfgRecord->Units[0]->Role = UNIT_ROLE_SINGLE;
    s.Anlagenart = static_cast<std::uint8_t>(a.At(0));
    g_KfgRecord->NewConfiguration(nullptr, nullptr);
    // Languages above 14 fall back to the default: 20 becomes KFG_DEFAULT_LANGUAGE, while 14 is
    // kept.
    s.AnlLanguage = a.At(1) > 14 ? KFG_DEFAULT_LANGUAGE : static_cast<std::uint8_t>(a.At(1));
    a.Text(2, s.PttText, sizeof s.PttText);
    if (a.At(0) == ANLAGENART_PAIR) g_KfgRecord->Units[0]->Role = UNIT_ROLE_MASTER;
  } else {
    g_KfgRecord->Units[1]->Role = UNIT_ROLE_SLAVE;
    g_KfgRecord->Units[1]->SetModelDefaults(*g_KfgRecord);
  }
  CAnlUnit* unit = SessionUnit();
  // The port kinds gathered in g_State are applied only up to the unit's ISDN port count and never
  // past KFG_PORT_COUNT.
  for (int p = 0; p < unit->IsdnPortCount && p < KFG_PORT_COUNT; ++p)
    unit->SetPortKindFromText(g_State.PortKinds[p], p);
  return STEP_ANL_MASTER_SLAVE;
}

int AnlMasterSlave(IKfgReadJob* job, Answer& a) {
  Trace(job, "ANL_MASTER_SLAVE");
  CAnlUnit* unit = SessionUnit();
  const bool pair = Sys().Anlagenart == ANLAGENART_PAIR;
  // A zero in data byte 0 sets the role from the system type and the session. A nonzero value on a
  // system that is not a pair only warns, and the walk still goes on.
  if (a.At(0) == 0) {
    if (unit) unit->Role = pair ? (SlaveSession() ? UNIT_ROLE_SLAVE : UNIT_ROLE_MASTER) : UNIT_ROLE_SINGLE;
  } else if (!pair) {
    ShowMessage(0, 0, "%s\n%s", ErrText(30), ErrText(31));
  }
  return STEP_ANL_FERNSCHALTEN;
}

// X.31: pairs 0 to 3 of each internal S0 port of the session's unit.
int X31Advance() {
  State& st = g_State;
  if (st.X31Pair < 3) {
    ++st.X31Pair;
  } else {
    st.X31Port = g_KfgRecord->NextInternalS0Port(st.X31Port);
    st.X31Pair = 0;
  }
  if (st.X31Port < 0) return STEP_POR_LAND;
  CtiGetAnlX31Kfg(st.X31Pair, st.X31Port);
  return KFG_STEP_WAIT;
}

int AnlX31(IKfgReadJob* job, Answer& a) {
  State& st = g_State;
  Trace(job, "ANL_X31_KFG (%d:%d)", st.X31Port, st.X31Pair);
  // The X.31 entries are the master's: the write-back sends them to the master only.
  if (st.X31Port >= 0 && !SlaveSession()) {
    // IndexesValid has already kept both bytes below 4; the masks only make the index range
    // explicit here.
    KfgX31Entry& e = Sys().X31Entry[a.At(4) & 3];
    // Mode codes 0, 1 or 255, and 2 map to menu texts. Any other code leaves the mode as it was.
    switch (a.At(1)) {
      case 0: SetText(e.Mode, MenText(307)); break;
      case 1: case 255: SetText(e.Mode, MenText(306)); break;
      case 2: SetText(e.Mode, MenText(308)); break;
      default: break;
    }
    KfgX31Pair& p = e.Pairs[a.At(0) & 3];
    char text[8];
    std::snprintf(text, sizeof text, "%d", a.At(3));
    // 0xFF marks an unset number and is stored as an empty field.
    SetText(p.To, a.At(3) == 0xFF ? "" : text);
    std::snprintf(text, sizeof text, "%d", a.At(5));
    SetText(p.From, a.At(5) == 0xFF ? "" : text);
  }
  return X31Advance();
}

// At the end of a slave's session in a pair, control returns to the master's unit and resumes at
// AUX_PIN_VIRTUELL. Otherwise the read-out is finished: the job and the global flag are told, and
// the number table is checked.
int AnlKfgEnde(IKfgReadJob* job) {
  CAnlUnit* unit = SessionUnit();
  Trace(job, "ANL_KFG_ENDE %d", unit ? unit->Role : UNIT_ROLE_SINGLE);
  CAnlUnit* master = g_KfgRecord->Units[0];
  if (SlaveSession() && master && master->Role == UNIT_ROLE_MASTER) {
    g_CtiUnit = 0;
    return STEP_AUX_PIN_VIRTUELL;  // the master's session resumes
  }
  g_CtiUnit = 0;
  if (job) job->ReadComplete();
  g_KfgReadComplete = 1;
  g_KfgRecord->CheckNumberTable();
  return KFG_STEP_DONE;
}

}  // namespace

// Each item first sends its GET request and waits (send = 1). The answer then comes back with send
// = 0, is stored, and names the next step.
int KfgReadAnl(IKfgReadJob* job, Answer& a, int send, int /*tolerated*/, int& reentry) {
  State& st = g_State;
  switch (a.Item()) {
    case ANL_KFG_START:
      Trace(job, "ANL_KFG_START");
      return STEP_ANL_TYP;
    case ANL_KFG_ENDE:
      return AnlKfgEnde(job);
    case ANL_TYP:
      if (send) {
        CtiGetAnlTyp();
        return KFG_STEP_WAIT;
      }
      return AnlTyp(job, a);
    case ANL_MAX_PARA:
      if (send) {
        CtiGetAnlMaxPara();
        return KFG_STEP_WAIT;
      }
      Trace(job, "ANL_MAX_PARA");
      st.PortCount = a.At(2) < KFG_PORT_COUNT ? a.At(2) : KFG_PORT_COUNT;
      return STEP_POR_MODE;
    case ANL_BETRIEBSART:
      if (send) {
        CAnlUnit* unit = SessionUnit();
        if (unit == nullptr) return KFG_STEP_WAIT;
        unit->SetModelFromText(st.Model);
        CtiGetAnlBetriebsart();
        return KFG_STEP_WAIT;
      }
      return AnlBetriebsart(job, a);
    case ANL_MASTER_SLAVE:
      if (send) {
        CtiGetAnlMasterSlave();
        return KFG_STEP_WAIT;
      }
      return AnlMasterSlave(job, a);
    case ANL_FERNSCHALTEN:
      if (send) {
        // The slave's session skips remote switching and goes straight to the X.31 walk.
        if (SlaveSession()) return STEP_ANL_X31_KFG;
        CtiGetAnlFernschalten();
        return KFG_STEP_WAIT;
      }
      Trace(job, "ANL_FERNSCHALTEN");
      Sys().FernAktor = a.At(0);
      return STEP_ANL_X31_KFG;
    case ANL_X31_KFG:
      if (send) {
        // When the caller set reentry, the X.31 walk continues from the port and pair it stood at
        // instead of starting over.
        if (reentry) {
          reentry = 0;
        } else {
          st.X31Port = -1;
          st.X31Pair = 4;
        }
        return X31Advance();
      }
      return AnlX31(job, a);
    default:
      return KFG_STEP_WAIT;
  }
}

// ---- AUX -------------------------------------------------------------------------------

namespace {

// The alarm block is created on first use, so every AUX handler can write into it.
CAlarmData* Alarm(CAnlUnit* unit) {
  if (unit->AlarmData == nullptr) unit->AlarmData = new CAlarmData;
  return unit->AlarmData;
}

// The model's actor count, capped at 2 to fit the two-element actor arrays.
int ActorBound(CAnlUnit* unit) {
  int n = CKfgRecord::AuxCountOfModel(unit->GetModelText());
  return n < 2 ? n : 2;
}

// Starting from Actor = -1, each call requests the next actor. When the count reaches ActorBound
// it names the successor, so a model with no actors skips the item at once.
int ActorAdvance(CAnlUnit* unit, int (*request)(int), int successor) {
  ++g_State.Actor;
  if (g_State.Actor >= ActorBound(unit)) return successor;
  request(g_State.Actor);
  return KFG_STEP_WAIT;
}

// Requests alarm numbers 0 to 2, then moves on to ALARM_WAHL.
int AlarmNumberAdvance() {
  ++g_State.AlarmNumber;
  if (g_State.AlarmNumber >= 3) return STEP_AUX_ALARM_WAHL;
  CtiGetAuxAlarmRnr(0, g_State.AlarmNumber);
  return KFG_STEP_WAIT;
}

// Walks days 0 to 6 with edge 0, then days 0 to 6 again with edge 1: fourteen requests in all.
// Edge 0 is sent with a third argument of 1, edge 1 with 0. The call after day 6 of edge 1 names
// STEP_AUX_ALARM_DELAY.
int AlarmZeitAdvance() {
  State& st = g_State;
  ++st.AlarmDay;
  if (st.AlarmDay > 6) {
    if (st.AlarmEdge != 0) return STEP_AUX_ALARM_DELAY;
    st.AlarmEdge = 1;
    st.AlarmDay = 0;
  }
  CtiGetAuxAlarmZeit(0, st.AlarmDay, st.AlarmEdge == 0 ? 1 : 0);
  return KFG_STEP_WAIT;
}

// Data byte 2 equal to 1 picks the start field, anything else the end field. Bytes 3 and 4 are
// printed as hex, so 0x08 and 0x30 read "08:30". "24:00" is stored as menu text 100 itself.
void StoreAlarmZeit(const Answer& a, CAlarmData* alarm) {
  AlarmZeitWindow& w = alarm->AlarmZeit[g_State.AlarmDay & 7];
  char* field = a.At(2) == 1 ? w.From : w.To;
  char text[8];
  std::snprintf(text, sizeof text, "%02x:%02x", a.At(3), a.At(4));
  if (std::strcmp(text, "24:00") == 0) {
    SetText(field, sizeof w.From, MenText(100));
  } else {
    FormatByMask(text, "NN:NN", MenText(100), field, sizeof w.From);
  }
}

}  // namespace

int KfgReadAux(IKfgReadJob* job, Answer& a, int send) {
  State& st = g_State;
  CAnlUnit* unit = SessionUnit();
  KfgSystemData& s = Sys();
  const std::uint8_t item = a.Item();
  // Only the two virtual-extension items may run without a session unit.
  if (unit == nullptr && item != AUX_TLN_VIRTUELL && item != AUX_PIN_VIRTUELL) return KFG_STEP_WAIT;
  char text[32];
  switch (item) {
    case AUX_PIN_VIRTUELL:
      if (send) {
        CtiGetAuxPinVirtuell(s.VirtTln.Rnr);
        return KFG_STEP_WAIT;
      }
      Trace(job, "AUX_PIN_VIRTUELL");
      // The virtual extension is the master's, as are the boss/secretary pairs and the
      // call groups: a slave's session keeps what the master's read.
      if (!SlaveSession()) a.Text(2, s.VirtTln.Pin, sizeof s.VirtTln.Pin);
      return STEP_POR_MSN_AVA_TLN;
    case AUX_TLN_VIRTUELL:
      if (send) {
        CtiGetAuxTlnVirtuell();
        return KFG_STEP_WAIT;
      }
      Trace(job, "AUX_TLN_VIRTUELL");
      if (!SlaveSession()) a.Digits4(0, s.VirtTln.Rnr, sizeof s.VirtTln.Rnr);
      // In a pair, the master's session switches here to the slave's own session. The slave's
      // ANL_KFG_ENDE later hands control back at AUX_PIN_VIRTUELL.
      if (!SlaveSession() && g_KfgRecord->Units[0] && g_KfgRecord->Units[0]->Role == UNIT_ROLE_MASTER) {
        g_CtiUnit = 1;
        CtiGetAnlKfgStart();  // the slave's own session
        return KFG_STEP_WAIT;
      }
      return STEP_AUX_PIN_VIRTUELL;
    case AUX_ALARM_AKTIV:
      if (send) {
        CtiGetAuxAlarmAktiv(0);
        return KFG_STEP_WAIT;
      }
      Trace(job, "AUX_ALARM_AKTIV");
      // The active flag is bit 7 of data byte 1.
      Alarm(unit)->AlarmAktiv = a.At(1) >> 7 & 1;
      return STEP_AUX_ALARM_ZEIT;
    case AUX_ALARM_ZEIT:
      if (send) {
        st.AlarmDay = -1;
        st.AlarmEdge = 0;
        return AlarmZeitAdvance();
      }
      Trace(job, "AUX_ALARM_ZEIT (%d:%d:%d)", st.Actor, st.AlarmEdge, st.AlarmDay);
      StoreAlarmZeit(a, Alarm(unit));
      return AlarmZeitAdvance();
    case AUX_ALARM_DELAY:
      if (send) {
        CtiGetAuxAlarmDelay(0);
        return KFG_STEP_WAIT;
      }
      Trace(job, "AUX_ALARM_DELAY");
      std::snprintf(text, sizeof text, "%d", a.At(1));
      SetText(Alarm(unit)->AlarmDelay, text);
      return STEP_AUX_ALARM_DAUER;
    case AUX_ALARM_DAUER:
      if (send) {
        st.Actor = -1;
        return ActorAdvance(unit, CtiGetAuxAlarmDauer, STEP_AUX_ALARM_RNR);
      }
      Trace(job, "AUX_ALARM_DAUER (%d)", st.Actor);
      // Bytes 1 and 2 form a big-endian duration.
      std::snprintf(text, sizeof text, "%d", a.U16Be(1));
      if (st.Actor >= 0 && st.Actor < 2) SetText(Alarm(unit)->AlarmDauer[st.Actor], text);
      return ActorAdvance(unit, CtiGetAuxAlarmDauer, STEP_AUX_ALARM_RNR);
    case AUX_ALARM_RNR:
      if (send) {
        st.AlarmNumber = -1;
        return AlarmNumberAdvance();
      }
      Trace(job, "AUX_ALARM_RNR (%d)", st.AlarmNumber);
      if (st.AlarmNumber >= 0 && st.AlarmNumber < 3)
        a.Digits24(2, Alarm(unit)->AlarmRnr[st.AlarmNumber], 25);
      return AlarmNumberAdvance();
    case AUX_ALARM_WAHL:
      if (send) {
        CtiGetAuxAlarmWahl(0);
        return KFG_STEP_WAIT;
      }
      Trace(job, "AUX_ALARM_WAHL");
      Alarm(unit)->AlarmWahl = a.At(1) >> 4 & 1;
      return STEP_AUX_ALARM_UUS;
    case AUX_ALARM_UUS:
      if (send) {
        CtiGetAuxAlarmUus(0);
        return KFG_STEP_WAIT;
      }
      Trace(job, "AUX_ALARM_UUS");
      a.Text(1, Alarm(unit)->AlarmUus, sizeof Alarm(unit)->AlarmUus);
      return STEP_AUX_AKTOR_FKT;
    case AUX_AKTOR_FKT:
      if (send) {
        st.Actor = -1;
        return ActorAdvance(unit, CtiGetAuxAktorFkt, STEP_AUX_AKTOR_ZUSTAND);
      }
      Trace(job, "AUX_AKTOR_FKT (%d)", st.Actor);
      if (st.Actor >= 0 && st.Actor < 2) {
        int men = -1;
        // Known function codes map to menu texts. Other codes leave the field as it was.
        switch (a.At(1)) {
          case 0: men = 5; break;
          case 1: men = 8; break;
          case 2: men = 9; break;
          case 3: men = 10; break;
          case 9: men = 11; break;
          default: break;
        }
        if (men >= 0) SetText(unit->AktorFunction[st.Actor], MenText(men));
      }
      return ActorAdvance(unit, CtiGetAuxAktorFkt, STEP_AUX_AKTOR_ZUSTAND);
    case AUX_AKTOR_ZUSTAND:
      if (send) {
        st.Actor = -1;
        return ActorAdvance(unit, CtiGetAuxAktorZustand, STEP_TLN_RECHTE);
      }
      Trace(job, "AUX_AKTOR_ZUSTAND (%d)", st.Actor);
      if (st.Actor >= 0 && st.Actor < 2) {
        // States 0, 1 and 2 map to menu texts 302, 300 and 301. Other states leave the field.
        int men = a.At(1) == 0 ? 302 : a.At(1) == 1 ? 300 : a.At(1) == 2 ? 301 : -1;
        if (men >= 0) SetText(Alarm(unit)->AktorZustand[st.Actor], MenText(men));
      }
      return ActorAdvance(unit, CtiGetAuxAktorZustand, STEP_TLN_RECHTE);
    default:
      return KFG_STEP_WAIT;
  }
}

// ---- GEB -------------------------------------------------------------------------------

namespace {

// Moves to the next extension slot. The master's session stops before KFG_UNIT_SLOTS, its own
// slots. When no slot is left, the end request is sent, and its answer reaches AnlKfgEnde.
int GebAdvance() {
  State& st = g_State;
  st.GebSlot = g_KfgRecord->NextTln(st.GebSlot, 1);
  if (st.GebSlot < 0 || (!SlaveSession() && st.GebSlot >= KFG_UNIT_SLOTS)) {
    CtiGetAnlKfgEnde();
    return KFG_STEP_WAIT;
  }
  CtiGetGebTlnInfo(g_KfgRecord->GetTlnNumber(st.GebSlot));
  return KFG_STEP_WAIT;
}

void StoreGebTlnInfo(const Answer& a) {
  // The extension is found by the first two data bytes, or fewer when less was received.
  const int slot = g_KfgRecord->FindTlnByBcd(a.Data, a.Len < 2 ? a.Len : 2);
  if (slot < 0 || g_KfgRecord->TlnEntries[slot] == nullptr) return;
  CTlnEntry& e = *g_KfgRecord->TlnEntries[slot];
  char text[16];
  std::snprintf(text, sizeof text, "%d", a.U16Be(2));
  SetText(e.GebFaktor, text);
  std::snprintf(text, sizeof text, "%d", a.U16Be(4));
  FormatByMask(text, "NNNN", nullptr, e.GebLimit);
  // Data bytes 14 to 17 form the counter in little-endian order.
  e.GebCounter = static_cast<int>(static_cast<std::uint32_t>(a.At(14)) | static_cast<std::uint32_t>(a.At(15)) << 8 |
                                  static_cast<std::uint32_t>(a.At(16)) << 16 | static_cast<std::uint32_t>(a.At(17)) << 24);
  e.GebReset = 0;
  // Bit 1 gives a pulse of 16 and takes precedence over bit 0 (12). Bits 4, 5 and 3 are single
  // flags. Bits 6 and 7 both set give a target of 2, bit 6 clear gives 1, and bit 6 alone gives 0.
  const int flags = a.At(6);
  if (!e.IsSpecialType()) {
    if (flags & 0x02) SetText(e.MeteringPulse, "16");
    else if (flags & 0x01) SetText(e.MeteringPulse, "12");
    e.GebInfo = flags >> 2 & 1;
  }
  e.GebAnrufe = flags >> 4 & 1;
  e.GebGespraeche = flags >> 5 & 1;
  e.GebVerbindung = flags >> 3 & 1;
  if ((flags & 0xC0) == 0xC0) e.GebZiel = 2;
  else if ((flags & 0x40) == 0) e.GebZiel = 1;
  else e.GebZiel = 0;
}

}  // namespace

// Tolerated answers store nothing but still advance, so a missing item never stops the walk.
int KfgReadGeb(IKfgReadJob* job, Answer& a, int send, int tolerated) {
  State& st = g_State;
  KfgSystemData& s = Sys();
  char text[16];
  switch (a.Item()) {
    case GEB_TLN_INFO:
      if (send) {
        // The slave's session starts just below its own slots, so NextTln moves on to slots from
        // KFG_UNIT_SLOTS onward.
        st.GebSlot = SlaveSession() ? KFG_UNIT_SLOTS - 1 : -1;
        return GebAdvance();
      }
      Trace(job, "GEB_TLN_INFO (%s)", st.GebSlot >= 0 ? g_KfgRecord->GetTlnNumber(st.GebSlot) : "");
      if (!tolerated) StoreGebTlnInfo(a);
      return GebAdvance();
    case GEB_ANL_STATUS:
      if (send) {
        CtiGetGebAnlStatus();
        return KFG_STEP_WAIT;
      }
      Trace(job, "GEB_ANL_STATUS");
      if (!tolerated) s.GebuehrErf = a.At(0) >> 1 & 1;
      return STEP_GEB_PTT_SATZ;
    case GEB_PTT_SATZ:
      if (send) {
        CtiGetGebPttSatz();
        return KFG_STEP_WAIT;
      }
      if (!tolerated) {
        Trace(job, "GEB_PTT_SATZ");
        std::snprintf(text, sizeof text, "%d", a.U16Be(0));
        SetText(s.PttRate, text);
      }
      // After the rate, the walk goes through the extensions' charge data.
      return STEP_GEB_TLN_INFO;
    default:
      return KFG_STEP_WAIT;
  }
}

}  // namespace kfgread
