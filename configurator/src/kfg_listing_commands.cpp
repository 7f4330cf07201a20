#include "configurator/kfg_listing_commands.h"

#include <climits>
#include <cstring>
#include <string>

#include "common/language_tables.h"
#include "common/message.h"
#include "common/print_list.h"
#include "config_model/kfg_record.h"
#include "configurator/app.h"
#include "configurator/job_state.h"
#include "configurator/kfg_file_dialog.h"
#include "configurator/main_menu.h"
#include "configurator/main_window.h"
#include "kit/encoding.h"
#include "kit/manager.h"

kit::PrintSetup g_PrintSetup;
CListingFile* g_PrintFile = nullptr;

namespace {

void Busy(bool on) {
  if (kit::App()) kit::App()->events().DeviceState(kit::D_MOUSE, on ? kit::DM_WAIT : kit::DM_VIEW);
}

}  // namespace

int PrintKfgLine(char* buffer, int) {
  // At most 128 characters of a line; the buffer holds PRINT_LINE_SIZE.
  char line[129];
  if (!g_PrintFile || !g_PrintFile->ReadLine(line, sizeof line)) {
    buffer[0] = '\0';
    return 0;
  }
  std::size_t n = std::strlen(line);
  if (n > 0 && line[n - 1] == '\n') line[--n] = '\0';
  // A line of blanks before its newline would read as the end of the print.
  if (n == 0) std::strcpy(line, " ");
  std::memcpy(buffer, line, std::strlen(line) + 1);
  return 0;
}

int PrintKfgPage(kit::PrintJob* job, int lineHeight) {
  if (job) {
    job->TextOut(0, 0, " ");
    job->TextOut(0, 3 * lineHeight, " ");
  }
  return 4;
}

void PrintKfgCommand() {
  if (!g_KfgRecord) return;
  Busy(true);
  std::string error;
  if (!g_KfgRecord->WriteListing(g_DruckTxtPath.c_str(), &error)) {
    Busy(false);
    ShowMessage(0, MSG_KIND_ERROR, MsgItem(105), kit::FileNameText(g_DruckTxtPath));
    return;
  }
  g_PrintFile = OpenListingForRead(g_DruckTxtPath.c_str());
  if (!g_PrintFile) {
    Busy(false);
    ShowMessage(0, MSG_KIND_ERROR, MsgItem(104), kit::FileNameText(g_DruckTxtPath));
    return;
  }
  // The file ends the print; a row bound cannot cut a long listing short.
  PrintList(PrintKfgLine, PrintKfgPage, INT_MAX, g_MainWindow, g_PrintSetup);
  CloseListing(g_PrintFile);
  g_PrintFile = nullptr;
  Busy(false);
}

void PrintSetupCommand() {
  kit::Application* app = kit::App();
  if (!app) return;
  kit::PrintSetup setup = g_PrintSetup;
  setup.owner = g_MainWindow ? g_MainWindow->WindowHandle : 0;
  if (app->display().Printing().PrintSetupDialog(setup)) g_PrintSetup = setup;
}

void ImportListingCommand() {
  if (!KfgFileDialog(FILEDLG_CFG | FILEDLG_OPEN, MsgItem(780), g_PathBuffer)) {
    if (g_KfgRecord) g_KfgRecord->KfgFileName[0] = '\0';
    if (g_MainWindow) g_MainWindow->UpdateTitle();  // the title follows the name
    return;
  }
  Busy(true);
  // The import fills a fresh current record; the old one comes back when the listing is refused.
  CKfgRecord* previous = g_KfgRecord;
  g_KfgRecord = new CKfgRecord();
  if (g_KfgRecord->ImportListing(g_PathBuffer) != 0) {
    delete g_KfgRecord;
    g_KfgRecord = previous;
  } else {
    delete previous;
    // No file name: a later save asks for one and never writes over the listing.
    g_KfgRecord->KfgFileName[0] = '\0';
    if (g_MainWindow) g_MainWindow->UpdateTitle();
  }
  UpdateAktorMenuItem(g_MainWindow);
  Busy(false);
}
