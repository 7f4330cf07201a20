/*
 * Builds the module pages of a unit: MSN rows per port, the direct-dial-in page with its digit
 * mode and digit targets, and the extension-numbering page. MakeModulePage picks the page from
 * kindMen and derives the port from pageCode. Fields and radio groups bind directly to record
 * buffers, while the pages act on close (S_SUBTRACT), after the base handling has let their rows
 * store. Choosing a digit mode goes through StelligControl, which updates the record's operator
 * digit, sets g_StelligMode and posts EVT_STELLIG_CHANGED so the page adds or removes its target
 * panel.
 */
#include "config_windows/port_pages.h"

#include <cstring>
#include <string>

#include "common/format.h"
#include "common/language_tables.h"
#include "common/message.h"
#include "common/object_lookup.h"
#include "config_model/kfg_record.h"
#include "config_model/lvfv.h"
#include "config_model/text_field.h"
#include "config_windows/win_anlage.h"
#include "configurator/help.h"

// Last digit mode chosen in any STELLIG combo, 1 or 2; the page that receives EVT_STELLIG_CHANGED
// reads it.
int g_StelligMode = 2;

namespace {
constexpr unsigned MINI = kit::OF_MINICELL;
constexpr char MSN_MASK[] = "NNNNNNNNNNNNN";
constexpr char DDI_MASK[] = "NNNNNNNNNNNN";
// Port kind compared on numbering pages: a port block whose port has another kind gets its numbers
// cleared on close.
constexpr unsigned char KIND_INTERNAL_S0 = 0x12;

// UNITSEL_UNIT0 selects unit 0 and any other value selects unit 1. Returns null without a record,
// and the unit itself may be null.
CAnlUnit* UnitOfSel(int unitSel) {
  return g_KfgRecord ? g_KfgRecord->Units[unitSel == UNITSEL_UNIT0 ? 0 : 1] : nullptr;
}
// Null for a missing unit or for a port outside 0..KFG_PORT_COUNT-1, which includes the -1 that
// MakeModulePage passes for negative page codes.
CMsnTable* MsnTableOf(int unitSel, int port) {
  CAnlUnit* u = UnitOfSel(unitSel);
  return u && port >= 0 && port < KFG_PORT_COUNT ? u->MsnTables[port] : nullptr;
}
CDdiPort* DdiPortOf(int unitSel, int port) {
  CAnlUnit* u = UnitOfSel(unitSel);
  return u && port >= 0 && port < KFG_PORT_COUNT ? u->DdiPorts[port] : nullptr;
}

std::string Header(int men, const char* frameText) {
  return FormatChecked("%s - %s", {FmtArg(MenItem(men)), FmtArg(frameText ? frameText : "")});
}
std::string Numbered(int men, int n) { return FormatChecked(MenItem(men), {FmtArg(n)}); }

// One head per rhythm button on row 28, under a caption on row 20.
void AddRhythmHeads(UIW_GROUP* page, int left) {
  page->Add(new UIW_PROMPT(left, 20, MenItem(120), MINI));
  static const int offsets[] = {2, 32, 62, 91, 121};
  static const char* const heads[] = {"0", "1", "2", "3", "4"};
  for (int i = 0; i < 5; ++i) page->Add(new UIW_PROMPT(left + offsets[i], 28, heads[i], MINI));
}

// Five caption-less buttons; the rhythm 0-4 is the position of the selected one.
// (The kit keeps the name pointers: they are constants.)
const char* const MSN_RHYTHM_NAMES[] = {"RUFRHYT0", "RUFRHYT1", "RUFRHYT2", "RUFRHYT3", "RUFRHYT4"};
const char* const DDI_RHYTHM_NAMES[] = {"RHYT0", "RHYT1", "RHYT2", "RHYT3", "RHYT4"};

CRadioGroup* RhythmGroup(const char* name, const char* const* buttonNames, int* value, int left, int top) {
  // Button i carries i as its last argument and sits at 10+30*i, so the fourth button (i=3) is at
  // 100.
  auto* group = new CRadioGroup(name, value, 5, left, top, 160, 14, nullptr, 0, MINI);
  for (int i = 0; i < 5; ++i)
    group->Add(new CRadioButton(0, HelpName(buttonNames[i]), 10 + 30 * i, 7, 20, "", kit::BF_RADIO_BUTTON, MINI,
                                nullptr, i));
  return group;
}

// The help requests of a page go to its own context.
void GiveHelp(const UI_EVENT& event, unsigned long context) {
  if (IsHelpRequest(event)) HandleHelpEvent(event, nullptr, context);
}
}  // namespace

