// Kit events: the codes every window relies on, the event record and the user-function type.
//
// An event is either logical (type 0: a kit code such as -11 close, or a program event such as
// 5000) or native (type 1: a window message for a window handle, such as WM_CTI_FRAME).
// A queued event may name the object it is for (target); without one it goes to the front
// window. source names the object the event comes from: the timer that fired, the pressed
// button, or the focused object of a help request.
#pragma once
#include <cstdint>

#include "platform/messages.h"

namespace kit {

class Object;
class Window;
class Timer;

using EventCode = int;

// Kit codes.
inline constexpr EventCode S_UNKNOWN = -2;        // a base handler did not consume the code
inline constexpr EventCode S_NO_OBJECT = -3;      // window manager: no window left
inline constexpr EventCode S_CLOSE = -11;         // close a window
inline constexpr EventCode S_NON_CURRENT = -13;   // an object stops being current
inline constexpr EventCode S_REDISPLAY = -17;     // show again; never changes state
inline constexpr EventCode S_SUBTRACT = -20;      // taken off the screen (removed from its parent)
inline constexpr EventCode S_CURRENT = -204;      // an object becomes current / a page is shown
inline constexpr EventCode S_DEINITIALIZE = -400; // accepted and ignored
inline constexpr EventCode S_PAGE_BASE = -600;    // -600 - k: a notebook shows page k
inline constexpr EventCode S_FILL_ROW = -700;     // a table row is to be filled
inline constexpr EventCode E_TIMER = 70;          // a timer object expired
inline constexpr EventCode L_EXIT = 1000;         // window manager: end the loop
inline constexpr EventCode L_SELECT = 1002;       // user-function notification, press
inline constexpr EventCode L_HELP = 1009;         // the kit's help event

inline constexpr int E_LOGICAL = 0;
inline constexpr int E_NATIVE = 1;  // a window message

// Native messages (the same numbers as the platform layer's).
inline constexpr unsigned NM_DESTROY = plat::WM_DESTROY;
inline constexpr unsigned NM_ACTIVATE = plat::WM_ACTIVATE;
inline constexpr unsigned NM_CLOSE = plat::WM_CLOSE;
inline constexpr unsigned NM_HELP = plat::WM_HELP;
inline constexpr unsigned NM_USER = plat::WM_USER;

// Information requests.
inline constexpr int I_FIND_NUMBER = 1;    // data: const int*  -> Object* (self or a direct child)
inline constexpr int I_FIND_NAME = 2;      // data: const char* -> Object* (self or a direct child)
inline constexpr int I_CURRENT_CHILD = 18; // -> Object* or nullptr
inline constexpr int I_SPIN_UP = 26;       // data: const int* step
inline constexpr int I_SPIN_DOWN = 27;     // data: const int* step

// Object flags. 0x04, 0x08, 0x10 and 0x40 have the values windows pass; the rest are ours.
inline constexpr unsigned OF_BORDER = 0x0004;
inline constexpr unsigned OF_NO_ALLOCATE = 0x0008;     // a text field edits the caller's buffer
inline constexpr unsigned OF_VIEW_ONLY = 0x0010;       // combo: choose only; field: read only
inline constexpr unsigned OF_MINICELL = 0x0040;        // geometry in tenths of a cell
inline constexpr unsigned OF_JUSTIFY_CENTER = 0x2000;
inline constexpr unsigned OF_NON_SELECTABLE = 0x4000;  // greyed
inline constexpr unsigned OF_AUTO_CLEAR = 0x8000;      // select all on focus (look only)

// Button flags. 0x100 and 0x200 have the values windows pass; the check box bit is ours.
inline constexpr unsigned BF_CHECK_BOX = 0x0080;
inline constexpr unsigned BF_RADIO_BUTTON = 0x0100;
inline constexpr unsigned BF_SEND_MESSAGE = 0x0200;

// Text-field flags (a set of their own, as the button flags are).
inline constexpr unsigned STF_PASSWORD = 0x0008;  // the display masks the text; the object keeps it

// Device numbers and states of the event manager.
inline constexpr int D_MOUSE = 30;
inline constexpr int DM_WAIT = -1202;
inline constexpr int DM_VIEW = -1200;

struct UIEvent {
  UIEvent() = default;
  explicit UIEvent(EventCode c, Object* tgt = nullptr, Object* src = nullptr)
      : code(c), target(tgt), source(src) {}
  static UIEvent Native(plat::HWND h, unsigned msg, plat::WPARAM w = 0, plat::LPARAM l = 0) {
    UIEvent e;
    e.type = E_NATIVE;
    e.hwnd = h;
    e.message = msg;
    e.wParam = w;
    e.lParam = l;
    return e;
  }

  int type = E_LOGICAL;
  EventCode code = 0;        // logical code; 0 for native events
  Object* target = nullptr;  // explicit receiver, or nullptr for the front window
  Object* source = nullptr;  // timer, pressed object, focused object of a help request
  plat::HWND hwnd = 0;       // native events
  unsigned message = 0;
  plat::WPARAM wParam = 0;
  plat::LPARAM lParam = 0;
  long data = 0;             // extra argument (row value, step)
};

// (object, event, ccode) -> the result of the object's Event for that code.
using UserFunction = EventCode (*)(Object* object, const UIEvent& event, EventCode ccode);

}  // namespace kit
