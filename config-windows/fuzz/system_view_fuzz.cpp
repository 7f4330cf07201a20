// The system view on any record and any sequence of user actions: the record's system type,
// units, models, port kinds, serial interfaces and actor texts come from the input (values
// outside their ranges included), then the view is opened and driven: items chosen in its
// combos, its buttons pressed, the type question answered, OK, closed. After every action the
// queued events are delivered as the loop would; the port pages' fields typed into. Then the
// system settings and the actor window are opened on what the view left and driven the same
// way, and the extension window on some extensions the input numbers; then the call
// distribution, the door-intercom window and the call groups dialog (on call groups the input
// sets); then the boss/secretary dialog (on sets the input fills), the three number lists, the
// virtual extension, the X.31 window and the alarm calls. Nothing may be read or written outside the record, and a closed window leaves nothing
// behind.
//
// Input: byte 0 the type, bytes 1-2 the models of units 0 and 1 (a 0 for unit 1: none), then
// per unit 4 port-kind bytes, 2 service and 2 speed bytes, 1 actor-text byte; the extension
// count, the companies byte, the operator digit, the language byte; then actions, each a byte
// and its operand; before the extension window's actions 8 pairs of slot and value bytes;
// before the call distribution's actions the tables of its ports and 6 MSN and schedule bytes;
// before the door-intercom window's actions 4 pairs of call-group number and member bytes;
// before the boss/secretary dialog's actions 2 sets of 3 number and 4 small-number bytes.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "fuzz_shell.h"
#include "common/language_tables.h"
#include "common/object_lookup.h"
#include "config_model/kfg_record.h"
#include "config_model/lvfv.h"
#include "config_model/text_field.h"
#include "config_windows/anl_einst.h"
#include "config_windows/call_distribution.h"
#include "config_windows/chef_sek.h"
#include "config_windows/editing_window.h"
#include "config_windows/number_windows.h"
#include "config_windows/port_pages.h"
#include "config_windows/rufgruppen_dlg.h"
#include "config_windows/tfe_dlg.h"
#include "config_windows/tln_dlg.h"
#include "config_windows/tln_pages.h"
#include "config_windows/win_aktor.h"
#include "config_windows/win_alarm.h"
#include "config_windows/win_anlage.h"
#include "config_windows/x31_dlg.h"
#include "configurator/app.h"
#include "configurator/main_menu.h"
#include "configurator/main_window.h"
#include "kit/kit.h"

