// Message boxes, object lookup, the overwrite check, the checked formatter and the two
// text helpers.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>

#include "common/file_check.h"
#include "common/format.h"
#include "common/language_tables.h"
#include "common/message.h"
#include "kit/encoding.h"
#include "common/object_lookup.h"
#include "common/settings.h"
#include "common/text_utils.h"
#include "kit/kit.h"
#include "platform/files.h"
#include "platform/scratch_dir.h"

namespace {
// boxes() reads the scripted message boxes of the application's display, which these tests take to
// be a HeadlessDisplay.
struct WithKit : ::testing::Test {
  kit::Application app{0, nullptr};
  kit::ErrorSystem errors;
  kit::ScriptedMessageBoxes& boxes() { return static_cast<kit::HeadlessDisplay&>(app.display()).messageBoxes; }
};
}  // namespace

TEST_F(WithKit, ShowMessageTitlesByKindAndAnswersYesWith32) {
  struct Case { int flags, kind; kit::Answer answer; int result; const char* title; kit::Buttons buttons; };
  // Flags 0x20 and 0x21 give Yes/No, 0x40 gives Yes/No/Cancel and 0 gives OK; kind 1 is titled
  // Info, kinds 0 and 2 Fehler. Yes returns 32, Cancel 2, and No or OK 0.
  const Case cases[] = {
      {0, 0, kit::Answer::OK, 0, "Fehler", kit::Buttons::OK},
      {0, 1, kit::Answer::OK, 0, "Info", kit::Buttons::OK},
      {0, 2, kit::Answer::OK, 0, "Fehler", kit::Buttons::OK},
      {0x20, 1, kit::Answer::YES, 32, "Info", kit::Buttons::YES_NO},
      {0x20, 2, kit::Answer::NO, 0, "Fehler", kit::Buttons::YES_NO},
      {0x21, 0, kit::Answer::YES, 32, "Fehler", kit::Buttons::YES_NO},
      {0x20, 0, kit::Answer::CANCEL, 0, "Fehler", kit::Buttons::YES_NO},  // not offered: No
      {0x40, 1, kit::Answer::YES, 32, "Info", kit::Buttons::YES_NO_CANCEL},
      {0x40, 1, kit::Answer::NO, 0, "Info", kit::Buttons::YES_NO_CANCEL},
      {0x40, 1, kit::Answer::CANCEL, 2, "Info", kit::Buttons::YES_NO_CANCEL},
      {0x40, 0, kit::Answer::OK, 2, "Fehler", kit::Buttons::YES_NO_CANCEL},  // not offered: Cancel
  };
  for (const Case& c : cases) {
    boxes().QueueAnswer(c.answer);
    // An answer the buttons do not offer is refused, recorded in refused, and replaced by the
    // box's default.
    const bool offered = kit::Offers(c.buttons, c.answer);
    const size_t refusedBefore = boxes().refused.size();
    if (offered) {
      EXPECT_EQ(ShowMessage(c.flags, c.kind, "No %s!", "TarvData.Dat"), c.result);
    } else {
      // The box takes its default, and the test that queued the answer fails, naming both.
      int result = -1;
      const std::string why = std::string("queued answer ") + kit::AnswerText(c.answer) + ": the box \"" + c.title +
                              "\" \"No TarvData.Dat!\" offers only";
      // The failure text must contain why; the assignment inside still keeps the result that
      // ShowMessage returns.
      EXPECT_NONFATAL_FAILURE(result = ShowMessage(c.flags, c.kind, "No %s!", "TarvData.Dat"), why);
      EXPECT_EQ(result, c.result);
    }
    EXPECT_EQ(boxes().refused.size(), refusedBefore + (offered ? 0 : 1));
    EXPECT_EQ(boxes().shown.back().title, c.title);
    EXPECT_EQ(boxes().shown.back().buttons, c.buttons);
    EXPECT_EQ(boxes().shown.back().text, "No TarvData.Dat!");
  }
}

TEST_F(WithKit, ShowMessageCutsTheTextAt255) {
  std::string path(600, 'p');
  // The 7-byte head and 600 path characters far exceed 255 bytes; the head survives the cut.
  ShowMessage(0, 0, "%s\n%s", "Datei:", path);
  EXPECT_EQ(boxes().shown.back().text.size(), 255u);
  EXPECT_EQ(boxes().shown.back().text.substr(0, 7), "Datei:\n");
}