// ---- MSN page ---------------------------------------------------------------------------------

CMsnPortPage::CMsnPortPage(int unitSel, int port, int left, int top, int width, int height, const char* title,
                           const char* frameText)
    : UIW_GROUP(left, top, width, height, title) {
  Add(new UIW_PROMPT(1, 1, Header(119, frameText).c_str()));
  AddRhythmHeads(this, 242);
  // Rows are 14 apart starting at 40, so MSN 2 starts at 68.
  for (int m = 0; m < KFG_MSN_COUNT; ++m) AddRow(40 + 14 * m, unitSel, port, m, Numbered(121, m).c_str());
}

void CMsnPortPage::AddRow(int top, int unitSel, int port, int msn, const char* label) {
  CMsnTable* table = MsnTableOf(unitSel, port);
  if (!table || msn < 0 || msn >= KFG_MSN_COUNT) return;
  MsnEntry& e = table->Entries[msn];
  Add(new UIW_PROMPT(10, top, label, MINI));
  Add(new CMaskField(HelpName("MSNRUF"), 80, top, 140, e.Msn, MSN_MASK, MINI | kit::OF_BORDER));
  Add(RhythmGroup("RUFRHYT", MSN_RHYTHM_NAMES, &e.Rhythm, 230, top - 4));
}

EVENT_TYPE CMsnPortPage::Event(const UI_EVENT& event) {
  EVENT_TYPE r = UIW_GROUP::Event(event);
  GiveHelp(event, 100220);
  return r;
}

// ---- direct-dial-in page -------------------------------------------------------------------------

CZenRnrField::CZenRnrField(int left, int top, int width, unsigned flags)
    : CMaskField("ZENRNR", left, top, width, Digit, "N", flags) {
  // The field edits the copy held in Digit, and ShowBuffer renews the snapshot so the loaded digit
  // does not count as edited.
  if (g_KfgRecord) Digit[0] = g_KfgRecord->KfgSystemBlock.ZenRnr;
  ShowBuffer();
}

EVENT_TYPE CZenRnrField::Event(const UI_EVENT& event) {
  if (!IsStoreEvent(event)) return CMaskField::Event(event);
  // The digit goes into the record only when it was edited.
  if (StoreByMask(event.code) && g_KfgRecord) {
    g_KfgRecord->KfgSystemBlock.ZenRnr = Digit[0];
    g_KfgRecord->KfgSystemBlock.ZenRnrFlag = 0;
  }
  // Goes to UIW_STRING directly, because CMaskField::Event would run StoreByMask a second time.
  return UIW_STRING::Event(event);
}

// Reloads the digit from the record, or leaves it empty without one. The field is locked in mode 1
// and unlocked in any other mode.
void CZenRnrField::Reload(int digitMode) {
  Digit[0] = g_KfgRecord ? g_KfgRecord->KfgSystemBlock.ZenRnr : '\0';
  Digit[1] = '\0';
  ShowBuffer();
  if (digitMode == 1) SetFlags(Flags() | kit::OF_NON_SELECTABLE);
  else SetFlags(Flags() & ~kit::OF_NON_SELECTABLE);
  Redisplay();
}

