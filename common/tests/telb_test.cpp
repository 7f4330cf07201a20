#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cerrno>

#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "common/settings.h"
#include "common/telb_book.h"
#include "platform/files.h"
#include "platform/scratch_dir.h"

namespace {

// A folder of its own for each caller, removed when the test program ends.
std::string TempDir() { return plat::MakeScratchDir("telb-test"); }

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

const std::string kF3 =
    "[Telefonbuch]\n"
    "Meier;049;30;1234;101;\n"
    "Schulz ; ;89;555666;0;\n"
    "Notruf;;;110;;\n"
    "Wien Buero;043;1;98765;299;\n"
    "Pizza;;;0301234;7;\n"
    "- Kommentarzeile;a;b;c;d;\n"
    "Zentrale;;30;12**;0;\n"
    "zu wenig;felder;1;\n"
    "[Ende Telefonbuch]\n";

const std::string kF4 =
    "[Telefonbuch]\n"
    "Pizza;;;0301234;0;\n"
    "Notruf;;30;110;0;\n"
    "Meier;;30;1234;101;\n"
    "Zentrale;;30;12**;0;\n"
    "Schulz;;89;555666;0;\n"
    "Wien Buero;043;1;98765;299;\n"
    "[Ende Telefonbuch]\n";

struct Recorder {
  std::vector<TelbNotice> notices;
  TelbReport report() {
    return [this](const TelbNotice& n) { notices.push_back(n); };
  }
  std::vector<int> boxes() const {
    std::vector<int> msgs;
    for (auto& n : notices)
      if (n.kind != TelbNotice::SkippedLine) msgs.push_back(n.Msg);
    return msgs;
  }
  std::vector<int> skippedLines() const {
    std::vector<int> lines;
    for (auto& n : notices)
      if (n.kind == TelbNotice::SkippedLine) lines.push_back(n.Line);
    return lines;
  }
};

class Telb : public ::testing::Test {
 protected:
  void SetUp() override {
    g_CtiProgram = CtiProgram::Tarvel98;
    std::strcpy(g_EigeneLkz, "0049");
    std::strcpy(g_EigeneOkz, "030");
    book = std::make_unique<TelbBook>();
    ClearTelb(*book);
  }
  void TearDown() override { g_CtiProgram = CtiProgram::Tarvel98; }

  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (int i = 0; i < TelbCount(*book); ++i) names.push_back(book->Order[i]->Name);
    return names;
  }

  std::unique_ptr<TelbBook> book;
  Recorder rec;
};

TelbEntry Entry(const char* name, const char* rnr, int kwz = 0) {
  TelbEntry e{};
  std::strcpy(e.Name, name);
  std::strcpy(e.Rnr, rnr);
  e.Kwz = kwz;
  return e;
}

}  // namespace

TEST_F(Telb, LoadsParsesSortsAndSavesByteForByte) {
  ASSERT_EQ(LoadTelbText(*book, kF3, "/t/a.tlb", rec.report()), 6);
  EXPECT_EQ(book->Loaded, 1);
  EXPECT_EQ(book->Modified, 0);
  EXPECT_EQ(Names(), (std::vector<std::string>{"Pizza", "Notruf", "Meier", "Zentrale", "Schulz",
                                               "Wien Buero"}));
  struct Want {
    const char *lkz, *okz, *rnr;
    int kwz;
  } want[] = {{"", "", "0301234", 0},     {"", "030", "110", 0},  {"", "030", "1234", 101},
              {"", "030", "12**", 0},     {"", "089", "555666", 0}, {"0043", "01", "98765", 299}};
  for (int i = 0; i < 6; ++i) {
    const TelbEntry& e = *book->Order[i];
    EXPECT_STREQ(e.Lkz, want[i].lkz) << e.Name;
    EXPECT_STREQ(e.Okz, want[i].okz) << e.Name;
    EXPECT_STREQ(e.Rnr, want[i].rnr) << e.Name;
    EXPECT_EQ(e.Kwz, want[i].kwz) << e.Name;
  }
  EXPECT_TRUE(rec.boxes().empty());
  EXPECT_EQ(rec.skippedLines(), std::vector<int>{9});  // "zu wenig;felder;1;" lacks a field

  EXPECT_EQ(FormatTelbFile(*book), kF4);
  std::string path = TempDir() + "/b.tlb";
  ASSERT_EQ(SaveTelbFile(*book, path, rec.report()), 1);
  std::string bytes;
  ASSERT_TRUE(plat::ReadWholeFile(path, bytes));
  EXPECT_EQ(bytes, kF4);

  // The saved file loads into the same book again.
  TelbBook again;
  ASSERT_EQ(LoadTelbFile(again, path, rec.report()), 6);
  EXPECT_EQ(FormatTelbFile(again), kF4);
}

