// The Qt 6 display of the kit: draws the top-level windows of the core as Qt widgets and
// turns what a person does into the core's operations and events.
//
// Offers: QtDisplay (widgets, the loop's wait on Qt's events together with the kit's queue,
// posted messages and timers; message boxes, file dialogs, printing and help in Qt form) and
// ChooseDisplay, which the programs' main files call to pick the Qt display or the headless
// one. No Qt header is needed to use it.
//
// User input never runs window code inside a Qt signal: it is queued as an action and run
// by the loop (WaitForWork or RunPending), in the order it happened, so a focus move (-13,
// -204) always completes before the press of the object that took the focus (1002).
// Texts are CP1252 in the core; they are converted to and from Unicode only here. Paths from
// the file dialog are the file system's own bytes, so that they open the chosen file.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "kit/manager.h"

class QWidget;

namespace kit::qt {

class QtDisplay : public Display {
 public:
  QtDisplay();  // a QApplication must exist
  ~QtDisplay() override;

  void WindowShown(Window* window) override;
  void WindowHidden(Window* window) override;
  void ObjectChanged(Object* object) override;
  void ObjectDeleted(Object* object) override;
  void SetBusy(bool on) override;
  int ScreenColumns() const override;
  int ScreenLines() const override;
  void WaitForWork(int timeoutMs) override;
  MessageBoxService& MessageBoxes() override;
  FileDialogService& FileDialogs() override;
  PrintService& Printing() override;
  HelpService& Help() override;

  // Runs the queued user actions; true when one ran.
  bool RunPending();
  // Brings the widgets up to the core's state.
  void Flush();
  // Lets Qt handle its waiting events, runs the queued actions and flushes, until quiet.
  void Settle();

  // The widget that shows the object (the top-level widget for a top-level window).
  QWidget* WidgetOf(const Object* object) const;
  // Renders the window (as shown) into a PNG file.
  bool SaveImage(Window* window, const std::string& pngPath);

  // What a person could not read in the window as it is laid out now, one line each (empty when
  // everything can be read): a caption wider than its control (prompts, buttons, check boxes,
  // group titles, combo box items, table headings and cells), a control that reaches out of its
  // container or out of the group drawn around its cells, two sibling controls on top of each
  // other (a group and what it is drawn around aside). Hidden pages are not looked at.
  std::vector<std::string> Unreadable(Window* window);

  // One cell in pixels: the dialog font's average character width and line height.
  int CellWidth() const;
  int CellHeight() const;

  struct Impl;

 private:
  std::unique_ptr<Impl> d_;
};

// True when the programs should use the Qt display: unless KIT_DISPLAY is "headless" or
// KIT_SCRIPT names a script.
bool QtDisplayWanted();

// Why the Qt display cannot open ("" when it can, or is not wanted): no DISPLAY or
// WAYLAND_DISPLAY for the platform Qt would use. The programs print it and end, rather than
// let Qt abort.
std::string MissingDisplay();

// The display a program runs with: a Qt display (making the QApplication when there is none)
// or nullptr for the headless one (kit::Application then makes its own).
std::unique_ptr<Display> ChooseDisplay(int& argc, char** argv);

}  // namespace kit::qt
