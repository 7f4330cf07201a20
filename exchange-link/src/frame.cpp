/*
 * Looks up protocol names, posts received frames to a window, and measures a frame's usable data.
 * Frame buffers travel as the message's lParam and are freed with LocalFree, either by the
 * receiver through CtiFreeFrame or by the disposer for messages never delivered.
 */
#include <mutex>

#include "exchange_link/cti_frame.h"
#include "exchange_link/cti_session.h"
#include "exchange_link/cti_transport.h"
#include "platform/heap.h"

namespace {
const char* const kNames[CTI_NAME_COUNT] = {
    "UNKNOWN 0", "K_CTI_ANL", "K_CTI_POR", "K_CTI_GEB", "K_CTI_ORG", "K_CTI_TLN",
    "K_CTI_AUX", "UNKNOWN 7", "UNKNOWN 8", "UNKNOWN 9", "K_CTI_STA", "K_CTI_OFF",
    "K_CTI_VBG", "K_CTI_EVT", "K_CTI_TST", "K_CTI_FAB", "K_CTI_GET", "K_CTI_SET",
    "K_CTI_ADD", "K_CTI_DEL", "K_CTI_CMD", "K_CTI_RSP", "K_CTI_OK",  "K_CTI_ERR"};

void DisposeFrame(const plat::MSG& msg) { CtiFreeFrame(msg.wParam, msg.lParam); }
}  // namespace

const char* CtiName(int index) {
  if (index < 0 || index >= CTI_NAME_COUNT) return "";
  return kNames[index];
}
// The class uses the low four bits (entries 0–15) and the operation uses the low three bits
// (entries 16–23), so neither can index past the table.
const char* CtiClassName(int cls) { return kNames[cls & 15]; }
const char* CtiOperationName(int op) { return kNames[16 + (op & 7)]; }

bool CtiPostFrame(plat::HWND hwnd, plat::WPARAM wParam, void* buffer) {
  static std::once_flag once;
  // The disposer is registered once, on the first post.
  std::call_once(once, [] { plat::SetDisposer(WM_CTI_FRAME, DisposeFrame); });
  return plat::PostMessage(hwnd, WM_CTI_FRAME, wParam, reinterpret_cast<plat::LPARAM>(buffer));
}

void CtiFreeFrame(plat::WPARAM, plat::LPARAM lParam) {
  if (lParam) plat::LocalFree(reinterpret_cast<void*>(lParam));
}

int CtiFrameDataLen(plat::WPARAM wParam, const unsigned char* buf) {
  if (!buf || wParam == CTI_WP_LINK_LOST || wParam == CTI_WP_LINK_BACK || wParam == CTI_WP_RAW_BLOCK)
    return 0;
  // Bytes of the frame that arrived, counted from byte 1 (a link's wParam counts the checksum).
  int count = CtiModeIsDde(g_CtiMode.load()) ? static_cast<int>(wParam) : static_cast<int>(wParam) - 2;
  int avail = count - 9;
  if (avail < 0) avail = 0;
  if (avail > CTI_FRAME_MAX_DATA) avail = CTI_FRAME_MAX_DATA;
  int n = buf[CTI_OFS_N];
  // The frame's n byte is capped by the bytes that arrived and by CTI_FRAME_MAX_DATA.
  return n < avail ? n : avail;
}

bool CtiFrameIsOwnSession(const unsigned char* buf) {
  std::uint16_t lid = static_cast<std::uint16_t>(buf[CTI_OFS_LINK_ID] | (buf[CTI_OFS_LINK_ID + 1] << 8));
  std::uint16_t own = g_CtiLinkId.load();
  // While no own link id is set (zero), no frame counts as this session's.
  return own != 0 && lid == own;
}
