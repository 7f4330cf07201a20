// Storage files: finding them, reading them, and what a malformed one says.
#include <cstdlib>
#include <fstream>

#include "kit/encoding.h"
#include "kit_fixture.h"
#include "platform/files.h"
#include "platform/scratch_dir.h"

using namespace kit;

namespace {
// Holds the value of the last object whose stored user function saw a select.
std::string g_pressed;
EventCode PwMenuControl(Object* o, const UIEvent&, EventCode ccode) {
  if (ccode == L_SELECT) g_pressed = std::to_string(o->Value());
  return ccode;
}
EventCode MenuControl(Object* o, const UIEvent&, EventCode ccode) {
  if (ccode == L_SELECT) g_pressed = std::to_string(o->Value());
  return ccode;
}
// Stored windows name their user functions by these strings. The null pair ends the table.
const UserFunctionEntry kFunctions[] = {{"PwMenuControl", &PwMenuControl}, {"MenuControl", &MenuControl}, {nullptr, nullptr}};

struct StorageTest : KitFixture {
  StorageTest() {
    RegisterUserFunctions(kFunctions);
    // Files are looked up only in the test data folder.
    app->searchPath() = SearchPath({CTI_TEST_DATA_DIR});
  }
};
}  // namespace

TEST_F(StorageTest, TablesOutliveTheirFileAndAreMutable) {
  StringTable* msg = nullptr;
  {
    // The Storage closes at the end of this block, but the table it handed out stays valid and is
    // the caller's to delete.
    Storage s("small.dat");
    ASSERT_TRUE(s.Ok()) << s.Error();
    msg = s.LoadStringTable("MSG_TABELLE");
    EXPECT_EQ(s.LoadStringTable("NO_TABLE"), nullptr);
  }
  ASSERT_NE(msg, nullptr);
  EXPECT_STREQ(msg->Item(78), "Die Datei %s existiert bereits.\n\xDC" "berschreiben?");
  EXPECT_STREQ(msg->Item(79), "Preis: 5 \x80, \x84Zitat\x93");
  // A missing item gives a null pointer from Item, while Text gives an empty string for it.
  EXPECT_EQ(msg->Item(2), nullptr);
  EXPECT_STREQ(msg->Text(2), "");
  char* item = msg->Item(1);
  // Item returns a writable pointer into the table's own text, so the change shows on the next
  // read.
  item[0] = 'e';  // changed in the table itself
  EXPECT_STREQ(msg->Item(1), "erster Text");
  delete msg;
}

TEST_F(StorageTest, StoredWindowsCarryNumbersNamesValuesFunctionsAndClasses) {
  Storage s("small.dat");
  // The Window(name) constructor without a storage uses defaultStorage. It is reset at the end so
  // nothing later points at this destroyed s.
  Storage::defaultStorage = &s;
  auto* w = new Window("HAUPTMENUE");
  EXPECT_TRUE(w->StorageError().empty()) << w->StorageError();
  EXPECT_STREQ(w->StringId(), "HAUPTMENUE");
  EXPECT_STREQ(w->Text(), "Hauptmen\xFC");
  auto* combo = dynamic_cast<ComboBox*>(static_cast<Container*>(w->Child(2))->FindChild(3));
  ASSERT_NE(combo, nullptr);
  EXPECT_TRUE(combo->ViewOnly());
  EXPECT_EQ(combo->ItemCount(), 2);
  EXPECT_STREQ(combo->Text(), "COM1");
  auto* menu = dynamic_cast<Menu*>(w->Child(1));
  ASSERT_NE(menu, nullptr);
  ASSERT_NE(menu->FindByValue(10540), nullptr);
  // Choosing the item runs the function the file names for it, which stores that item's value.
  menu->FindByValue(10540)->Choose();
  EXPECT_EQ(g_pressed, "10540");
  int n = 10100;
  EXPECT_NE(menu->Information(I_FIND_NUMBER, &n), nullptr);
  auto* group = static_cast<Group*>(w->FindChild("ports"));
  ASSERT_NE(group, nullptr);
  EXPECT_STREQ(group->Text(), "Anschl\xFC" "sse");
  auto* radio = static_cast<Button*>(group->FindChild(20));
  EXPECT_TRUE(radio->IsRadio() && radio->IsSelected());
  EXPECT_EQ(static_cast<Integer*>(group->FindChild(23))->Get(), 17);
  EXPECT_NE(dynamic_cast<VtList*>(w->FindChild(8)), nullptr);
  EXPECT_NE(dynamic_cast<StatusBar*>(w->FindChild(25)), nullptr);
  delete w;
  Storage::defaultStorage = nullptr;
}

