// The project file (read, written back, its faults) and the project window: adding, changing,
// deleting, sorting and what closing it does with the file.
#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "charge_evaluation/list_windows.h"
#include "charge_evaluation/project_dlg.h"
#include "charge_evaluation/projects.h"
#include "charge_fixture.h"
#include "common/format.h"
#include "common/object_lookup.h"
#include "kit_testing/user.h"
#include "platform/files.h"

namespace chargetest {
namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

const char kF7[] =
    "[Projekte V2.0]\n- Kommentar\n7;Kantine;\n012;  Werkstatt  ;\n5;Alt;\n5;Neu;\n1000;Zu gross;\nabc\n[Ende]\n999;nie gelesen;\n";

struct Projects : ChargeTest {
  void SetUp() override {
    ChargeTest::SetUp();
    ClearProjects();
    g_PrjFile[0] = '\0';
    std::snprintf(g_TelbookPath, sizeof g_TelbookPath, "%s", "/telefon/buch.tlb");
  }
  void TearDown() override {
    plat::SetFileSystem(nullptr);
    ClearProjects();
    g_PrjFile[0] = '\0';
    g_TelbookPath[0] = '\0';
    ChargeTest::TearDown();
  }
  std::string Put(const std::string& name, const std::string& bytes) {
    std::string path = dir + "/" + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  void UseFile(const std::string& path) { std::snprintf(g_PrjFile, sizeof g_PrjFile, "%s", path.c_str()); }
  // "number name" of the used slots in number order.
  std::vector<std::string> Listed() {
    std::vector<std::string> out;
    for (int i = 0; i < PRJ_COUNT; ++i)
      if (g_PrjTable.Entries[i].Number != PRJ_FREE) out.push_back(std::to_string(i) + " " + g_PrjTable.Entries[i].Name);
    return out;
  }
  std::vector<std::string> Rows() {
    std::vector<std::string> out;
    for (int r = 0; g_ProjectDlg && r < g_ProjectDlg->Table->RowCount(); ++r) {
      auto t = g_ProjectDlg->Table->FillRow(r);
      out.push_back(t[0] + " " + t[1]);
    }
    return out;
  }
  std::string Msg(int n) { return MsgItem(n); }
  std::string Msg(int n, const std::string& path) { return FormatChecked(MsgItem(n), {FmtArg(path)}); }

  // The window on a loaded file.
  void OpenOn(const std::string& text) {
    UseFile(Put("p.prj", text));
    ASSERT_EQ(ReadProjectFile(), 1);
    OpenProjectDlg(g_MainWindow);
    user.RunUntilIdle();
    ASSERT_NE(g_ProjectDlg, nullptr);
  }
  void Enter(const std::string& name, int number) {
    user.Type(FindObjectById(9, g_ProjectDlg), name);
    user.Type(FindObjectById(8, g_ProjectDlg), std::to_string(number));
  }
  void Press(int id) { ASSERT_TRUE(user.Press(FindObjectById(id, g_ProjectDlg))) << user.lastError; }
  void Close(kit::Answer a) {
    display.messageBoxes.QueueAnswer(a);
    user.CloseBox(g_ProjectDlg);
    user.RunUntilIdle();
  }
  kit::test::User user;
};

// F7: comments, leading zeros, blanks, a later line of the same number, a number too big, a
// line without two ';', the end line; written back in number order.
TEST_F(Projects, F7ReadsAndWritesBackInNumberOrder) {
  const std::string path = Put("f7.prj", kF7);
  UseFile(path);
  ASSERT_EQ(ReadProjectFile(), 1);
  EXPECT_EQ(Listed(), (std::vector<std::string>{"5 Neu", "7 Kantine", "12 Werkstatt"}));
  EXPECT_EQ(g_PrjTable.Count, 3);
  EXPECT_EQ(g_PrjLoaded, 1);
  EXPECT_EQ(Boxes(), (std::vector<std::string>{FormatChecked(MsgItem(MSG_PRJ_BAD_LINE), {FmtArg(8)}) + "\n\n" + Msg(103)}));
  ASSERT_EQ(WriteProjectFile(), 1);
  EXPECT_EQ(ReadFile(path), "[Projekte V2.0]\n005;Neu;\n007;Kantine;\n012;Werkstatt;\n[Ende]\n");
  // What was written reads back to the same table and bytes.
  ASSERT_EQ(ReadProjectFile(), 1);
  EXPECT_EQ(Listed(), (std::vector<std::string>{"5 Neu", "7 Kantine", "12 Werkstatt"}));
  EXPECT_EQ(FormatProjectFile(g_PrjTable), ReadFile(path));
}

// Lines the reader takes or leaves (below the head line).
TEST_F(Projects, LinesTakenAndLeft) {
  const std::string over(257, 'x');
  struct Case {
    std::string lines;
    std::vector<std::string> want;
    int bad;
  } cases[] = {
      {"7;Kantine;\n", {"7 Kantine"}, 0},
      {"7;Kantine;\r\n8;Lager;\r\n", {"7 Kantine", "8 Lager"}, 0},
      {"1000;Zu gross;\n999;Letztes;\n", {"999 Letztes"}, 0},
      {"65543;Umlauf;\n", {}, 0},                       // no project 7 by a 16-bit wrap
      {"abc;x;\n;leer;\n", {}, 0},                      // no leading digits: no project 0
      {"5;Alt;\n5;;\n", {"5 Alt"}, 0},                  // an empty name keeps the former
      {"3;Vierzehn Zeichen;\n", {"3 Vierzehn Zeic"}, 0},  // cut to 13, then trimmed
      {"3;  Werkstatt  ;\n", {"3 Werkstatt"}, 0},
      {"4;nur ein Feld\n", {}, 1},
      {"1;" + over + "9;Rest;\n2;b;\n", {"2 b"}, 1},  // the rest of a long line is no line
      {"2;b;\x1A" "3;c;\n", {"2 b"}, 0},              // Ctrl-Z ends the text
  };
  for (const Case& c : cases) {
    CPrjTable table;
    const PrjReadResult r = ParseProjectText("[Projekte V2.0]\n" + c.lines, table);
    std::vector<std::string> got;
    for (int i = 0; i < PRJ_COUNT; ++i)
      if (table.Entries[i].Number != PRJ_FREE) got.push_back(std::to_string(i) + " " + table.Entries[i].Name);
    if (c.lines.find('\x1A') != std::string::npos) {
      // Text mode is the file reader's: the same through a file.
      UseFile(Put("z.prj", "[Projekte V2.0]\n" + c.lines));
      ReadProjectFile();
      got = Listed();
    }
    EXPECT_EQ(got, c.want) << c.lines;
    EXPECT_EQ(static_cast<int>(r.BadLines.size()), c.bad) << c.lines;
    EXPECT_EQ(table.Count, CountProjects(table)) << c.lines;
  }
}

// A file that cannot be opened, one with another head and one with nothing usable: their
// messages, and the path is forgotten.
TEST_F(Projects, UnusableFilesForgetThePath) {
  struct Case {
    std::string name;
    std::string text;  // "" = no file
    int result;
    std::vector<int> msgs;
  } cases[] = {
      {"fehlt.prj", "", 0, {MSG_PRJ_CANNOT_OPEN}},
      {"kopf.prj", "[Telefonbuch]\n7;Kantine;\n", 1, {MSG_PRJ_NOT_A_FILE, MSG_NOTHING_USABLE}},
      {"nichts.prj", "\n", 1, {MSG_PRJ_NOT_A_FILE, MSG_NOTHING_USABLE}},  // one empty line
      {"leer.prj", "[Projekte V2.0]\n- nur Kommentar\n1000;x;\n", 1, {MSG_NOTHING_USABLE}},
  };
  for (const Case& c : cases) {
    display.messageBoxes.shown.clear();
    const std::string path = c.text.empty() ? dir + "/" + c.name : Put(c.name, c.text);
    UseFile(path);
    EXPECT_EQ(ReadProjectFile(), c.result) << c.name;
    std::vector<std::string> want;
    for (int m : c.msgs) want.push_back(m == MSG_NOTHING_USABLE ? Msg(m) : Msg(m, path));
    EXPECT_EQ(Boxes(), want) << c.name;
    EXPECT_STREQ(g_PrjFile, "") << c.name;
    EXPECT_EQ(g_PrjLoaded, 0) << c.name;
  }
}

// A layer that refuses every open for writing, as a read-only file or folder does.
struct ReadOnly : plat::FileSystem {
  int Open(const char* path, int flags, mode_t mode) override {
    if ((flags & O_ACCMODE) != O_RDONLY || (flags & O_CREAT)) {
      errno = EACCES;
      return -1;
    }
    return plat::FileSystem::Open(path, flags, mode);
  }
};

// A project file that may only be read is read, and its path kept.
TEST_F(Projects, ReadOnlyFileIsRead) {
  UseFile(Put("nurlesen.prj", "[Projekte V2.0]\n7;Kantine;\n"));
  ReadOnly layer;
  plat::SetFileSystem(&layer);
  EXPECT_EQ(ReadProjectFile(), 1);
  EXPECT_EQ(Listed(), std::vector<std::string>{"7 Kantine"});
  EXPECT_NE(g_PrjFile[0], '\0');
  EXPECT_TRUE(Boxes().empty());
}

// Adding: a number or an exact name that exists is refused, a name differing in case is not,
// nor is a ';' in a name taken.
TEST_F(Projects, AddRefusesDoublesAndSemicolons) {
  OpenOn("[Projekte V2.0]\n7;Kantine;\n");
  struct Case {
    const char* name;
    int number;
    int msg;  // 0: taken
  } cases[] = {
      {"Lager", 7, MSG_PRJ_DOUBLE},       {"Kantine", 8, MSG_PRJ_DOUBLE}, {"kantine", 8, 0},
      {"Halle;2", 9, MSG_PRJ_NAME_SEMICOLON}, {"   ", 9, MSG_NAME_EMPTY}, {"Neu", 1500, 0},  // 1500 -> 0
  };
  for (const Case& c : cases) {
    display.messageBoxes.shown.clear();
    Enter(c.name, c.number);
    Press(PRJ_BUTTON_ADD);
    if (c.msg == 0) {
      EXPECT_TRUE(Boxes().empty()) << c.name;
    } else {
      ASSERT_EQ(Boxes().size(), 1u) << c.name;
      EXPECT_EQ(Boxes()[0].rfind(Msg(c.msg), 0), 0u) << c.name << ": " << Boxes()[0];
    }
  }
  EXPECT_EQ(Listed(), (std::vector<std::string>{"0 Neu", "7 Kantine", "8 kantine"}));
  EXPECT_EQ(g_PrjTable.Count, 3);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"000 Neu", "007 Kantine", "008 kantine"}));
  EXPECT_EQ(g_PrjChanged, 1);
}

