// The 51 elements of the write-back: what each sends for which positions, in table order.
#include <cstring>
#include <string_view>

#include "config_model/lvfv.h"
#include "config_model/text_field.h"
#include "config_model/text_tables.h"
#include "exchange_link/cti_pack.h"
#include "exchange_link/cti_requests.h"
#include "exchange_link/cti_session.h"
#include "kfg_write_internal.h"

namespace kfgwrite {
namespace {

// Dereferences g_KfgRecord without a check, so a record must be loaded.
KfgSystemData& Sys() { return g_KfgRecord->KfgSystemBlock; }

constexpr int WAIT = KFG_WRITE_WAIT;

int Value(const char* text) { return static_cast<int>(CtiTextValue(text)); }

// An element sent once: send mode sends, the answer traces and names the successor.
template <class S>
int Once(IKfgWriteJob* job, int send, const char* name, int successor, S sendIt) {
  // The trace comes with the answer, so a refusal pending for that answer is recorded under this
  // name.
  if (send) {
    sendIt();
    return WAIT;
  }
  Trace(job, "%s", name);
  return successor;
}

// An element over positions 0 to total - 1 of which valid takes some: send mode starts before
// the first, an answer traces the position it answers; then the next valid position is sent,
// or the successor follows.
template <class V, class T, class S>
int Loop(IKfgWriteJob* job, int send, int total, V valid, T trace, S sendAt, int successor) {
  // Pos is shared state, so only one element loops at a time. With total 3 and only position 1
  // valid: send sets -1, skips 0 and sends 1; its answer traces 1, skips 2 and returns the
  // successor. A total of 0 returns the successor without sending.
  int& pos = g_State.Pos;
  if (send) pos = -1;
  else if (pos >= 0 && pos < total) trace(job, pos);
  for (++pos; pos < total; ++pos) {
    if (valid(pos)) {
      sendAt(pos);
      return WAIT;
    }
  }
  return successor;
}

// ---- ports -------------------------------------------------------------------------------

bool ValidPort(int p) { return p >= 0 && p < KFG_PORT_COUNT; }
// The ring assignments and day slots go out for 'R' ports only; the alternative kind 'S'
// counts as an MSN port elsewhere, so its MSN numbers (POR_AMT_RNR) are sent as well.
bool IsMsnPort(const CAnlUnit* u, int p) { return ValidPort(p) && u->Ports[p].Kind == PORT_KIND_MSN; }
bool IsAmtMsnPort(const CAnlUnit* u, int p) {
  return ValidPort(p) && (u->Ports[p].Kind == PORT_KIND_MSN || u->Ports[p].Kind == PORT_KIND_MSN_S);
}
// The kind text decides this: it must equal MenText(2).
bool IsDdiPort(const CAnlUnit* u, int p) { return ValidPort(p) && std::string_view(u->GetPortKindText(p)) == MenText(2); }
bool IsInternS0(const CAnlUnit* u, int p) { return ValidPort(p) && u->Ports[p].Kind == PORT_KIND_INTERN; }

// The MSN entry of an MSN port that has that MSN's number; null otherwise.
const MsnEntry* NumberedMsn(const CAnlUnit* u, int p, int m) {
  // Only MSN-kind ports with that MSN present qualify; an 'S' port gives null.
  if (!IsMsnPort(u, p) || !u->HasMsn(p, m)) return nullptr;
  return &u->MsnTables[p]->Entries[m];
}
const CDdiPort* Ddi(const CAnlUnit* u, int p) { return IsDdiPort(u, p) ? u->DdiPorts[p] : nullptr; }

// Rhythms 0 to 4 go into the high nibble (3 becomes 0x30); any other value sends 0.
int RhythmCode(int rhythm) { return rhythm >= 0 && rhythm <= 4 ? rhythm << 4 : 0; }

// Position over port x MSN (x inner): an MSN port takes every MSN, a DDI port only MSN 0.
bool PortMsnValid(const CAnlUnit* u, int port, int msn) {
  if (IsMsnPort(u, port)) return true;
  return IsDdiPort(u, port) && msn == 0;
}

int PorAmtRnr(IKfgWriteJob* job, int send, CAnlUnit* u) {
  // Positions are port * 10 + MSN, so 23 is port 2, MSN 3. Both MSN kinds take every MSN; a DDI
  // port takes only MSN 0.
  const int r = Loop(
      job, send, KFG_PORT_COUNT * KFG_MSN_COUNT,
      [&](int pos) { return IsAmtMsnPort(u, pos / 10) || PortMsnValid(u, pos / 10, pos % 10); },
      [](IKfgWriteJob* j, int pos) { Trace(j, "POR_AMT_RNR (%d:%d)", pos / 10, pos % 10); },
      [&](int pos) {
        const int port = pos / 10, msn = pos % 10;
        const bool numbered = IsAmtMsnPort(u, port) && u->HasMsn(port, msn);
        // A numbered MSN sends its entry and a DDI port's MSN 0 sends its own number. Any other
        // valid position sends an empty number with all codes 0.
        if (const MsnEntry* e = numbered ? &u->MsnTables[port]->Entries[msn] : nullptr) {
          CtiSetPorAmtRnr(POR_GROUP_ISDN, port, msn, RhythmCode(e->Rhythm), e->Msn, e->OnBusy, e->OnCw);
        } else if (const CDdiPort* d = Ddi(u, port); d && msn == 0) {
          CtiSetPorAmtRnr(POR_GROUP_ISDN, port, 0, RhythmCode(d->Rhythm), d->Number, d->OnBusy, d->OnCw);
        } else {
          CtiSetPorAmtRnr(POR_GROUP_ISDN, port, msn, 0, "", 0, 0);
        }
      },
      W_POR_MSN_AVA_TLN);
  // Only the master's session, when unit 0 has the master role and unit 1 exists, switches
  // g_CtiUnit to 1 and opens the slave's session. The session end handler switches back and
  // resumes at W_POR_MSN_AVA_TLN, so the slave's whole write-back runs between these two elements.
  if (r != W_POR_MSN_AVA_TLN || SlaveSession()) return r;
  // A master's write-back nests the slave's whole session here.
  CAnlUnit* master = g_KfgRecord->Units[0];
  if (master && master->Role == UNIT_ROLE_MASTER && g_KfgRecord->Units[1]) {
    g_CtiUnit = 1;
    CtiGetAnlKfgStart();
    return WAIT;
  }
  return r;
}

int PorMsnAvaTln(IKfgWriteJob* job, int send, CAnlUnit* u) {
  // Positions are port * 50 + MSN * 5 + profile, so 137 is port 2, MSN 7, profile 2.
  return Loop(
      job, send, KFG_PORT_COUNT * KFG_MSN_COUNT * AVA_PROFILE_COUNT,
      [&](int pos) { return PortMsnValid(u, pos / 50, pos / 5 % 10); },
      [](IKfgWriteJob* j, int pos) { Trace(j, "POR_MSN_AVA_TLN (%d:%d:%d)", pos / 50, pos / 5 % 10, pos % 5); },
      [&](int pos) {
        const int port = pos / 50, msn = pos / 5 % 10, profile = pos % 5;
        unsigned char list[2 * KFG_RUF_LIST_MAX];
        int count = 0;
        // A position with neither a numbered MSN nor a DDI table sends an empty list with count 0.
        if (const MsnEntry* e = NumberedMsn(u, port, msn)) count = BuildRufNumberList(e->Ava[profile], list);
        else if (const CDdiPort* d = Ddi(u, port)) count = BuildRufNumberList(d->Ava[profile], list);
        CtiSetPorMsnAvaTln(POR_GROUP_ISDN, port, msn, profile, count, list);
      },
      W_POR_MSN_AVA_SCHALTZEIT);
}

// The four day elements of MSN and DDI ports: port x MSN x day counter 1 to 7.
int MsnDayElement(IKfgWriteJob* job, int elem, int send, CAnlUnit* u) {
  static const char* const kNames[] = {"POR_MSN_AVA_SCHALTZEIT", "POR_MSN_AVA_PROFIL", "POR_MSN_AVA_RWS_ZEIT",
                                       "POR_MSN_AVA_RWS_PROFIL"};
  // k indexes kNames, so the four day elements must stay consecutive from
  // W_POR_MSN_AVA_SCHALTZEIT.
  const int k = elem - W_POR_MSN_AVA_SCHALTZEIT;
  // Positions are port * 70 + MSN * 7 + day - 1, so 75 is port 1, MSN 0, day 6. Slots are kept at
  // days 1 to 7, while the requests take day - 1.
  return Loop(
      job, send, KFG_PORT_COUNT * KFG_MSN_COUNT * 7, [&](int pos) { return PortMsnValid(u, pos / 70, pos / 7 % 10); },
      [k](IKfgWriteJob* j, int pos) { Trace(j, "%s (%d:%d:%d)", kNames[k], pos / 70, pos / 7 % 10, pos % 7 + 1); },
      [&](int pos) {
        const int port = pos / 70, msn = pos / 7 % 10, day = pos % 7 + 1;
        const MsnEntry* e = NumberedMsn(u, port, msn);
        const CDdiPort* d = e ? nullptr : Ddi(u, port);
        const SchaltzeitSlot* s = e ? &e->Slots[day] : d ? &d->Slots[day] : nullptr;
        switch (elem) {
          // An MSN entry takes its times from the port's MSN table, slot 1 before slot 0. A DDI
          // port sends TimeA then TimeB. With neither, all four bytes are 0xFF.
          case W_POR_MSN_AVA_SCHALTZEIT:
            if (e) {
              const CMsnTable& t = *u->MsnTables[port];
              CtiSetPorMsnAvaSchaltzeit(POR_GROUP_ISDN, port, msn, day - 1, t.GetSlotHourBcd(1, msn, day),
                                        t.GetSlotMinuteBcd(1, msn, day), t.GetSlotHourBcd(0, msn, day),
                                        t.GetSlotMinuteBcd(0, msn, day));
            } else if (s) {
              CtiSetPorMsnAvaSchaltzeit(POR_GROUP_ISDN, port, msn, day - 1, TimeTextHourBcd(s->TimeA),
                                        TimeTextMinuteBcd(s->TimeA), TimeTextHourBcd(s->TimeB),
                                        TimeTextMinuteBcd(s->TimeB));
            } else {
              CtiSetPorMsnAvaSchaltzeit(POR_GROUP_ISDN, port, msn, day - 1, 0xFF, 0xFF, 0xFF, 0xFF);
            }
            break;
          case W_POR_MSN_AVA_PROFIL:
            // Without a slot, both profiles go out as 0; the RWS elements below do the same.
            CtiSetPorMsnAvaProfil(POR_GROUP_ISDN, port, msn, s ? s->ProfileA : 0, s ? s->ProfileB : 0, day - 1);
            break;
          case W_POR_MSN_AVA_RWS_ZEIT:
            CtiSetPorMsnAvaRwsZeit(POR_GROUP_ISDN, port, msn, day - 1, s ? Value(s->RwsTimeA) : 0,
                                   s ? Value(s->RwsTimeB) : 0);
            break;
          default:
            CtiSetPorMsnAvaRwsProfil(POR_GROUP_ISDN, port, msn, s ? s->RwsProfileA : 0, s ? s->RwsProfileB : 0,
                                     day - 1);
            break;
        }
      },
      elem + 1);
}

// Clamped to 0 to 2, and 0 without a door table, so the TFE loops never reach a null table.
int DoorCount(const CAnlUnit* u) { return u->TfeTable ? (u->TfeCount < 0 ? 0 : u->TfeCount > 2 ? 2 : u->TfeCount) : 0; }

int TfeElement(IKfgWriteJob* job, int elem, int send, CAnlUnit* u) {
  const int doors = DoorCount(u);
  // Positions per door: the profiles for AVA_TLN, one for RUF_DAUER, seven days otherwise.
  // Position = door * inner + k, so for a day element, 9 is door 1, day 3.
  const int inner = elem == W_POR_TFE_AVA_TLN ? AVA_PROFILE_COUNT : elem == W_POR_TFE_RUF_DAUER ? 1 : 7;
  return Loop(
      job, send, doors * inner, [](int) { return true; },
      [elem, inner](IKfgWriteJob* j, int pos) {
        const int door = pos / inner, k = pos % inner;
        switch (elem) {
          case W_POR_TFE_AVA_TLN: Trace(j, "POR_TFE_AVA_TLN (%d:%d)", door, k); break;
          case W_POR_TFE_AVA_SCHALTZEIT: Trace(j, "POR_TFE_AVA_SCHALTZEIT (%d:%d)", door, k + 1); break;
          case W_POR_TFE_AVA_PROFIL: Trace(j, "POR_TFE_AVA_PROFIL (%d:%d)", door, k + 1); break;
          default: Trace(j, "POR_TFE_RUF_DAUER (%d)", door); break;
        }
      },
      [&](int pos) {
        const int door = pos / inner, k = pos % inner;
        const CTfeTable& t = *u->TfeTable;
        const TfeEntry& e = t.Entries[door];
        unsigned char list[2 * KFG_RUF_LIST_MAX];
        switch (elem) {
          case W_POR_TFE_AVA_TLN:
            CtiSetPorTfeAvaTln(door, k, BuildRufNumberList(e.Ava[k], list), list);
            break;
          case W_POR_TFE_AVA_SCHALTZEIT:
            CtiSetPorTfeAvaSchaltzeit(door, k, t.GetSlotHourBcd(1, door, k + 1), t.GetSlotMinuteBcd(1, door, k + 1),
                                      t.GetSlotHourBcd(0, door, k + 1), t.GetSlotMinuteBcd(0, door, k + 1));
            break;
          case W_POR_TFE_AVA_PROFIL:
            CtiSetPorTfeAvaProfil(door, e.Slots[k + 1].ProfileA, e.Slots[k + 1].ProfileB, k);
            break;
          default:
            CtiSetPorTfeRufDauer(door, Value(e.RingDuration));
            break;
        }
      },
      elem + 1);
}

// POR_INT_RNR positions: 0-9 the analogue and door-intercom number counter, 10-13 the
// internal S0 ports, 14 the call groups.
int PorIntRnr(IKfgWriteJob* job, int send, CAnlUnit* u) {
  // The slave's numbers start at slot KFG_UNIT_SLOTS.
  const int base = SlaveSession() ? KFG_UNIT_SLOTS : 0;
  const int a = u->AnalogCount < 0 ? 0 : u->AnalogCount > 8 ? 8 : u->AnalogCount;
  const int t = u->TfeCount < 0 ? 0 : u->TfeCount > 2 ? 2 : u->TfeCount;  // their numbers are in slots 8, 9
  KfgSystemData& s = Sys();
  return Loop(
      job, send, 15,
      [&](int pos) {
        // With 4 analogue ports and one door, positions 0 to 3 and 8 are sent; position 9 needs
        // two doors.
        if (pos < 10) return pos < a || (pos >= 8 && pos < 8 + t);
        if (pos < 14) return IsInternS0(u, pos - 10);
        // The call groups go out in the master's session only.
        return !SlaveSession();
      },
      [](IKfgWriteJob* j, int pos) { Trace(j, "POR_INT_RNR (Rnr:%d S0:%d)", pos < 10 ? pos : 10, pos < 10 ? 0 : pos - 10); },
      [&](int pos) {
        if (pos < 10) {
          // Door numbers sit in slots 8 and 9 but go out as the ports right after the last
          // analogue one: with 4 analogue ports, position 8 is sent as port 4.
          CtiSetPorIntRnr(POR_GROUP_ANALOG, pos < 8 ? pos : pos + a - 8, 1, s.TlnNumbers[base + pos]);
        } else if (pos < 14) {
          // S0 port i sends from number slot base + 10 * i, so position 12 starts at slot 20 in
          // the master's session.
          CtiSetPorIntRnr(POR_GROUP_ISDN, pos - 10, 10, s.TlnNumbers[base + 10 * (pos - 10)]);
        } else {
          char groups[4][CTI_TLN_TEXT_SIZE];
          // The four group numbers are copied into one contiguous array and sent from its first
          // row.
          for (int g = 0; g < 4; ++g) SetText(groups[g], FieldText(s.Rufgruppe[g].Rnr));
          CtiSetPorIntRnr(POR_GROUP_RUFGRUPPE, 0, 4, groups[0]);
        }
      },
      W_AUX_TLN_VIRTUELL);
}

// ---- extensions and companies --------------------------------------------------------------

bool SessionTlnValid(int slot, int includeSpecial) {
  // Valid means after the session start and the very slot the session walk reaches from slot - 1:
  // a used slot of this session, of a type the flag allows.
  if (slot <= SessionTlnStart()) return false;
  return NextSessionTln(slot - 1, includeSpecial) == slot;
}

// Walks all KFG_SLOT_COUNT slots but sends only the valid ones; the slot number fills the trace
// format.
int TlnElement(IKfgWriteJob* job, int send, int includeSpecial, const char* trace, int (*sendSlot)(int), int successor) {
  return Loop(
      job, send, KFG_SLOT_COUNT, [&](int slot) { return SessionTlnValid(slot, includeSpecial); },
      [trace](IKfgWriteJob* j, int slot) { Trace(j, trace, slot); }, [&](int slot) { sendSlot(slot); }, successor);
}

int SendHotline(int slot) {
  const CTlnEntry* e = g_KfgRecord->TlnEntries[slot];
  // A slot without an entry sends an empty number and delay.
  return CtiSetTlnHotlineRnr(g_KfgRecord->GetTlnNumber(slot), e ? e->HotlineRnr : "", e ? e->HotlineDelay : "");
}

// The packed numbers of the session's extensions without special types that pick holds.
template <class P>
int PackSessionNumbers(unsigned char (&out)[2 * KFG_RUF_LIST_MAX], P pick) {
  // Walks the session's extensions without special types until KFG_RUF_LIST_MAX numbers are
  // packed; count rises by half the bytes each pack returns.
  int count = 0;
  for (int slot = NextSessionTln(SessionTlnStart(), 0); slot >= 0 && count < KFG_RUF_LIST_MAX;
       slot = NextSessionTln(slot, 0)) {
    const CTlnEntry* e = g_KfgRecord->TlnEntries[slot];
    if (e && pick(*e)) count += CtiPackTlnNumber(out + 2 * count, 2, g_KfgRecord->GetTlnNumber(slot)) / 2;
  }
  return count;
}

int Companies() { return Sys().FirmenEin ? 2 : 1; }

// Both bytes start as 0xFF and stay so for an empty number, which returns 0.
int ChefSekPackNumber(unsigned char* out, const char (&number)[3]) {
  out[0] = out[1] = 0xFF;
  char text[3];
  SetText(text, FieldText(number));
  return FieldEmpty(text) ? 0 : CtiPackDialString(out, 2, text);
}

// Two 13-byte records in the layout the read-out parses: number at 0, flags at 2 to 4, Chef1 at 5
// to 8, Chef2 at 9 to 12.
void SendChefSek() {
  unsigned char bytes[26];
  for (int i = 0; i < 2; ++i) {
    const KfgChefSek& c = Sys().ChefSekEntry[i];
    unsigned char* b = bytes + 13 * i;
    ChefSekPackNumber(b, c.SekRnr);
    b[2] = static_cast<unsigned char>(c.SekAktiv);
    b[3] = c.SekNrA;
    b[4] = c.SekNrB;
    ChefSekPackNumber(b + 5, c.Chef1Rnr);
    b[7] = static_cast<unsigned char>(c.Chef1Aktiv);
    b[8] = c.Chef1Nr;
    ChefSekPackNumber(b + 9, c.Chef2Rnr);
    b[11] = static_cast<unsigned char>(c.Chef2Aktiv);
    b[12] = c.Chef2Nr;
  }
  CtiSetTlnChefSek(bytes);
}

// MEN 8, 9, 10 and 11 give codes 1, 2, 3 and 9; the codes jump from 3 to 9.
int AktorFunctionCode(const char* text) {
  const std::string_view t = text;
  if (t == MenText(8)) return 1;
  if (t == MenText(9)) return 2;
  if (t == MenText(10)) return 3;
  if (t == MenText(11)) return 9;
  return 0;  // MEN 5 and any other text
}
// MEN 300 gives 1 and MEN 301 gives 2.
int AktorStateCode(const char* text) {
  const std::string_view t = text;
  if (t == MenText(300)) return 1;
  if (t == MenText(301)) return 2;
  return 0;  // MEN 302 and any other text
}

// Clamped to 0 to 2; with 0, the actor loops send nothing and pass on.
int ActorCount(const CAnlUnit* u) {
  const int n = CKfgRecord::AuxCountOfModel(u->GetModelText());
  return n < 0 ? 0 : n > 2 ? 2 : n;
}

int AlarmElement(IKfgWriteJob* job, int elem, int send, CAnlUnit* u) {
  CAlarmData* al = u->AlarmData;
  if (al == nullptr) return elem + 1;  // nothing to send: the alarm elements pass on
  // Positions 0 to 6 send each day's From time with flag 1, and 7 to 13 the To times with flag 0,
  // so 9 is day 2's To.
  auto aZeit = [&](int pos) {
    const AlarmZeitWindow& w = al->AlarmZeit[pos % 7];
    char text[6];
    SetText(text, FieldText(pos < 7 ? w.From : w.To));
    CtiSetAuxAlarmZeit(0, pos % 7, pos < 7 ? 1 : 0, TimeTextHourBcd(text), TimeTextMinuteBcd(text));
  };
  switch (elem) {
    case W_AUX_ALARM_AKTIV:
      // Active sends 0x80, inactive 0.
      return Once(job, send, "AUX_ALARM_AKTIV", elem + 1, [&] { CtiSetAuxAlarmAktiv(0, al->AlarmAktiv ? 0x80 : 0); });
    case W_AUX_ALARM_RNR:
      return Loop(
          job, send, 3, [](int) { return true; },
          [](IKfgWriteJob* j, int n) { Trace(j, "K_CTI_AUX_ALARM_RNR (%d)", n); },
          [&](int n) { CtiSetAuxAlarmRnr(0, n, al->AlarmRnr[n]); }, elem + 1);
    case W_AUX_ALARM_WAHL:
      // On sends 0x10, off 0.
      return Once(job, send, "AUX_ALARM_WAHL", elem + 1, [&] { CtiSetAuxAlarmWahl(0, al->AlarmWahl ? 0x10 : 0); });
    case W_AUX_ALARM_ZEIT:
      return Loop(
          job, send, 14, [](int) { return true; },
          [](IKfgWriteJob* j, int pos) { Trace(j, "AUX_ALARM_ZEIT (%d:%d:%d)", 0, pos / 7, pos % 7); }, aZeit,
          elem + 1);
    case W_AUX_ALARM_DELAY:
      return Once(job, send, "AUX_ALARM_DELAY", elem + 1, [&] { CtiSetAuxAlarmDelay(0, Value(al->AlarmDelay)); });
    case W_AUX_ALARM_DAUER:
      return Loop(
          job, send, ActorCount(u), [](int) { return true; },
          [](IKfgWriteJob* j, int n) { Trace(j, "AUX_ALARM_DAUER (%d)", n); },
          [&](int n) { CtiSetAuxAlarmDauer(n, al->AlarmDauer[n]); }, elem + 1);
    case W_AUX_AKTOR_ZUSTAND:
      return Loop(
          job, send, ActorCount(u), [](int) { return true; },
          [](IKfgWriteJob* j, int n) { Trace(j, "AUX_AKTOR_ZUSTAND (%d)", n); },
          [&](int n) { CtiSetAuxAktorZustand(n, AktorStateCode(al->AktorZustand[n])); }, elem + 1);
    default:
      return Once(job, send, "AUX_ALARM_UUS", elem + 1, [&] { CtiSetAuxAlarmUus(0, al->AlarmUus); });
  }
}

}  // namespace

// send 1 starts element elem and send 0 handles its answer. The result is WAIT while a request is
// out, or the index of the next element, which the step driver starts in turn. Without a unit for
// the session nothing is sent.
int KfgWriteElement(IKfgWriteJob* job, int elem, int send) {
  CAnlUnit* u = SessionUnit();
  if (u == nullptr) return WAIT;
  KfgSystemData& s = Sys();
  const bool slave = SlaveSession();
  auto always = [](int) { return true; };
  switch (elem) {
    case W_ANL_BETRIEBSART:
      return Once(job, send, "ANL_BETRIEBSART", elem + 1, [&] { CtiSetAnlBetriebsart(s.Anlagenart, s.AnlLanguage, s.PttText); });
    case W_ANL_MASTER_SLAVE:
      return Once(job, send, "ANL_MASTER_SLAVE", elem + 1, [&] { CtiSetAnlMasterSlave(u->Role == UNIT_ROLE_SLAVE ? 1 : 0); });
    case W_ANL_FERNSCHALTEN:
      return Once(job, send, "ANL_FERNSCHALTEN", elem + 1, [&] { CtiSetAnlFernschalten(s.FernAktor); });
    case W_POR_LAND:
    case W_POR_ORT: {
      const bool land = elem == W_POR_LAND;
      return Once(job, send, land ? "POR_LAND" : "POR_ORT", elem + 1, [&] {
        // Leading zeros are stripped: "0049" goes out as "49", and all zeros as empty text.
        const std::string_view code = land ? FieldText(s.Lkz) : FieldText(s.Okz);
        const std::size_t first = code.find_first_not_of('0');
        char text[sizeof s.Okz];
        SetText(text, first == std::string_view::npos ? std::string_view() : code.substr(first));
        if (land) CtiSetPorLand(POR_GROUP_ISDN, 0, 0, text);
        else CtiSetPorOrt(POR_GROUP_ISDN, 0, 0, text);
      });
    }
    case W_POR_HAUPTANL:
      // Skipped on send only; an answer still traces and moves on.
      if (send && !AnlagenartHasHauptRnr(s.Anlagenart)) return elem + 1;
      return Once(job, send, "POR_HAUPTANL (0)", elem + 1, [&] { CtiSetPorHauptanl(POR_GROUP_ISDN, 0, 0, s.HauptRnr); });
    case W_POR_MODE: {
      // A 310 model has 2 ports, the Lvfv(16) model 3, all others 4.
      const int ports = u->ModelCode == 310 ? 2 : std::string_view(u->GetModelText()) == Lvfv(16) ? 3 : 4;
      return Loop(
          job, send, ports, always, [](IKfgWriteJob* j, int p) { Trace(j, "POR_MODE (%d)", p); },
          [&](int p) { CtiSetPorMode(POR_GROUP_ISDN, p, u->Ports[p].Kind); }, elem + 1);
    }
    case W_ANL_X31_KFG: {
      // The X.31 entries are the master's: a slave (its port 0 is the link) gets none.
      const bool none = slave || u->Ports[0].Kind == PORT_KIND_LINK_C2;
      // Positions are S0 port * 4 + pair, so 6 is port 1, pair 2; only internal S0 ports send.
      return Loop(
          job, send, 16, [&](int pos) { return !none && IsInternS0(u, pos / 4); },
          [](IKfgWriteJob* j, int pos) { Trace(j, "ANL_X31_KFG (%d:%d)", pos / 4, pos % 4); },
          [&](int pos) {
            const KfgX31Pair& p = s.X31Entry[pos / 4].Pairs[pos % 4];
            char to[sizeof p.To], from[sizeof p.From];
            SetText(to, FieldText(p.To));
            SetText(from, FieldText(p.From));
            CtiSetAnlX31Kfg(pos % 4, 1, 0, Value(to), pos / 4, Value(from));
          },
          elem + 1);
    }
    case W_POR_INT_RNR:
      return PorIntRnr(job, send, u);
    case W_AUX_TLN_VIRTUELL:
      // The slave's session sends no virtual extension and passes on.
      if (send && slave) return elem + 1;
      return Once(job, send, "AUX_TLN_VIRTUELL", elem + 1, [&] { CtiSetAuxTlnVirtuell(s.VirtTln.Rnr); });
    case W_POR_AMT_RNR:
      return PorAmtRnr(job, send, u);
    case W_POR_MSN_AVA_TLN:
      return PorMsnAvaTln(job, send, u);
    case W_POR_MSN_AVA_SCHALTZEIT: case W_POR_MSN_AVA_PROFIL: case W_POR_MSN_AVA_RWS_ZEIT:
    case W_POR_MSN_AVA_RWS_PROFIL:
      return MsnDayElement(job, elem, send, u);
    case W_POR_TFE_AVA_TLN: case W_POR_TFE_AVA_SCHALTZEIT: case W_POR_TFE_AVA_PROFIL: case W_POR_TFE_RUF_DAUER:
      return TfeElement(job, elem, send, u);
    case W_POR_SER_DIENST:
    case W_POR_SER_RATE: {
      // Clamped to 0 to 2. Service 1 sends 3, any other 4. BaudCode 2 and 3 send 0 and 1, others
      // 2.
      const int serials = u->Rs232Count < 0 ? 0 : u->Rs232Count > 2 ? 2 : u->Rs232Count;
      const bool dienst = elem == W_POR_SER_DIENST;
      return Loop(
          job, send, serials, always,
          [dienst](IKfgWriteJob* j, int i) { Trace(j, dienst ? "POR_SER_DIENST (%d)" : "POR_SER_RATE (%d)", i); },
          [&](int i) {
            const Rs232Port& r = u->Rs232[i];
            if (dienst) CtiSetPorSerDienst(POR_GROUP_SERIAL, i, r.Service == 1 ? 3 : 4);
            else CtiSetPorSerRate(POR_GROUP_SERIAL, i, r.BaudCode == 2 ? 0 : r.BaudCode == 3 ? 1 : 2);
          },
          elem + 1);
    }
    case W_POR_DDI_LEN:
      return Loop(
          job, send, KFG_PORT_COUNT, [&](int p) { return IsDdiPort(u, p); },
          [](IKfgWriteJob* j, int p) { Trace(j, "POR_DDI_LEN (%d)", p); },
          [&](int p) {
            // A DDI port without its table sends the values of a new one.
            const CDdiPort fresh;
            const CDdiPort* d = Ddi(u, p);
            CtiSetPorDdiLen(POR_GROUP_ISDN, p, (d ? d : &fresh)->DigitMode, static_cast<unsigned char>(s.ZenRnr));
          },
          elem + 1);
    case W_POR_DDI_RNR:
      // Only DDI ports that have a table with DigitMode 1 send, and only their first target.
      return Loop(
          job, send, KFG_PORT_COUNT, [&](int p) { return Ddi(u, p) && Ddi(u, p)->DigitMode == 1; },
          [](IKfgWriteJob* j, int p) { Trace(j, "POR_DDI_RNR (%d)", p); },
          [&](int p) { CtiSetPorDdiRnr(POR_GROUP_ISDN, p, Ddi(u, p)->Targets[0]); }, elem + 1);
    case W_AUX_PIN_VIRTUELL:
      if (send && slave) return elem + 1;
      return Once(job, send, "AUX_PIN_VIRTUELL", elem + 1, [&] { CtiSetAuxPinVirtuell(s.VirtTln.Rnr, s.VirtTln.Pin); });
    case W_AUX_AKTOR_FKT:
      return Loop(
          job, send, ActorCount(u), always, [](IKfgWriteJob* j, int n) { Trace(j, "AUX_AKTOR_FKT (%d)", n); },
          [&](int n) { CtiSetAuxAktorFkt(n, AktorFunctionCode(u->AktorFunction[n])); }, elem + 1);
    case W_AUX_ALARM_AKTIV: case W_AUX_ALARM_RNR: case W_AUX_ALARM_WAHL: case W_AUX_ALARM_ZEIT:
    case W_AUX_ALARM_DELAY: case W_AUX_ALARM_DAUER: case W_AUX_AKTOR_ZUSTAND: case W_AUX_ALARM_UUS:
      return AlarmElement(job, elem, send, u);
    case W_TLN_UMLEITUNG:
      // Kind 0 takes the special types as well, kinds 1 and 2 do not.
      return Loop(
          job, send, 3 * KFG_SLOT_COUNT,
          [](int pos) { return SessionTlnValid(pos % KFG_SLOT_COUNT, pos < KFG_SLOT_COUNT ? 1 : 0); },
          [](IKfgWriteJob* j, int pos) { Trace(j, "TLN_UMLEITUNG Typ=%d (%d)", pos / KFG_SLOT_COUNT, pos % KFG_SLOT_COUNT); },
          [](int pos) {
            const int kind = pos / KFG_SLOT_COUNT, slot = pos % KFG_SLOT_COUNT;
            const CTlnEntry fresh;
            // A slot without an entry sends the values of a fresh one.
            const CTlnEntry* e = g_KfgRecord->TlnEntries[slot] ? g_KfgRecord->TlnEntries[slot] : &fresh;
            const char* number = g_KfgRecord->GetTlnNumber(slot);
            if (kind == 0) CtiSetTlnUmleitung(number, 0, 0, e->UmlSofortAktiv, e->UmlSofortRnr);
            else if (kind == 1) CtiSetTlnUmleitung(number, 1, 0, e->UmlBesetztAktiv, e->UmlBesetztRnr);
            else CtiSetTlnUmleitung(number, 2, Value(e->UmlDelay), e->UmlZeitAktiv, e->UmlZeitRnr);
          },
          elem + 1);
    case W_POR_GRUPPEN_AVA_TLN:
      // The slave's session jumps past the groups and TLN_CHEF_SEK straight to TLN_RECHTE.
      if (send && slave) return W_TLN_RECHTE;
      return Loop(
          job, send, 4, always, [](IKfgWriteJob* j, int g) { Trace(j, "K_CTI_POR_GRUPPEN_AVA_TLN (%d)", g); },
          [&](int g) {
            unsigned char list[2 * KFG_RUF_LIST_MAX];
            CtiSetPorGruppenAvaTln(g, BuildRufNumberList(s.Rufgruppe[g].Members, list), list);
          },
          elem + 1);
    case W_TLN_CHEF_SEK:
      if (send) {
        if (slave) return elem + 1;
        Trace(job, "TLN_CHEF_SEK");
        SendChefSek();
        return WAIT;
      }
      // Its trace went with the request; a refusal is still named.
      if (g_State.RefusedPending) Trace(job, "TLN_CHEF_SEK");
      return elem + 1;
    case W_TLN_RECHTE:
      // Special types are left out for TLN_RECHTE and TLN_HOTLINE_RNR but included for
      // TLN_SONSTIGES.
      return TlnElement(job, send, 0, "TLN_RECHTE (%d)", SendTlnRechte, elem + 1);
    case W_TLN_SONSTIGES:
      return TlnElement(job, send, 1, "TLN_SONSTIGES (%d)", SendTlnSonstiges, elem + 1);
    case W_TLN_HOTLINE_RNR:
      return TlnElement(job, send, 0, "TLN_HOTLINE_RNR (%d)", SendHotline, elem + 1);
    case W_ORG_FA_ANZAHL:
      if (send) {
        // 2 with the second company on, else 1; the answer's trace reads the same field again.
        CtiSetOrgFaAnzahl(s.FirmenEin ? 2 : 1);
        return WAIT;
      }
      Trace(job, "ORG_FA_ANZAHL (%d)", s.FirmenEin ? 2 : 1);
      return elem + 1;
    case W_ORG_TLN_FA:
      // One request per company, listing the session's extensions whose Firma equals that company.
      return Loop(
          job, send, Companies(), always, [](IKfgWriteJob* j, int c) { Trace(j, "ORG_TLN_FA (%d)", c); },
          [&](int c) {
            unsigned char list[2 * KFG_RUF_LIST_MAX];
            CtiSetOrgTlnFa(c, PackSessionNumbers(list, [c](const CTlnEntry& e) { return e.Firma == c; }), list);
          },
          elem + 1);
    case W_ORG_TLN_GRP:
      return Loop(
          job, send, 4, always, [](IKfgWriteJob* j, int g) { Trace(j, "ORG_TLN_GRP (%d)", g); },
          [&](int g) {
            unsigned char list[2 * KFG_RUF_LIST_MAX];
            // Group g lists the session's extensions whose flag g is set.
            CtiSetOrgTlnGrp(g, PackSessionNumbers(list, [g](const CTlnEntry& e) { return e.OrgGroupFlags[g] != 0; }),
                            list);
          },
          elem + 1);
    case W_ORG_LOGO_FA:
      return Loop(
          job, send, Companies(), always, [](IKfgWriteJob* j, int c) { Trace(j, "ORG_LOGO_FA (%d)", c); },
          [&](int c) { CtiSetOrgLogoFa(c, s.FirmaEntry[c].LogoText); }, elem + 1);
    case W_ORG_FA_STATUS:
      return Loop(
          job, send, Companies(), always, [](IKfgWriteJob* j, int c) { Trace(j, "ORG_FA_STATUS (%d)", c); },
          [&](int c) { CtiSetOrgFaStatus(c, s.FirmaEntry[c].Reserves9899 ? 8 : 0); }, elem + 1);
    case W_ORG_FA_CODE:
      return Loop(
          job, send, Companies(), always, [](IKfgWriteJob* j, int c) { Trace(j, "ORG_FA_CODE (%d)", c); },
          [&](int c) { CtiSetOrgFaCode(c, s.FirmaCode); }, elem + 1);
    case W_ORG_FA_MOH:
      // A music-on-hold mode outside 1 to 3 has no code: nothing is sent for it.
      return Loop(
          job, send, Companies(), [&](int) { return s.MohMode >= 1 && s.MohMode <= 3; },
          [](IKfgWriteJob* j, int c) { Trace(j, "ORG_FA_MOH (%d)", c); },
          [&](int c) { CtiSetOrgFaMoh(c, s.MohMode - 1); }, elem + 1);
    case W_ORG_RNR_FA:
      // The same six blocks the read-out asks for: lists 0 to 2, then again with the company
      // arguments, each sent from entry 0.
      return Loop(
          job, send, 6, always, [](IKfgWriteJob* j, int b) { Trace(j, "ORG_RNR_FA (%d)", b); },
          [&](int b) {
            const int list = b % 3;
            if (b < 3) CtiSetOrgRnrFa(list, 0, 0, 0, 10, s.FreiNrList[list][0]);
            else CtiSetOrgRnrFa(list, s.FirmenEin ? 1 : 0, s.FirmenEin ? 0 : 10, 10, 10, s.FreiNrList[list][0]);
          },
          elem + 1);
    case W_GEB_ANL_STATUS:
      // On sends 2, off 0.
      return Once(job, send, "GEB_ANL_STATUS", elem + 1, [&] { CtiSetGebAnlStatus(s.GebuehrErf ? 2 : 0); });
    case W_GEB_PTT_SATZ:
      return Once(job, send, "GEB_PTT_SATZ", elem + 1, [&] { CtiSetGebPttSatz(Value(s.PttRate)); });
    case W_GEB_TLN_INFO: {
      // KFG_WRITE_ELEM_COUNT lies outside the element range, so it marks the end of the slot walk.
      // The data end request then goes out, and WAIT leaves its answer to the session handler.
      const int r = TlnElement(job, send, 1, "GEB_TLN_INFO (%d)", SendGebTlnInfo, KFG_WRITE_ELEM_COUNT);
      if (r != KFG_WRITE_ELEM_COUNT) return r;
      SendGebTlnInfo(-1);  // GET ANL_KFG_DATA_ENDE
      return WAIT;
    }
    default:
      // An unknown element index sends nothing and waits.
      return WAIT;
  }
}

}  // namespace kfgwrite
