// Controls: what window code reads back and what a user's choice triggers.
#include "kit_fixture.h"

using namespace kit;
using V = std::vector<std::string>;

namespace {
// Log() is a function-static vector shared by every test, so each test that reads it starts by
// emptying it.
struct Controls : KitFixture {
  Controls() { Log().clear(); }
};
// Records "<text>:<code>" for whichever object's user function ran, then returns the code
// unchanged. Tests can therefore check which controls were notified, in what order, and what a
// caller got back.
EventCode Note(Object* o, const UIEvent&, EventCode ccode) {
  Log().push_back(std::string(o->Text()) + ":" + std::to_string(ccode));
  return ccode;
}
}  // namespace

TEST_F(Controls, ButtonsPressLikeTheirKind) {
  Group g(0, 0, 20, 5, "");
  // r2 gets no user function, so nothing it does can reach the log. The box and r1 use Note.
  auto* box = new Button(1, 1, 3, " ", BF_CHECK_BOX, 1, &Note);
  auto* r1 = new Button(1, 2, 3, "r1", BF_RADIO_BUTTON, 0, &Note);
  auto* r2 = new Button(5, 2, 3, "r2", BF_RADIO_BUTTON);
  g.Add(box).Add(r1).Add(r2);
  // A check box flips on each select. The direct event turns it on, and the Press that follows
  // turns it off again.
  box->Event(UIEvent(L_SELECT));
  EXPECT_TRUE(box->IsSelected());
  box->Press();
  EXPECT_FALSE(box->IsSelected());
  r2->SetSelected(true);
  r1->SetSelected(true);  // set by code: the other keeps its state
  EXPECT_TRUE(r2->IsSelected());
  r1->Press();  // the user's press clears the siblings
  EXPECT_TRUE(r1->IsSelected());
  EXPECT_FALSE(r2->IsSelected());
  // Two entries come from the box (the event and the Press) and one from r1's Press. r1's
  // SetSelected by code called no user function.
  EXPECT_EQ(Log(), (V{" :1002", " :1002", "r1:1002"}));
  box->SetText("<");
  EXPECT_STREQ(box->Text(), "<");
}

TEST_F(Controls, StringsCutToTheirLengthAndEditABoundBuffer) {
  // The initial text is cut to the maximum length of 4 as well, so "123456" is kept as "1234".
  String s(0, 0, 4, "123456", 4);
  EXPECT_STREQ(s.Text(), "1234");
  s.SetText("98765");
  EXPECT_STREQ(s.Text(), "9876");
  char buffer[4] = "12";
  // With OF_NO_ALLOCATE the field edits the caller's array in place. A 4-byte array holds 3
  // letters plus the terminator, matching the length 3 given here, and Text returns that same
  // array.
  String bound(0, 0, 3, buffer, 3, OF_NO_ALLOCATE | OF_BORDER);
  bound.SetText("7890");
  EXPECT_STREQ(buffer, "789");
  EXPECT_EQ(bound.Text(), buffer);
  char code[5] = "";
  String stored(0, 0, 4, "", 20);
  // Binding replaces the length as well as the storage. The later SetText is cut to the bound 4,
  // not to the 20 the field was built with.
  stored.BindBuffer(code, 4);
  stored.SetText("12345");
  EXPECT_STREQ(code, "1234");
}

