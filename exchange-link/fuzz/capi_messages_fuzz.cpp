// Driver messages into the receive thread's table: confirmations and indications of any
// length and content, data indications among them. Nothing may read past what the driver
// handed over, and the transport's queue and pool must stay sound.
#include <cstdint>
#include <cstring>
#include <vector>

#include "capi/capi_internal.h"
#include "capi/send_queue.h"
#include "exchange_link/cti_capi.h"
#include "exchange_link/cti_transport.h"
#include "platform/messages.h"
#include "platform/timers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static CtiConnRecord conn;
  g_CtiConn = &conn;
  conn.MessageBufferSize = 2048;
  g_CtiMode = (size & 1) ? CTI_MODE_CAPI_WAIT : CTI_MODE_CAPI_DIAL;
  // Several messages back to back, each its own allocation of exactly its bytes.
  std::size_t at = 0;
  while (at + 2 <= size) {
    std::size_t n = data[at] | (data[at + 1] << 8);
    if (n < 8) n = 8;
    if (at + n > size) n = size - at;
    std::vector<std::uint8_t> msg(data + at, data + at + n);
    cti::capi::HandleMessage(msg.data(), static_cast<int>(msg.size()));
    at += n;
  }
  cti::capi::SendQueue().Flush();
  plat::ResetTimers();
  plat::ResetMessageQueue();
  CtiCapiClose();
  return 0;
}