TEST_F(StorageTest, StoredNamesAreTheirOwnTextsNotTheCallersPointer) {
  Storage s("small.dat");
  Window w("WIN_PASS_WORT", &s);
  static const char* kEntry = "ENTRY";
  Object* entry = w.FindChild("entry");
  ASSERT_NE(entry, nullptr);
  // The pointers differ while the texts match, so the window keeps its own copy of the name. The
  // lookup of "entry" also matched the upper-case name.
  EXPECT_NE(entry->StringId(), kEntry);
  EXPECT_STREQ(entry->StringId(), kEntry);
  auto* field = static_cast<String*>(entry);
  EXPECT_EQ(field->MaxLength(), 20);
  EXPECT_EQ(field->Buffer(), nullptr);  // a stored field edits its own text until bound
  field->SetText("0123456789012345678901234");
  // 25 characters are cut to the stored maximum of 20.
  EXPECT_STREQ(field->Text(), "01234567890123456789");
}

TEST_F(StorageTest, MissingFilesAndWindowsAreReported) {
  Storage missing("none.dat");
  EXPECT_FALSE(missing.Ok());
  EXPECT_EQ(missing.Error(), "none.dat: not found");
  Storage s("small.dat");
  Window w("NO_SUCH", &s);
  EXPECT_EQ(w.StorageError(), "small.dat: no window \"NO_SUCH\"");
  EXPECT_EQ(w.Count(), 0);
  // Without any storage the window reports an error; the test does not fix its wording.
  Window none("HAUPTMENUE", static_cast<Storage*>(nullptr));
  EXPECT_FALSE(none.StorageError().empty());
}

TEST_F(StorageTest, SearchPathTakesTheFirstFolderThatHasTheFile) {
  const std::string dir = plat::MakeScratchDir("kit-search-path");
  std::string a = dir + "/a", b = dir + "/b";
  std::system(("mkdir -p " + a + " " + b).c_str());
  std::ofstream(b + "/only_b.dat") << "strings T { 1 \"b\" }\n";
  std::ofstream(a + "/both.dat") << "strings T { 1 \"a\" }\n";
  std::ofstream(b + "/both.dat") << "strings T { 1 \"b\" }\n";
  SearchPath sp({a, b});
  EXPECT_EQ(sp.Find("only_b.dat"), b + "/only_b.dat");
  // both.dat exists in both folders, and a, listed first, wins.
  EXPECT_EQ(sp.Find("both.dat"), a + "/both.dat");
  EXPECT_EQ(sp.Find("nowhere.dat"), "");
  EXPECT_EQ(sp.Find(""), "");

  // The variable holds folders separated by colons. They follow the working folder and the program
  // folder, in the order given.
  setenv("ZINC_PATH", (a + ":" + b).c_str(), 1);
  SearchPath env;
  ASSERT_GE(env.Dirs().size(), 4u);
  EXPECT_EQ(env.Dirs()[0], plat::WorkingDir());
  EXPECT_EQ(env.Dirs()[1], plat::ProgramDir());
  EXPECT_EQ(env.Dirs()[2], a);
  EXPECT_EQ(env.Dirs()[3], b);
  // Removed so that no later test's search path depends on it.
  unsetenv("ZINC_PATH");
}

TEST(StorageText, MalformedFilesGiveFileAndLine) {
  struct Case { const char* text; const char* error; };
  const Case cases[] = {
      {"strings T { 1 \"a\" \n 1 \"b\" }", "x.dat:2: item 1 defined twice"},
      {"strings T {\n 1 \"open", "x.dat:2: text without closing quote"},
      {"strings T { 1 \"a\nb\" }", "x.dat:1: line break inside a text (write \\n)"},
      {"window W {\n UIW_BUTTON { at 1 2 } }", "x.dat:2: 'at' needs a number"},
      {"window W {\n\n colour 3 }", "x.dat:3: unknown attribute 'colour'"},
      {"strings T { 1 \"\xC3\" }", "x.dat:1: text is not UTF-8 or holds a character outside CP1252"},
      {"strings T { 1 \"\xE2\x86\x92\" }", "x.dat:1: text is not UTF-8 or holds a character outside CP1252"},
      {"strings T { 1 \"\\x00\" }", "x.dat:1: \\x00 is not allowed in a text"},
      {"strings T { 99999999999 \"a\" }", "x.dat:1: number too large"},
      {"window W { } window W { }", "x.dat:1: window \"W\" defined twice"},
      {"table T { }", "x.dat:1: expected 'strings' or 'window', found 'table'"},
      {"window W { UIW_GROUP {", "x.dat:1: expected an attribute, an object or '}'"},
      {"@", "x.dat:1: unexpected character '@'"},
  };
  for (const Case& c : cases) {
    auto s = Storage::FromText(c.text, "x.dat");
    EXPECT_FALSE(s->Ok()) << c.text;
    EXPECT_EQ(s->Error(), c.error) << c.text;
  }
  std::string deep = "window W {";
  for (int i = 0; i < 100; ++i) deep += " UIW_GROUP {";
  // A hundred nested groups with none closed must fail rather than load.
  EXPECT_FALSE(Storage::FromText(deep, "x.dat")->Ok());
}