// Each header press flips its column: the first on the number lists descending numbers, the
// first on the name ascending names (bytes: capitals before small letters).
TEST_F(Projects, SortDirections) {
  OpenOn("[Projekte V2.0]\n3;alpha;\n5;Neu;\n7;Kantine;\n12;Werkstatt;\n");
  EXPECT_EQ(Rows(), (std::vector<std::string>{"003 alpha", "005 Neu", "007 Kantine", "012 Werkstatt"}));
  Press(PRJ_SORT_BY_NUMBER);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"012 Werkstatt", "007 Kantine", "005 Neu", "003 alpha"}));
  Press(PRJ_SORT_BY_NAME);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"007 Kantine", "005 Neu", "012 Werkstatt", "003 alpha"}));
  Press(PRJ_SORT_BY_NAME);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"003 alpha", "012 Werkstatt", "005 Neu", "007 Kantine"}));
  Press(PRJ_SORT_BY_NUMBER);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"003 alpha", "005 Neu", "007 Kantine", "012 Werkstatt"}));
  EXPECT_EQ(g_PrjChanged, 0);  // sorting changes no project
}

// A change keeps the changed project chosen, so a second change edits it again and the count
// stays right; a delete chooses and shows the first project listed.
TEST_F(Projects, ChangeAndDeleteActOnWhatIsShown) {
  OpenOn("[Projekte V2.0]\n3;Alpha;\n5;Neu;\n7;Kantine;\n");
  display.messageBoxes.shown.clear();
  Press(PRJ_BUTTON_CHANGE);
  EXPECT_EQ(Boxes(), std::vector<std::string>{Msg(MSG_NO_ROW_CHOSEN) + "\n" + Msg(MSG_CHOOSE_TO_CHANGE)});
  ASSERT_TRUE(user.ChooseRow(g_ProjectDlg->Table, 1));
  EXPECT_STREQ(FindObjectById(9, g_ProjectDlg)->Text(), "Neu");
  Enter("Neu", 6);
  Press(PRJ_BUTTON_CHANGE);
  Enter("Neuer", 8);
  Press(PRJ_BUTTON_CHANGE);
  EXPECT_EQ(Listed(), (std::vector<std::string>{"3 Alpha", "7 Kantine", "8 Neuer"}));
  EXPECT_EQ(g_PrjTable.Count, 3);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"003 Alpha", "007 Kantine", "008 Neuer"}));
  Press(PRJ_BUTTON_DELETE);
  EXPECT_EQ(Listed(), (std::vector<std::string>{"3 Alpha", "7 Kantine"}));
  EXPECT_EQ(g_PrjCurrent, 3);
  EXPECT_STREQ(FindObjectById(9, g_ProjectDlg)->Text(), "Alpha");
  Press(PRJ_BUTTON_DELETE);
  Press(PRJ_BUTTON_DELETE);
  EXPECT_TRUE(Listed().empty());
  EXPECT_EQ(g_PrjCurrent, PRJ_NONE);
  display.messageBoxes.shown.clear();
  Press(PRJ_BUTTON_DELETE);  // nothing left: no box
  EXPECT_TRUE(Boxes().empty());
}

