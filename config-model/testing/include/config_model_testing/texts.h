// Language and LVFV texts for the tests of the model and of what builds on it: every text the
// model compares, distinct within each choice list and short enough for its field, and the
// exchange-type prefixes the read-out matches.
#pragma once
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "config_model/lvfv.h"
#include "config_model/text_tables.h"

namespace testtexts {

inline std::map<int, std::string>& Men() {
  static std::map<int, std::string> t = {
      {0, "nicht belegt"}, {1, "MSN"},  {2, "DDI"},  {3, "intern S0"},
      {4, "Kopplung"},     {5, "keine Funktion"},    {6, "extern"},
      {7, "intern"},       {8, "Licht"}, {9, "T\xFCr\xF6" "ffner"}, {10, "Heizung"},
      {11, "Klingel"},     {15, "R5"},   {100, "--:--"}, {127, "CTI"},
      {128, "Drucker"},    {145, "Klasse B"}, {181, "Klasse A"}, {190, "Standard"},
      {191, "Fax"},        {192, "Modem"}, {193, "ISDN"}, {194, "Sonder"},
      {195, "Anrufbeantw"}, {196, "T\xFCr"}, {198, "R1"}, {199, "R2"},
      {200, "R3"},         {201, "R4"},  {202, "R6"},  {204, "anders"},
      {205, "normal"},     {230, "Klasse C"}, {258, "keine MSN"}, {300, "aus"},
      {301, "ein"},        {302, "unver\xE4ndert"}, {306, "X.31 aus"}, {307, "X.31 B"},
      {308, "X.31 D"},     {123, "variabel"}, {124, "fest"}, {153, "Montag"},
      {154, "Dienstag"},   {155, "Mittwoch"}, {156, "Donnerstag"}, {157, "Freitag"},
      {158, "Samstag"},    {159, "Sonntag"},
  };
  return t;
}

inline std::map<int, std::string>& Lvfv() {
  static std::map<int, std::string> t = {
      {1, "Master/Slave"}, {2, "Einzelanlage"}, {3, "Anlagenanschluss"}, {4, "Mehrger\xE4t"},
      {6, "74X"},   {7, "52X"},   {8, "310"},
      {9, "M520"},  {10, "M742"}, {11, "M741"}, {12, "M740"}, {13, "M310"},
      {14, "M520"}, {15, "M521"}, {16, "M522"}, {31, "Deutsch"}, {32, "Englisch"},
      {46, "DBP"},  {47, "0049"}, {48, "121"}, {49, ""}, {50, ""},
  };
  return t;
}

inline const char* Lookup(TextTableId table, int n) {
  if (table != TEXT_MEN) return nullptr;
  auto it = Men().find(n);
  return it != Men().end() ? it->second.c_str() : nullptr;
}

inline void Install() {
  SetTextLookup(&Lookup);
  for (int n = 1; n <= LVFV_COUNT; ++n) {
    auto it = Lvfv().find(n);
    g_Lvfv[n - 1] = it != Lvfv().end() ? it->second.data() : nullptr;
  }
}

inline void Remove() {
  SetTextLookup(nullptr);
  for (auto& p : g_Lvfv) p = nullptr;
}

// Installs the tables for one test and removes them afterwards.
struct Fixture : ::testing::Test {
  void SetUp() override { Install(); }
  void TearDown() override { Remove(); }
};

}  // namespace testtexts
