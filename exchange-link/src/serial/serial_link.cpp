// The serial transport: the port, its reader thread and the link engine behind one mutex.
//
// The engine's bytes are written once per event, after the event and outside the lock: during
// the event they collect in `event`, then join the queue of what waits for the line, and the
// thread that finds no write running writes everything queued in one call, until nothing
// waits. So the line gets the bytes in the order the engine sent them, a slow write never
// holds up the engine, and a write the port reports as failed reaches the engine as a failed
// try of the sender's transmission in it.
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "exchange_link/cti_conn.h"
#include "exchange_link/cti_frame.h"
#include "exchange_link/cti_link_engine.h"
#include "link/platform_port.h"
#include "exchange_link/cti_serial.h"
#include "platform/heap.h"
#include "platform/serial_port.h"
#include "platform/timers.h"

namespace {

void TimerExpired(int id, std::uint64_t generation);

struct SerialLink final : cti::PlatformLinkPort {
  SerialLink() : PlatformLinkPort(TimerExpired) {}
  // Serialises every event of the link and guards the output queue. Never held while the
  // port writes or while the reader is joined.
  std::mutex m;
  cti::LinkEngine engine{*this};
  std::atomic<plat::HWND> window{0};

  std::vector<unsigned char> event;   // bytes the current event sent
  std::vector<unsigned char> queued;  // bytes of earlier events waiting for the line
  std::uint64_t queuedTransmission = 0;  // the sender's latest transmission among them, or 0
  bool writing = false;               // a thread is writing the queue

  std::mutex portM;  // guards the port pointer only
  std::shared_ptr<plat::SerialPort> port;

  std::mutex openM;  // open and close, one at a time
  std::unique_ptr<plat::SerialReader> reader;

  // The other end hung up the open port: nothing can reach the exchange on it any more.
  // Guarded by m.
  bool lineGone = false;


  std::shared_ptr<plat::SerialPort> Port() {
    std::lock_guard lock(portM);
    return port;
  }

  // Runs one event of the engine under the lock, then writes what it sent.
  template <class Event>
  void Run(Event&& run) {
    std::unique_lock lock(m);
    const std::uint64_t before = engine.SenderTransmission();
    run();
    Queue(before);
    Write(lock);
  }

  // Moves the event's bytes to the queue, noting whether the sender's transmission is in them.
  void Queue(std::uint64_t senderBefore) {
    if (event.empty()) return;
    if (engine.SenderTransmission() != senderBefore) queuedTransmission = engine.SenderTransmission();
    queued.insert(queued.end(), event.begin(), event.end());
    event.clear();
  }

  void Write(std::unique_lock<std::mutex>& lock) {
    if (writing) return;  // the writing thread takes these bytes too
    writing = true;
    std::vector<unsigned char> bytes;
    while (!queued.empty()) {
      bytes.swap(queued);
      queued.clear();
      const std::uint64_t transmission = queuedTransmission;
      queuedTransmission = 0;
      std::shared_ptr<plat::SerialPort> p = Port();
      lock.unlock();
      const bool written = p && p->Write(bytes.data(), static_cast<int>(bytes.size()));
      lock.lock();
      if (!written && p && transmission) {
        const std::uint64_t before = engine.SenderTransmission();
        engine.OnSendFailed(transmission);
        Queue(before);
      }
    }
    writing = false;
  }

  // What was sent and not yet written belongs to the link being reset.
  void DropOutput() {
    event.clear();
    queued.clear();
    queuedTransmission = 0;
  }

