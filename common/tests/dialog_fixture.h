// The two common dialogs on the shipped storage files under the headless display: the
// program's language file (its stored windows and message table), a scratch
// folder, and every global the dialogs touch put back afterwards.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "common/com_dlg.h"
#include "common/language_tables.h"
#include "common/settings.h"
#include "common/telb_book.h"
#include "common/telb_dlg.h"
#include "kit/kit.h"

struct DialogFixture : ::testing::Test {
  // Tarvel98 or Orlin98: its storage file and message table.
  void Load(CtiProgram program) {
    g_CtiProgram = program;
    const std::string dir = CTI_PROGRAM_DIR;
    const bool orlin = program == CtiProgram::Orlin98;
    // The language file holds the stored windows and the texts.
    delete g_MsgTable;
    storage = std::make_unique<kit::Storage>((dir + (orlin ? "/ORLIN98.DAT" : "/Tarvel98.GER")).c_str());
    ASSERT_TRUE(storage->Ok());
    kit::Storage::defaultStorage = storage.get();
    g_MsgTable = storage->LoadStringTable("MSG_TABELLE");
    ASSERT_NE(g_MsgTable, nullptr);
  }
  void SetUp() override {
    char tmpl[] = "/tmp/cti-dialog-XXXXXX";
    dir = mkdtemp(tmpl);
    setenv("CTI_WININI", (dir + "/win.ini").c_str(), 1);
    RegisterTelbDlgFunctions();
    ClearTelb(CreateTelbBook());
    g_TelbookPath[0] = '\0';
    savedLkz = g_EigeneLkz;
    savedOkz = g_EigeneOkz;
  }
  void TearDown() override {
    delete g_MsgTable;
    g_MsgTable = nullptr;
    kit::Storage::defaultStorage = nullptr;
    g_CtiProgram = CtiProgram::Tarvel98;
    g_TelbDlgProgram.FileDialog = nullptr;
    ClearTelb(CreateTelbBook());
    g_TelbookPath[0] = '\0';
    std::snprintf(g_EigeneLkz, sizeof g_EigeneLkz, "%s", savedLkz.c_str());
    std::snprintf(g_EigeneOkz, sizeof g_EigeneOkz, "%s", savedOkz.c_str());
    unsetenv("CTI_WININI");
    std::filesystem::remove_all(dir);
  }
  // The texts of the boxes shown so far, "title: text".
  std::vector<std::string> Boxes() const {
    std::vector<std::string> out;
    for (const auto& b : display.messageBoxes.shown) out.push_back(b.title + ": " + b.text);
    return out;
  }
  std::string Msg(int n) const { return MsgItem(n); }

  std::string dir, savedLkz, savedOkz;
  kit::HeadlessDisplay display;
  kit::Application app{0, nullptr, &display};
  std::unique_ptr<kit::Storage> storage;
};
