// What the storage files must hold before the program uses them: "TarvData.Dat" its LVFV
// items, a language file its four text tables, the stored windows and the main menu with its
// commands. A file that parses but lacks any of it (cut short, emptied, a file of tables only)
// is treated as one that cannot be opened.
#pragma once
#include <string>
#include <vector>

namespace kit {
class Storage;
}

// What a file lacks, one entry per missing part ("window WIN_PASS_WORT", "LVFV_TABELLE
// item 17", "HAUPTMENUE item 10540"); empty when it holds everything.
std::vector<std::string> MissingInDataFile(const kit::Storage& file);
std::vector<std::string> MissingInLanguageFile(const kit::Storage& file);
// The entries as one line for stderr: "Tarvel98.FRA lacks: window HAUPTMENUE, ...".
std::string DescribeMissing(const char* fileName, const std::vector<std::string>& missing);
// The language file of that name opens and holds everything.
bool LanguageFileComplete(const char* fileName);