// What a person types: after SelectAll it replaces the text, else it goes on at the end; a new
// text or the loss of the focus ends the selection.
TEST_F(Controls, TypedKeysReplaceTheSelectedTextOnly) {
  auto* w = new Window(0, 0, 30, 5);
  auto* field = new String(1, 1, 10, "falsch", 8);
  auto* other = new Button(1, 3, 8, "OK");
  w->Add(field);
  w->Add(other);
  // The window must be added and its queued setup delivered before the field can take the focus.
  wm().Add(w);
  RunUntilIdle();
  ASSERT_TRUE(wm().Focus(field));
  // Without a selection, typed keys go on at the end: "falsch" plus "er" gives 8 letters, exactly
  // the field's maximum of 8.
  field->TypeKeys("er");
  EXPECT_STREQ(field->Text(), "falscher");
  field->SelectAll();
  EXPECT_TRUE(field->AllSelected());
  field->TypeKeys("neu");
  EXPECT_STREQ(field->Text(), "neu");
  EXPECT_FALSE(field->AllSelected());
  // "neu" plus "e Worte" would be 10 letters, so the 8-letter maximum keeps "neue Wor".
  field->TypeKeys("e Worte");  // cut to the field's length
  EXPECT_STREQ(field->Text(), "neue Wor");

  field->SelectAll();
  field->SetText("gesetzt");
  field->TypeKeys("!");
  EXPECT_STREQ(field->Text(), "gesetzt!");
  field->SelectAll();
  ASSERT_TRUE(wm().Focus(other));
  EXPECT_FALSE(field->AllSelected());
  // All three SelectAll calls are counted, although typing, SetText and the focus change each
  // ended one of those selections.
  EXPECT_EQ(field->SelectRequests(), 3u);
}

TEST_F(Controls, ComboCurrentItemFollowsFillingTextAndChoice) {
  ComboBox c(0, 0, 20, 6, 0, OF_VIEW_ONLY);
  // The scroll bar becomes a child but not an item. ItemCount reports 2 after the strings are
  // added, and the bar survives ClearItems.
  c.Add(new ScrollBar(ScrollBar::VERTICAL));
  c.Add(new String(0, 0, 15, "COM1", -1, 0, &Note)).Add(new String(0, 0, 15, "COM2", -1, 0, &Note));
  EXPECT_EQ(c.ItemCount(), 2);
  EXPECT_EQ(c.CurrentIndex(), 0);  // the first item is current after filling
  EXPECT_STREQ(c.Text(), "COM1");
  c.SetText("COM2");
  EXPECT_EQ(c.CurrentIndex(), 1);
  // SetText chooses the item whose text matches. "COM9" matches none, so no item is current.
  c.SetText("COM9");
  EXPECT_EQ(c.CurrentItem(), nullptr);
  c.SetCurrentIndex(1);
  c.TypeText("typed");  // view-only: choose only
  EXPECT_STREQ(c.Text(), "COM2");
  EXPECT_FALSE(c.UserChanged());  // only what the program set so far
  // The user's choice sets UserChanged and runs only the chosen item's function. SetText and
  // SetCurrentIndex above notified no item.
  c.ChooseItem(0);
  EXPECT_TRUE(c.UserChanged());
  EXPECT_EQ(Log(), (V{"COM1:1002"}));
  EXPECT_EQ(c.CurrentItem()->Parent(), &c);  // items know their list
  c.ClearItems();
  EXPECT_EQ(c.ItemCount(), 0);
  EXPECT_EQ(c.Count(), 1);  // the scroll bar stays

  // Without OF_VIEW_ONLY, typed text is accepted and counts as a change by the user.
  ComboBox typed(0, 0, 20, 6);
  typed.Add(new String(0, 0, 15, "COM1"));
  EXPECT_FALSE(typed.UserChanged());
  typed.TypeText("COM3");
  EXPECT_TRUE(typed.UserChanged());
}

TEST_F(Controls, FieldsReadBackWhatWasSet) {
  Integer i(0, 0, 5, 12);
  // Leading zeros are read as a plain number: "0042" gives 42.
  i.SetText("0042");
  EXPECT_EQ(i.Get(), 42);
  Date d(0, 0, 10);
  d.Set(29, 2, 2000);
  int dd, mm, yy;
  d.Get(dd, mm, yy);
  // Packs the three parts into one number so a single comparison checks them all: 29*10000 + 2*100
  // + (2000-2000) = 290200. The 29th of February of 2000 must survive as a valid day.
  EXPECT_EQ(dd * 10000 + mm * 100 + (yy - 2000), 290200);
  Time t(0, 0, 5);
  // "7:05" reads back as 7 and 5 (7*100+5 = 705), and the stored text is padded to two-digit
  // hours.
  t.SetText("7:05");
  int h, m;
  t.Get(h, m);
  EXPECT_EQ(h * 100 + m, 705);
  EXPECT_STREQ(t.Text(), "07:05");
}