TEST_F(Telb, CrLfAndCtrlZReadLikeTheWindowsFile) {
  std::string crlf;
  for (char c : kF3) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  crlf += "\x1A" "Spaet;;;999;;\r\n";
  ASSERT_EQ(LoadTelbText(*book, crlf, "a.tlb", rec.report()), 6);
  EXPECT_EQ(FormatTelbFile(*book), kF4);
}

TEST_F(Telb, BadLinesLoadWithoutCorruptingTheBook) {
  std::string longLine = "Lang;;;4711;;" + std::string(300, 'x') + "Phantom;;;4712;;";
  std::string file = "[Telefonbuch]\n"
                     ";;;555;0;\n"           // empty name: still an entry of the user's book
                     "   ;;;556;0;\n"        // blanks only
                     + longLine + "\n" +     // the rest of a long line is no entry of its own
                     "Kurz;;;4713\n"         // a field missing
                     "Ok;;;4714;;\n"
                     "[Project 1]\n"
                     "[Ende Telefonbuch]\n";
  ASSERT_EQ(LoadTelbText(*book, file, "a.tlb", rec.report()), 4);
  EXPECT_EQ(Names(), (std::vector<std::string>{"Lang", "Ok", "", ""}));
  EXPECT_EQ(rec.skippedLines(), (std::vector<int>{4, 5}));
  // The nameless entries survive the next save.
  const std::string saved = FormatTelbFile(*book);
  EXPECT_NE(saved.find("\n;;30;555;0;\n;;30;556;0;\n"), std::string::npos) << saved;
  // Free means not in the book, so a nameless entry in use is never handed out as free.
  TelbEntry* free = TelbFreeEntry(*book);
  for (int i = 0; i < TelbCount(*book); ++i) EXPECT_NE(book->Order[i], free);
}

TEST_F(Telb, FailedLoadsLeaveTheBookAsItWas) {
  ASSERT_EQ(LoadTelbText(*book, kF3, "a.tlb", rec.report()), 6);
  book->Modified = 1;
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<int> boxes;
  } cases[] = {
      {"no head", "Telefonbuch\nMeier;;;1;;\n", {111}},  // one box: no phone book
      {"an empty file", "", {111}},
      {"no entry", "[Telefonbuch]\n[Ende Telefonbuch]\n", {106}},
  };
  for (auto& c : cases) {
    rec.notices.clear();
    EXPECT_EQ(LoadTelbText(*book, c.bytes, "a.tlb", rec.report()), 0) << c.what;
    EXPECT_EQ(rec.boxes(), c.boxes) << c.what;
    EXPECT_EQ(TelbCount(*book), 6) << c.what;
    EXPECT_EQ(book->Modified, 1) << c.what;
  }
  rec.notices.clear();
  EXPECT_EQ(LoadTelbFile(*book, "/nonexistent/a.tlb", rec.report()), 0);
  ASSERT_EQ(rec.boxes(), std::vector<int>{104});
  EXPECT_EQ(rec.notices[0].TitleMsg, 103);
  EXPECT_EQ(rec.notices[0].Path, "/nonexistent/a.tlb");
  EXPECT_EQ(TelbCount(*book), 6);

  // A read that fails half-way loads nothing of what it read: the file message, the book kept.
  struct SecondReadFails : plat::FileSystem {
    int reads = 0;
    ssize_t Read(int fd, void* b, size_t n) override {
      if (++reads == 2) {
        errno = EIO;
        return -1;
      }
      return FileSystem::Read(fd, b, n);
    }
  } fs;
  std::string file = "[Telefonbuch]\n";
  while (file.size() < 100000) file += "Neu;;;" + std::to_string(file.size()) + ";;\n";
  const std::string path = TempDir() + "/halb.tlb";
  WriteFile(path, file + "[Ende Telefonbuch]\n");
  rec.notices.clear();
  plat::SetFileSystem(&fs);
  bool unreadable = false;
  EXPECT_EQ(LoadTelbFile(*book, path, rec.report(), &unreadable), 0);
  plat::SetFileSystem(nullptr);
  EXPECT_TRUE(unreadable);
  EXPECT_EQ(rec.boxes(), std::vector<int>{104});
  EXPECT_EQ(TelbCount(*book), 6);
  EXPECT_EQ(book->Modified, 1);
}