CDdiTargetPanel::CDdiTargetPanel(int unitSel, int port) : UIW_GROUP(21, 7, 16, 10, nullptr) {
  CDdiPort* ddi = DdiPortOf(unitSel, port);
  Add(new UIW_PROMPT(1, 0, MenItem(328)));
  if (!ddi || !g_KfgRecord) return;
  const KfgSystemData& s = g_KfgRecord->KfgSystemBlock;
  // One combo per dial digit 1-9, bound to Targets[digit-1]; digit 3, for instance, uses
  // Targets[2] on row 3.
  for (int digit = 1; digit <= 9; ++digit) {
    Add(new UIW_PROMPT(1, digit, std::to_string(digit).c_str()));
    char(&target)[3] = ddi->Targets[digit - 1];
    auto* combo = new CTlnNrCombo(target, 7, digit, 7, 6);
    combo->AddItem(new UIW_SCROLL_BAR(kit::ScrollBar::VERTICAL));
    combo->ScrollAdded = 1;
    // Offered in this order: each extension found by NextTln, then the virtual extension if
    // present, then every call group that has a number.
    for (int t = g_KfgRecord->NextTln(-1, 1); t >= 0; t = g_KfgRecord->NextTln(t, 1))
      combo->AddText(s.TlnNumbers[t]);
    if (g_KfgRecord->HasVirtTln()) combo->AddText(std::string(FieldText(s.VirtTln.Rnr)).c_str());
    for (const KfgRufgruppe& g : s.Rufgruppe)
      if (!FieldEmpty(g.Rnr)) combo->AddText(std::string(FieldText(g.Rnr)).c_str());
    // An empty item is added only when the target already holds a number.
    if (target[0]) combo->AddText("");
    Add(combo);
  }
}

CGroupAnlAnschl::CGroupAnlAnschl(int unitSel, int port, int left, int top, int width, int height,
                                 const char* title, const char* frameText)
    : UIW_GROUP(left, top, width, height, title), UnitSel(unitSel), Port(port) {
  SetStringId("GROUPANLANSCHL");
  CAnlUnit* u = UnitOfSel(unitSel);
  CDdiPort* ddi = DdiPortOf(unitSel, port);
  Add(new UIW_PROMPT(1, 1, Header(119, frameText).c_str()));
  // Without a unit or port, the page keeps only its header.
  if (!u || !ddi) return;
  AddRhythmHeads(this, 212);
  Add(new UIW_PROMPT(10, 28, MenItem(68), MINI));
  Add(new CMaskField(HelpName("ANLRUF"), 10, 39, 140, ddi->Number, DDI_MASK, MINI | kit::OF_BORDER));
  Add(RhythmGroup("RUFRHYTM", DDI_RHYTHM_NAMES, &ddi->Rhythm, 210, 35));
  Add(new UIW_PROMPT(10, 65, "Zif&fer Zentrale", MINI));
  auto* zen = new CZenRnrField(150, 65, 20, MINI | kit::OF_BORDER);
  // In mode 1 the operator digit is locked from the start; Reload keeps this in step afterwards.
  if (ddi->DigitMode == 1) zen->SetFlags(zen->Flags() | kit::OF_NON_SELECTABLE);
  Add(zen);
  Add(new UIW_PROMPT(10, 55, MenItem(122), MINI));
  auto* mode = new CListCombo("", "STELLIG", 250, 55, 130, 60, 0, 0, MINI);
  // Only 1 and 2 have a text: any other mode shows as none. It goes out as it is with the
  // operator digit and without targets, so, as for 2, the digit stays editable and no target
  // panel is offered.
  const bool named = ddi->DigitMode == 1 || ddi->DigitMode == 2;
  // MEN 123 stands for mode 1 and MEN 124 for mode 2, as StelligControl reads them.
  CListCombo::Fill(mode, named ? u->GetDdiDigitModeText(port) : "", StelligControl, 2, MenItem(123), MenItem(124));
  if (!named) {
    mode->SetCurrentIndex(-1);
    mode->SetText("");
  }
  Add(mode);
  if (ddi->DigitMode == 1) {
    TargetPanel = new CDdiTargetPanel(unitSel, port);
    Add(TargetPanel);
  }
}

// Creates the panel for mode 1 and discards it for any other mode; it redisplays only when the
// panel appeared or went away.
void CGroupAnlAnschl::ShowTargetPanel(int mode) {
  if (mode == 1) {
    if (TargetPanel) return;
    TargetPanel = new CDdiTargetPanel(UnitSel, Port);
    Add(TargetPanel);
  } else {
    if (!TargetPanel) return;
    Discard(TargetPanel);
    TargetPanel = nullptr;
  }
  Redisplay();
}

