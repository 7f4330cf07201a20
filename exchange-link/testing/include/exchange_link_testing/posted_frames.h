// What the transports posted to the program's windows, taken off the message queue as a
// window takes it: every WM_CTI_FRAME buffer is copied and then freed.
#pragma once
#include <vector>

#include "exchange_link_testing/bytes.h"
#include "platform/messages.h"

namespace linktest {

struct Posted {
  plat::UINT message = 0;
  plat::WPARAM wParam = 0;
  Bytes buffer;  // a frame buffer's CTI_FRAME_SIZE bytes; empty for link-state messages
  int Type() const;  // the frame's type and item, -1 without a buffer
  int Item() const;
};

// Every message waiting, in order.
std::vector<Posted> TakePosted();
// The WM_CTI_FRAME messages waiting; other messages are taken and dropped.
std::vector<Posted> TakePostedFrames();
}  // namespace linktest
