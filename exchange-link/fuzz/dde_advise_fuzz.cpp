// Advise data from the CTI server, as the client callback receives it: whatever arrives, a
// delivered block is a frame-sized copy of the data with a frame's count byte, posted with that
// count bounded by what arrived, its data length stays inside the block, and every block ends
// up freed.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "exchange_link/cti_dde.h"
#include "exchange_link/cti_frame.h"
#include "exchange_link/cti_transport.h"
#include "platform/heap.h"
#include "platform/messages.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static plat::HWND window = [] {
    g_CtiMode = CTI_MODE_DDE;
    return plat::CreateWindowHandle();
  }();
  long before = plat::LocalBlocksInUse();
  CtiDdeSetWindow(window);

  plat::DdeData advised{data, size};
  if (CtiDdeCallback(plat::XTYP_ADVDATA, 0, "CtiSend0", &advised) != plat::DDE_FACK) std::abort();

  plat::MSG m;
  int delivered = 0;
  while (plat::PeekMessage(m)) {
    if (m.message != WM_CTI_FRAME || !m.lParam) std::abort();
    const auto* block = reinterpret_cast<const unsigned char*>(m.lParam);
    std::size_t copied = size < CTI_FRAME_SIZE ? size : CTI_FRAME_SIZE;
    const std::size_t arrived = copied - 1;  // bytes after the count byte
    if (size < CTI_OFS_DATA || m.wParam != (block[0] < arrived ? block[0] : arrived) || m.wParam < 9 ||
        m.wParam == CTI_WP_RAW_BLOCK)
      std::abort();
    if (std::memcmp(block, data, copied) != 0) std::abort();
    for (std::size_t i = copied; i < CTI_FRAME_SIZE; ++i)
      if (block[i]) std::abort();
    int n = CtiFrameDataLen(m.wParam, block);
    if (n < 0 || CTI_OFS_DATA + n > CTI_FRAME_SIZE) std::abort();
    CtiFreeFrame(m.wParam, m.lParam);
    ++delivered;
  }
  if (delivered > 1) std::abort();
  if (plat::LocalBlocksInUse() != before) std::abort();

  // The end of the conversation posts its notice, without a block, and nothing else.
  if (size && data[0] == 0x42) {
    CtiDdeCallback(plat::XTYP_DISCONNECT, 0, std::string(), nullptr);
    if (!plat::PeekMessage(m) || m.message != WM_CTI_FRAME || m.wParam != CTI_WP_SERVER_ENDED || m.lParam ||
        plat::PeekMessage(m))
      std::abort();
  }
  return 0;
}
