/*
 * Drains the platform message queue into Posted records, copying each frame buffer before
 * releasing it.
 */
#include "exchange_link_testing/posted_frames.h"

#include "exchange_link/cti_frame.h"

namespace linktest {

// A record with no buffer, such as a link-state message or a frame with a null lParam, gives -1
// for both.
int Posted::Type() const { return buffer.empty() ? -1 : buffer[CTI_OFS_TYPE]; }
int Posted::Item() const { return buffer.empty() ? -1 : buffer[CTI_OFS_ITEM]; }

std::vector<Posted> TakePosted() {
  std::vector<Posted> out;
  plat::MSG m;
  while (plat::PeekMessage(m)) {
    Posted p{m.message, m.wParam, {}};
    if (m.message == WM_CTI_FRAME) {
      if (m.lParam) {
        auto* buf = reinterpret_cast<const unsigned char*>(m.lParam);
        p.buffer.assign(buf, buf + CTI_FRAME_SIZE);
      }
      // Freed whether or not a buffer came with the message, and only after the copy above.
      CtiFreeFrame(m.wParam, m.lParam);
    }
    out.push_back(std::move(p));
  }
  return out;
}

std::vector<Posted> TakePostedFrames() {
  std::vector<Posted> out;
  for (Posted& p : TakePosted())
    if (p.message == WM_CTI_FRAME) out.push_back(std::move(p));
  return out;
}

}  // namespace linktest