// Closing with changes: Yes writes, No reads the file again, Yes without a project left deletes it.
TEST_F(Projects, ClosingWritesRereadsOrDeletes) {
  OpenOn("[Projekte V2.0]\n7;Kantine;\n");
  const std::string path = g_PrjFile;
  Enter("Lager", 9);
  Press(PRJ_BUTTON_ADD);
  Close(kit::Answer::NO);
  EXPECT_EQ(g_ProjectDlg, nullptr);
  EXPECT_EQ(Listed(), std::vector<std::string>{"7 Kantine"});
  EXPECT_EQ(g_PrjChanged, 0);
  EXPECT_EQ(display.messageBoxes.shown.back().text, Msg(MSG_ASK_SAVE_PROJECTS) + "\n" + Msg(MSG_ASK_SECOND_LINE));

  OpenProjectDlg(g_MainWindow);  // loaded: no file dialog
  EXPECT_TRUE(display.fileDialogs.asked.empty());
  Enter("Lager", 9);
  Press(PRJ_BUTTON_ADD);
  Close(kit::Answer::YES);
  EXPECT_EQ(ReadFile(path), "[Projekte V2.0]\n007;Kantine;\n009;Lager;\n[Ende]\n");
  EXPECT_EQ(g_PrjChanged, 0);

  OpenProjectDlg(g_MainWindow);
  ASSERT_TRUE(user.ChooseRow(g_ProjectDlg->Table, 0));
  Press(PRJ_BUTTON_DELETE);
  Press(PRJ_BUTTON_DELETE);
  Close(kit::Answer::YES);
  EXPECT_FALSE(plat::FileExists(path));
  EXPECT_STREQ(g_PrjFile, "");
  EXPECT_EQ(g_PrjLoaded, 0);
}

