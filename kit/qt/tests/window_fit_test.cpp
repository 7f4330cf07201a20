// What the Qt display lays out can be read: captions fit their controls, containers hold their
// children, siblings do not cover each other, table columns hold their headings and rows. Over
// small windows that show each way it goes wrong, and over every stored window of both programs
// in all five languages.
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableView>

#include "kit/storage.h"
#include "qt_fixture.h"

using namespace kit;

namespace {

std::string Lines(const std::vector<std::string>& faults) {
  std::string s;
  for (const std::string& f : faults) s += "\n  " + f;
  return s;
}

EventCode NoOp(Object*, const UIEvent&, EventCode ccode) { return ccode; }

// A stored window as the program would load it; the user functions it names are no-ops here.
Window* LoadStored(Storage& storage, const std::string& name, std::string& error) {
  const std::string unknown = "unknown user function '";
  for (int tries = 0; tries < 200; ++tries) {
    auto* w = new Window(name.c_str(), &storage);
    error = w->StorageError();
    if (error.empty()) return w;
    delete w;
    size_t at = error.find(unknown);
    size_t end = at == std::string::npos ? at : error.find('\'', at + unknown.size());
    if (end == std::string::npos) return nullptr;
    std::string fn = error.substr(at + unknown.size(), end - at - unknown.size());
    const UserFunctionEntry entries[] = {{fn.c_str(), NoOp}, {nullptr, nullptr}};
    RegisterUserFunctions(entries);
  }
  return nullptr;
}

EventCode FillRow(Object* o, const UIEvent& e, EventCode ccode) {
  if (ccode != S_FILL_ROW) return 0;
  auto* rec = static_cast<Container*>(o);
  rec->Child(0)->SetText("12.11.98 14:05");
  rec->Child(1)->SetText(e.data % 2 ? "0:00:01" : "12:34:56");
  rec->Child(2)->SetText("B\xFCro");
  return 0;
}

}  // namespace

// Grown captions push what stands beside or under them; groups grow to hold their children and
// their title; a combo box shows its longest item. The same window with the display's fitting
// undone is reported, so the check is no formality.
TEST_F(QtFixture, GrownCaptionsPushTheirNeighboursAndGroupsHoldTheirChildren) {
  auto* w = new Window(0, 0, 40, 12);
  auto* prompt = new Prompt(1, 1, 6, "Verbindungsaufbau:");
  auto* field = new String(8, 1, 10, "", 10);
  auto* field2 = new String(8, 2, 10, "", 10);  // the same column moves as one
  auto* group = new Group(1, 3, 14, 3, "Leistungsmerkmale");
  auto* check = new Button(1, 1, 5, "Merkmal 13", BF_CHECK_BOX);
  auto* low = new Button(1, 3, 10, "Merkmal 3", BF_CHECK_BOX);  // one row below the group's bottom
  group->Add(check);
  group->Add(low);
  auto* beside = new Prompt(16, 4, 8, "daneben");
  auto* under = new Button(1, 6, 10, "OK");
  auto* combo = new ComboBox(20, 8, 8, 4);
  combo->Add(new String(0, 0, 0, "aucune fonction", 20));
  combo->Add(new String(0, 0, 0, "CTI", 20));
  for (Object* o : std::initializer_list<Object*>{prompt, field, field2, group, beside, under, combo}) w->Add(o);
  wm().Add(w);
  Run();

  EXPECT_EQ(display->Unreadable(w), std::vector<std::string>{}) << Lines(display->Unreadable(w));
  QWidget* p = display->WidgetOf(prompt);
  EXPECT_GT(display->WidgetOf(field)->x(), p->geometry().right());
  EXPECT_EQ(display->WidgetOf(field2)->x(), display->WidgetOf(field)->x());
  QWidget* g = display->WidgetOf(group);
  EXPECT_GT(display->WidgetOf(beside)->x(), g->geometry().right());
  EXPECT_GT(display->WidgetOf(under)->y(), g->geometry().bottom());
  EXPECT_TRUE(g->rect().contains(display->WidgetOf(low)->geometry()));

  // A caption changed by window code is fitted again, and so is what it pushes.
  prompt->SetText("Verbindungsaufbau und Verbindungsabbau:");
  Run();
  EXPECT_EQ(display->Unreadable(w), std::vector<std::string>{}) << Lines(display->Unreadable(w));

  // Each kind of fault is found when the widgets are put back on their bare cells.
  int cw = display->CellWidth(), ch = display->CellHeight();
  p->setGeometry(cw, ch, 6 * cw, ch);
  display->WidgetOf(low)->move(cw, 3 * ch);
  display->WidgetOf(check)->resize(5 * cw, ch);
  g->setGeometry(cw, 3 * ch, 14 * cw, 3 * ch);
  display->WidgetOf(combo)->resize(8 * cw, ch);
  display->WidgetOf(field)->move(p->x() + 3 * cw, p->y());
  std::string found = Lines(display->Unreadable(w));
  for (const char* what : {"prompt \"Verbindungsaufbau und Verbindungsabbau:\": caption cut",
                           "check box \"Merkmal 13\": caption cut", "check box \"Merkmal 3\": reaches out of its container",
                           "group \"Leistungsmerkmale\": title cut", "text \"aucune fonction\" cut",
                           "prompt \"Verbindungsaufbau und Verbindungsabbau:\" and field overlap"})
    EXPECT_NE(found.find(what), std::string::npos) << what << " not in" << found;
}