EVENT_TYPE CGroupAnlAnschl::Event(const UI_EVENT& event) {
  EVENT_TYPE r = UIW_GROUP::Event(event);
  if (event.type == kit::E_LOGICAL && event.code == kit::S_SUBTRACT) {
    // The digit mode is stored when it was chosen; a mode the list cannot show stays.
    CAnlUnit* u = UnitOfSel(UnitSel);
    auto* mode = dynamic_cast<UIW_COMBO_BOX*>(FindObjectByName("STELLIG", this));
    // Only a user choice with text writes the mode; a combo left at none keeps the record's mode.
    if (u && mode && mode->UserChanged() && mode->Text()) u->SetDdiDigitModeFromText(mode->Text(), Port);
  } else if (event.type == kit::E_LOGICAL && event.code == EVT_STELLIG_CHANGED) {
    ShowTargetPanel(g_StelligMode);
    // Returning 0 here skips the help step.
    return 0;
  }
  GiveHelp(event, 100221);
  return r;
}

EVENT_TYPE StelligControl(UI_WINDOW_OBJECT* item, const UI_EVENT&, EVENT_TYPE ccode) {
  if (ccode != kit::L_SELECT || !item || !g_KfgRecord) return ccode;
  const bool one = item->Text() && std::strcmp(item->Text(), MenItem(123)) == 0;
  // Mode 1 writes the operator digit '0' into the record at once, while the mode itself is written
  // when the page closes.
  if (one) g_KfgRecord->KfgSystemBlock.ZenRnr = '0';
  g_StelligMode = one ? 1 : 2;
  // The page rebuilds its panel from the queue: this item's combo stays until then.
  CGroupAnlAnschl* page = nullptr;
  // Walks up the parents to the enclosing direct-dial-in page; without one, no field is reloaded
  // and nothing is posted.
  for (kit::Object* o = item; o && !page; o = o->Parent()) page = dynamic_cast<CGroupAnlAnschl*>(o);
  if (auto* zen = dynamic_cast<CZenRnrField*>(page ? FindObjectByName("ZENRNR", page) : nullptr))
    zen->Reload(g_StelligMode);
  if (page && kit::App()) kit::App()->events().Put(UI_EVENT(EVT_STELLIG_CHANGED, page));
  return ccode;
}

// ---- numbering page -----------------------------------------------------------------------------------

CTlnRufPage::CTlnRufPage(int unitSel, int left, int top, int width, int height, int pageCode, const char* title,
                         const char* frameText)
    : UIW_GROUP(left, top, width, height, title), PageCode(pageCode), UnitSel(unitSel) {
  Add(new UIW_PROMPT(1, 1, Header(133, frameText).c_str()));
  if (!g_KfgRecord || !UnitOfSel(unitSel)) return;
  const CKfgRecord& rec = *g_KfgRecord;
  // A negative page code is the analog page, whose row count comes from the unit's analog count;
  // digital pages always have 10 rows.
  const bool analog = pageCode < 0;
  const bool unit0 = unitSel == UNITSEL_UNIT0;
  const int first = FirstSlot();
  const int count = analog ? (unit0 ? rec.GetMasterAnalogCount() : rec.GetSlaveAnalogCount()) : 10;
  const int helpFlag = analog ? 1 : 0;
  if (rec.KfgSystemBlock.FirmenEin) {
    Add(new UIW_PROMPT(210, 20, MenItem(227), MINI));
    Add(new UIW_PROMPT(210, 29, Numbered(103, 1).c_str(), MINI));
    Add(new UIW_PROMPT(310, 29, Numbered(103, 2).c_str(), MINI));
  }
  if (count > 0) AddRow(40, helpFlag, first, analog ? Numbered(134, 1).c_str() : MenItem(136));
  // Rows 2-8 follow while below count. Example: unit 1's analog page with count 4 and a TFE count
  // of 1 shows slots 40-43 at tops 40-82 and slot 48 at 152.
  for (int r = 1; r <= 7 && r < count; ++r) AddRow(40 + 14 * r, helpFlag, first + r, Numbered(134, r + 1).c_str());
  if (!analog) {
    AddRow(152, helpFlag, first + 8, Numbered(134, 9).c_str());
    AddRow(166, helpFlag, first + 9, Numbered(134, 10).c_str());
  } else if (Lvfv(50)[0] != '*') {
    const int tfe = unit0 ? rec.GetMasterTfeCount() : rec.GetSlaveTfeCount();
    if (tfe >= 1) AddRow(152, helpFlag, first + 8, Numbered(135, 1).c_str());
    if (tfe >= 2) AddRow(166, helpFlag, first + 9, Numbered(135, 2).c_str());
  }
}

