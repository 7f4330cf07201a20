/*
 * Shows message boxes through the toolkit's current error system, or through a temporary one when
 * none is set, after cutting texts to MSG_TEXT_MAX characters. ShowMessageText maps its flags to
 * buttons and icon, and any question gets the question icon. It returns MSG_ANSWER_YES,
 * MSG_ANSWER_CANCEL, or 0 for every other answer, including No.
 */
#include "common/message.h"

#include "kit/services.h"

namespace {
std::string Cut(const std::string& text) { return text.substr(0, MSG_TEXT_MAX); }
}  // namespace

int ShowMessageText(int flags, int kind, const std::string& text) {
  std::string shown = Cut(text);
  // When both flags are set, the yes/no/cancel buttons win.
  bool withCancel = (flags & MSG_FLAG_YES_NO_CANCEL) != 0;
  bool yesNo = withCancel || (flags & MSG_FLAG_YES_NO) != 0;
  const char* title = kind == MSG_KIND_INFO ? "Info" : "Fehler";
  kit::Icon icon = yesNo ? kit::Icon::QUESTION : kind == MSG_KIND_INFO ? kit::Icon::INFORMATION : kit::Icon::ERROR;
  kit::Buttons buttons = withCancel ? kit::Buttons::YES_NO_CANCEL : yesNo ? kit::Buttons::YES_NO : kit::Buttons::OK;
  kit::Answer a;
  if (kit::ErrorSystem* es = kit::ErrorSystem::Current()) {
    a = es->Report(title, shown.c_str(), buttons, icon);
  } else {
    kit::ErrorSystem temporary;  // the display's boxes, or standard error without one
    a = temporary.Report(title, shown.c_str(), buttons, icon);
  }
  if (a == kit::Answer::YES) return MSG_ANSWER_YES;
  return a == kit::Answer::CANCEL ? MSG_ANSWER_CANCEL : 0;
}

void ShowErrorBox(const char* title, const std::string& text) {
  std::string shown = Cut(text);
  if (kit::ErrorSystem* es = kit::ErrorSystem::Current()) {
    es->Report(title, shown.c_str(), kit::Buttons::OK, kit::Icon::ERROR);
  } else {
    kit::ErrorSystem temporary;
    temporary.Report(title, shown.c_str(), kit::Buttons::OK, kit::Icon::ERROR);
  }
}