TEST(StorageText, UnknownClassesAndFunctionsFailTheWindowNotTheFile) {
  auto s = Storage::FromText("window W {\n UIW_BUTTON { text \"a\" }\n UIW_WIDGET { }\n}\n"
                             "window V {\n UIW_BUTTON { function NoSuchFn }\n}\n"
                             "window U {\n UIW_PROMPT { UIW_BUTTON { } }\n}\n",
                             "x.dat");
  // The file itself parses. An unknown class or function is found only when its window is loaded,
  // and the error names the line where it appears.
  ASSERT_TRUE(s->Ok()) << s->Error();
  std::string error;
  Window w(0, 0, 1, 1);
  EXPECT_FALSE(s->LoadWindow("W", &w, &error));
  EXPECT_EQ(error, "x.dat:3: unknown class 'UIW_WIDGET'");
  EXPECT_EQ(w.Count(), 0);  // nothing half-built is left
  EXPECT_FALSE(s->LoadWindow("V", &w, &error));
  EXPECT_EQ(error, "x.dat:6: unknown user function 'NoSuchFn'");
  EXPECT_FALSE(s->LoadWindow("U", &w, &error));
  EXPECT_EQ(error, "x.dat:9: UIW_PROMPT cannot hold objects");
}

TEST(StorageText, ProgramClassesComeFromTheObjectTable) {
  struct Special : Button {
    Special() : Button(0, 0, 0, "") {}
  };
  // A factory returns each new object as an Object*. The null pair ends the table.
  static const ClassEntry classes[] = {{"C_SPECIAL", [] { return static_cast<Object*>(new Special()); }},
                                       {nullptr, nullptr}};
  // Once registered, a class name used in a file builds the program's own type.
  RegisterObjectTable(classes);
  auto s = Storage::FromText("window W { C_SPECIAL { id 4 text \"x\" } }", "x.dat");
  Window w("W", s.get());
  EXPECT_NE(dynamic_cast<Special*>(w.FindChild(4)), nullptr);
}

TEST(StorageText, PasswordFieldsKeepTheirTextAndShowItMasked) {
  // sflags 0x08 marks W's first string as a password field. The same flag on a button makes V fail
  // to load.
  auto s = Storage::FromText("window W {\n UIW_STRING { id 5 max 20 sflags 0x08 }\n UIW_STRING { id 6 }\n}\n"
                             "window V {\n UIW_BUTTON { sflags 8 }\n}\n",
                             "x.dat");
  ASSERT_TRUE(s->Ok()) << s->Error();
  Window w("W", s.get());
  auto* secret = dynamic_cast<String*>(w.FindChild(5));
  auto* plain = dynamic_cast<String*>(w.FindChild(6));
  ASSERT_TRUE(secret && plain);
  EXPECT_TRUE(secret->IsPassword());
  EXPECT_FALSE(plain->IsPassword());
  secret->SetText("Gr\xFC\xDF" "e");
  plain->SetText("offen");
  EXPECT_STREQ(secret->Text(), "Gr\xFC\xDF" "e");  // the program reads what was typed
  // Each of the five characters typed shows as one star.
  EXPECT_EQ(secret->ShownText(), "*****");
  EXPECT_EQ(plain->ShownText(), "offen");
  // Clearing the string flags shows the real text again.
  secret->SetStringFlags(0);
  EXPECT_EQ(secret->ShownText(), "Gr\xFC\xDF" "e");

  std::string error;
  Window v(0, 0, 1, 1);
  EXPECT_FALSE(s->LoadWindow("V", &v, &error));
  EXPECT_EQ(error, "x.dat:6: 'sflags' applies only to text fields");
}