// The end line is missing: what the file holds is loaded, and one box tells how much and that
// the file is cut short. Read from a file and from its text alike, in either program.
TEST_F(Telb, ABookWithoutItsEndLineLoadsWhatItHoldsAndSaysSo) {
  struct Case {
    const char* what;
    std::string bytes;
    int entries;
    std::vector<int> boxes;  // Tarvel98's numbers
  } cases[] = {
      {"no end line", "[Telefonbuch]\nMeier;;;1;;\nSchulz;;;2;;\n", 2, {871}},
      {"cut inside a line", "[Telefonbuch]\r\nMeier;;;1;;\r\nSchu", 1, {871}},
      {"cut at Ctrl-Z", "[Telefonbuch]\nMeier;;;1;;\n\x1A[Ende Telefonbuch]\n", 1, {871}},
      {"the end line", kF4, 6, {}},
      {"the end line without its LF", "[Telefonbuch]\nMeier;;;1;;\n[Ende Telefonbuch]", 1, {}},
      {"lines after the end line", "[Telefonbuch]\nMeier;;;1;;\n[Ende Telefonbuch]\nSpaet;;;3;;\n", 2, {}},
      {"only the head", "[Telefonbuch]\n", 0, {106}},  // nothing loaded: that box alone
  };
  const std::string path = TempDir() + "/kurz.tlb";
  for (CtiProgram program : {CtiProgram::Tarvel98, CtiProgram::Orlin98}) {
    g_CtiProgram = program;
    const bool orlin = program == CtiProgram::Orlin98;
    for (const Case& c : cases) {
      for (bool fromFile : {false, true}) {
        SCOPED_TRACE(std::string(c.what) + (fromFile ? " from the file" : " from the text") + (orlin ? " Orlin98" : ""));
        ClearTelb(*book);
        rec.notices.clear();
        WriteFile(path, c.bytes);
        const int n = fromFile ? LoadTelbFile(*book, path, rec.report()) : LoadTelbText(*book, c.bytes, path, rec.report());
        EXPECT_EQ(n, c.entries);
        EXPECT_EQ(TelbCount(*book), c.entries);
        std::vector<int> want;
        for (int m : c.boxes) want.push_back(TelbMsg(m));
        EXPECT_EQ(rec.boxes(), want);
        if (!c.boxes.empty() && c.boxes[0] == 871) {
          const TelbNotice& cutShort = rec.notices.back();
          EXPECT_EQ(cutShort.kind, TelbNotice::CutShort);
          EXPECT_EQ(cutShort.Msg, orlin ? 986 : 871);
          EXPECT_EQ(cutShort.Count, c.entries);
          EXPECT_EQ(cutShort.Path, path);
          EXPECT_EQ(book->Loaded, 1);
        }
      }
    }
  }
}

// A book is read a line at a time, however large its file: the first 950 entries are kept, a
// line longer than 259 characters gives its first 259, and nothing is refused for its size.
TEST_F(Telb, ABookOfAnySizeIsReadALineAtATime) {
  std::string file = "[Telefonbuch]\nLang;;;4711;101" + std::string(3u << 20, '9') + ";\n";
  for (int i = 0; i < 951; ++i) file += "N" + std::to_string(i) + ";;;" + std::to_string(1000 + i) + ";;\n";
  file += "[Ende Telefonbuch]\n";
  ASSERT_GT(file.size(), 3u << 20);
  const std::string path = TempDir() + "/gross.tlb";
  WriteFile(path, file);
  ASSERT_EQ(LoadTelbFile(*book, path, rec.report()), 950);
  EXPECT_EQ(rec.boxes(), std::vector<int>{760});  // the rest not kept: below
  EXPECT_EQ(rec.skippedLines(), (std::vector<int>{2, 952}));  // the long line cut, the 951st entry
  char text[25] = "4711";
  const int at = FindTelbNameByNumber(*book, text, sizeof text, 1);
  ASSERT_GE(at, 0);
  EXPECT_STREQ(text, "Lang");
  EXPECT_EQ(book->Order[at]->Kwz, 0);  // its speed dial, cut, is no index
}