// A file name goes into a message as text (kit::FileNameText): its UTF-8 letters are one CP1252
// byte each there, so the cut at 255 bytes never splits one.
TEST_F(WithKit, AFileNameInAMessageIsTextAndCutLikeAnyOther) {
  // The 7-byte head and 246 p's make 253 bytes. The two-byte UTF-8 letter becomes the single byte
  // 0xFC and "b" fills byte 255.
  const std::string path = std::string(246, 'p') + "\xC3\xBC" "ber.cfg";
  ShowMessage(0, 0, "%s\n%s", "Datei:", kit::FileNameText(path));
  const std::string& text = boxes().shown.back().text;
  EXPECT_EQ(text, "Datei:\n" + std::string(246, 'p') + "\xFC" "b");
}

TEST(Format, OnlyConversionsWithAFittingArgumentArePrinted) {
  struct Case { const char* fmt; std::string want; };
  // Each row formats with the arguments (17, "abc").
  const Case cases[] = {
      {"%d und %s", "17 und abc"},
      {"%s und %d", "%s und 17"},        // swapped: the text conversion has no text argument here
      {"%d %d", "17 %d"},                // the second %d has a text argument
      {"%n%d", "%n17"},                  // never written through
      {"%p", "%p"},
      {"%08LX", "00000011"},             // 32-bit
      {"%5d|%-5s|", "   17|abc  |"},
      {"100%% %c", "100% \x11"},
      {"%.2s", "%.2s"},                  // the 17 does not fit %s
      {"%d %s %d", "17 abc %d"},         // missing argument
      {"trailing %", "trailing %"},
  };
  // Arguments are matched to conversions by position and kind. A conversion whose argument is
  // missing or of the other kind stays as literal text, as %n and %p always do.
  for (const Case& c : cases) EXPECT_EQ(FormatChecked(c.fmt, {17, "abc"}), c.want) << c.fmt;
  // -1 under %u prints as a 32-bit unsigned value, and 0x1FFFFFFFF under %d keeps only its low 32
  // bits, all ones, giving -1.
  EXPECT_EQ(FormatChecked("%u", {-1}), "4294967295");
  EXPECT_EQ(FormatChecked("%d", {0x1FFFFFFFFLL}), "-1");
  EXPECT_EQ(FormatChecked("%lld,%03lld", {8589934591LL, 7}), "8589934591,007");  // "ll": 64-bit
  EXPECT_EQ(FormatChecked("%.1f", {2.25}), "2.2");
  EXPECT_EQ(FormatChecked("%999999999d", {1}).size(), 255u);  // width capped, result cut
  char small[8];
  // An 8-byte buffer takes 7 characters and the terminator; the return value is the 7 characters
  // written.
  EXPECT_EQ(FormatCheckedInto(small, sizeof small, "%s", {"0123456789"}), 7u);
  EXPECT_STREQ(small, "0123456");
}

TEST(Lookup, FindsByNameAndNumberThroughGroupsFirstMatchWins) {
  kit::Window w(0, 0, 40, 10);
  EXPECT_EQ(FindObjectByName("X", &w), nullptr);  // no children
  auto* g = new kit::Group(1, 1, 20, 5, "");
  auto* field = new kit::String(1, 1, 10, "");
  field->SetStringId("ZENRNR");
  field->SetNumberId(7);
  auto* g2 = new kit::Group(1, 6, 20, 3, "");
  auto* dup = new kit::String(1, 1, 10, "");
  dup->SetStringId("zenrnr");
  g->Add(field);
  g2->Add(dup);
  // The lowercase duplicate sits in the later group g2, so a name search that ignores case meets
  // field first.
  w.Add(g).Add(g2);
  EXPECT_EQ(FindObjectByName("ZenRnr", &w), field);
  EXPECT_EQ(FindObjectById(7, &w), field);
  EXPECT_EQ(FindObjectById(99, &w), nullptr);
  // A leaf root does not descend (and has nothing to descend into).
  EXPECT_EQ(FindObjectByName("zenrnr", field), field);
  // Up from a button: its own subtree first, then each parent's whole subtree.
  auto* ok = new kit::Button(1, 2, 5, "OK");
  g2->Add(ok);
  w.SetStringId("WIN_PASS_WORT");
  // FindObjectByNameUp climbs from ok through g2 to w, and w's own id matches.
  EXPECT_EQ(FindObjectByNameUp("WIN_PASS_WORT", ok), &w);
  // g2's subtree is searched before w's, so dup is found ahead of field.
  EXPECT_EQ(FindObjectByNameUp("zenrnr", ok), dup);
  EXPECT_EQ(FindObjectByNameUp("nothing", ok), nullptr);
}

