// The scripted user: drives the headless kit the way a person drives the Qt display (focus,
// type, press, choose an item or a row, show a page, spin, F1, the close box, a menu value),
// answers message boxes, file dialogs and the print dialog, moves a fake clock and dumps the
// window tree. Each action runs the queued events afterwards unless autoRun is off (the
// KIT_SCRIPT runner leaves that to the program's own loop).
#pragma once
#include <string>
#include <vector>

#include "kit/kit.h"
#include "platform/clock.h"

namespace kit::test {

class User {
 public:
  explicit User(plat::FakeClock* clock = nullptr) : clock_(clock) {}

  // Finds an object: "NAME" (case-insensitive) or "#N" (number id), or a path of them joined
  // by '/', each searched depth-first below the one before. The first step may name an open
  // window; otherwise the search starts in the front window.
  Object* Find(const std::string& what) const;

  // The first object of an open window (front to back, depth-first) whose shown text contains
  // text, or nullptr. Password fields are searched by what they show.
  Object* FindText(const std::string& text) const;

  bool Focus(Object* obj);
  bool Press(Object* obj);                      // button: focus + press; menu item: choose
  bool Type(Object* obj, const std::string& text);  // focus + the field's whole text
  // Keys typed into the focused field, where the focus is: they replace its selected text,
  // else go on at the end of it.
  bool TypeKeys(const std::string& text);
  bool Choose(Object* comboOrList, int index);
  bool ChooseText(Object* comboOrList, const std::string& text);
  bool ChooseRow(Object* table, int row);
  bool SelectPage(Object* notebook, int page);
  bool Spin(Object* spinControl, bool up);
  bool Help(Object* obj);                       // focus + F1
  // Return (true) or Escape in the front window: presses its default or cancel button.
  bool Key(bool enter);
  bool CloseBox(Window* window = nullptr);      // nullptr: the front window
  bool MenuValue(int value);                    // the menu item of that value in the front window

  void AnswerMessageBox(Answer a);
  void AnswerFileDialog(const std::string& path);  // "" cancels
  void AnswerPrintDialog(bool print);

  void AdvanceClock(long ms);  // needs the fake clock
  // Delivers queued events until none is left or the window manager answers 1000 or -3.
  EventCode RunUntilIdle();
  // The texts of the rows the table shows (its -700 fills).
  std::vector<std::vector<std::string>> VisibleRows(Object* table);
  std::string DumpTree() const;

  bool autoRun = true;
  EventCode lastAnswer = 0;  // the window manager's last answer
  std::string lastError;     // why the last action was refused

 private:
  bool Fail(const std::string& why);
  void Settle();
  plat::FakeClock* clock_;
};

// The one-line form of an object in a dump: class, number, name, text and state.
std::string Describe(const Object* obj);

}  // namespace kit::test