TEST_F(Controls, LookupsAreCaseInsensitiveAndTakeTheFirstMatch) {
  Window w(0, 0, 10, 10);
  auto* first = new String(0, 0, 5, "");
  auto* second = new String(0, 1, 5, "");
  first->SetStringId("PTT");
  // The two ids differ only in case, so the lookup for "ptt" below must return the first one
  // added.
  second->SetStringId("ptt");
  auto* num = new Integer(0, 2, 5);
  num->SetNumberId(23);
  w.Add(first).Add(second).Add(num);
  w.SetStoredName("TELB_DLG");
  const char* name = "ptt";
  EXPECT_EQ(w.Information(I_FIND_NAME, const_cast<char*>(name)), first);
  EXPECT_EQ(w.FindChild("telb_dlg"), &w);  // itself first
  int n = 23;
  EXPECT_EQ(w.Information(I_FIND_NUMBER, &n), num);
  // The test pins only the ranges: the window's search id lies above 1000, and its field's lies
  // between 0 and 1000, both exclusive.
  EXPECT_GT(w.SearchId(), 1000);
  EXPECT_LT(num->SearchId(), 1000);
  EXPECT_NE(num->SearchId(), 0);
  w.SetTitle("Telefonbuch");
  // Asking for number -5 yields the window's title object, whose text is the title set just
  // before.
  int title = -5;
  EXPECT_STREQ(static_cast<Object*>(w.Information(I_FIND_NUMBER, &title))->Text(), "Telefonbuch");
}

TEST_F(Controls, MenusFindItemsBelowAndGreyedItemsDoNotNotify) {
  Menu bar;
  auto* file = new MenuItem("&Datei", 10100);
  file->SetNumberId(10100);
  auto* sub = new MenuItem("Sprache", 84);
  sub->Add(new MenuItem("Deutsch", 10540, &Note));
  file->Add(new MenuItem("&Neu", 10110, &Note)).Add(sub);
  bar.Add(file);
  // FindByValue searches below submenus: 10540 lies two levels down, under file and then sub.
  ASSERT_NE(bar.FindByValue(10540), nullptr);
  // Choose returns what the item's user function returned, here Note's echo of the code it
  // received.
  EXPECT_EQ(bar.FindByValue(10540)->Choose(), 1002);
  // sub has no user function, so choosing it adds nothing to the log.
  EXPECT_EQ(sub->Choose(), 0);  // opens its submenu
  MenuItem* neu = bar.FindByValue(10110);
  neu->SetSelectable(false);
  // A greyed item answers 0 to a select and never calls its user function.
  EXPECT_EQ(neu->Event(UIEvent(L_SELECT)), 0);
  EXPECT_EQ(Log(), (V{"Deutsch:1002"}));
  // Subtract only unlinks the item, so the test deletes it itself. Afterwards the menu no longer
  // finds its value.
  file->Subtract(neu);
  delete neu;
  EXPECT_EQ(bar.FindByValue(10110), nullptr);
}

TEST_F(Controls, CentringWorksBeforeTheWindowIsAdded) {
  Window w(0, 0, 40, 10);
  wm().Center(&w);
  // Centring needs only the window's size, not the manager: with 80 columns, for example, left is
  // (80-40)/2 = 20.
  EXPECT_EQ(w.GetGeometry().left, (display().ScreenColumns() - 40) / 2);
  Window mini(0, 0, 840, 190, OF_MINICELL);
  wm().Center(&mini);
  // A OF_MINICELL window's width is compared against ten times the column count: with 80 columns,
  // left is (800-840)/2 = -20.
  EXPECT_EQ(mini.GetGeometry().left, (display().ScreenColumns() * 10 - 840) / 2);
}