namespace {

using fuzzshell::Drain;
using fuzzshell::g_App;
using fuzzshell::g_Display;
using fuzzshell::Input;

bool SetUpOnce() {
  fuzzshell::StartShell();
  RegisterConfigWindows();
  return true;
}

const std::uint16_t kModels[] = {742, 741, 740, 310, 520, 521, 522, 0, 999};
const char* const kCombos[] = {"ANLAGENART", "10000", "10005", "10006", "10007", "10008", "20000", "20005",
                               "20006", "20007", "20008", "AKTOR1", "AKTOR2", "rs232_1", "rs232_2",
                               "STELLIG", "DDI", "LANGUAGE", "MUSIC"};
const int kComboCount = sizeof kCombos / sizeof kCombos[0];
// Text fields and named buttons of the pages and the settings.
const char* const kFields[] = {"MSNRUF", "ANLRUF", "ZENRNR", "RUF1", "LKZ", "PTT", "UUS1", "UUS2", "OKZ"};
const char* const kNamedButtons[] = {"RUFRHYT4", "RHYT2", "FIRMEN", "FIRMA2L98", "GEBUEHRERF", "TLNFIRMA"};
const char* const kTexts[] = {"", "1", "99", "12345678901234567890", "ab", "98", "0"};
const int kButtons[] = {10011, 10012, 10013, 10014, 10015, 10021, 10022, 10023, 10024, 10025, 10501,
                        10502, 10503, EVT_ANLAGE_OK};

kit::Object* Named(kit::Object* o, const char* name) {
  if (o->StringId() && std::strcmp(o->StringId(), name) == 0) return o;
  if (auto* c = dynamic_cast<kit::Container*>(o))
    for (kit::Object* k : c->Children())
      if (kit::Object* f = Named(k, name)) return f;
  return nullptr;
}
kit::Button* Valued(kit::Object* o, int value) {
  if (auto* b = dynamic_cast<kit::Button*>(o); b && b->Value() == value) return b;
  if (auto* c = dynamic_cast<kit::Container*>(o))
    for (kit::Object* k : c->Children())
      if (kit::Button* f = Valued(k, value)) return f;
  return nullptr;
}

void FillRecord(Input& in) {
  ReplaceRecordByDefault();
  CKfgRecord& r = *g_KfgRecord;
  r.KfgSystemBlock.Anlagenart = in.Byte();
  const std::uint8_t m0 = in.Byte(), m1 = in.Byte();
  delete r.Units[1];
  r.Units[1] = m1 % 10 ? new CAnlUnit(UNIT_ROLE_SLAVE) : nullptr;
  if (m0 % 11 == 10) {
    delete r.Units[0];
    r.Units[0] = nullptr;
  }
  const std::uint8_t models[2] = {m0, m1};
  for (int u = 0; u < 2; ++u) {
    CAnlUnit* unit = r.Units[u];
    if (!unit) continue;
    unit->ModelCode = kModels[models[u] % (sizeof kModels / sizeof kModels[0])];
    for (auto& port : unit->Ports) {
      port.Kind = in.Byte();
      port.Present = port.Kind & 1;
    }
    for (auto& s : unit->Rs232) s.Service = static_cast<std::int8_t>(in.Byte());
    for (auto& s : unit->Rs232) s.BaudCode = static_cast<std::int8_t>(in.Byte());
    const std::uint8_t t = in.Byte();
    if (t & 0x80) std::memset(unit->AktorFunction[t & 1], 'x', sizeof unit->AktorFunction[0]);  // no NUL
    unit->AktorFunction[t & 1][sizeof unit->AktorFunction[0] - 1] = '\0';
  }
  r.KfgSystemBlock.TlnCount = in.Byte();
  r.KfgSystemBlock.FirmenEin = static_cast<std::int8_t>(in.Byte());
  r.KfgSystemBlock.ZenRnr = static_cast<char>(in.Byte());
  r.KfgSystemBlock.AnlLanguage = in.Byte();
}

// One action on the window: a combo's item, a button by value or by name, typed text, the
// answer to a message, a close.
void Act(UIW_WINDOW* w, std::uint8_t action, std::uint8_t operand) {
  switch (action % 6) {
    case 0:
      if (auto* combo = dynamic_cast<kit::ComboBox*>(Named(w, kCombos[operand % kComboCount]));
          combo && combo->ItemCount() > 0) {
        combo->ChooseItem(operand % combo->ItemCount());
      }
      break;
    case 1:
      if (kit::Button* b = Valued(w, kButtons[operand % 14]); b && b->Selectable()) b->Press();
      break;
    case 2:
      g_Display->messageBoxes.QueueAnswer(operand & 1 ? kit::Answer::YES : kit::Answer::NO);
      break;
    case 3:
      if (auto* f = dynamic_cast<kit::String*>(Named(w, kFields[operand % 9])); f && f->Selectable()) {
        f->SetText(kTexts[(operand / 9) % 7]);
        f->Event(UI_EVENT(kit::S_NON_CURRENT));
      }
      break;
    case 4:
      if (kit::Object* o = Named(w, kNamedButtons[operand % 6])) {
        if (auto* c = dynamic_cast<kit::Container*>(o); c && c->Count() > 0) o = c->Child((operand / 6) % c->Count());
        if (auto* b = dynamic_cast<kit::Button*>(o); b && b->Selectable()) b->Press();
      }
      break;
    default:
      if (operand < 16) g_App->events().Put(UI_EVENT(kit::S_CLOSE, w));
      break;
  }
}

// Drives an open window until it closes or the input ends; then closes it.
template <class Alive, class Action>
void DriveWith(Input& in, Alive window, Action act) {
  Drain();
  for (int step = 0; step < 64 && !in.Empty() && window(); ++step) {
    const std::uint8_t action = in.Byte();
    const std::uint8_t operand = in.Byte();
    if (action == 0xFF) break;  // on to the next window
    act(window(), action, operand);
    Drain();
  }
  if (UIW_WINDOW* w = window()) g_App->windows().Close(w);
  Drain();
}
template <class Alive>
void Drive(Input& in, Alive window) {
  DriveWith(in, window, Act);
}

// The extension window: its bar, its notebooks' pages, the combos, fields and buttons of the
// pages and tables.
const int kTlnBar[] = {30001, 30002, 30004, 30005, 30006, 30007, 30008, 30009, 30010, 30011, 30012, 30013};
const char* const kTlnCombos[] = {"TLNTYP", "TLNRECHTE", "KLASSE", "SONSTIGES", "OUTMSN", "MSNMODE", "GEBIMPULS"};
const char* const kTlnFields[] = {"HOTLINE", "UML_SOFORT", "UML_BESETZT", "UML_ZEIT", "UML_TFE", "TLNGEB",
                                  "GEBLIMIT", "HOTLINE_ZEIT", "UML_DELAY", "ZEIT1", "ZEIT2"};
const char* const kTlnBoxes[] = {"ANRUF", "GEBRESET", "GEBINFO", "SetMon", "GEBANRUFE", "GEBZIEL"};

kit::Button* PageButton(kit::Object* o) {
  if (auto* b = dynamic_cast<kit::Button*>(o); b && b->Value() <= kit::S_PAGE_BASE && b->Value() > kit::S_FILL_ROW)
    return b;
  if (auto* c = dynamic_cast<kit::Container*>(o))
    for (kit::Object* k : c->Children())
      if (kit::Button* f = PageButton(k)) return f;
  return nullptr;
}

void ActTln(UIW_WINDOW* w, std::uint8_t action, std::uint8_t operand) {
  switch (action % 7) {
    case 0:
      if (kit::Button* b = Valued(w, kTlnBar[operand % 12])) b->Press();
      break;
    case 1:
      if (auto* book = dynamic_cast<kit::Notebook*>(Named(w, TLN_NOTEBOOK_NAME)); book && book->PageCount() > 0)
        book->ShowPage(operand % book->PageCount());
      break;
    case 2:
      if (auto* combo = dynamic_cast<kit::ComboBox*>(Named(w, kTlnCombos[operand % 7]))) {
        if (operand & 0x80) combo->TypeText(kTexts[operand % 7]);
        else if (combo->ItemCount() > 0) combo->ChooseItem(operand % combo->ItemCount());
        combo->Event(UI_EVENT(kit::S_NON_CURRENT));
      }
      break;
    case 3:
      if (auto* f = dynamic_cast<kit::String*>(Named(w, kTlnFields[operand % 11]))) {
        f->SetText(kTexts[(operand / 11) % 7]);
        f->Event(UI_EVENT(kit::S_NON_CURRENT));
      }
      break;
    case 4:
      if (kit::Object* o = Named(w, kTlnBoxes[operand % 6])) {
        if (auto* c = dynamic_cast<kit::Container*>(o); c && c->Count() > 0) o = c->Child((operand / 6) % c->Count());
        if (auto* b = dynamic_cast<kit::Button*>(o)) b->Press();
      }
      break;
    case 5:
      if (kit::Button* b = operand & 1 ? Valued(w, operand & 2 ? TLN_SET_ALL : TLN_SWAP_GROUPS) : PageButton(w)) b->Press();
      break;
    default:
      if (operand < 16) g_App->events().Put(UI_EVENT(kit::S_CLOSE, w));
      break;
  }
}

// Numbers, types and counters of some extension slots from the input.
void FillExtensions(Input& in) {
  if (!g_KfgRecord) return;
  for (int i = 0; i < 8; ++i) {
    const std::uint8_t slot = in.Byte() % 80, b = in.Byte();
    char* number = g_KfgRecord->KfgSystemBlock.TlnNumbers[slot];
    if (b & 0x80) number[0] = '\0';
    else std::snprintf(number, 3, "%02d", 10 + b % 90);
    CTlnEntry* e = g_KfgRecord->TlnEntries[slot];
    e->TlnTyp = b % 8;
    e->GebCounter = b & 0x40 ? -static_cast<int>(b) : static_cast<int>(b) * 997 * b;
    e->GebZiel = b % 5;
    e->Firma = b & 0x20 ? 1 : 0;
  }
}

// The call distribution: tables made for some ports (others stay missing), MSN texts of any
// length, variant rows and schedule slots of any bytes (texts without a terminator, profiles
// out of range).
void FillCallTables(Input& in) {
  if (!g_KfgRecord) return;
  const std::uint8_t make = in.Byte();
  for (int u = 0; u < 2; ++u)
    for (int p = 0; p < KFG_PORT_COUNT; ++p) {
      if (!(make & (1 << (u * 4 + p))) || !g_KfgRecord->Units[u]) continue;
      if (make & 0x80) g_KfgRecord->CreateDdiPort(u == 0 ? 1 : 0, p);
      else g_KfgRecord->CreateMsnTable(u == 0 ? 1 : 0, p);
    }
  for (int i = 0; i < 6; ++i) {
    const std::uint8_t where = in.Byte(), b = in.Byte();
    CAnlUnit* u = g_KfgRecord->Units[where >> 7];
    if (!u) continue;
    const int port = (where >> 4) & 3, msn = where % 10;
    SchaltzeitSlot* slots = nullptr;
    AvaFlags* ava = nullptr;
    if (CMsnTable* t = u->MsnTables[port]) {
      MsnEntry& e = t->Entries[msn];
      std::memset(e.Msn, '1' + b % 9, 1 + b % (sizeof e.Msn - 1));
      e.Msn[1 + b % (sizeof e.Msn - 1)] = '\0';
      slots = e.Slots;
      ava = e.Ava;
    } else if (CDdiPort* d = u->DdiPorts[port]) {
      slots = d->Slots;
      ava = d->Ava;
    }
    if (!slots) continue;
    std::memset(ava[b % AVA_PROFILE_COUNT], b & 1 ? '1' : b, AVA_FLAG_COUNT);
    SchaltzeitSlot& s = slots[b % KFG_SLOT_DAYS];
    s.ProfileA = static_cast<std::int8_t>(b);
    if (b & 0x40) std::memset(s.TimeA, '9', sizeof s.TimeA);  // no NUL
    if (b & 0x20) std::memset(s.RwsTimeB, '7', sizeof s.RwsTimeB);
  }
}

const int kVertButtons[] = {30101, 30102, 30104, 30105, 30106, 30107, 30108, 30109, 30110, 30111,
                            10001, 10002, 10003, 10004, 10005};
const char* const kVertNamed[] = {"FIRSTB", "LASTB", "ON_BUSY", "ON_CW", "PROFILA", "PROFILB", "RWSPROFILA", "RWSPROFILB"};
const char* const kVertFields[] = {"TIMEA", "TIMEB", "RWSTIMEA", "RWSTIMEB"};
const char* const kTimes[] = {"", "7:5", "24:00", "23:59", "121", "45", "--:--", "abc", "99999999999"};

void ActVert(UIW_WINDOW* w, std::uint8_t action, std::uint8_t operand) {
  switch (action % 7) {
    case 0:
      if (kit::Button* b = Valued(w, kVertButtons[operand % 15])) b->Press();
      break;
    case 1:
      if (g_VertDlg && g_VertDlg->Notebook && g_VertDlg->Notebook->PageCount() > 0)
        g_VertDlg->Notebook->ShowPage(operand % g_VertDlg->Notebook->PageCount());
      break;
    case 2:
      if (kit::Object* o = Named(w, kVertNamed[operand % 8])) {
        if (auto* c = dynamic_cast<kit::Container*>(o); c && c->Count() > 0) o = c->Child((operand / 8) % c->Count());
        if (auto* b = dynamic_cast<kit::Button*>(o)) b->Press();
      }
      break;
    case 3:
      if (auto* combo = dynamic_cast<kit::ComboBox*>(Named(w, "MSNTAGESWAHL")); combo && combo->ItemCount() > 0)
        combo->ChooseItem(operand % combo->ItemCount());
      break;
    case 4:
      if (auto* f = dynamic_cast<kit::String*>(Named(w, kVertFields[operand % 4]))) {
        f->SetText(kTimes[(operand / 4) % 9]);
        f->Event(UI_EVENT(kit::S_NON_CURRENT));
        if (auto* spin = dynamic_cast<kit::SpinControl*>(f->Parent())) operand & 0x80 ? spin->Up() : spin->Down();
      }
      break;
    case 5:
      if (auto* page = g_VertDlg && g_VertDlg->Notebook ? g_VertDlg->Notebook->Child(g_VertDlg->Notebook->CurrentPage()) : nullptr)
        page->Event(UI_EVENT(operand & 1 ? kit::S_NON_CURRENT : kit::S_CURRENT));
      break;
    default:
      if (operand < 16) g_App->events().Put(UI_EVENT(kit::S_CLOSE, w));
      break;
  }
}

// The call groups: numbers (some outside 10-99, some clashing) and members from the input.
void FillGroups(Input& in) {
  if (!g_KfgRecord) return;
  for (KfgRufgruppe& g : g_KfgRecord->KfgSystemBlock.Rufgruppe) {
    const std::uint8_t number = in.Byte(), members = in.Byte();
    if (number & 0x80) g.Rnr[0] = '\0';
    else std::snprintf(g.Rnr, sizeof g.Rnr, "%d", number % 100);
    for (int s = 0; s < AVA_FLAG_COUNT; ++s) g.Members[s] = (s * 7 + members) % 5 == 0 ? '1' : static_cast<char>(members);
  }
}

// The door-intercom window: its views and pages, the grids' boxes and row buttons, the day
// lists, profiles, times and ring durations of the settings pages.
const char* const kTfeFields[] = {"TFEZEITA", "TFEZEITB", "TFERUFDAUER"};
const char* const kTfeTexts[] = {"", "300", "7:30", "25:99", "255", "-1", "abc"};

kit::Button* NthButton(kit::Object* o, int& n) {
  if (auto* b = dynamic_cast<kit::Button*>(o); b && n-- == 0) return b;
  if (auto* c = dynamic_cast<kit::Container*>(o))
    for (kit::Object* k : c->Children())
      if (kit::Button* f = NthButton(k, n)) return f;
  return nullptr;
}

void ActTfe(UIW_WINDOW* w, std::uint8_t action, std::uint8_t operand) {
  auto* dlg = dynamic_cast<CTfeDlg*>(w);
  switch (action % 6) {
    case 0:
      if (kit::Button* b = Valued(w, operand & 1 ? 30102 : 30101)) b->Press();
      break;
    case 1:
      if (dlg && dlg->Notebook && dlg->Notebook->PageCount() > 0) dlg->Notebook->ShowPage(operand % dlg->Notebook->PageCount());
      break;
    case 2: {
      int n = operand;
      if (kit::Button* b = operand & 0x80 ? Valued(w, 21 + operand % 5) : NthButton(w, n)) b->Press();
      break;
    }
    case 3:
      if (auto* f = dynamic_cast<kit::String*>(Named(w, kTfeFields[operand % 3]))) {
        f->SetText(kTfeTexts[(operand / 3) % 7]);
        f->Event(UI_EVENT(kit::S_NON_CURRENT));
      }
      break;
    case 4:
      if (auto* days = dynamic_cast<kit::ComboBox*>(Named(w, "TFETAGESWAHL")); days && days->ItemCount() > 0)
        days->ChooseItem(operand % days->ItemCount());
      break;
    default:
      if (operand < 16) g_App->events().Put(UI_EVENT(kit::S_CLOSE, w));
      break;
  }
}

// The call groups dialog: numbers chosen and left, extensions picked, added and removed.
const int kGroupCombos[] = {32, 18, 10, 25};
const int kGroupLists[] = {34, 31, 20, 17, 12, 9, 27, 24};
const int kGroupButtons[] = {35, 36, 21, 22, 13, 15, 28, 29};

void ActRufgruppen(UIW_WINDOW* w, std::uint8_t action, std::uint8_t operand) {
  switch (action % 4) {
    case 0:
      if (auto* combo = dynamic_cast<kit::ComboBox*>(FindObjectById(kGroupCombos[operand % 4], w))) {
        if (combo->ItemCount() > 0) combo->ChooseItem((operand / 4) % combo->ItemCount());
        combo->Event(UI_EVENT(kit::S_NON_CURRENT));
      }
      break;
    case 1:
      if (auto* list = dynamic_cast<kit::VtList*>(FindObjectById(kGroupLists[operand % 8], w)); list && list->ItemCount() > 0)
        list->ChooseItem((operand / 8) % list->ItemCount());
      break;
    case 2:
      if (auto* b = dynamic_cast<kit::Button*>(FindObjectById(kGroupButtons[operand % 8], w))) b->Press();
      break;
    default:
      if (operand < 16) g_App->events().Put(UI_EVENT(kit::S_CLOSE, w));
      break;
  }
}

// The boss/secretary sets: numbers of the roles (some no extension's, some empty) and the
// small numbers of any byte (outside 0-9, SekNrA equal to SekNrB).
void FillChefSek(Input& in) {
  if (!g_KfgRecord) return;
  for (KfgChefSek& set : g_KfgRecord->KfgSystemBlock.ChefSekEntry) {
    for (char* rnr : {set.SekRnr, set.Chef1Rnr, set.Chef2Rnr}) {
      const std::uint8_t b = in.Byte();
      if (b & 0x80) rnr[0] = '\0';
      else std::snprintf(rnr, sizeof set.SekRnr, "%02d", b % 100);
    }
    for (std::uint8_t* nr : {&set.SekNrA, &set.SekNrB, &set.Chef1Nr, &set.Chef2Nr}) *nr = in.Byte();
    set.SekAktiv = set.SekNrA & 1;
  }
}

// The n-th object of type T in the window, counted depth first.
template <class T>
T* NthOf(kit::Object* o, int& n) {
  if (auto* t = dynamic_cast<T*>(o); t && n-- == 0) return t;
  if (auto* c = dynamic_cast<kit::Container*>(o))
    for (kit::Object* k : c->Children())
      if (T* f = NthOf<T>(k, n)) return f;
  return nullptr;
}

// Any of the smaller windows: the n-th button pressed, the n-th combo's item chosen or text
// typed and left, the n-th field typed into and left, a message answered, a close.
const char* const kAnyTexts[] = {"", "1", "10", "99", "00", "12345", "123456789", "ab", "-1", "256", "7:30"};

void ActAny(UIW_WINDOW* w, std::uint8_t action, std::uint8_t operand) {
  int n = operand & 0x3F;
  switch (action % 5) {
    case 0:
      if (kit::Button* b = NthOf<kit::Button>(w, n); b && b->Selectable()) b->Press();
      break;
    case 1:
      if (auto* combo = NthOf<kit::ComboBox>(w, n)) {
        if (operand & 0x80) combo->TypeText(kAnyTexts[action / 5 % 11]);
        else if (combo->ItemCount() > 0) combo->ChooseItem(action / 5 % combo->ItemCount());
        combo->Event(UI_EVENT(kit::S_NON_CURRENT));
      }
      break;
    case 2:
      if (auto* f = NthOf<kit::String>(w, n); f && f->Selectable()) {
        f->SetText(kAnyTexts[action / 5 % 11]);
        f->Event(UI_EVENT(kit::S_NON_CURRENT));
      }
      break;
    case 3:
      g_Display->messageBoxes.QueueAnswer(operand & 1 ? kit::Answer::YES : kit::Answer::NO);
      break;
    default:
      if (operand < 16) g_App->events().Put(UI_EVENT(kit::S_CLOSE, w));
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static bool ready = SetUpOnce();
  (void)ready;
  Input in{data, size};
  FillRecord(in);
  OpenWinAnlage();
  Drive(in, [] { return static_cast<UIW_WINDOW*>(g_WinAnlage); });
  if (g_KfgRecord) {
    OpenAnlEinst();
    Drive(in, [] { return FindOpenWindow(ANL_EINST_NAME); });
    OpenWinAktor();
    Drive(in, [] { return static_cast<UIW_WINDOW*>(g_WinAktor); });
    FillExtensions(in);
    OpenTlnDlg();
    DriveWith(in, [] { return static_cast<UIW_WINDOW*>(g_TlnDlg); }, ActTln);
    FillCallTables(in);
    OpenVertDlg();
    DriveWith(in, [] { return static_cast<UIW_WINDOW*>(g_VertDlg); }, ActVert);
    FillGroups(in);
    OpenTfeDlg();
    DriveWith(in, [] { return static_cast<UIW_WINDOW*>(g_TfeDlg); }, ActTfe);
    OpenRufgruppenDlg();
    DriveWith(in, [] { return static_cast<UIW_WINDOW*>(g_RufgruppenDlg); }, ActRufgruppen);
    FillChefSek(in);
    OpenChefSekDlg();
    DriveWith(in, [] { return static_cast<UIW_WINDOW*>(g_ChefSekDlg); }, ActAny);
    for (void (*open)() : {OpenFreiNr1, OpenFreiNr2, OpenFreiNr3}) {
      open();
      DriveWith(in, [] { return FindOpenWindow(FREI_NR_NAME); }, ActAny);
    }
    OpenWinVirtTln();
    DriveWith(in, [] { return FindOpenWindow(VIRT_TLN_NAME); }, ActAny);
    OpenX31Dlg();
    DriveWith(in, [] { return FindOpenWindow(X31_NAME); }, ActAny);
    OpenWinAlarm();
    DriveWith(in, [] { return static_cast<UIW_WINDOW*>(g_WinAlarm); }, ActAny);
  }
  g_Display->messageBoxes.answers.clear();
  g_Display->messageBoxes.shown.clear();
  if (g_DialogOpen != 0 || (g_KfgRecord && g_KfgRecord->AnlageWindow) || g_TlnDlg || g_VertDlg || g_TfeDlg || g_RufgruppenDlg ||
      g_ChefSekDlg || g_WinAlarm || FindOpenWindow(FREI_NR_NAME) || FindOpenWindow(VIRT_TLN_NAME) ||
      FindOpenWindow(X31_NAME))
    abort();
  return 0;
}
