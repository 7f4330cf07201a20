/*
 * Tests the phone book dialog CTelbDlg on top of DialogFixture. They cover checking and
 * normalising the entry fields, the add (38), change (14) and delete (15) buttons, column sorting,
 * name search, the save questions asked when the dialog closes, row filling and print lines, the
 * title, the charge program's texts and help, and opening another book. Book, current row, table
 * and file name live in globals (g_TelbBook, g_TelbCurrentRow, g_TelbTable, g_TelbookPath) shared
 * between the dialog and the tests. Message boxes are recorded, and their answers are queued in
 * advance through display.messageBoxes. The file dialog is replaced by a lambda that returns the
 * test's chosen path.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/format.h"
#include "common/object_lookup.h"
#include "dialog_fixture.h"
#include "kit_testing/cpu_time.h"

namespace {

// The own country code 0043 and area code 01 are set so normalisation can be checked against them.
// The file dialog lambda cancels when chosen is empty (clearing the path and returning 0);
// otherwise it copies chosen, cut to size, and returns 1.
struct TelbDlgTest : DialogFixture {
  void SetUp() override {
    DialogFixture::SetUp();
    Load(CtiProgram::Tarvel98);
    std::snprintf(g_EigeneLkz, sizeof g_EigeneLkz, "0043");
    std::snprintf(g_EigeneOkz, sizeof g_EigeneOkz, "01");
    g_TelbDlgProgram.FileDialog = [this](const TelbDialogRequest&, char* path, std::size_t size) {
      if (chosen.empty()) return path[0] = '\0', 0;
      std::snprintf(path, size, "%s", chosen.c_str());
      return 1;
    };
  }
  // The dialog is destroyed before the fixture tears down because closing it can ask to save a
  // changed book. Tests that change the book queue a No for that question before they end.
  void TearDown() override {
    dlg.reset();
    DialogFixture::TearDown();
  }
  // A dialog on a book of these entries (name, country, area, number, speed dial).
  void Open(std::vector<TelbEntry> entries) {
    // A fresh book is filled and marked loaded before the dialog is built, so the dialog opens on
    // these entries with row 0 current when there are any.
    TelbBook& book = CreateTelbBook();
    for (const TelbEntry& e : entries) TelbAppend(book, e);
    book.Loaded = 1;
    dlg = std::make_unique<CTelbDlg>(nullptr, 1);
  }
  // Field ids are 7 for the name, 33 for the number, 35 for the country code, 36 for the area code
  // and 23 for the speed-dial integer.
  void Fill(const char* name, const char* number, const char* lkz, const char* okz, int kwz) {
    FindObjectById(7, dlg.get())->SetText(name);
    FindObjectById(33, dlg.get())->SetText(number);
    FindObjectById(35, dlg.get())->SetText(lkz);
    FindObjectById(36, dlg.get())->SetText(okz);
    dynamic_cast<UIW_INTEGER*>(FindObjectById(23, dlg.get()))->Set(kwz);
  }
  // Searches depth-first through containers and returns the first button whose value matches, or
  // nullptr.
  static UIW_BUTTON* ButtonOf(kit::Object* o, int value) {
    if (auto* b = dynamic_cast<UIW_BUTTON*>(o); b && b->Value() == value) return b;
    if (auto* c = dynamic_cast<kit::Container*>(o))
      for (kit::Object* child : c->Children())
        if (UIW_BUTTON* b = ButtonOf(child, value)) return b;
    return nullptr;
  }
  // ASSERT_NE ends this helper, not the whole test, when no button has the value. The message
  // names the missing value.
  void Press(int value) {
    UIW_BUTTON* b = ButtonOf(dlg.get(), value);
    ASSERT_NE(b, nullptr) << value;
    b->Press();
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    // Lists names in display order through the book's Order array, which sorting rearranges.
    for (int i = 0; i < TelbCount(*g_TelbBook); ++i) names.push_back(g_TelbBook->Order[i]->Name);
    return names;
  }
  std::string Shown(int id) { return FindObjectById(id, dlg.get())->Text(); }
  // An error box shows "Fehler: ", the message, and message 80 on a second line.
  std::string Error(int msg) { return "Fehler: " + Msg(msg) + "\n" + Msg(80); }

  std::unique_ptr<CTelbDlg> dlg;
  std::string chosen;
};


TEST_F(TelbDlgTest, ReadEntryFieldsChecksAndNormalises) {
  struct Case {
    const char *name, *number, *lkz, *okz;
    int kwz;
    int ok;
    const char *storedLkz, *storedOkz, *storedRnr;
    int storedKwz;
    int box;  // the message shown, 0 for none
  };
  // Traced from the cases: "49" and "049" become "0049". The own code "43" and "00" become empty.
  // Speed dials 300 and 99 fall to 0 while 150 is kept. "30" gains a leading 0. An empty area
  // takes the own "01" unless the number starts with 0. Names are trimmed and cut at ';', and
  // spaces leave the number. "12a4" keeps the entry without a number (box 91). A 19-digit number
  // clears both codes and shows message 96 without a second line.
  const Case cases[] = {
      {"Meier", "1234", "49", "30", 150, 1, "0049", "030", "1234", 150, 0},
      {"Meier", "1234", "049", "030", 0, 1, "0049", "030", "1234", 0, 0},
      {"Meier", "1234", "43", "89", 0, 1, "", "089", "1234", 0, 0},  // the own country code
      {"Meier", "1234", "00", "89", 300, 1, "", "089", "1234", 0, 0},
      {"Meier", "1234", "4", "89", 99, 1, "4", "089", "1234", 0, 0},
      {"Meier", "1234", "49", "", 0, 1, "0049", "01", "1234", 0, 0},  // no area: the own one
      {"Meier", "01234", "49", "", 0, 1, "0049", "", "01234", 0, 0},
      {"Meier", "1234", "", "", 0, 1, "", "", "1234", 0, 0},
      {"  Meier ;x", " 12 34 ", "", "", 0, 1, "", "", "1234", 0, 0},
      {"Meier", "12a4", "49", "30", 0, 1, "0049", "030", "", 0, 91},  // kept without number
      {"Meier", "1234567890123456789", "49", "89", 0, 1, "", "", "1234567890123456789", 0, 96},
      {"", "1234", "", "", 0, 0, "", "", "", 0, 87},
      {" ;x", "1234", "", "", 0, 0, "", "", "", 0, 90},
      {"Meier", "", "", "", 0, 0, "", "", "", 0, 91},
      {"Meier", "1234", "4x", "", 0, 0, "", "", "", 0, 91},
      {"Meier", "1234", "", "3a", 0, 0, "", "", "", 0, 81},
      {"Meier", "1234", "", "1234567", 0, 0, "", "", "", 0, 81},
  };
  Open({});
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.name << "/" << c.number << "/" << c.lkz << "/" << c.okz);
    // The box record is cleared so each case sees only the boxes it caused.
    display.messageBoxes.shown.clear();
    Fill(c.name, c.number, c.lkz, c.okz, c.kwz);
    TelbEntry e{};
    EXPECT_EQ(dlg->ReadEntryFields(e), c.ok);
    if (c.box == 96) EXPECT_EQ(Boxes(), std::vector<std::string>{"Fehler: " + Msg(96)});
    else if (c.box) EXPECT_EQ(Boxes(), std::vector<std::string>{Error(c.box)});
    else EXPECT_TRUE(Boxes().empty());
    if (!c.ok) continue;
    EXPECT_STREQ(e.Name, "Meier");
    EXPECT_STREQ(e.Lkz, c.storedLkz);
    EXPECT_STREQ(e.Okz, c.storedOkz);
    EXPECT_STREQ(e.Rnr, c.storedRnr);
    EXPECT_EQ(e.Kwz, c.storedKwz);
  }
}

// Speed dial 150 already belongs to Meier, so the add is refused with message 97. The exact Schulz
// entry is refused with message 98. Neither refusal changes the book or sets Modified.
TEST_F(TelbDlgTest, SpeedDialsAndEntriesAreNotDoubled) {
  Open({MakeTelbEntry("Meier", "", "089", "1234", 150), MakeTelbEntry("Schulz", "", "089", "5555", 0)});
  Fill("Neu", "777", "", "", 150);
  Press(38);
  EXPECT_EQ(Boxes(), std::vector<std::string>{"Fehler: " + Msg(97)});
  Fill("Schulz", "5555", "", "089", 0);
  Press(38);
  EXPECT_EQ(Boxes().back(), "Fehler: " + Msg(98));
  EXPECT_EQ(TelbCount(*g_TelbBook), 2);
  EXPECT_EQ(g_TelbBook->Modified, 0);
  // A change may keep its own speed dial.
  ASSERT_EQ(g_TelbCurrentRow, 0);
  Fill("Meier-Neu", "1234", "", "089", 150);
  Press(14);
  EXPECT_EQ(Names(), (std::vector<std::string>{"Meier-Neu", "Schulz"}));
  EXPECT_EQ(g_TelbBook->Modified, 1);
  // A free speed dial is accepted. The new entry is appended, becomes current row 2 and adds a
  // table row. The queued No then answers the close question.
  Fill("Neu", "777", "", "", 151);
  Press(38);
  EXPECT_EQ(Names(), (std::vector<std::string>{"Meier-Neu", "Schulz", "Neu"}));
  EXPECT_EQ(g_TelbCurrentRow, 2);
  EXPECT_EQ(g_TelbTable->RowCount(), 3);
  display.messageBoxes.QueueAnswer(kit::Answer::NO);
}

// Deleting the only entry leaves no current row, clears the fields and empties the table. Change
// and delete then find no entry and each show an info box, with messages 85 and 86.
TEST_F(TelbDlgTest, DeletingTheLastEntryLeavesNoCurrentRow) {
  Open({MakeTelbEntry("Meier", "", "089", "1234", 0)});
  ASSERT_EQ(g_TelbCurrentRow, 0);
  Press(15);
  EXPECT_EQ(TelbCount(*g_TelbBook), 0);
  EXPECT_EQ(g_TelbCurrentRow, -1);
  EXPECT_EQ(Shown(7), "");
  EXPECT_EQ(g_TelbTable->RowCount(), 0);
  Press(14);
  Press(15);
  const std::string info = "Info: " + Msg(83) + "\n";
  EXPECT_EQ(Boxes(), (std::vector<std::string>{info + Msg(85), info + Msg(86)}));
  // A freed slot is taken again by the next add.
  Fill("Neu", "1", "", "", 0);
  Press(38);
  EXPECT_EQ(Names(), std::vector<std::string>{"Neu"});
  display.messageBoxes.QueueAnswer(kit::Answer::NO);
}

// The first press on 5110 orders names descending (Carl, Berta, anton) and the second ascending,
// comparing without case. The current row follows Berta both times. 5114 gives Carl, Berta, anton
// and leaves g_TelbSortColumn at TELB_SORT_NONE.
TEST_F(TelbDlgTest, EachSortOfAColumnFlipsItsDirectionAndTheSelectionFollows) {
  Open({MakeTelbEntry("Berta", "", "", "2", 120), MakeTelbEntry("anton", "", "", "3", 110), MakeTelbEntry("Carl", "", "", "1", 130)});
  ASSERT_EQ(Shown(7), "Berta");
  Press(5110);
  EXPECT_EQ(Names(), (std::vector<std::string>{"Carl", "Berta", "anton"}));
  EXPECT_EQ(g_TelbCurrentRow, 1);  // still Berta
  Press(5110);
  EXPECT_EQ(Names(), (std::vector<std::string>{"anton", "Berta", "Carl"}));
  Press(5114);
  EXPECT_EQ(Names(), (std::vector<std::string>{"Carl", "Berta", "anton"}));
  EXPECT_EQ(g_TelbSortColumn, TELB_SORT_NONE);
  // A change after the sort changes the entry the fields show.
  Fill("Berta", "22", "", "", 120);
  Press(14);
  EXPECT_STREQ(g_TelbBook->Order[1]->Rnr, "22");
  EXPECT_STREQ(g_TelbBook->Order[0]->Rnr, "1");
  display.messageBoxes.QueueAnswer(kit::Answer::NO);
}

TEST_F(TelbDlgTest, SearchFindsTheFirstNameBeginningWithTheTextIgnoringCase) {
  Open({MakeTelbEntry("Zahn", "", "", "1", 0), MakeTelbEntry("\xC4rzte Nord", "", "", "2", 0), MakeTelbEntry("\xE4rzte S\xFC" "d", "", "", "3", 0)});
  kit::Object* search = FindObjectByName("TELB_EDIT_NAME", dlg.get());
  ASSERT_NE(search, nullptr);
  // Rows 1 and 2 both begin with the text when case is ignored. The first one, row 1, is chosen
  // and its name fills field 7.
  search->SetText("\xE4RZ");
  // The search runs when its user function receives L_SELECT, which the test sends directly.
  search->CallUserFunction(UI_EVENT(kit::L_SELECT, search), kit::L_SELECT);
  EXPECT_EQ(g_TelbCurrentRow, 1);
  EXPECT_EQ(Shown(7), "\xC4rzte Nord");
  search->SetText("zAH");
  search->CallUserFunction(UI_EVENT(kit::L_SELECT, search), kit::L_SELECT);
  EXPECT_EQ(g_TelbCurrentRow, 0);
}

// Each failed save says why and asks again; only the user's No leaves the changes unsaved.
TEST_F(TelbDlgTest, AFailedSaveKeepsTheChangesOnOffer) {
  // The folder does not exist, so every save attempt fails. Deleting the entry makes the book
  // changed, so closing asks to save.
  const std::string path = dir + "/no/such/folder/book.tlb";
  std::snprintf(g_TelbookPath, sizeof g_TelbookPath, "%s", path.c_str());
  Open({MakeTelbEntry("Meier", "", "089", "1234", 0)});
  Press(15);
  display.messageBoxes.shown.clear();
  for (kit::Answer a : {kit::Answer::YES,    // save: the folder is missing
                        kit::Answer::OK,     // the file cannot be made
                        kit::Answer::YES,    // asked again: save again, fails again
                        kit::Answer::OK,
                        kit::Answer::NO})    // asked again: no
    display.messageBoxes.QueueAnswer(a);
  // Destroying the dialog runs the question chain. It must use exactly the five queued answers,
  // leave the book changed and keep its path.
  dlg.reset();
  EXPECT_TRUE(display.messageBoxes.answers.empty());
  EXPECT_EQ(g_TelbBook->Modified, 1);
  EXPECT_STREQ(g_TelbookPath, path.c_str());
  const std::string question = "Info: " + Msg(82) + "\n" + Msg(100);
  const std::string failed = "Info: " + Msg(112) + "\n" + Msg(80);
  EXPECT_EQ(Boxes(), (std::vector<std::string>{question, failed, question, failed, question}));
}

// A book without a file name, saved as the dialog closes, onto a file that is there: the
// question names it; No keeps it byte for byte and the book unsaved, Yes replaces it.
TEST_F(TelbDlgTest, ANewBookReplacesAFileOnlyWhenTheUserAgrees) {
  // An existing file holding "old" is what the file dialog returns. The replace question names
  // only the file name, not the path.
  chosen = dir + "/alt.tlb";
  std::ofstream(chosen, std::ios::binary) << "old";
  const std::string save = "Info: " + Msg(82) + "\n" + Msg(100);
  const std::string replace = "Info: Die Datei alt.tlb existiert bereits. \xDC" "berschreiben?";
  g_TelbookPath[0] = '\0';
  Open({MakeTelbEntry("Meier", "", "089", "1234", 0), MakeTelbEntry("Huber", "", "089", "5678", 0)});
  Press(15);  // deletes the current entry: the book is changed
  for (kit::Answer answer : {kit::Answer::NO, kit::Answer::YES}) {
    SCOPED_TRACE(answer == kit::Answer::NO ? "no" : "yes");
    // The first round's reset destroyed the dialog, so the second round builds a new one on the
    // same unsaved book.
    if (!dlg) dlg = std::make_unique<CTelbDlg>(nullptr, 1);  // the changed book, unsaved
    display.messageBoxes.shown.clear();
    // Yes answers the save question, and then the round's answer goes to the replace question.
    // After No, the save question comes back and takes a third answer, No.
    for (kit::Answer a : {kit::Answer::YES, answer}) display.messageBoxes.QueueAnswer(a);
    if (answer == kit::Answer::NO) display.messageBoxes.QueueAnswer(kit::Answer::NO);  // asked again: no
    dlg.reset();
    EXPECT_TRUE(display.messageBoxes.answers.empty());
    std::ifstream f(chosen, std::ios::binary);
    std::stringstream bytes;
    bytes << f.rdbuf();
    if (answer == kit::Answer::NO) {
      EXPECT_EQ(Boxes(), (std::vector<std::string>{save, replace, save}));
      EXPECT_EQ(bytes.str(), "old");
      EXPECT_EQ(g_TelbBook->Modified, 1);
      EXPECT_STREQ(g_TelbookPath, "");
    } else {
      EXPECT_EQ(Boxes(), (std::vector<std::string>{save, replace}));
      // After Yes, the file holds the formatted book, the changed flag is cleared and the chosen
      // path becomes the book's file name.
      EXPECT_EQ(bytes.str(), FormatTelbFile(*g_TelbBook));
      EXPECT_EQ(g_TelbBook->Modified, 0);
      EXPECT_STREQ(g_TelbookPath, chosen.c_str());
    }
  }
}

TEST_F(TelbDlgTest, RowsShowTheirEntryAndPositionsPastTheBookShowNothing) {
  // Traced: the country code "0049" is shown but "4" is not, the area code "0" shows empty, and
  // speed dial 0 shows empty.
  Open({MakeTelbEntry("Meier", "0049", "0", "1234", 105), MakeTelbEntry("Wien", "4", "01", "98765", 0)});
  EXPECT_EQ(g_TelbTable->FillRow(0), (std::vector<std::string>{"Meier", "0049", "", "1234", "105"}));
  EXPECT_EQ(g_TelbTable->FillRow(1), (std::vector<std::string>{"Wien", "", "01", "98765", ""}));
  kit::TableRecord* record = g_TelbTable->Record();
  // Every cell is set to "x" so any write by the callback for positions past the book or below
  // zero would show.
  for (kit::Object* f : record->Children()) f->SetText("x");
  for (int position : {950, 951, 2, -1}) {
    UI_EVENT fill(kit::S_FILL_ROW, nullptr, record);
    fill.data = position;
    TelbRowCallback(record, fill, kit::S_FILL_ROW);
    EXPECT_STREQ(record->Child(0)->Text(), "x") << position;
  }
  char line[PRINT_LINE_SIZE];
  // The print line keeps the area code "0" that the table row hides. A position past the book
  // gives an empty line, and the header reports 4.
  TelbPrintLine(line, 0);
  EXPECT_STREQ(line, "     Meier                      | 0049 | 0      | 1234         | 105");
  TelbPrintLine(line, 2);
  EXPECT_STREQ(line, "");
  EXPECT_EQ(TelbPrintHeader(nullptr, 0), 4);
}

TEST_F(TelbDlgTest, TheTitleNamesTheFileAfterItsLastSeparator) {
  // The last separator counts whether it is '/' or '\\', and a name without any separator is
  // returned whole.
  EXPECT_STREQ(TelbFileTitle("/home/a/buch.tlb"), "buch.tlb");
  EXPECT_STREQ(TelbFileTitle("C:\\tel\\buch.tlb"), "buch.tlb");
  EXPECT_STREQ(TelbFileTitle("buch.tlb"), "buch.tlb");
}

}  // namespace

namespace {

// The charge program's form: its own message numbers and help context on its storage file.
struct OrlinTelbDlgTest : DialogFixture {};

// In Orlin98 the title uses message 62 with the file name. Deleting from the empty book shows
// messages 64 and 67, column 3's header is message 1, and help opens Orlin98.hlp with context
// 200127.
TEST_F(OrlinTelbDlgTest, UsesTheChargeProgramsTextsAndHelp) {
  Load(CtiProgram::Orlin98);
  CreateTelbBook().Loaded = 1;
  std::snprintf(g_TelbookPath, sizeof g_TelbookPath, "/daten/buch.tlb");
  CTelbDlg dlg(nullptr, 1);
  EXPECT_EQ(std::string(dlg.Text()), FormatChecked(MsgItem(62), {FmtArg("buch.tlb")}));
  auto* remove = dynamic_cast<UIW_BUTTON*>(FindObjectById(15, &dlg));
  ASSERT_NE(remove, nullptr);
  remove->Press();
  EXPECT_EQ(Boxes(), std::vector<std::string>{"Info: " + Msg(64) + "\n" + Msg(67)});
  EXPECT_EQ(std::string(g_TelbTable->Header()->Child(3)->Text()), Msg(1));
  dlg.Event(UI_EVENT(kit::L_HELP, &dlg));
  ASSERT_FALSE(display.help.shown.empty());
  EXPECT_EQ(display.help.shown.back().file, "Orlin98.hlp");
  EXPECT_EQ(display.help.shown.back().context, 200127u);
}

}  // namespace

namespace {

// Another book (menu 10330, 301): a cancelled choice keeps the book the user had, a name that
// does not exist starts a new one, a file that gives no entry leaves the book with its own file.
struct TelbOpenOtherTest : DialogFixture {
  // The book holds one entry and is loaded and changed, and its file name points at alt.tlb. The
  // file dialog lambda cancels when chosen is empty.
  void SetUp() override {
    DialogFixture::SetUp();
    Load(CtiProgram::Tarvel98);
    g_TelbDlgProgram.FileDialog = [this](const TelbDialogRequest&, char* path, std::size_t size) {
      if (chosen.empty()) return path[0] = '\0', 0;
      std::snprintf(path, size, "%s", chosen.c_str());
      return 1;
    };
    TelbAppend(CreateTelbBook(), MakeTelbEntry("Meier", "", "089", "1234", 0));
    g_TelbBook->Loaded = 1;
    g_TelbBook->Modified = 1;
    std::snprintf(g_TelbookPath, sizeof g_TelbookPath, "%s", (dir + "/alt.tlb").c_str());
  }
  std::string chosen;
};

TEST_F(TelbOpenOtherTest, ACancelOrAnUnreadableFileKeepsTheBook) {
  // A cancelled choice returns 0 and keeps the entry, the changed flag and the file name.
  EXPECT_EQ(TelbOpenOther(), 0);
  EXPECT_EQ(TelbCount(*g_TelbBook), 1);
  EXPECT_EQ(g_TelbBook->Modified, 1);
  EXPECT_EQ(std::string(g_TelbookPath), dir + "/alt.tlb");

  // A foreign or empty file is no phone book: one box says so, the book stays.
  std::ofstream(dir + "/fremd.tlb") << "kein Telefonbuch\n";
  std::ofstream(dir + "/leer.tlb") << "";
  for (const std::string& other : {dir + "/fremd.tlb", dir + "/leer.tlb"}) {
    SCOPED_TRACE(other);
    display.messageBoxes.shown.clear();
    chosen = other;
    // Each file that is no phone book returns 1, shows message 111 with its path in a single box,
    // and keeps the old book and file name.
    EXPECT_EQ(TelbOpenOther(), 1);
    ASSERT_EQ(display.messageBoxes.shown.size(), 1u);
    EXPECT_EQ(display.messageBoxes.shown[0].text, FormatChecked(Msg(111).c_str(), {FmtArg(other.c_str())}));
    EXPECT_EQ(TelbCount(*g_TelbBook), 1);
    EXPECT_EQ(std::string(g_TelbookPath), dir + "/alt.tlb");
  }

  // A name that does not exist starts an empty, loaded book under that name.
  chosen = dir + "/neu.tlb";
  EXPECT_EQ(TelbOpenOther(), 1);
  EXPECT_EQ(TelbCount(*g_TelbBook), 0);
  EXPECT_EQ(g_TelbBook->Loaded, 1);
  EXPECT_EQ(std::string(g_TelbookPath), dir + "/neu.tlb");
}

// What is no phone book is refused at once with the file message, in both programs: a named
// pipe (no writer), a folder (not a new book named after it) and a device. The book, its file
// name (the one the settings file keeps) and its changes stay.
TEST_F(TelbOpenOtherTest, WhatIsNoBookIsRefusedAtOnceAndTheBookStays) {
  // A pipe with no writer, a folder and /dev/zero are tried under both programs. Each must give
  // one box with the program's own title and text (21/30 for Orlin98, 103/104 for Tarvel98) and
  // leave the book, its changed flag and its file name as they were.
  ASSERT_EQ(mkfifo((dir + "/pipe.tlb").c_str(), 0600), 0);
  std::filesystem::create_directory(dir + "/ordner.tlb");
  const std::string before = FormatTelbFile(*g_TelbBook);
  const std::string path = g_TelbookPath;
  for (CtiProgram program : {CtiProgram::Tarvel98, CtiProgram::Orlin98}) {
    Load(program);
    const bool orlin = program == CtiProgram::Orlin98;
    for (const std::string& other : {dir + "/pipe.tlb", dir + "/ordner.tlb", std::string("/dev/zero")}) {
      SCOPED_TRACE((orlin ? "Orlin98 " : "Tarvel98 ") + other);
      display.messageBoxes.shown.clear();
      chosen = other;
      // Thread CPU time under one second shows the choice was refused without reading an endless
      // device such as /dev/zero to its end.
      const auto start = kit::test::ThreadCpuTime();
      EXPECT_EQ(TelbOpenOther(), 1);  // the dialog then shows the book kept
      EXPECT_LT(kit::test::ThreadCpuTime() - start, std::chrono::seconds(1));
      ASSERT_EQ(display.messageBoxes.shown.size(), 1u);
      EXPECT_EQ(display.messageBoxes.shown[0].title, Msg(orlin ? 21 : 103));
      EXPECT_EQ(display.messageBoxes.shown[0].text, FormatChecked(Msg(orlin ? 30 : 104).c_str(), {FmtArg(other.c_str())}));
      EXPECT_EQ(FormatTelbFile(*g_TelbBook), before);
      EXPECT_EQ(g_TelbBook->Loaded, 1);
      EXPECT_EQ(g_TelbBook->Modified, 1);
      EXPECT_EQ(g_TelbookPath, path);
    }
  }
}

}  // namespace
