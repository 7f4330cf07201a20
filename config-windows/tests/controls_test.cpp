// The bound controls: what each one writes into the record, and when.
#include <cstring>

#include <algorithm>

#include "common/language_tables.h"
#include "config_model/text_field.h"
#include "config_windows/bound_controls.h"
#include "window_fixture.h"

namespace {

using wintest::WindowTest;

// A window holding the controls under test; it goes through the window manager like any
// editing window, so closing it sends -20 to every control.
struct ControlTest : WindowTest {
  // Builds the editing window on first use only, names it TESTWIN so every user.Find path below
  // starts there, and shows it through ShowEditWindow, which the dialog-count test shows raises
  // g_DialogOpen by one.
  CEditWindow* Window() {
    if (!window) {
      window = new CEditWindow(0, 0, 60, 12, 0, 100218);
      window->SetStringId("TESTWIN");
      ShowEditWindow(window);
    }
    return window;
  }
  // Hands back the pointer with the type it was given, so a test can add a control and keep
  // calling members of its own class on it.
  template <class T>
  T* Put(T* control) {
    Window()->Add(control);
    return control;
  }
  // Closing through the window manager is what makes the controls write back. The pointer is reset
  // so the next Window() call builds a fresh window, which lets a loop close and reopen once per
  // case.
  void CloseWindow() {
    app->windows().Close(window);
    window = nullptr;
  }
  // Gathers the text of every message box shown so far, so a failed expectation can print them.
  std::vector<std::string> Boxes() {
    std::vector<std::string> t;
    for (auto& m : display.messageBoxes.shown) t.push_back(m.text);
    return t;
  }
  CEditWindow* window = nullptr;
};

// One spin step on a number field: range, whether the field has the not-set default, the start
// text, the direction and the text expected afterwards.
struct SpinCase {
  int minimum, maximum;
  bool withDefault;
  const char* start;
  bool up;
  const char* expect;  // "DEFAULT" stands for MEN 100
};

TEST_F(ControlTest, NumberFieldStepsWrapThroughTheDefault) {
  // With a default and range 0..120, the not-set text sits between the ends. Up from it gives 1,
  // down gives 120, down from 1 or up from 120 gives the not-set text back. Without a default,
  // 1..120 wraps directly: 120 up is 1 and 1 down is 120.
  const SpinCase cases[] = {
      {0, 120, true, "DEFAULT", true, "1"},   {0, 120, true, "DEFAULT", false, "120"},
      {0, 120, true, "1", false, "DEFAULT"},  {0, 120, true, "120", true, "DEFAULT"},
      {0, 120, true, "5", true, "6"},         {1, 120, false, "120", true, "1"},
      {1, 120, false, "1", false, "120"},     {1, 120, false, "7", false, "6"},
  };
  for (const SpinCase& c : cases) {
    char buffer[6];
    // The start is written straight into the buffer, as the record would hold it, before the field
    // is built over it.
    std::snprintf(buffer, sizeof buffer, "%s", std::strcmp(c.start, "DEFAULT") == 0 ? MenItem(100) : c.start);
    {
      // The expectation sits inside the field's scope, so a spin has to write the buffer at once,
      // not on destruction.
      CNumberField field(buffer, c.withDefault ? MenItem(100) : nullptr, nullptr, c.minimum, c.maximum);
      int step = 1;
      // The step count travels as the event's data pointer; one step per case.
      field.Information(c.up ? kit::I_SPIN_UP : kit::I_SPIN_DOWN, &step);
      const std::string expect = std::strcmp(c.expect, "DEFAULT") == 0 ? MenItem(100) : c.expect;
      EXPECT_EQ(std::string(buffer), expect) << c.start << (c.up ? " up" : " down");
    }
  }
}

TEST_F(ControlTest, NumberFieldIsClampedWhenItGoesAndSaysSoOnlyWithACaption) {
  // A typed number is clamped; one nobody typed or spun stays, also out of range.
  struct Case { const char* text; bool typed; const char* caption; const char* expect; bool message; };
  // Worked cases: "0" typed with caption "Zeit" becomes 1 with one box naming "Zeit" and 1, while
  // "500" typed without a caption becomes 120 silently. "60" is in range and shows nothing.
  // Untyped "0" and "500" stay as written.
  const Case cases[] = {{"0", true, "Zeit", "1", true},      {"500", true, "Zeit", "120", true},
                        {"500", true, nullptr, "120", false}, {"60", true, "Zeit", "60", false},
                        {"0", false, "Zeit", "0", false},     {"500", false, nullptr, "500", false}};
  for (const Case& c : cases) {
    display.messageBoxes.shown.clear();
    // Four bytes: three digits and the terminator.
    char buffer[4] = "";
    auto* field = new CNumberField(buffer, nullptr, c.caption, 1, 120);
    if (c.typed) field->SetText(c.text);
    else std::snprintf(buffer, sizeof buffer, "%s", c.text);
    // The clamp and any message happen when the field is destroyed, so the buffer is checked only
    // after the delete.
    delete field;
    EXPECT_STREQ(buffer, c.expect) << c.text << (c.typed ? " typed" : "");
    // ASSERT rather than EXPECT, so the index 0 read below runs only when a box is there.
    ASSERT_EQ(display.messageBoxes.shown.size(), c.message ? 1u : 0u) << c.text;
    if (c.message) {
      EXPECT_NE(display.messageBoxes.shown[0].text.find("Zeit"), std::string::npos);
      EXPECT_NE(display.messageBoxes.shown[0].text.find(c.expect), std::string::npos);
    }
  }
}

TEST_F(ControlTest, TimeFieldStepsAndNormalises) {
  const std::string notSet = MenItem(100);
  // dir 2: typed, then destroyed; 0: only destroyed (nobody touched it)
  struct Case { std::string start; int dir; std::string expect; };
  // The time ring runs 00:00..23:59 with the not-set text between its ends: not-set up is 00:00,
  // down is 23:59, and 23:59 up or 00:00 down is not-set. Typed "7:5" is stored as "07:05", typed
  // "24:00" or "12" as not-set, and "abc" spun up ends as not-set too. Untouched texts stay as
  // they were, even invalid ones.
  const Case cases[] = {
      {notSet, 1, "00:00"}, {notSet, -1, "23:59"}, {"23:59", 1, notSet}, {"10:00", -1, "09:59"},
      {"00:00", -1, notSet}, {"09:59", 1, "10:00"}, {"7:5", 2, "07:05"}, {"24:00", 2, notSet},
      {"12", 2, notSet},    {"abc", 1, notSet},    {"7:5", 0, "7:5"},   {"", 0, ""},
      {"24:00", 0, "24:00"},
  };
  for (const Case& c : cases) {
    char buffer[10] = "";
    {
      // Scoped so the destructor, where typed text is normalised, runs before the buffer is
      // checked.
      CTimeField field(buffer);
      int step = 1;
      if (c.dir == 2) field.SetText(c.start.c_str());
      else std::snprintf(buffer, sizeof buffer, "%s", c.start.c_str());
      // A dir of 0 or 2 sends no spin; only 1 and -1 step.
      if (c.dir == 1 || c.dir == -1) field.Information(c.dir > 0 ? kit::I_SPIN_UP : kit::I_SPIN_DOWN, &step);
    }
    EXPECT_EQ(std::string(buffer), c.expect) << c.start << " " << c.dir;
  }
  int h = -1, m = -1;
  // Accepts a leading space and one-digit parts, returning 1, and hands back hour 7 and minute 5,
  // checked together as 705. "23:60" returns 0, because the minute is past 59.
  EXPECT_EQ(ParseTimeText(" 7:5", h, m), 1);
  EXPECT_EQ(h * 100 + m, 705);
  EXPECT_EQ(ParseTimeText("23:60", h, m), 0);
}

TEST_F(ControlTest, TimeFieldOnASixByteFieldStaysInside) {
  // The two rows lie next to each other in memory, so row 1 guards row 0. "99:99" is refused and
  // stored as the not-set text in row 0, and row 1 must still read "XXXXX".
  char field[2][6] = {"", "XXXXX"};
  auto* time = new CTimeField(field[0]);
  time->SetText("99:99");
  delete time;
  EXPECT_STREQ(field[0], MenItem(100));
  EXPECT_STREQ(field[1], "XXXXX");
}

// A number field takes three typed characters and a time field five; what goes past is not
// taken, a longer text the program wrote (the not-set text of a number field) shows whole and
// is not shortened by keys, and a field whose typing was refused stores nothing.
TEST_F(ControlTest, TypingStopsAtTheFieldsLength) {
  const std::string notSet = MenItem(100);
  // TIME is a time field, DELAY a number field 1..120 with no default, and RWS a number field
  // 0..120 whose default is the not-set text.
  enum Kind { TIME, DELAY, RWS };
  struct Case {
    const char* what;
    Kind kind;
    std::string start;
    bool replace;  // the typed text replaces the whole text, else keys go on at the end
    std::string typed, shown, stored;
  };
  // Traces: "9" after "7:5" shows "7:59" and stores "07:59". "073007:30" is cut to "07300", which
  // is no time, so not-set is stored. "99" after "9" gives "999", clamped to 120. "4567" over the
  // not-set text is cut to "456", then clamped to 120.
  const Case cases[] = {
      {"a full time takes no more keys", TIME, "07:30", false, "0730", "07:30", "07:30"},
      {"a short time takes keys up to five", TIME, "7:5", false, "9", "7:59", "07:59"},
      {"a typed time is cut at five", TIME, "", true, "073007:30", "07300", notSet},
      {"a full delay takes no more keys", DELAY, "120", false, "5", "120", "120"},
      {"a typed delay is cut at three, then clamped", DELAY, "", true, "12345", "123", "120"},
      {"two of three keys go in", DELAY, "9", false, "99", "999", "120"},
      {"the not-set text shows whole and takes no keys", RWS, notSet, false, "5", notSet, notSet},
      {"the not-set text replaced", RWS, notSet, true, "4567", "456", "120"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Ten bytes, more than either limit, so MaxLength and not the buffer is what stops the keys.
    char buffer[10];
    std::snprintf(buffer, sizeof buffer, "%s", c.start.c_str());
    kit::String* field = nullptr;
    if (c.kind == TIME) field = new CTimeField(buffer);
    else field = new CNumberField(buffer, c.kind == RWS ? notSet.c_str() : nullptr, nullptr, c.kind == RWS ? 0 : 1, 120);
    EXPECT_EQ(field->MaxLength(), c.kind == TIME ? 5 : 3);
    // The field is placed in the window inside a spin control, so the closing window reaches it
    // and it stores.
    Put(new UIW_SPIN_CONTROL(1, 1, 10, field, 1, 0));
    EXPECT_EQ(std::string(field->Text()), c.start);
    if (c.replace) ASSERT_TRUE(user.Type(field, c.typed));
    else {
      ASSERT_TRUE(user.Focus(field));
      ASSERT_TRUE(user.TypeKeys(c.typed));
    }
    EXPECT_EQ(std::string(field->Text()), c.shown);
    CloseWindow();
    // The buffer changes only when the window closes; what was shown can differ from what is
    // stored (see "7:59" against "07:59").
    EXPECT_EQ(std::string(buffer), c.stored);
  }
}

TEST_F(ControlTest, MaskFieldStoresTheShapedTextOnlyWhenItLeaves) {
  char hours[6] = "08:00";
  char rate[11] = "121";
  // The time buffer has six bytes, for five characters; the rate buffer has eleven, more than its
  // four-place mask.
  auto* time = Put(new CMaskField("ZEIT", 1, 1, 6, hours, "NN:NN", 0));
  auto* ptt = Put(new CMaskField("PTT", 1, 2, 6, rate, "NNNN", 0));
  ASSERT_TRUE(user.Type(time, "ff:ff"));
  ASSERT_TRUE(user.Type(ptt, "123456"));
  // Typing alone does not store while the field keeps the focus.
  EXPECT_STREQ(rate, "121");  // not yet: the field still has the focus
  // The rate field loses the focus here and stores the typed "123456" shaped to its four places.
  ASSERT_TRUE(user.Focus(time));
  EXPECT_STREQ(rate, "1234");  // -13: cut to the mask
  // The time field is emptied before closing, so the earlier "ff:ff" never reaches the buffer and
  // the close stores "".
  ASSERT_TRUE(user.Type(time, ""));
  CloseWindow();
  EXPECT_STREQ(hours, "");
}

TEST_F(ControlTest, TlnRufFieldRefusesAndEmpties) {
  // A fresh record, so the numbers and reservations set below are the only ones that count.
  NewRecord(14);
  KfgSystemData& s = g_KfgRecord->KfgSystemBlock;
  SetText(s.TlnNumbers[0], "21");
  SetText(s.TlnNumbers[1], "22");
  // Company 1 reserves 98 and 99, which the "98" case runs into.
  s.FirmaEntry[0].Reserves9899 = 1;
  struct Case { const char* typed; int err; const char* stored; };
  // Every refused case stores "" in place of the old "21". "22" belongs to another slot (ErrItem 0
  // with the number), "98" is reserved (ErrItem 2 as it is), and "5" has one digit (ErrItem 3 with
  // the number). "30" is stored with no box.
  const Case cases[] = {{"22", 0, ""}, {"98", 2, ""}, {"5", 3, ""}, {"30", -1, "30"}};
  for (const Case& c : cases) {
    display.messageBoxes.shown.clear();
    // A new window and field per case; the assertions read TlnNumbers[0].
    auto* field = Put(new CTlnRufField(1, 1, 1, 6, 0, "NN", 0));
    ASSERT_TRUE(user.Type(field, c.typed));
    CloseWindow();
    EXPECT_STREQ(s.TlnNumbers[0], c.stored) << c.typed;
    if (c.err < 0) {
      EXPECT_TRUE(display.messageBoxes.shown.empty()) << c.typed;
    } else {
      ASSERT_EQ(display.messageBoxes.shown.size(), 1u) << c.typed;
      std::string expect = c.err == 2 ? ErrItem(2) : FormatChecked(ErrItem(c.err), {FmtArg(c.typed)});
      EXPECT_EQ(display.messageBoxes.shown[0].text, expect);
    }
    // Puts "21" back so each case starts from the same record.
    SetText(s.TlnNumbers[0], "21");
  }
}

// A box shows ticked what the write-back sends as on (by the field's sense); nobody pressing
// it keeps the value as it is, pressing it stores 0 from a ticked box and 1 from an unticked
// one, with the windows' user function or without one. -1 is greyed and cannot be pressed.
TEST_F(ControlTest, CheckBoxesShowWhatIsSentAndStoreOnlyAPress) {
  struct Case {
    CheckSense sense;
    int value;
    bool ticked;
  };
  // NonZero ticks any value but 0. LowByte looks at the low byte only, so 256 is unticked while
  // 0xFF and -1 are ticked. One ticks 1 alone. A value of -1 is also greyed, whatever the sense.
  const Case cases[] = {
      {CheckSense::NonZero, 0, false}, {CheckSense::NonZero, 1, true},   {CheckSense::NonZero, 5, true},
      {CheckSense::NonZero, 0xFF, true}, {CheckSense::NonZero, 256, true}, {CheckSense::NonZero, -1, true},
      {CheckSense::LowByte, 0, false}, {CheckSense::LowByte, 1, true},   {CheckSense::LowByte, 5, true},
      {CheckSense::LowByte, 0xFF, true}, {CheckSense::LowByte, 256, false}, {CheckSense::LowByte, -1, true},
      {CheckSense::One, 0, false},     {CheckSense::One, 1, true},       {CheckSense::One, 5, false},
      {CheckSense::One, 0xFF, false},  {CheckSense::One, 256, false},    {CheckSense::One, -1, false},
  };
  for (const Case& c : cases) {
    const std::string what = std::to_string(static_cast<int>(c.sense)) + ":" + std::to_string(c.value);
    // Four bound ints: one only focused, one pressed with ToggleCheckBox, one pressed with no user
    // function, and one on a default-sense box that exists only to take the focus last.
    int untouched = c.value, toggled = c.value, plain = c.value, other = 0;
    auto* u = Put(new CCheckBox("U", 1, 1, 10, "U", &untouched, 0, 0, ToggleCheckBox, 0, c.sense));
    auto* t = Put(new CCheckBox("T", 1, 2, 10, "T", &toggled, 0, 0, ToggleCheckBox, 0, c.sense));
    auto* p = Put(new CCheckBox("P", 1, 3, 10, "P", &plain, 0, 0, nullptr, 0, c.sense));
    auto* f = Put(new CCheckBox("F", 1, 4, 10, "F", &other, 0, 0, ToggleCheckBox, 0));
    for (CCheckBox* box : {u, t, p}) {
      EXPECT_EQ(box->IsSelected(), c.ticked) << what;
      EXPECT_EQ(box->Selectable(), c.value != -1) << what;
    }
    // A greyed box cannot be pressed, so the -1 cases only focus and close.
    if (c.value != -1) {
      ASSERT_TRUE(user.Focus(u));
      ASSERT_TRUE(user.Press(t));
      ASSERT_TRUE(user.Press(p));
      EXPECT_EQ(t->IsSelected(), !c.ticked) << what;
    }
    // The pressed boxes lose the focus before the close, as a user leaving them would.
    ASSERT_TRUE(user.Focus(f));
    CloseWindow();
    // A press stores 0 from a ticked box and 1 from an unticked one, never the old value flipped.
    // LowByte 256 shows unticked, so a press stores 1; -1 is never pressed and stays -1.
    const int pressed = c.value == -1 ? -1 : c.ticked ? 0 : 1;
    EXPECT_EQ(untouched, c.value) << what;
    EXPECT_EQ(toggled, pressed) << what;
    EXPECT_EQ(plain, pressed) << what;
  }
}

// The character form (the flag strings) is on for '1' only, and a caption-less box marks the
// focused one with "<".
TEST_F(ControlTest, CharacterCheckBoxesAndTheFocusMark) {
  // Char-bound boxes, not int-bound: '0' shows off, '1' on, and any other character such as '7'
  // shows off.
  char flag = '0', oddFlag = '7', on = '1';
  int value = 0;
  // The caption is the blank string, which the focus mark replaces with "<" while the box holds
  // the focus.
  auto* c = Put(new CCheckBox(1, 3, 3, " ", &flag, 0, 0, ToggleCheckBox, 0));
  auto* odd = Put(new CCheckBox(1, 4, 3, " ", &oddFlag, 0, 0, ToggleCheckBox, 0));
  auto* o = Put(new CCheckBox(1, 5, 3, " ", &on, 0, 0, ToggleCheckBox, 0));
  auto* a = Put(new CCheckBox("A", 1, 6, 10, "A", &value, 0, 0, ToggleCheckBox, 0));
  EXPECT_FALSE(odd->IsSelected());
  EXPECT_TRUE(o->IsSelected());
  ASSERT_TRUE(user.Focus(c));
  EXPECT_STREQ(c->Text(), "<");
  ASSERT_TRUE(user.Press(c));
  // Checked before the close: the char form has stored the press by now.
  EXPECT_EQ(flag, '1');
  ASSERT_TRUE(user.Focus(odd));
  // The mark goes back to the blank once the focus moves on.
  EXPECT_STREQ(c->Text(), " ");
  // Pressing the ticked '1' box stores '0'.
  ASSERT_TRUE(user.Press(o));
  ASSERT_TRUE(user.Focus(a));
  CloseWindow();
  EXPECT_EQ(flag, '1');
  EXPECT_EQ(oddFlag, '7');  // focused and left, never pressed
  EXPECT_EQ(on, '0');
  EXPECT_EQ(value, 0);
}

TEST_F(ControlTest, RadioGroupStoresAChangedSelectionOnly) {
  int profile = 7, service = 1, chosen = 9;
  // The profile value 7 matches none of the buttons AddProfileButtons adds, and the group reports
  // position 5 for it. The service value 1 reports position 1.
  auto* none = Put(&AddProfileButtons(*new CRadioGroup("P", &profile, 5, 1, 1, 30, 3, "", 0, 0)));
  Put(&AddProfileButtons(*new CRadioGroup("Q", &chosen, 5, 1, 9, 30, 3, "", 0, 0)));
  auto* two = Put(new CRadioGroup("S", &service, 2, 1, 5, 30, 3, "", 0, 0));
  two->Add(new CRadioButton(0, "CTI1", 1, 1, 10, "CTI", kit::BF_RADIO_BUTTON, 0, nullptr, 0));
  two->Add(new CRadioButton(0, "DRUCKER1", 1, 2, 10, "Drucker", kit::BF_RADIO_BUTTON, 0, nullptr, 0));
  EXPECT_EQ(none->SelectedPosition(), 5);
  EXPECT_EQ(two->SelectedPosition(), 1);
  // CTI1 is the first button added to S, so pressing it stores 0 in place of 1.
  ASSERT_TRUE(user.Press(user.Find("TESTWIN/S/CTI1")));
  // Q starts at 9; pressing its AVA button stores 0. In P the same button is only focused, so
  // nothing is stored there.
  ASSERT_TRUE(user.Press(user.Find("TESTWIN/Q/AVA")));
  ASSERT_TRUE(user.Focus(user.Find("TESTWIN/P/AVA")));
  CloseWindow();
  EXPECT_EQ(profile, 7);  // no button stands for it, and none was pressed
  EXPECT_EQ(service, 0);
  EXPECT_EQ(chosen, 0);
}

TEST_F(ControlTest, StringComboFirstItemScrollBarAndCut) {
  struct Case { const char* buffer; const char* deflt; int firstItems; };
  // An empty buffer with a default "--" gives no first item, an empty buffer without one gives one
  // item, and "Licht" gives one item. A scroll bar is made only when the buffer is not empty.
  for (const Case& c : {Case{"", "--", 0}, Case{"", nullptr, 1}, Case{"Licht", nullptr, 1}}) {
    char buffer[11];
    std::snprintf(buffer, sizeof buffer, "%s", c.buffer);
    CStringCombo combo("X", buffer, 1, 1, 20, 2, 0, nullptr, c.deflt, 0, 0);
    EXPECT_EQ(combo.ItemCount, c.firstItems) << c.buffer;
    for (const char* t : {"Licht", "Heizung", "Klingel", "Fax"}) combo.AddText(t);
    const bool scroll = std::any_of(combo.Children().begin(), combo.Children().end(),
                                    [](kit::Object* o) { return o->SearchId() == kit::ID_SCROLL_BAR; });
    EXPECT_EQ(scroll, c.buffer[0] != '\0') << c.buffer;
  }
  char klasse[11] = "Klasse A";
  // Eleven bytes hold ten characters and the terminator; "Eine viel " is exactly the first ten of
  // the chosen text.
  auto* combo = Put(new CStringCombo("K", klasse, 1, 1, 20, 6, 0, nullptr, nullptr, 0, 0));
  combo->AddText("Klasse B");
  combo->AddText("Eine viel zu lange Klasse");
  ASSERT_TRUE(user.ChooseText(combo, "Eine viel zu lange Klasse"));
  CloseWindow();
  EXPECT_STREQ(klasse, "Eine viel ");  // cut to the field, terminated
}

TEST_F(ControlTest, ListComboNeverOffersSwitchedOffTexts) {
  struct Case { const char* current; std::vector<std::string> expect; };
  // Texts starting with '*' are switched off and never listed. A current text goes first: "C"
  // moves ahead of "A", and "X", which is not in the list, is put in front. A switched-off current
  // "*B" is dropped like the others.
  const Case cases[] = {
      {"", {"A", "C"}}, {"C", {"C", "A"}}, {"*B", {"A", "C"}}, {"X", {"X", "A", "C"}}};
  for (const Case& c : cases) {
    CListCombo combo("", "L", 1, 1, 10, 6, 1, 0, 0);
    CListCombo::Fill(&combo, c.current, nullptr, 3, "A", "*B", "C");
    std::vector<std::string> items;
    for (int i = 0; i < combo.ItemCount(); ++i) items.push_back(combo.Item(i)->Text());
    EXPECT_EQ(items, c.expect) << c.current;
  }
  // With this flag 0, an empty current still gives an empty first item, followed by "B" only,
  // because "*A" is dropped.
  CListCombo first("", "L", 1, 1, 10, 6, 0, 0, 0);
  CListCombo::Fill(&first, "", nullptr, 2, "*A", "B");
  ASSERT_EQ(first.ItemCount(), 2);
  EXPECT_STREQ(first.Item(0)->Text(), "");
  CListCombo baud("4800", "rs232_1", 1, 1, 10, 6, 0, 0, 0);
  // "4800" is the current text and already first, so adding it again does not duplicate it: three
  // items, with 2400 next.
  for (const char* r : {"2400", "4800", "9600"}) baud.AddItem(new UIW_STRING(0, 0, 15, r));
  ASSERT_EQ(baud.ItemCount(), 3);
  EXPECT_STREQ(baud.Item(0)->Text(), "4800");
  EXPECT_STREQ(baud.Item(1)->Text(), "2400");
}

TEST_F(ControlTest, TlnNrComboAcceptsOnlyTargetsThatExist) {
  NewRecord(14);
  KfgSystemData& s = g_KfgRecord->KfgSystemBlock;
  SetText(s.TlnNumbers[0], "21");
  SetText(s.Rufgruppe[0].Rnr, "60");
  SetText(s.VirtTln.Rnr, "88");
  struct Case { const char* chosen; bool virtSet; const char* stored; };
  // The targets that exist are extension 21, call group 60 and virtual 88. Once the virtual number
  // is emptied, 88 is refused, and 33 always is. A refused choice stores "" and shows one box.
  const Case cases[] = {{"21", true, "21"}, {"60", true, "60"}, {"88", true, "88"}, {"88", false, ""},
                        {"33", true, ""}};
  for (const Case& c : cases) {
    display.messageBoxes.shown.clear();
    if (!c.virtSet) SetText(s.VirtTln.Rnr, "");
    // Three bytes: two digits and the terminator.
    char target[3] = "";
    auto* combo = Put(new CTlnNrCombo(target, 1, 1, 6, 6));
    combo->AddText(c.chosen);
    ASSERT_TRUE(user.ChooseText(combo, c.chosen));
    CloseWindow();
    EXPECT_STREQ(target, c.stored) << c.chosen;
    EXPECT_EQ(display.messageBoxes.shown.size(), c.stored[0] ? 0u : 1u) << c.chosen;
    // Puts the virtual number back for the next case.
    SetText(s.VirtTln.Rnr, "88");
  }
}

TEST_F(ControlTest, AnEditingWindowCountsAsAnOpenDialogUntilItIsGone) {
  Window();
  EXPECT_EQ(g_DialogOpen, 1);
  // A second editing window raises the count to 2, and closing it drops it back to 1.
  auto* second = new CEditWindow(0, 0, 20, 5, 0, 0);
  ShowEditWindow(second);
  EXPECT_EQ(g_DialogOpen, 2);
  app->windows().Close(second);
  EXPECT_EQ(g_DialogOpen, 1);  // the first one still holds the menu back
  display.messageBoxes.shown.clear();
  // While any editing window is open, this menu command returns 0 and shows MsgItem(145) instead
  // of running.
  EXPECT_EQ(RunMenuCommand(10101), 0);
  ASSERT_EQ(display.messageBoxes.shown.size(), 1u);
  EXPECT_EQ(display.messageBoxes.shown[0].text, MsgItem(145));
  CloseWindow();
  // The count reaches 0 only once the last editing window is gone.
  EXPECT_EQ(g_DialogOpen, 0);
}

TEST_F(ControlTest, TlnAttrComboStoresOnLeavingOnlyWithASelection) {
  NewRecord(14);
  // The asserts show the first constructor argument picks the attribute, with 0 for TlnTyp and 2
  // for SonstigesMode, and the second picks TlnEntries[3].
  CTlnEntry& e = *g_KfgRecord->TlnEntries[3];
  e.SonstigesMode = 0;
  e.TlnTyp = 1;
  auto* mode = Put(new CTlnAttrCombo(2, 3, 1, 1, 14, 6, 0, 0));
  // SonstigesMode 0 already shows MenItem(256), so adding that text again leaves two items.
  mode->AddItem(new UIW_STRING(0, 0, 15, MenItem(256)));  // the current text: not added twice
  mode->AddItem(new UIW_STRING(0, 0, 15, MenItem(257)));
  auto* type = Put(new CTlnAttrCombo(0, 3, 1, 2, 14, 6, 0, 0));
  EXPECT_EQ(mode->ItemCount(), 2);
  // TlnTyp 1 shows as MenItem(190), although no items were added to this combo.
  EXPECT_STREQ(type->Text(), MenItem(190));
  ASSERT_TRUE(user.ChooseText(mode, MenItem(257)));
  ASSERT_TRUE(user.Focus(type));
  // Choosing the second item and leaving stores its index, 1.
  EXPECT_EQ(e.SonstigesMode, 1);
  // No current item: leaving shows the stored value again and stores nothing.
  mode->SetCurrentIndex(-1);
  mode->SetText("anders");
  ASSERT_TRUE(user.Focus(mode));
  ASSERT_TRUE(user.Focus(type));
  // With no current item, the typed "anders" is thrown away when the combo is left, and the stored
  // value's text comes back.
  EXPECT_STREQ(mode->Text(), MenItem(257));
  EXPECT_EQ(e.SonstigesMode, 1);
  CloseWindow();
  EXPECT_EQ(e.SonstigesMode, 1);
  EXPECT_EQ(e.TlnTyp, 1);
}

// Values the controls cannot show, or show in another form: focused, left and closed
// without an edit, every one stays as it was and no check runs.
TEST_F(ControlTest, ControlsNobodyChangedStoreNothing) {
  NewRecord(14);
  KfgSystemData& s = g_KfgRecord->KfgSystemBlock;
  CTlnEntry& e = *g_KfgRecord->TlnEntries[3];
  e.TlnTyp = 0;
  e.RechteKlasse = 0;
  // Each value here has no item to show it: TlnTyp 0 has none, and SonstigesMode 2 lies past the
  // one item added.
  e.SonstigesMode = 2;
  SetText(s.TlnNumbers[3], "5");  // one digit: refused if it were stored
  char number[11] = "+49 30";
  char outMsn[6] = "";
  char target[3] = "77";  // nobody has it
  auto* type = Put(new CTlnAttrCombo(0, 3, 1, 1, 14, 6, 0, 0));
  for (int men : {190, 191, 192}) type->AddItem(new UIW_STRING(0, 0, 15, MenItem(men)));
  auto* rights = Put(new CTlnAttrCombo(1, 3, 1, 2, 14, 6, 0, 0));
  for (int men : {198, 199}) rights->AddItem(new UIW_STRING(0, 0, 15, MenItem(men)));
  auto* mode = Put(new CTlnAttrCombo(2, 3, 1, 3, 14, 6, 0, 0));
  mode->AddItem(new UIW_STRING(0, 0, 15, MenItem(257)));
  // "+49 30" does not fit the digit mask, yet it is shown as it stands (checked below).
  auto* masked = Put(new CMaskField("RUF", 1, 4, 12, number, "NNNNNNNNNN", 0));
  // A view-only combo whose empty value shows as the "--" default.
  auto* msn = Put(new CStringCombo("OUTMSN", outMsn, 1, 5, 12, 6, 0, nullptr, "--", 0, kit::OF_VIEW_ONLY));
  msn->AddText("301").AddText("302");
  auto* ddi = Put(new CTlnNrCombo(target, 1, 6, 6, 6));
  // The assertions read slot 3, which holds the one-digit "5".
  auto* tln = Put(new CTlnRufField(1, 1, 7, 6, 3, "NN", 0));
  EXPECT_STREQ(type->Text(), "");  // no type stands for 0: shown as none, not as the first
  EXPECT_EQ(type->CurrentItem(), nullptr);
  EXPECT_STREQ(msn->Text(), "--");  // the empty value shows as its default
  EXPECT_STREQ(masked->Text(), "+49 30");
  // type comes twice, so the control focused before it is left too. Every control is entered and
  // left once without an edit.
  for (kit::Object* o : std::vector<kit::Object*>{type, rights, mode, masked, msn, ddi, tln, type})
    ASSERT_TRUE(user.Focus(o));
  CloseWindow();
  EXPECT_EQ(e.TlnTyp, 0);
  EXPECT_EQ(e.RechteKlasse, 0);
  EXPECT_EQ(e.SonstigesMode, 2);
  EXPECT_STREQ(number, "+49 30");
  EXPECT_STREQ(outMsn, "");
  EXPECT_STREQ(target, "77");
  EXPECT_STREQ(s.TlnNumbers[3], "5");
  // No check ran, so no box was shown; Boxes() prints any that were.
  EXPECT_TRUE(Boxes().empty()) << testing::PrintToString(Boxes());
}

// A page that builds its content when shown and drops it, stored, when left.
struct CountedPage : CNotebookPage {
  // Keeps the bound value and a build counter, both owned by the test.
  CountedPage(int* bound, int* built) : CNotebookPage(0, 0, 20, 5, "P"), bound_(bound), built_(built) {}
  // Runs each time the page is shown. It counts the build and returns a fresh two-button group
  // bound to bound_, so anything a user pressed lives only until the page is left.
  UI_WINDOW_OBJECT* BuildContent() override {
    ++*built_;
    auto* g = new CRadioGroup("R", bound_, 2, 1, 1, 18, 3, "", 0, 0);
    g->Add(new CRadioButton(0, "A", 1, 1, 5, "A", kit::BF_RADIO_BUTTON, 0, nullptr, 0));
    g->Add(new CRadioButton(0, "B", 1, 2, 5, "B", kit::BF_RADIO_BUTTON, 0, nullptr, 0));
    return g;
  }
  int* bound_;
  int* built_;
};

TEST_F(ControlTest, NotebookPagesHoldTheirControlsOnlyWhileShown) {
  int first = 0, second = 1, builtFirst = 0, builtSecond = 0;
  auto* nb = Put(new UIW_NOTEBOOK(1, 1, 30, 8));
  auto* p1 = new CountedPage(&first, &builtFirst);
  auto* p2 = new CountedPage(&second, &builtSecond);
  nb->Add(p1);
  nb->Add(p2);
  // Nothing is built until the page gets S_CURRENT.
  p1->Event(UI_EVENT(kit::S_CURRENT));  // the first page is the one on show
  ASSERT_NE(p1->Content(), nullptr);
  // Presses the group's child at index 1; the value reaches first only when the page is left.
  ASSERT_TRUE(user.Press(static_cast<kit::Container*>(p1->Content())->Child(1)));
  nb->ShowPage(1);
  EXPECT_EQ(p1->Content(), nullptr);
  EXPECT_EQ(first, 1);  // stored before it went
  ASSERT_NE(p2->Content(), nullptr);
  nb->ShowPage(0);
  // Showing page 0 again builds its content a second time.
  EXPECT_EQ(builtFirst, 2);
  CloseWindow();
  // Page 2 was built but never pressed, so its value stays 1 through the close.
  EXPECT_EQ(second, 1);
}

}  // namespace