TEST(Lookup, TheWindowManagerIsARootForOpenWindows) {
  kit::Application app(0, nullptr);
  auto* w = new kit::Window(0, 0, 10, 5);
  w->SetStringId("VERT_DLG");
  auto* inner = new kit::Group(0, 0, 5, 5, "");
  inner->SetStringId("GRUPPEMASTER");
  w->Add(inner);
  app.windows().Add(w);
  // Searching from the window manager finds an open window by its id, case ignored, and the
  // objects inside it.
  EXPECT_EQ(FindObjectByName("vert_dlg", &app.windows()), w);
  EXPECT_EQ(FindObjectByName("GRUPPEMASTER", &app.windows()), inner);
}

TEST_F(WithKit, CheckFileOverwriteCases) {
  kit::StringTable msg;
  msg.Set(78, "Die Datei %s existiert. \xDC" "berschreiben?");
  g_MsgTable = &msg;
  std::string dir = plat::MakeScratchDir("file-overwrite");
  std::string path = dir + "/cfo_test.cfg";
  auto make = [&] { std::ofstream(path) << "x"; };
  kit::Window owner(0, 0, 10, 10);
  struct Case { bool exists; int ask; bool withOwner; kit::Answer answer; int result; bool gone; size_t boxes; };
  // Ask 0 only tests existence. Ask 1 with an owner asks and deletes on Yes, and without an owner
  // the file is deleted unasked. Ask 2 without an owner keeps the file. A result of 0 goes with
  // the file being gone afterwards and 1 with it staying.
  const Case cases[] = {
      {false, 1, true, kit::Answer::YES, 0, true, 0},
      {true, 0, true, kit::Answer::YES, 1, false, 0},   // existence test only
      {true, 2, false, kit::Answer::YES, 1, false, 0},
      {true, 1, true, kit::Answer::NO, 1, false, 1},
      {true, 1, true, kit::Answer::YES, 0, true, 1},
      {true, 1, false, kit::Answer::NO, 0, true, 0},    // no owner: deleted without asking
  };
  for (const Case& c : cases) {
    std::remove(path.c_str());
    if (c.exists) make();
    size_t before = boxes().shown.size();
    // Left-over answers are cleared, so the box takes the one queued here next.
    boxes().answers.clear();
    boxes().QueueAnswer(c.answer);
    EXPECT_EQ(CheckFileOverwrite(c.withOwner ? &owner : nullptr, path.c_str(), c.ask), c.result);
    EXPECT_EQ(!plat::FileExists(path), c.gone);
    EXPECT_EQ(boxes().shown.size() - before, c.boxes);
  }
  // The box names only the file, not its folder, in message 78.
  EXPECT_EQ(boxes().shown.back().text, "Die Datei cfo_test.cfg existiert. \xDC" "berschreiben?");
  EXPECT_EQ(boxes().shown.back().title, "Info");
  // Under Orlin98 the question comes from message 22 instead.
  g_CtiProgram = CtiProgram::Orlin98;
  msg.Set(22, "Orlin: %s?");
  make();
  boxes().QueueAnswer(kit::Answer::NO);
  CheckFileOverwrite(&owner, path.c_str(), 1);
  EXPECT_EQ(boxes().shown.back().text, "Orlin: cfo_test.cfg?");
  g_CtiProgram = CtiProgram::Tarvel98;
  g_MsgTable = nullptr;
  std::remove(path.c_str());
}

TEST(TextUtils, TrimBlanksAndCopyBytesTerminated) {
  struct Case { const char* in; const char* out; };
  // Leading blanks and 0xFF bytes go, and trailing blanks go too; inner blanks stay, and an
  // all-blank text becomes empty.
  const Case cases[] = {{"  ab  ", "ab"}, {"a b", "a b"}, {"\xFF\xFFx", "x"}, {"   ", ""}, {"", ""}, {" \xFF a", "a"}};
  for (const Case& c : cases) {
    char buf[16];
    std::strcpy(buf, c.in);
    TrimBlanks(buf);
    EXPECT_STREQ(buf, c.out) << c.in;
  }
  char dst[6] = "zzzzz";
  // Exactly n bytes are copied and a terminator is set after them; with n 0 the text is empty.
  CopyBytesTerminated(dst, "abcdef", 3);
  EXPECT_STREQ(dst, "abc");
  CopyBytesTerminated(dst, "abcdef", 0);
  EXPECT_STREQ(dst, "");
}