// At start a book the settings name but that cannot be reached keeps its name (the settings
// go on naming it) and stays unloaded; a file that is no book loses it.
TEST_F(Telb, AtStartABookThatCannotBeReachedKeepsItsName) {
  TelbBook& global = CreateTelbBook();
  const std::string dir = TempDir();
  ASSERT_EQ(mkfifo((dir + "/pipe.tlb").c_str(), 0600), 0);
  ASSERT_EQ(mkdir((dir + "/ordner.tlb").c_str(), 0700), 0);
  WriteFile(dir + "/fremd.tlb", "kein Telefonbuch\n");
  struct Case {
    std::string path;
    std::vector<int> boxes;
    bool keepsName;
  } cases[] = {
      {dir + "/pipe.tlb", {104}, true},
      {dir + "/ordner.tlb", {104}, true},
      {"/dev/zero", {104}, true},
      {dir + "/fehlt.tlb", {}, true},
      {dir + "/fremd.tlb", {111}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    ClearTelb(global);
    rec.notices.clear();
    std::snprintf(g_TelbookPath, sizeof g_TelbookPath, "%s", c.path.c_str());
    LoadTelbAtStart(rec.report());
    EXPECT_EQ(rec.boxes(), c.boxes);
    EXPECT_EQ(std::string(g_TelbookPath), c.keepsName ? c.path : "");
    EXPECT_EQ(global.Loaded, 0);
  }
  g_TelbookPath[0] = '\0';
}

// A book of more than 950 entries loads its first 950 and says how many the file holds: the
// rest is not kept, and a save would write the book without it.
TEST_F(Telb, AtMost950EntriesAndTheRestIsToldAbout) {
  std::string file = "[Telefonbuch]\n";
  for (int i = 0; i < 1200; ++i) file += "N" + std::to_string(i) + ";;;" + std::to_string(i) + ";;\n";
  file += "[Ende Telefonbuch]\n";
  for (CtiProgram program : {CtiProgram::Tarvel98, CtiProgram::Orlin98}) {
    SCOPED_TRACE(program == CtiProgram::Orlin98 ? "Orlin98" : "Tarvel98");
    g_CtiProgram = program;
    ClearTelb(*book);
    rec.notices.clear();
    ASSERT_EQ(LoadTelbText(*book, file, "a.tlb", rec.report()), 950);
    ASSERT_EQ(rec.boxes(), std::vector<int>{program == CtiProgram::Orlin98 ? 987 : 760});
    const TelbNotice& n = rec.notices.back();
    EXPECT_EQ(n.kind, TelbNotice::TooMany);
    EXPECT_EQ(n.Count, 950);
    EXPECT_EQ(n.Total, 1200);
    EXPECT_EQ(n.Path, "a.tlb");
    EXPECT_EQ(rec.skippedLines(), std::vector<int>{952});
    std::set<std::string> names;
    for (int i = 0; i < TelbCount(*book); ++i) names.insert(book->Order[i]->Name);
    EXPECT_EQ(names.count("N949"), 1u);  // the first 950 of the file
    EXPECT_EQ(names.count("N950"), 0u);
  }
  g_CtiProgram = CtiProgram::Tarvel98;
  // Exactly 950: nothing to tell.
  file = "[Telefonbuch]\n";
  for (int i = 0; i < 950; ++i) file += "N" + std::to_string(i) + ";;;" + std::to_string(i) + ";;\n";
  file += "[Ende Telefonbuch]\n";
  ClearTelb(*book);
  rec.notices.clear();
  ASSERT_EQ(LoadTelbText(*book, file, "a.tlb", rec.report()), 950);
  EXPECT_TRUE(rec.notices.empty());
  EXPECT_EQ(TelbFreeEntry(*book), nullptr);
  EXPECT_EQ(TelbAppend(*book, Entry("X", "1")), -1);
  TelbRemove(*book, 0);
  EXPECT_EQ(TelbCount(*book), 949);
  EXPECT_NE(TelbFreeEntry(*book), nullptr);
  EXPECT_EQ(TelbAppend(*book, Entry("X", "1")), 949);
}

TEST_F(Telb, NumberLookup) {
  ASSERT_EQ(LoadTelbText(*book, kF4, "a.tlb", rec.report()), 6);
  struct Case {
    const char* dialled;
    int addOwnArea;
    int position;
    const char* text;
  } cases[] = {
      {"1234", 1, 0, "Pizza"},            // "" + "0301234" equals "030" + "1234"
      {"1299", 1, 3, "Zentrale-99"},      // two '*' take the last two dialled digits
      {"0043198765", 0, 5, "Wien Buero"},  // second digit '0': country + area + number
      {"110", 1, 1, "Notruf"},
      {"555666", 1, -1, "555666"},  // no match: the text stays, without the own area code
      {"030110", 0, 1, "Notruf"},
      {"", 1, -1, ""},
  };
  for (auto& c : cases) {
    char text[25];
    std::strcpy(text, c.dialled);
    EXPECT_EQ(FindTelbNameByNumber(*book, text, sizeof text, c.addOwnArea), c.position)
        << c.dialled;
    EXPECT_STREQ(text, c.text) << c.dialled;
  }

  // A name too long for the suffix is shown alone; two-character numbers compare alone.
  ClearTelb(*book);
  book->Loaded = 1;
  TelbAppend(*book, Entry("Ein sehr langer Name xyz", "71**"));
  TelbEntry internal = Entry("Pforte", "11");
  std::strcpy(internal.Okz, "030");
  TelbAppend(*book, internal);
  char text[25] = "0307123";
  EXPECT_EQ(FindTelbNameByNumber(*book, text, sizeof text, 0), -1);  // "71**" has no area code
  std::strcpy(text, "712");
  EXPECT_EQ(FindTelbNameByNumber(*book, text, sizeof text, 0), -1);  // shorter than "**" + 2
  std::strcpy(text, "7123");
  EXPECT_EQ(FindTelbNameByNumber(*book, text, sizeof text, 0), 0);
  EXPECT_STREQ(text, "Ein sehr langer Name xyz");
  std::strcpy(text, "11");
  EXPECT_EQ(FindTelbNameByNumber(*book, text, sizeof text, 0), 1);
  EXPECT_STREQ(text, "Pforte");
  std::strcpy(text, "03011");
  EXPECT_EQ(FindTelbNameByNumber(*book, text, sizeof text, 0), -1);

  book->Loaded = 0;
  std::strcpy(text, "11");
  EXPECT_EQ(FindTelbNameByNumber(*book, text, sizeof text, 0), -1);
}

TEST_F(Telb, NumberCompareSortAndTextTests) {
  struct Case {
    const char *a, *b;
    int before;
  } cases[] = {
      {"030", "110", 1},          {"110", "030", 0},
      {"12", "1234", 1},          {"1234", "12", 1},  // equal over the shorter length
      {"12**", "1234", 1},        {"", "5", 1},
      {"55", "4x", 0},            {"123456789012", "123456789013", 1},
      {"123456789013", "123456789012", 0},
      {"09999999999", "10000000000", 1},  // long numbers: any smaller digit counts as before
      {"10000000000", "09999999999", 1},
      {"1999999999", "1999999998", 0},
  };
  for (auto& c : cases) EXPECT_EQ(CompareDialNumbers(c.a, c.b), c.before) << c.a << " " << c.b;

  // Equal prefixes keep their order.
  book->Loaded = 1;
  for (auto [n, r] : {std::pair{"c", "55"}, {"a", "12"}, {"b", "1234"}, {"d", "12"}})
    TelbAppend(*book, Entry(n, r));
  SortTelbByNumber(*book, 1);
  EXPECT_EQ(Names(), (std::vector<std::string>{"c", "a", "b", "d"}));
  SortTelbByNumber(*book, 3);
  EXPECT_EQ(Names(), (std::vector<std::string>{"a", "b", "d", "c"}));

  EXPECT_EQ(IsAllDigits(""), 1);
  EXPECT_EQ(IsAllDigits("0123"), 1);
  EXPECT_EQ(IsAllDigits("12a"), 0);
  struct Wild {
    const char* in;
    const char* out;
    int ok;
  } wild[] = {{" 12 3** ", "123**", 1}, {"12*3", "12*3", 0}, {"**", "**", 1}, {"1a", "1a", 0}};
  for (auto& w : wild) {
    char text[16];
    std::strcpy(text, w.in);
    EXPECT_EQ(IsWildcardNumber(text), w.ok) << w.in;
    EXPECT_STREQ(text, w.out);
  }
}

TEST_F(Telb, GlobalBookPathAndDialogs) {
  TelbBook& global = CreateTelbBook();
  ClearTelb(global);
  std::string dir = TempDir();

  // At start: a missing file gives a cleared book, an existing one is loaded.
  std::snprintf(g_TelbookPath, sizeof g_TelbookPath, "%s/none.tlb", dir.c_str());
  LoadTelbAtStart(rec.report());
  EXPECT_EQ(global.Loaded, 0);
  EXPECT_TRUE(rec.notices.empty());
  std::string path = dir + "/book.tlb";
  WriteFile(path, kF4);
  std::snprintf(g_TelbookPath, sizeof g_TelbookPath, "%s", path.c_str());
  LoadTelbAtStart(rec.report());
  EXPECT_EQ(TelbCount(global), 6);
  char text[25] = "110";
  EXPECT_EQ(FindTelbNameByNumber(text, sizeof text, 1), 1);

  // A failed load empties the path.
  ClearTelb(global);
  std::snprintf(g_TelbookPath, sizeof g_TelbookPath, "%s/bad.tlb", dir.c_str());
  WriteFile(g_TelbookPath, "nothing\n");
  EXPECT_EQ(LoadTelbFile(rec.report()), 0);
  EXPECT_STREQ(g_TelbookPath, "");

  // Save as: cancelled keeps the old path and saves nothing; chosen saves under the new name.
  ASSERT_EQ(LoadTelbText(global, kF4, "x", rec.report()), 6);
  std::strcpy(g_TelbookPath, "/old/path.tlb");
  std::vector<TelbDialogRequest> asked;
  auto cancel = [&](const TelbDialogRequest& r, char*, std::size_t) {
    asked.push_back(r);
    return 0;
  };
  EXPECT_EQ(SaveTelbAs(cancel, rec.report()), 0);
  EXPECT_STREQ(g_TelbookPath, "/old/path.tlb");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_FALSE(asked[0].Open);
  EXPECT_EQ(asked[0].TitleMsg, 107);
  EXPECT_EQ(asked[0].DefaultExt, "tlb");
  ASSERT_EQ(asked[0].Filters.size(), 3u);
  EXPECT_EQ(asked[0].Filters[0].second, "*.tlb");
  std::string newPath = dir + "/new.tlb";
  auto choose = [&](const TelbDialogRequest&, char* buf, std::size_t size) {
    EXPECT_STREQ(buf, "");  // the save dialog starts without a name
    std::snprintf(buf, size, "%s", newPath.c_str());
    return 1;
  };
  EXPECT_EQ(SaveTelbAs(choose, rec.report()), 1);
  EXPECT_EQ(std::string(g_TelbookPath), newPath);
  std::string bytes;
  ASSERT_TRUE(plat::ReadWholeFile(newPath, bytes));
  EXPECT_EQ(bytes, kF4);

  // Opening a name that does not exist starts an empty book.
  auto openMissing = [&](const TelbDialogRequest&, char* buf, std::size_t size) {
    std::snprintf(buf, size, "%s/fresh.tlb", dir.c_str());
    return 1;
  };
  EXPECT_EQ(TelbFileDialog(1, 2, openMissing), 1);
  EXPECT_EQ(TelbCount(global), 0);

  // Orlin98 asks with its own message numbers.
  g_CtiProgram = CtiProgram::Orlin98;
  EXPECT_EQ(TelbDialogFor(1, 2).TitleMsg, 93);
  EXPECT_EQ(TelbDialogFor(0, 4).TitleMsg, 94);
  EXPECT_EQ(TelbDialogFor(0, 4).Filters[0].second, "*.prj");
  EXPECT_EQ(TelbDialogFor(0, 4).DefaultExt, "prj");
  ClearTelb(global);
  g_TelbookPath[0] = '\0';
}

TEST_F(Telb, SaveFailuresAreReportedWithEachProgramsNumbers) {
  ASSERT_EQ(LoadTelbText(*book, kF4, "x", rec.report()), 6);
  for (CtiProgram program : {CtiProgram::Tarvel98, CtiProgram::Orlin98}) {
    g_CtiProgram = program;
    rec.notices.clear();
    EXPECT_EQ(SaveTelbFile(*book, "/nonexistent/dir/a.tlb", rec.report()), 0);
    ASSERT_EQ(rec.notices.size(), 1u);
    const TelbNotice& n = rec.notices[0];
    EXPECT_EQ(n.kind, TelbNotice::InfoMessage);
    bool orlin = program == CtiProgram::Orlin98;
    EXPECT_EQ(n.Msg, orlin ? 98 : 112);
    EXPECT_EQ(n.Msg2, orlin ? 39 : 80);
    EXPECT_FALSE(n.Text.empty());

    rec.notices.clear();
    EXPECT_EQ(LoadTelbFile(*book, "/nonexistent/a.tlb", rec.report()), 0);
    ASSERT_EQ(rec.notices.size(), 1u);
    EXPECT_EQ(rec.notices[0].Msg, orlin ? 30 : 104);
    EXPECT_EQ(rec.notices[0].TitleMsg, orlin ? 21 : 103);
  }
}
