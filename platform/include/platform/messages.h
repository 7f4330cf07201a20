// Window handles and the posted-message queue of the GUI thread.
//
// A window handle is a number, never a pointer. Any thread may post a message to a handle;
// the GUI thread takes the messages out in the order they were posted. A message that can
// never be delivered (its window is gone) is handed to the disposer registered for its
// message number, so that a buffer it carries is freed.
#pragma once
#include <cstdint>

namespace plat {

using HWND = std::uint32_t;
using UINT = unsigned;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;

inline constexpr UINT WM_DESTROY = 0x0002;
inline constexpr UINT WM_ACTIVATE = 0x0006;
inline constexpr UINT WM_CLOSE = 0x0010;
inline constexpr UINT WM_HELP = 0x0053;
inline constexpr UINT WM_USER = 0x0400;

struct MSG {
  HWND hwnd = 0;
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
};

// GUI thread: a new handle for a window, and its end. Ending a handle disposes of every
// message still queued for it.
HWND CreateWindowHandle();
void DestroyWindowHandle(HWND hwnd);
bool IsWindow(HWND hwnd);

// Any thread. Returns false (and disposes of the message) when the handle is not alive.
bool PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Frees what an undeliverable message of this number owns. One disposer per message number.
using DisposeFn = void (*)(const MSG&);
void SetDisposer(UINT message, DisposeFn fn);

// GUI thread: takes the oldest message for a live window; false when there is none.
bool PeekMessage(MSG& out);

// GUI thread: waits until a message is posted, Wake() is called, a watched descriptor is
// ready (platform/fdwatch.h) or timeoutMs have passed (-1: no limit). Returns at once when
// messages are waiting.
void WaitForWork(int timeoutMs);

// Wakes a waiting GUI thread (for example when a timer was armed from another thread).
void Wake();

// A descriptor that becomes readable when the GUI thread has something to do; for event
// loops that wait on descriptors of their own. Reading it is done by PeekMessage/WaitForWork.
int WakeFd();

// Number of messages waiting (tests and diagnostics).
int PendingMessages();

// Drops every handle and queued message (disposing of them); the disposers stay registered.
// For tests that need a clean queue.
void ResetMessageQueue();

}  // namespace plat
