/*
 * Base windows for the configuration editors, plus helpers to show, find and register them.
 * CEditWindow answers help requests with its own help context after the kit has handled the event.
 * CNotebookPage builds its content only when the page becomes current and destroys it when the
 * page is left or removed. RegisterConfigWindows ties menu command numbers to the functions that
 * open each editor and registers control callbacks by name.
 */
#include "config_windows/editing_window.h"

#include "common/object_lookup.h"
#include "config_windows/anl_einst.h"
#include "config_windows/call_distribution.h"
#include "config_windows/chef_sek.h"
#include "config_windows/number_windows.h"
#include "config_windows/rufgruppen_dlg.h"
#include "config_windows/tfe_dlg.h"
#include "config_windows/tln_dlg.h"
#include "config_windows/win_aktor.h"
#include "config_windows/win_alarm.h"
#include "config_windows/win_anlage.h"
#include "config_windows/x31_dlg.h"
#include "configurator/help.h"
#include "configurator/main_menu.h"
#include "platform/text.h"

CEditWindow::CEditWindow(int left, int top, int width, int height, unsigned flags, unsigned long helpContext)
    : UIW_WINDOW(left, top, width, height, flags), HelpContext(helpContext) {}

CEditWindow::CEditWindow(const char* storedName, unsigned long helpContext)
    : UIW_WINDOW(storedName), HelpContext(helpContext) {}

EVENT_TYPE CEditWindow::Event(const UI_EVENT& event) {
  EVENT_TYPE r = UIW_WINDOW::Event(event);
  if (IsHelpRequest(event)) HandleHelpEvent(event, nullptr, HelpContext);
  return r;
}

void CEditWindow::PutEvent(EVENT_TYPE code) {
  // Posts a logical event addressed to this window through the application queue; does nothing
  // without an application.
  if (kit::App()) kit::App()->events().Put(UI_EVENT(code, this));
}

CNotebookPage::CNotebookPage(int left, int top, int width, int height, const char* title)
    : UIW_WINDOW(left, top, width, height) {
  Add(new UIW_TITLE(title));
}

EVENT_TYPE CNotebookPage::Event(const UI_EVENT& event) {
  EVENT_TYPE r = UIW_WINDOW::Event(event);
  if (event.type != kit::E_LOGICAL) return r;
  // Content is built on S_CURRENT only while none exists, so a page made current again does not
  // build twice.
  if (event.code == kit::S_CURRENT && !content_) {
    content_ = BuildContent();
    if (content_) {
      Add(content_);
      Redisplay();
    }
  } else if ((event.code == kit::S_NON_CURRENT || event.code == kit::S_SUBTRACT) && content_) {
    // The removal sends -20 to the controls, so they store before they go.
    UI_WINDOW_OBJECT* content = content_;
    // The pointer is cleared before removal and deletion, so the page never holds a deleted
    // object.
    content_ = nullptr;
    if (content->Parent() == this) Subtract(content);
    delete content;
  }
  return r;
}

void CNotebookPage::BuildContentNow() {
  // Builds the content without a redisplay; does nothing when content already exists.
  if (content_) return;
  content_ = BuildContent();
  if (content_) Add(content_);
}

void ShowEditWindow(UIW_WINDOW* window) {
  kit::Application* app = kit::App();
  if (!app || !window) return;
  // The window is centred before it joins the window manager.
  app->windows().Center(window);
  app->windows().Add(window);
}

UIW_WINDOW* FindOpenWindow(const char* name) {
  kit::Application* app = kit::App();
  if (!app || !name) return nullptr;
  for (kit::Object* w : app->windows().Children())
    if (w->StringId() && plat::EqualNoCase(w->StringId(), name)) return dynamic_cast<UIW_WINDOW*>(w);
  return nullptr;
}

void RegisterConfigWindows() {
  RegisterMenuWindow(10210, OpenWinAnlage);
  RegisterMenuWindow(10215, OpenAnlEinst);
  RegisterMenuWindow(10220, OpenVertDlg);
  RegisterMenuWindow(10312, OpenWinAktor);
  RegisterMenuWindow(10230, OpenTlnDlg);
  RegisterMenuWindow(10226, OpenChefSekDlg);
  RegisterMenuWindow(10250, OpenFreiNr1);
  RegisterMenuWindow(10260, OpenFreiNr2);
  RegisterMenuWindow(10270, OpenFreiNr3);
  RegisterMenuWindow(10280, OpenX31Dlg);
  RegisterMenuWindow(10290, OpenWinVirtTln);
  RegisterMenuWindow(10311, OpenWinAlarm);
  RegisterMenuWindow(10225, OpenRufgruppenDlg);
  RegisterMenuWindow(10240, OpenTfeDlg);
  // The table ends with a null entry; each callback is registered under the name paired with it.
  static const kit::UserFunctionEntry functions[] = {
      {"ChefSekControl", ChefSekControl}, {"RufgruppenControl", RufgruppenControl}, {nullptr, nullptr}};
  kit::RegisterUserFunctions(functions);
}
