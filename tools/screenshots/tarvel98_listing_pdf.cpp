// The configuration listing (10172) printed on the Qt display (offscreen) into a PDF file: a
// pair with every slot in use lists more lines than 950 rows hold, and pdftotext gives back
// every line the listing file holds, in order; the first page as a picture.
//   tarvel98_listing_pdf [--shots DIR]   (gtest options too); with --shots the first page is
//   written to DIR as kfg_listing_print.png.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "common/language_tables.h"
#include "config_model/kfg_record.h"
#include "config_model/lvfv.h"
#include "config_model/text_field.h"
#include "config_model/text_tables.h"
#include "configurator/app.h"
#include "configurator/kfg_listing_commands.h"
#include "configurator/main_menu.h"
#include "configurator/main_window.h"
#include "kit/kit.h"
#include "kit_qt/display.h"
#include "kit_testing/child_program.h"
#include "pdf_printing.h"
#include "tarvel98_on_qt.h"
#include "test_main.h"
#include "platform/messages.h"
#include "platform/timers.h"

// Leaks inside the system libraries under Qt (fontconfig keeps its caches to the end).
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

namespace fs = std::filesystem;
std::string g_ShotDir;

using shots::PdfDisplay;

std::string ReadText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The text's lines as their words, one blank between them (pdftotext does not keep runs of
// blanks); blank lines dropped (it leaves out an empty row too).
std::vector<std::string> Rows(const std::string& text) {
  std::vector<std::string> rows;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l, '\n');) {
    std::istringstream words(l);
    std::string row;
    for (std::string w; words >> w;) row += (row.empty() ? "" : " ") + w;
    if (!row.empty()) rows.push_back(row);
  }
  return rows;
}

// CP1252 to UTF-8 (pdftotext writes UTF-8); the listing's umlauts are Latin-1 as well.
std::string Utf8(const std::string& s) {
  std::string out;
  for (unsigned char c : s) {
    if (c < 0x80) out += static_cast<char>(c);
    else out += static_cast<char>(0xC0 | (c >> 6)), out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

// A pair with every slot numbered and its member and number lists filled: a long listing.
void FillRecord(CKfgRecord& r) {
  KfgSystemData& d = r.KfgSystemBlock;
  for (int s = 0; s < r.UsedSlots(); ++s) {
    SetText(d.TlnNumbers[s], std::to_string(10 + s).c_str());
    if (!r.TlnEntries[s]) r.TlnEntries[s] = new CTlnEntry();
    CTlnEntry& e = *r.TlnEntries[s];
    e.TlnTyp = 1;
    for (int i = 0; i < 15; ++i) e.FeatureFlags[i] = (i + s) % 3;
    e.UmlSofortAktiv = 1;
    SetText(e.UmlSofortRnr, ("030" + std::to_string(s)).c_str());
    SetText(e.HotlineRnr, "0304");
    SetText(e.GebLimit, "500");
    e.GebInfo = 1;
  }
  for (int g = 0; g < 4; ++g) {
    SetText(d.Rufgruppe[g].Rnr, std::to_string(70 + g).c_str());
    for (int s = 0; s < 30; ++s) d.Rufgruppe[g].Members[s] = '1';
  }
  for (int l = 0; l < 3; ++l)
    for (int i = 0; i < 20; ++i) SetText(d.FreiNrList[l][i], ("0" + std::to_string(301000 + 100 * l + i)).c_str());
}

struct ListingPdf : shots::TarvelOnQt<PdfDisplay> {
  void SetUp() override { Start("tarvel98-listing-pdf-"); }
};

TEST_F(ListingPdf, EveryListingLineReadsBackFromThePdfInOrder) {
  g_KfgRecord->KfgSystemBlock.Anlagenart = ANLAGENART_PAIR;
  g_KfgRecord->NewConfiguration(Lvfv(9), Lvfv(9));
  FillRecord(*g_KfgRecord);
  g_DruckTxtPath = (dir / "druck.txt").string();
  display->pdf.pdf = (dir / "druck.pdf").string();
  RunMenuCommand(10172);
  display->Settle();
  ASSERT_TRUE(fs::exists(display->pdf.pdf));
  const std::vector<std::string> listing = Rows(Utf8(ReadText(g_DruckTxtPath)));
  ASSERT_GT(listing.size(), 950u) << "the listing must run past what 950 rows hold";

  const fs::path txt = dir / "druck_pdf.txt";
  const std::string cmd = "pdftotext -raw '" + display->pdf.pdf + "' '" + txt.string() + "'";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << "pdftotext (poppler-utils) is needed: scripts/setup installs it";
  const std::vector<std::string> printed = Rows(ReadText(txt));
  // Each listing line in the print, in order; the page heads stand between them.
  std::size_t at = 0;
  for (std::size_t i = 0; i < listing.size(); ++i) {
    while (at < printed.size() && printed[at] != listing[i]) ++at;
    ASSERT_LT(at, printed.size()) << "line " << i + 1 << " of " << listing.size() << " missing or out of order: <"
                                  << listing[i] << ">";
    ++at;
  }

  const fs::path png = g_ShotDir.empty() ? dir / "page" : fs::path(g_ShotDir) / "kfg_listing_print";
  const std::string shot = "pdftoppm -png -r 72 -f 1 -l 1 -singlefile '" + display->pdf.pdf + "' '" + png.string() + "'";
  ASSERT_EQ(std::system(shot.c_str()), 0) << "pdftoppm (poppler-utils) is needed";
  EXPECT_GT(fs::file_size(png.string() + ".png"), 1000u);
}

}  // namespace

int main(int argc, char** argv) { return shots::RunShotTests(argc, argv, g_ShotDir); }
