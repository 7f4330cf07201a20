// Renders a sample kit window with the Qt display into a PNG file (argument 1), for the README.
#include <QApplication>
#include <cstdio>

#include "kit/kit.h"
#include "kit_qt/display.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s out.png\n", argv[0]);
    return 2;
  }
  // The QApplication is built before the display and kit::Application, which both take it as
  // given, and the Fusion style is set before any widget exists.
  QApplication qapp(argc, argv);
  QApplication::setStyle("Fusion");
  kit::qt::QtDisplay display;
  kit::Application app(argc, argv, &display);

  auto* w = new kit::Window(0, 0, 62, 17);
  w->SetTitle("Teilnehmer \xFC" "bersicht");
  auto* menu = new kit::Menu;
  auto* file = new kit::MenuItem("&Datei");
  file->Add(new kit::MenuItem("\xD6" "&ffnen...", 10120));
  menu->Add(file);
  menu->Add(new kit::MenuItem("&Bearbeiten"));
  menu->Add(new kit::MenuItem("&Hilfe"));
  w->Add(menu);
  w->Add(new kit::Prompt(1, 0, "Gr\xF6\xDF" "e:"));
  w->Add(new kit::String(12, 0, 20, "Stra\xDF" "e 7, M\xFCnchen", 30));
  w->Add(new kit::Prompt(1, 1, "Amt:"));
  auto* combo = new kit::ComboBox(12, 1, 20, 5, 0, kit::OF_VIEW_ONLY);
  combo->Add(new kit::String(0, 0, 20, "\xC4" "mter gesperrt"));
  combo->Add(new kit::String(0, 0, 20, "Fernamt"));
  w->Add(combo);
  w->Add(new kit::Button(36, 0, 20, "Z\xE4hler l\xF6schen", kit::BF_CHECK_BOX));
  w->Add(new kit::Button(36, 1, 20, "Geb\xFChren", kit::BF_CHECK_BOX));
  // Children().back() is the "Gebühren" check box added just above, so it is the one drawn ticked.
  static_cast<kit::Button*>(w->Children().back())->SetSelected(true);
  auto* nb = new kit::Notebook(1, 3, 58, 12);
  auto* page1 = new kit::Window(0, 0, 56, 10);
  page1->SetTitle("Rufnummern");
  auto* table = new kit::Table(1, 0, 54, 8, 100);
  auto* header = new kit::TableHeader(54, 1);
  header->Add(new kit::Button(0, 0, 20, "Name"));
  header->Add(new kit::Button(21, 0, 14, "Nummer"));
  table->SetHeader(header);
  // The record is filled once per row on S_FILL_ROW, where e.data is the row's value; SetRows
  // below maps row r to r, so row 3 shows names[3] and "23".
  auto* rec = new kit::TableRecord(54, 1, [](kit::Object* o, const kit::UIEvent& e, kit::EventCode c) -> kit::EventCode {
    if (c != kit::S_FILL_ROW) return 0;
    static const char* names[] = {"B\xFCro M\xFCller", "K\xFC" "che", "Empfang", "Lager S\xFC" "d", "Gesch\xE4" "ftsf\xFChrung"};
    auto* r = static_cast<kit::Container*>(o);
    r->Child(0)->SetText(names[e.data % 5]);
    r->Child(1)->SetText(std::to_string(20 + e.data).c_str());
    return 0;
  });
  rec->Add(new kit::String(0, 0, 20, ""));
  rec->Add(new kit::String(21, 0, 14, ""));
  table->SetRecord(rec);
  table->SetRows(5, [](int r) { return r; });
  page1->Add(table);
  auto* page2 = new kit::Window(0, 0, 56, 10);
  page2->SetTitle("Gruppen");
  nb->Add(page1);
  nb->Add(page2);
  w->Add(nb);
  app.windows().Add(w);
  kit::UIEvent e;
  while (app.events().Get(e, false) == 0) app.Dispatch(e);
  display.Settle();
  // The exit code is 0 only when the image of w was written to the path in argv[1], and 1 when
  // writing failed.
  bool ok = display.SaveImage(w, argv[1]);
  if (!ok) std::fprintf(stderr, "could not write %s\n", argv[1]);
  return ok ? 0 : 1;
}