TEST(StorageText, DefaultButtonsAreMarkedInTheFile) {
  // The button with value -11, the close value, is found as the cancel button. The one marked
  // default is found as the default button.
  auto s = Storage::FromText("window W {\n UIW_BUTTON { id 3 text \"OK\" value 3 default }\n"
                             " UIW_BUTTON { id 4 text \"Abbruch\" value -11 }\n}\n"
                             "window V {\n UIW_STRING { default }\n}\n",
                             "x.dat");
  ASSERT_TRUE(s->Ok()) << s->Error();
  Window w("W", s.get());
  EXPECT_EQ(DefaultButton(&w), w.FindChild(3));
  EXPECT_EQ(CancelButton(&w), w.FindChild(4));
  std::string error;
  Window v(0, 0, 1, 1);
  EXPECT_FALSE(s->LoadWindow("V", &v, &error));
  EXPECT_EQ(error, "x.dat:6: 'default' applies only to buttons");
}

TEST(StorageText, TheLanguageOfALanguageFileIsItsExtension) {
  const std::pair<const char*, const char*> cases[] = {
      {"Tarvel98.GER", "de"}, {"/opt/x/Tarvel97.GB", "en"}, {"Tarvel98.fra", "fr"}, {"Tarvel98.ITA", "it"},
      {"Tarvel98.NL", "nl"},  {"TarvData.Dat", ""},         {"a.GER/TarvData", ""},  {"GER", ""}};
  // Extensions are matched without regard to case. A path whose only dot is in a folder name, or a
  // name without a dot, gives no language.
  for (const auto& [path, lang] : cases) EXPECT_EQ(LanguageOfFile(path), lang) << path;
}

TEST(StorageText, HeadlessBoxesCanBeEchoedAsOneLine) {
  std::FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  ScriptedMessageBoxes boxes;
  boxes.echo = f;
  boxes.QueueAnswer(Answer::YES);
  // The queued answer is used for the first box. The OK box, with nothing queued, still answers
  // OK.
  EXPECT_EQ(boxes.Show({"Info", "Schlie\xDF" "en?\nJa oder nein", Buttons::YES_NO, Icon::QUESTION}), Answer::YES);
  EXPECT_EQ(boxes.Show({"Fehler", "No TarvData.Dat!", Buttons::OK, Icon::ERROR}), Answer::OK);
  std::rewind(f);
  char buf[256] = {};
  size_t n = std::fread(buf, 1, sizeof buf - 1, f);
  std::fclose(f);
  std::string out(buf, n);
  // No application: the kit names itself. The CP1252 text arrives in UTF-8.
  EXPECT_EQ(out, "kit: Info: Schlie\xC3\x9F" "en? Ja oder nein -> Yes\nkit: Fehler: No TarvData.Dat! -> OK\n");
}

// A file name from the file system is UTF-8; put into a CP1252 text it becomes its CP1252
// letters, and in a UTF-8 log it stays as it was typed. What is no UTF-8 stays as its bytes.
TEST(FileNameText, AFileNamesUtf8BecomesItsCp1252Letters) {
  struct Case {
    const char* name;
    std::string path;
    std::string text;  // CP1252
    std::string log;   // UTF-8
  } cases[] = {
      {"ASCII", "/tmp/anlage.cfg", "/tmp/anlage.cfg", "/tmp/anlage.cfg"},
      {"UTF-8 letters", "/home/j\xC3\xBCrgen/G\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC.cfg", "/home/j\xFCrgen/G\xFC\xDF" "e \x80.cfg",
       "/home/j\xC3\xBCrgen/G\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC.cfg"},
      {"a letter CP1252 lacks", "\xE6\x97\xA5 \xF0\x9F\x93\x81.cfg", "? ?.cfg", "\xE6\x97\xA5 \xF0\x9F\x93\x81.cfg"},
      {"a name in CP1252 bytes", "G\xFCltig.cfg", "G\xFCltig.cfg", "G\xC3\xBCltig.cfg"},
      {"a cut sequence", "G\xC3", "G\xC3", "G\xC3\x83"},
      {"an overlong form", "\xC0\x80", "\xC0\x80", "\xC3\x80\xE2\x82\xAC"},
      {"a surrogate", "\xED\xA0\x80", "\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xE2\x82\xAC"},
      {"unused CP1252 bytes", "\x81\x8D", "\x81\x8D", "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"a C1 control in UTF-8", "\xC2\x81", "?", "\xC2\x81"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FileNameText(c.path), c.text) << c.name;
    // Each path must give both forms. Bytes that are not UTF-8 are kept as they are in the text,
    // while the log reads them as CP1252 letters.
    EXPECT_EQ(FileNameUtf8(c.path), c.log) << c.name;
  }
  // A user's text is CP1252 however its bytes look: "Gru\xDF\x93" is "Gruß“", never one letter.
  EXPECT_EQ(Cp1252ToUtf8("Gru\xDF\x93"), "Gru\xC3\x9F\xE2\x80\x9C");
}