// A write that fails (a read-only folder) says so and keeps the changed table: the next
// closing offers again.
TEST_F(Projects, FailedWriteKeepsTheChanges) {
  OpenOn("[Projekte V2.0]\n7;Kantine;\n");
  const std::string path = g_PrjFile;
  Enter("Lager", 9);
  Press(PRJ_BUTTON_ADD);
  ReadOnly layer;
  plat::SetFileSystem(&layer);
  display.messageBoxes.shown.clear();
  Close(kit::Answer::YES);
  EXPECT_EQ(Boxes().back(), Msg(MSG_PRJ_CANNOT_CREATE, path));
  EXPECT_EQ(Listed(), (std::vector<std::string>{"7 Kantine", "9 Lager"}));
  EXPECT_EQ(g_PrjChanged, 1);
  EXPECT_EQ(ReadFile(path), "[Projekte V2.0]\n7;Kantine;\n");
  plat::SetFileSystem(nullptr);
  OpenProjectDlg(g_MainWindow);
  Close(kit::Answer::YES);
  EXPECT_EQ(ReadFile(path), "[Projekte V2.0]\n007;Kantine;\n009;Lager;\n[Ende]\n");
  EXPECT_EQ(g_PrjChanged, 0);

  // Emptied, the file is deleted; a file that cannot be deleted says so and keeps the path
  // and the flag (no folder keeps root from deleting: a file of the system's own).
  OpenProjectDlg(g_MainWindow);
  ASSERT_TRUE(user.ChooseRow(g_ProjectDlg->Table, 0));
  Press(PRJ_BUTTON_DELETE);
  Press(PRJ_BUTTON_DELETE);
  ASSERT_EQ(Listed(), std::vector<std::string>{});
  UseFile("/proc/version");
  display.messageBoxes.shown.clear();
  Close(kit::Answer::YES);
  EXPECT_EQ(Boxes().back(), Msg(MSG_PRJ_CANNOT_CREATE, "/proc/version"));
  EXPECT_STREQ(g_PrjFile, "/proc/version");
  EXPECT_EQ(g_PrjChanged, 1);
}

