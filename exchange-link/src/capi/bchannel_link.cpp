// The link protocol over the B channel: the serial line's engine in its B-channel form, behind
// one mutex. Control bytes go out as control blocks and a frame as one frame block, both into
// the send queue, so nothing here waits for the driver.
#include <atomic>
#include <mutex>

#include "capi/capi_internal.h"
#include "exchange_link/cti_capi.h"
#include "exchange_link/cti_frame.h"
#include "exchange_link/cti_link_engine.h"
#include "link/platform_port.h"
#include "platform/heap.h"
#include "platform/timers.h"

namespace {

void TimerExpired(int id, std::uint64_t generation);

struct BLink final : cti::PlatformLinkPort {
  std::mutex m;  // every event of the link
  cti::LinkEngine engine{*this, cti::kBChannelLinkTimings};
  std::atomic<int> refused{0};

  BLink() : PlatformLinkPort(TimerExpired) { engine.SetLine(cti::LinkLine::BChannelDial); }

  void SendByte(unsigned char b) override {
    if (!CtiCapiSendControlBlock(b)) ReportLoss();
  }
  // Under m: the channel is down; said once until a new connection comes up.
  void ReportLoss() {
    if (engine.LossReported()) return;
    engine.MarkLossReported();
    Notify(static_cast<int>(CTI_WP_LINK_LOST));
  }
  bool SendFrame(const unsigned char* bytes, int count) override {
    if (count + 1 > cti::capi::LINK_BLOCK_MAX) return false;  // refused at hand-over already
    unsigned char block[cti::capi::LINK_BLOCK_MAX];
    block[0] = static_cast<unsigned char>(count + 1);
    for (int i = 0; i < count; ++i) block[1 + i] = bytes[i];
    return CtiCapiSendRaw(block, count + 1) == 1;
  }
  void Deliver(unsigned char* buffer, int length) override {
    CtiPostFrame(cti::capi::Window(), static_cast<plat::WPARAM>(length), buffer);
  }
  void Notify(int what) override {
    CtiPostFrame(cti::capi::Window(), static_cast<plat::WPARAM>(what), nullptr);
  }
};

BLink& Link() {
  static BLink link;
  return link;
}

void TimerExpired(int id, std::uint64_t generation) {
  BLink& l = Link();
  std::lock_guard lock(l.m);
  l.engine.OnTimer(id, generation);
}

}  // namespace

namespace cti::capi {

void LinkOpen(bool listen) {
  BLink& l = Link();
  std::lock_guard lock(l.m);
  l.engine.SetLine(listen ? LinkLine::BChannelListen : LinkLine::BChannelDial);
  l.engine.Open();
}

void LinkIdle() {
  BLink& l = Link();
  std::lock_guard lock(l.m);
  l.engine.Reset();
}

void LinkConnected() {
  BLink& l = Link();
  std::lock_guard lock(l.m);
  const LinkLine line = l.engine.Line();
  l.engine.Open();
  l.engine.SetLine(line);
}

void LinkLost() {
  BLink& l = Link();
  std::lock_guard lock(l.m);
  // What was in transit cannot arrive: no retries, no keep-alive on a channel that is gone.
  l.engine.Reset();
  l.ReportLoss();
}

void LinkState(CtiCapiState& s) {
  BLink& l = Link();
  std::lock_guard lock(l.m);
  s.sender = l.engine.SenderState();
  s.receiver = l.engine.ReceiverState();
  s.lossReported = l.engine.LossReported();
  s.refusedFrames = l.refused.load();
  for (int id = 0; id < CTI_TIMER_COUNT; ++id) s.timerRunning[id] = l.engine.TimerRunning(id);
}

}  // namespace cti::capi

int CtiCapiLinkSend(const unsigned char* frame, int) {
  BLink& l = Link();
  // A frame whose block would pass 255 bytes cannot be carried; it is refused whole, so the
  // job's answer time-out reports it.
  if (cti::LinkEngine::EscapedSize(frame) + 1 > cti::capi::LINK_BLOCK_MAX) {
    ++l.refused;
    return 0;
  }
  std::lock_guard lock(l.m);
  // A full send ring (or an empty frame) is refused as well.
  return l.engine.HandOver(frame) ? 1 : 0;
}

void CtiCapiLinkSendControl(plat::HWND, unsigned char byte) {
  BLink& l = Link();
  std::lock_guard lock(l.m);
  if (!CtiCapiSendControlBlock(byte)) l.ReportLoss();
}

void CtiCapiLinkReceive(plat::HWND, const unsigned char* bytes, int count) {
  BLink& l = Link();
  std::lock_guard lock(l.m);
  l.engine.OnBytes(bytes, count);
}

void CtiCapiLinkEvent(plat::HWND, unsigned char byte, int timerId, int n) {
  BLink& l = Link();
  std::lock_guard lock(l.m);
  if (timerId == 0)
    l.engine.OnByte(byte, n);
  else if (timerId > 0 && timerId < CTI_TIMER_COUNT)
    l.engine.OnTimer(timerId, l.engine.TimerGeneration(timerId));
}

void CtiCapiLinkStopTimers(plat::HWND) {
  BLink& l = Link();
  std::lock_guard lock(l.m);
  l.engine.StopTimers();
}