// Columns hold their heading and the rows shown (a date with its time, a duration); the last
// column takes the width the window has to spare, also when the person widens the window.
// A window inside a window scrolls only along its own scroll bars: one without them (a tool bar,
// a page) holds what it has, one with a horizontal bar (a grid) scrolls that way only, and does
// not widen when a box in it gets its one-character focus mark. A group drawn over its siblings'
// cells holds them when they grow.
TEST_F(QtFixture, WindowsScrollAlongTheirScrollBarsAndFramesHoldWhatTheyFrame) {
  auto* w = new Window(0, 0, 84, 30);
  auto* bar = new Window(0, 0, 40, 3);  // the group reaches to the bar's last line
  bar->Add(new Group(0, 0, 40, 3, "Ansicht"));
  w->Add(bar);
  auto* grid = new Window(1, 4, 20, 3, OF_BORDER);
  std::vector<Button*> boxes;
  for (int c = 0; c < 12; ++c) {
    boxes.push_back(new Button(1 + 5 * c, 1, 4, " ", BF_CHECK_BOX));
    grid->Add(boxes.back());
  }
  grid->Add(new ScrollBar(ScrollBar::HORIZONTAL));
  w->Add(grid);
  w->Add(new Group(1, 9, 22, 6, "S01"));
  auto* combo = new ComboBox(12, 10, 10, 4, 0, OF_VIEW_ONLY);
  combo->Add(new String(0, 0, 30, "ein sehr langer Eintrag", -1));
  w->Add(combo);
  w->Add(new Group(24, 9, 22, 6, "S02"));
  wm().Add(w);
  Run();
  auto* barArea = Widget<QScrollArea>(bar);
  auto* gridArea = Widget<QScrollArea>(grid);
  ASSERT_TRUE(barArea && gridArea);
  EXPECT_FALSE(barArea->horizontalScrollBar()->isVisible());
  EXPECT_FALSE(barArea->verticalScrollBar()->isVisible());
  EXPECT_TRUE(gridArea->horizontalScrollBar()->isVisible());
  EXPECT_FALSE(gridArea->verticalScrollBar()->isVisible());
  EXPECT_GE(gridArea->viewport()->height(), display->WidgetOf(boxes[0])->geometry().bottom() + 1);
  const QRect before = gridArea->geometry(), boxNext = display->WidgetOf(boxes[1])->geometry();
  boxes[0]->SetText("<");
  Run();
  EXPECT_EQ(gridArea->geometry(), before);
  EXPECT_EQ(display->WidgetOf(boxes[1])->geometry(), boxNext);
  std::vector<std::string> faults = display->Unreadable(w);
  EXPECT_TRUE(faults.empty()) << Lines(faults);
  wm().Close(w);
  Run();
}

TEST_F(QtFixture, TableColumnsFitTheirContentAndTheLastTakesTheRest) {
  auto* w = new Window(0, 0, 70, 12);
  auto* t = new Table(1, 1, 67, 8, 0);
  auto* h = new TableHeader(67, 1);
  h->Add(new Button(0, 0, 4, "Datum"));
  h->Add(new Button(5, 0, 3, "Dauer"));
  h->Add(new Button(9, 0, 4, "Umleitung bei besetzt"));
  t->SetHeader(h);
  auto* rec = new TableRecord(67, 1, FillRow);
  rec->Add(new String(0, 0, 4, "", 20));
  rec->Add(new String(5, 0, 3, "", 20));
  rec->Add(new String(9, 0, 4, "", 20));
  t->SetRecord(rec);
  t->SetRows(30, [](int r) { return r; });
  w->Add(t);
  wm().Add(w);
  Run();
  EXPECT_EQ(display->Unreadable(w), std::vector<std::string>{}) << Lines(display->Unreadable(w));
  auto* view = Widget<QTableView>(t);
  ASSERT_NE(view, nullptr);
  auto spare = [view] {
    int used = 0;
    for (int c = 0; c < 3; ++c) used += view->columnWidth(c);
    return view->viewport()->width() - used;
  };
  EXPECT_EQ(spare(), 0);
  int last = view->columnWidth(2), before = view->width();
  QWidget* top = display->WidgetOf(w);
  top->resize(top->width() + 200, top->height());
  Run();
  EXPECT_EQ(view->width(), before + 200);
  EXPECT_EQ(view->columnWidth(2), last + 200);
  EXPECT_EQ(spare(), 0);
}

// Every stored window of both programs, in every language.
TEST_F(QtFixture, EveryStoredWindowCanBeReadInEveryLanguage) {
  const char* files[] = {"Tarvel98.GER", "Tarvel97.GB",     "Tarvel98.FRA",     "Tarvel98.ITA",     "Tarvel98.NL",
                         "ORLIN98.GER.DAT", "ORLIN98.GB.DAT", "ORLIN98.FRA.DAT", "ORLIN98.ITA.DAT", "ORLIN98.NL.DAT"};
  for (const char* file : files) {
    Storage storage((std::string(CTI_PROGRAM_DIR) + "/" + file).c_str());
    ASSERT_TRUE(storage.Ok()) << file << ": " << storage.Error();
    ASSERT_FALSE(storage.WindowNames().empty()) << file;
    for (const std::string& name : storage.WindowNames()) {
      SCOPED_TRACE(std::string(file) + " " + name);
      std::string error;
      Window* w = LoadStored(storage, name, error);
      ASSERT_NE(w, nullptr) << error;
      wm().Add(w);
      Run();
      std::vector<std::string> faults = display->Unreadable(w);
      EXPECT_TRUE(faults.empty()) << file << " " << name << ":" << Lines(faults);
      wm().Close(w);
      Run();
    }
  }
}
