// The serial transport: the port, its reader thread and the link engine behind one mutex.
#include <memory>
#include <mutex>

#include "exchange_link/cti_frame.h"
#include "exchange_link/cti_serial.h"
#include "exchange_link/cti_link_engine.h"
#include "platform/heap.h"
#include "platform/serial_port.h"
#include "platform/timers.h"

namespace {

void TimerExpired(int id, std::uint64_t generation);

struct SerialLink final : cti::LinkPort {
  // Serialises every event of the link. Held while the link writes to the port, never while
  // the reader is joined.
  std::mutex m;
  cti::LinkEngine engine{*this};
  std::atomic<plat::HWND> window{0};

  std::mutex portM;  // guards the port pointer only
  std::shared_ptr<plat::SerialPort> port;

  std::mutex openM;  // open and close, one at a time
  std::unique_ptr<plat::SerialReader> reader;

  std::uintptr_t Owner() const { return reinterpret_cast<std::uintptr_t>(this); }

  std::shared_ptr<plat::SerialPort> Port() {
    std::lock_guard lock(portM);
    return port;
  }

  void SendByte(unsigned char b) override { CtiSerialWrite(&b, 1); }
  std::uint64_t StartTimer(int id, std::int64_t ms) override {
    return plat::StartTimer({Owner(), static_cast<std::uintptr_t>(id)}, ms,
                            [id](std::uint64_t gen) { TimerExpired(id, gen); });
  }
  void StopTimer(int id) override { plat::StopTimer({Owner(), static_cast<std::uintptr_t>(id)}); }
  unsigned char* AllocBuffer() override {
    return static_cast<unsigned char*>(plat::LocalAlloc(cti::LinkEngine::kBufferSize));
  }
  void FreeBuffer(unsigned char* buffer) override { plat::LocalFree(buffer); }
  void Deliver(unsigned char* buffer, int length) override {
    CtiPostFrame(window.load(), static_cast<plat::WPARAM>(length), buffer);
  }
  void Notify(int what) override { CtiPostFrame(window.load(), static_cast<plat::WPARAM>(what), nullptr); }
};

SerialLink& Link() {
  static SerialLink link;
  return link;
}

void TimerExpired(int id, std::uint64_t generation) {
  SerialLink& l = Link();
  std::lock_guard lock(l.m);
  l.engine.OnTimer(id, generation);
}

}  // namespace

int CtiSerialOpen(plat::HWND hwnd, unsigned short portNumber, int baudIndex) {
  SerialLink& l = Link();
  std::lock_guard openLock(l.openM);
  if (l.Port()) return 0;
  l.window = hwnd;
  std::shared_ptr<plat::SerialPort> port =
      plat::OpenSerialPort(plat::SerialDevicePath(portNumber), plat::SerialBaudRate(baudIndex));
  if (!port) return 0;
  {
    std::lock_guard lock(l.m);
    l.engine.Open();
    std::lock_guard plock(l.portM);
    l.port = port;
  }
  auto undo = [&] {
    if (l.reader) l.reader->Stop();
    l.reader.reset();
    std::lock_guard lock(l.m);
    l.engine.Reset();
    std::lock_guard plock(l.portM);
    l.port.reset();
  };
  l.reader = std::make_unique<plat::SerialReader>(
      *port, [](const unsigned char* bytes, int count) { CtiSerialLinkReceive(0, bytes, count); });
  if (!l.reader->Start() || !port->SetDtr(true)) {
    undo();
    return 0;
  }
  return 1;
}

void CtiSerialSetWindow(plat::HWND hwnd) { Link().window = hwnd; }

int CtiSerialClose() {
  SerialLink& l = Link();
  std::lock_guard openLock(l.openM);
  if (!l.Port()) return 0;
  // The reader ends first, so that nothing feeds the link once it is reset.
  l.reader->Stop();
  l.reader.reset();
  std::shared_ptr<plat::SerialPort> port;
  {
    std::lock_guard lock(l.m);
    l.engine.Reset();
    std::lock_guard plock(l.portM);
    port = std::move(l.port);
  }
  port->SetDtr(false);
  port->Purge();
  return 1;  // the port closes with the last reference
}

int CtiSerialRead(unsigned char* buffer, int max) {
  auto port = Link().Port();
  return port ? port->Read(buffer, max) : 0;
}

int CtiSerialWrite(const unsigned char* bytes, int count) {
  auto port = Link().Port();
  return port && port->Write(bytes, count) ? 1 : 0;
}

void CtiSerialLinkSend(const unsigned char* frame, int) {
  SerialLink& l = Link();
  std::lock_guard lock(l.m);
  if (!l.Port()) return;
  l.engine.HandOver(frame);
}

void CtiSerialLinkReceive(plat::HWND, const unsigned char* bytes, int count) {
  SerialLink& l = Link();
  std::lock_guard lock(l.m);
  l.engine.OnBytes(bytes, count);
}

void CtiSerialLinkEvent(plat::HWND, unsigned char byte, int timerId) {
  SerialLink& l = Link();
  std::lock_guard lock(l.m);
  if (timerId == 0)
    l.engine.OnByte(byte);
  else if (timerId > 0 && timerId < CTI_TIMER_COUNT)
    l.engine.OnTimer(timerId, l.engine.TimerGeneration(timerId));
}

void CtiSerialLinkSendControl(plat::HWND, unsigned char byte) { CtiSerialWrite(&byte, 1); }

void CtiSerialLinkReset(plat::HWND) {
  SerialLink& l = Link();
  std::lock_guard lock(l.m);
  l.engine.Reset();
}

CtiSerialLinkState CtiSerialLinkGetState() {
  SerialLink& l = Link();
  std::lock_guard lock(l.m);
  CtiSerialLinkState s;
  s.open = l.Port() != nullptr;
  s.sender = l.engine.SenderState();
  s.receiver = l.engine.ReceiverState();
  s.waiting = l.engine.Waiting();
  s.triesLeft = l.engine.TriesLeft();
  s.pokes = l.engine.Pokes();
  s.lossReported = l.engine.LossReported();
  s.duplicates = l.engine.Duplicates();
  s.rejected = l.engine.Rejected();
  for (int id = 0; id < CTI_TIMER_COUNT; ++id) s.timerRunning[id] = l.engine.TimerRunning(id);
  return s;
}