// The first open asks for the file on "PrjFile" alone; a name that is not there yet opens an
// empty table and is written when the window closes; a cancelled dialog opens nothing.
TEST_F(Projects, FileDialogChoosesANewProjectFile) {
  display.fileDialogs.QueueCancel();
  OpenProjectDlg(g_MainWindow);
  EXPECT_EQ(g_ProjectDlg, nullptr);
  // A path longer than can be kept is no cancel: it is named as a file that cannot be opened.
  const std::string tooLong = dir + "/" + std::string(sizeof g_PrjFile, 'x') + ".prj";
  display.fileDialogs.QueuePath(tooLong);
  display.messageBoxes.shown.clear();
  OpenProjectDlg(g_MainWindow);
  EXPECT_EQ(g_ProjectDlg, nullptr);
  EXPECT_EQ(Boxes(), std::vector<std::string>{FormatChecked(MsgItem(MSG_PRJ_CANNOT_OPEN), {FmtArg(tooLong)}, 256)});
  EXPECT_STREQ(g_PrjFile, "");
  const std::string path = dir + "/neu.prj";
  display.fileDialogs.QueuePath(path);
  OpenProjectDlg(g_MainWindow);
  ASSERT_NE(g_ProjectDlg, nullptr);
  ASSERT_EQ(display.fileDialogs.asked.size(), 3u);
  EXPECT_EQ(display.fileDialogs.asked[2].title, Msg(MSG_PRJ_TITLE_OPEN));
  EXPECT_FALSE(display.fileDialogs.asked[2].mustExist);
  EXPECT_EQ(display.fileDialogs.asked[2].filter.rfind("Projekt Files (*.prj)|*.prj", 0), 0u);
  EXPECT_EQ(g_PrjFile, path);
  EXPECT_STREQ(g_TelbookPath, "/telefon/buch.tlb");
  EXPECT_EQ(Rows(), std::vector<std::string>{});
  Enter("Kantine", 7);
  Press(PRJ_BUTTON_ADD);
  Close(kit::Answer::YES);
  EXPECT_EQ(ReadFile(path), "[Projekte V2.0]\n007;Kantine;\n[Ende]\n");
  EXPECT_EQ(g_PrjLoaded, 1);
}

// A chosen file that is no project file is forgotten: the projects added then are saved under
// a name asked for at closing; cancelled, they stay for the next closing.
TEST_F(Projects, UnreadFileAsksForANameWhenSaving) {
  const std::string other = Put("telefon.tlb", "[Telefonbuch]\nA;;;1;0;\n");
  display.fileDialogs.QueuePath(other);
  OpenProjectDlg(g_MainWindow);
  ASSERT_NE(g_ProjectDlg, nullptr);
  EXPECT_STREQ(g_PrjFile, "");
  Enter("Kantine", 7);
  Press(PRJ_BUTTON_ADD);
  display.fileDialogs.QueueCancel();
  Close(kit::Answer::YES);
  EXPECT_EQ(g_PrjChanged, 1);
  EXPECT_EQ(Listed(), std::vector<std::string>{"7 Kantine"});
  const std::string path = dir + "/neu.prj";
  display.fileDialogs.QueuePath(path);
  OpenProjectDlg(g_MainWindow);
  Close(kit::Answer::YES);
  ASSERT_EQ(display.fileDialogs.asked.size(), 3u);
  EXPECT_TRUE(display.fileDialogs.asked[2].save);
  EXPECT_EQ(display.fileDialogs.asked[2].title, Msg(MSG_PRJ_TITLE_SAVE));
  EXPECT_EQ(ReadFile(path), "[Projekte V2.0]\n007;Kantine;\n[Ende]\n");
  EXPECT_EQ(ReadFile(other), "[Telefonbuch]\nA;;;1;0;\n");
  EXPECT_EQ(g_PrjChanged, 0);
}