int CTlnRufPage::FirstSlot() const {
  // Analog pages start at slot 0 or 40 by unit; page code 3 starts at slot 30.
  if (PageCode < 0) return UnitSel == UNITSEL_UNIT0 ? 0 : 40;
  return PageCode * 10;
}

void CTlnRufPage::AddRow(int top, int helpFlag, int slot, const char* label) {
  Add(new UIW_PROMPT(10, top, label, MINI));
  Add(new CTlnRufField(helpFlag, 140, top, 60, slot, "NN", MINI | kit::OF_BORDER));
  CTlnEntry* e = g_KfgRecord && slot >= 0 && slot < KFG_SLOT_COUNT ? g_KfgRecord->TlnEntries[slot] : nullptr;
  // The firm choice is offered only for an existing entry with two firms active, and its buttons
  // write 0 or 1 into Firma.
  if (!e || !g_KfgRecord->KfgSystemBlock.FirmenEin) return;
  auto* firma = new CRadioGroup("TLNFIRMA", &e->Firma, 2, 210, top - 4, 180, 14, nullptr, 0, MINI);
  firma->Add(new CRadioButton(0, nullptr, 30, 8, 18, "", kit::BF_RADIO_BUTTON, MINI, nullptr, 0));
  firma->Add(new CRadioButton(0, nullptr, 110, 8, 18, "", kit::BF_RADIO_BUTTON, MINI, nullptr, 1));
  Add(firma);
}

bool CTlnRufPage::Edited() const {
  for (kit::Object* o : Children()) {
    // Only direct children are looked at, which are the rows' mask fields and firm groups.
    if (auto* field = dynamic_cast<CMaskField*>(o); field && field->Stored) return true;
    if (auto* firma = dynamic_cast<CRadioGroup*>(o); firma && firma->Stored) return true;
  }
  return false;
}

EVENT_TYPE CTlnRufPage::Event(const UI_EVENT& event) {
  EVENT_TYPE r = UIW_GROUP::Event(event);  // the rows store their numbers first
  if (event.type == kit::E_LOGICAL && event.code == kit::S_SUBTRACT && g_KfgRecord) {
    // The checks across the rows look at what was edited here; numbers nobody changed stay.
    const bool edited = Edited();
    CKfgRecord& rec = *g_KfgRecord;
    // Port blocks are page codes 1-3 and 5-7; 5, for instance, maps to unit 1, port 1.
    const bool portBlock = PageCode > 0 && PageCode <= 7 && PageCode != 4;
    CAnlUnit* u = rec.Units[PageCode >= 4 ? 1 : 0];
    // A port block without a unit, or whose port kind differs from KIND_INTERNAL_S0, has its
    // numbers cleared on close, edited or not.
    if (portBlock && (!u || u->Ports[PageCode % 4].Kind != KIND_INTERNAL_S0)) {
      rec.ClearBlockNumbers(PageCode);
    } else if (edited) {
      rec.ClearForeignGroupFlags();
      const int first = FirstSlot();
      for (int slot = first; slot < first + 10; ++slot) {
        const std::string number = rec.GetTlnNumber(slot);
        // Only a -1 result is reported. All ten slots from FirstSlot are checked, even on an
        // analog page with fewer rows.
        if (rec.CheckTlnNumber(number.c_str(), slot) == -1) ShowMessage(0, MSG_KIND_ERROR, ErrItem(0), number);
      }
    }
  }
  GiveHelp(event, 100217);
  return r;
}

// ---- the maker -----------------------------------------------------------------------------------------

UIW_GROUP* MakeModulePage(int unitSel, int pageCode, int kindMen, int left, int top, int width, int height,
                          const char* title, const char* frameText) {
  // The port is pageCode mod 4, so page code 6 means port 2; negative codes give -1.
  const int port = pageCode >= 0 ? pageCode % 4 : -1;
  switch (kindMen) {
    case 1: return new CMsnPortPage(unitSel, port, left, top, width, height, title, frameText);
    case 2: return new CGroupAnlAnschl(unitSel, port, left, top, width, height, title, frameText);
    case 3:
    case 62: return new CTlnRufPage(unitSel, left, top, width, height, pageCode, title, frameText);
    // kindMen values other than 1, 2, 3 and 62 give no page.
    default: return nullptr;
  }
}