  void SendByte(unsigned char b) override { event.push_back(b); }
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
  l.Run([&] { l.engine.OnTimer(id, generation); });
}

// The timer that marks the link down on the GUI thread, where the link flag lives.
constexpr std::uintptr_t kLinkDownTimer = 100;

// The reader's hang-up of the port it reads: the link is lost now, not after the retries. The
// notice goes out once (none when the keep-alive had already reported the loss); the frames in
// transit and the link's timers go, and what is handed over later is dropped. The port stays
// open until it is closed or opened anew.
void LineGone(const std::shared_ptr<plat::SerialPort>& gone) {
  SerialLink& l = Link();
  std::lock_guard lock(l.m);
  if (l.Port() != gone || l.lineGone) return;
  l.lineGone = true;
  l.engine.Reset();
  l.DropOutput();
  // Armed before the notice goes out, so that whoever takes the notice finds the link
  // marked down by the next turn of the loop.
  std::weak_ptr<plat::SerialPort> port = gone;
  plat::StartTimer({reinterpret_cast<std::uintptr_t>(&l), kLinkDownTimer}, 0, [port](std::uint64_t) {
    SerialLink& link = Link();
    bool down;
    {
      std::lock_guard lock(link.m);
      down = link.lineGone && link.Port() == port.lock();
    }
    if (down) g_LinkUp = 0;  // the next job opens the port anew
  });
  if (!l.engine.LossReported()) {
    l.engine.MarkLossReported();
    l.Notify(static_cast<int>(CTI_WP_LINK_LOST));
  }
}

// Closes the port: openM held.
void ClosePort(SerialLink& l) {
  // The reader ends first, so that nothing feeds the link once it is reset.
  l.reader->Stop();
  l.reader.reset();
  std::shared_ptr<plat::SerialPort> port;
  {
    std::lock_guard lock(l.m);
    l.engine.Reset();
    l.DropOutput();
    l.lineGone = false;
    std::lock_guard plock(l.portM);
    port = std::move(l.port);
  }
  port->SetDtr(false);
  port->Purge();
  // the port closes with the last reference
}

}  // namespace

int CtiSerialOpen(plat::HWND hwnd, unsigned short portNumber, int baudIndex) {
  SerialLink& l = Link();
  std::lock_guard openLock(l.openM);
  if (l.Port()) {
    bool gone;
    {
      std::lock_guard lock(l.m);
      gone = l.lineGone;
    }
    if (!gone) return 0;
    ClosePort(l);  // a port whose other end hung up is opened anew
  }
  l.window = hwnd;
  std::shared_ptr<plat::SerialPort> port =
      plat::OpenSerialPort(plat::SerialDevicePath(portNumber), plat::SerialBaudRate(baudIndex));
  if (!port) return 0;
  {
    std::lock_guard lock(l.m);
    l.engine.Open();
    l.DropOutput();
    l.lineGone = false;
    std::lock_guard plock(l.portM);
    l.port = port;
  }
  auto undo = [&] {
    if (l.reader) l.reader->Stop();
    l.reader.reset();
    std::lock_guard lock(l.m);
    l.engine.Reset();
    l.DropOutput();
    std::lock_guard plock(l.portM);
    l.port.reset();
  };
  std::weak_ptr<plat::SerialPort> weak = port;
  l.reader = std::make_unique<plat::SerialReader>(
      *port, [](const unsigned char* bytes, int count) { CtiSerialLinkReceive(0, bytes, count); },
      [weak] {
        if (auto gone = weak.lock()) LineGone(gone);
      });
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
  ClosePort(l);
  return 1;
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
  l.Run([&] {
    if (l.Port() && !l.lineGone) l.engine.HandOver(frame);
  });
}

void CtiSerialLinkReceive(plat::HWND, const unsigned char* bytes, int count) {
  SerialLink& l = Link();
  l.Run([&] { l.engine.OnBytes(bytes, count); });
}

void CtiSerialLinkEvent(plat::HWND, unsigned char byte, int timerId) {
  SerialLink& l = Link();
  l.Run([&] {
    if (timerId == 0)
      l.engine.OnByte(byte);
    else if (timerId > 0 && timerId < CTI_TIMER_COUNT)
      l.engine.OnTimer(timerId, l.engine.TimerGeneration(timerId));
  });
}

// In line with the engine's bytes, so that it never cuts into a frame.
void CtiSerialLinkSendControl(plat::HWND, unsigned char byte) {
  SerialLink& l = Link();
  l.Run([&] { l.event.push_back(byte); });
}

void CtiSerialLinkReset(plat::HWND) {
  SerialLink& l = Link();
  std::lock_guard lock(l.m);
  l.engine.Reset();
  l.DropOutput();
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
  s.lineGone = l.lineGone;
  for (int id = 0; id < CTI_TIMER_COUNT; ++id) s.timerRunning[id] = l.engine.TimerRunning(id);
  return s;
}