// The name asked for when saving is that of a file that is there: the question names it; No
// keeps it byte for byte and the changes for the next closing, Yes writes the projects there.
TEST_F(Projects, TheSaveDialogReplacesAFileOnlyWhenTheUserAgrees) {
  const std::string other = Put("telefon.tlb", "[Telefonbuch]\nA;;;1;0;\n");
  display.fileDialogs.QueuePath(other);
  OpenProjectDlg(g_MainWindow);
  ASSERT_NE(g_ProjectDlg, nullptr);
  Enter("Kantine", 7);
  Press(PRJ_BUTTON_ADD);
  for (kit::Answer answer : {kit::Answer::NO, kit::Answer::YES}) {
    SCOPED_TRACE(answer == kit::Answer::NO ? "no" : "yes");
    if (!g_ProjectDlg) OpenProjectDlg(g_MainWindow);
    display.messageBoxes.shown.clear();
    display.fileDialogs.QueuePath(other);
    display.messageBoxes.QueueAnswer(kit::Answer::YES);  // save the projects
    Close(answer);                                       // replace the file
    ASSERT_EQ(Shown().size(), 2u);
    EXPECT_EQ(Shown()[1], Msg(22, "telefon.tlb"));
    if (answer == kit::Answer::NO) {
      EXPECT_EQ(ReadFile(other), "[Telefonbuch]\nA;;;1;0;\n");
      EXPECT_EQ(g_PrjChanged, 1);
      EXPECT_STREQ(g_PrjFile, "");
    } else {
      EXPECT_EQ(ReadFile(other), "[Projekte V2.0]\n007;Kantine;\n[Ende]\n");
      EXPECT_EQ(g_PrjChanged, 0);
    }
  }
}

TEST_F(Projects, LoadedAtStartWhenTheFileIsThere) {
  UseFile(dir + "/nicht-da.prj");
  LoadProjectsAtStart(g_MainWindow);
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(g_PrjFile, dir + "/nicht-da.prj");  // kept: a new file of that name comes later
  UseFile(Put("da.prj", "[Projekte V2.0]\n7;Kantine;\n"));
  LoadProjectsAtStart(g_MainWindow);
  EXPECT_EQ(Listed(), std::vector<std::string>{"7 Kantine"});
}

// Projects added in the window name the project column of the charge list read from the
// exchange afterwards; a project without a name shows its number.
TEST_F(Projects, AddedProjectsNameTheChargeListColumn) {
  for (int i = 0; i < 2; ++i) {
    sim::SimCharge c = Charge(i);
    c.project = i == 0 ? 7 : 12;
    exchange.AddCharge(0, c);
  }
  const int portPrj = g_PortPrj;
  g_PortPrj = 0;
  display.fileDialogs.QueuePath(dir + "/neu.prj");
  OpenProjectDlg(g_MainWindow);
  ASSERT_NE(g_ProjectDlg, nullptr);
  Enter("Kantine", 7);
  Press(PRJ_BUTTON_ADD);
  Close(kit::Answer::YES);
  StartDde();
  ASSERT_TRUE(RunRead(104));
  ASSERT_TRUE(Pump([] { return g_GebTable != nullptr; }));
  std::vector<std::string> column;
  for (int r = 0; r < g_GebTable->RowCount(); ++r) column.push_back(g_GebTable->FillRow(r).at(1));
  std::sort(column.begin(), column.end());
  EXPECT_EQ(column, (std::vector<std::string>{"012", "Kantine"}));
  g_PortPrj = portPrj;
}

}  // namespace
}  // namespace chargetest
