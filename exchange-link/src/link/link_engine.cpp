/*
 * Runs the link protocol over a byte line through LinkPort with two state machines. The sender
 * goes from Idle to WaitReady after a request-to-send, then to WaitAck once the frame is written,
 * and queues later frames in a ring. The receiver assembles escaped frames, checks their checksum,
 * acknowledges or rejects them, and delivers the good ones. Bytes and timer expiries come in
 * through OnByte, OnBytes and OnTimer, and each event ends in AfterEvent. Open resets both
 * machines and the per-connection counters.
 */
#include "exchange_link/cti_link_engine.h"

#include <cstring>

#include "exchange_link/cti_checksum.h"
#include "exchange_link/cti_frame.h"

const char* CtiStateName(CtiSendState state) {
  switch (state) {
    case CtiSendState::Idle: return "idle";
    case CtiSendState::WaitReady: return "wait-ready";
    case CtiSendState::WaitAck: return "wait-ack";
  }
  return "?";
}

const char* CtiStateName(CtiRecvState state) {
  switch (state) {
    case CtiRecvState::Idle: return "idle";
    case CtiRecvState::ResetSent: return "reset-sent";
    case CtiRecvState::Receiving: return "receiving";
    case CtiRecvState::Escape: return "escape";
    case CtiRecvState::Delivered: return "delivered";
  }
  return "?";
}

namespace cti {
namespace {
// Tells StateChanged which machine moved.
const char* MachineName(CtiSendState) { return "sender"; }
const char* MachineName(CtiRecvState) { return "receiver"; }
}  // namespace

LinkEngine::LinkEngine(LinkPort& port, const LinkTimings& timings)
    : port_(port), timings_(timings) {}

void LinkEngine::SetLine(LinkLine line) {
  line_ = line;
  // Switching the line also switches to that line's timings.
  timings_ = line == LinkLine::Serial ? kSerialLinkTimings : kBChannelLinkTimings;
}

// Counts the escaped line size: each control byte becomes two. A 3-byte frame with one control
// byte and a checksum free of control bytes gives 1 + 4 + 2 = 7.
int LinkEngine::EscapedSize(const unsigned char* frame) {
  const int count = frame[0];
  const std::uint16_t sum = CtiChecksum(frame + 1, count);
  int size = 1;  // CTI_LINK_END
  for (int i = 1; i <= count; ++i) size += IsControlByte(frame[i]) ? 2 : 1;
  size += IsControlByte(static_cast<unsigned char>(sum >> 8)) ? 2 : 1;
  size += IsControlByte(static_cast<unsigned char>(sum & 0xFF)) ? 2 : 1;
  return size;
}

LinkEngine::~LinkEngine() {
  if (buffer_) port_.FreeBuffer(buffer_);
}

void LinkEngine::Start(int id) {
  // The generation is kept so that OnTimer can drop an expiry left over from an earlier start.
  gen_[id] = port_.StartTimer(id, timings_.ms[id]);
  running_[id] = true;
}

void LinkEngine::Stop(int id) {
  if (!running_[id]) return;
  running_[id] = false;
  port_.StopTimer(id);
}

template <class State>
void LinkEngine::Enter(State& state, State next) {
  // Entering the current state reports nothing.
  if (state == next) return;
  port_.StateChanged(MachineName(next), CtiStateName(state), CtiStateName(next));
  state = next;
}

// The keep-alive runs only while the receiver is idle, counted from the latest event.
void LinkEngine::AfterEvent() {
  if (recvState_ == CtiRecvState::Idle)
    Start(CTI_TIMER_IDLE);
  else
    Stop(CTI_TIMER_IDLE);
}

bool LinkEngine::HandOver(const unsigned char* frame) {
  const int count = frame[0];
  // Empty frames are refused.
  if (count == 0) return false;
  if (sendState_ == CtiSendState::Idle) {
    std::memcpy(current_.data(), frame, static_cast<std::size_t>(count) + 1);
    tries_ = CTI_SEND_TRIES;
    SendRequest();
    return true;
  }
  // A full ring refuses the frame rather than overwrite one that waits.
  if (ringCount_ == CTI_SEND_RING_SIZE) return false;
  if (ring_.empty()) ring_.resize(CTI_SEND_RING_SIZE);  // taken when first needed
  std::memcpy(ring_[ringWrite_].data(), frame, static_cast<std::size_t>(count) + 1);
  ringWrite_ = (ringWrite_ + 1) % CTI_SEND_RING_SIZE;
  ++ringCount_;
  return true;
}

void LinkEngine::OnByte(unsigned char b, int n) {
  if (b == CTI_LINK_READY || b == CTI_LINK_ACK || b == CTI_LINK_NAK)
    SenderByte(b);
  else
    ReceiverByte(b, n);
  AfterEvent();
}

void LinkEngine::OnBytes(const unsigned char* bytes, int count) {
  // On the B channel each byte carries its block's length, which the receiver uses to bound a
  // frame; on a serial line the length is 0.
  for (int i = 0; i < count; ++i) OnByte(bytes[i], BChannel() ? count : 0);
}

void LinkEngine::OnTimer(int id, std::uint64_t generation) {
  // Only ids 1 to CTI_TIMER_COUNT-1 are dispatched.
  if (id <= 0 || id >= CTI_TIMER_COUNT) return;
  if (!running_[id] || gen_[id] != generation) return;  // stopped or restarted since
  // The timer is marked stopped before dispatch so the handler can start it again.
  running_[id] = false;
  if (id == CTI_TIMER_RTS || id == CTI_TIMER_ACK)
    SenderTimer(id);
  else
    ReceiverTimer(id);
  AfterEvent();
}

void LinkEngine::Reset() {
  for (int id = 0; id < CTI_TIMER_COUNT; ++id) Stop(id);
  Enter(sendState_, CtiSendState::Idle);
  tries_ = 0;
  ringRead_ = ringWrite_ = ringCount_ = 0;
  Enter(recvState_, CtiRecvState::Idle);
  length_ = 0;
  overlong_ = false;
  pokes_ = 0;
  if (buffer_) {
    port_.FreeBuffer(buffer_);
    buffer_ = nullptr;
  }
}

void LinkEngine::StopTimers() {
  for (int id = 0; id < CTI_TIMER_COUNT; ++id) Stop(id);
}

void LinkEngine::Open() {
  Reset();
  lossReported_ = false;
  lastLength_ = 0;
  duplicates_ = 0;
  rejected_ = 0;
}

// ---- sender ----

void LinkEngine::SenderByte(unsigned char b) {
  if (sendState_ == CtiSendState::WaitReady) {
    if (b == CTI_LINK_READY) {
      // On the B channel the frame is written before CTI_TIMER_RTS is stopped. On a serial line
      // the timer is stopped first, and the frame counts as sent whatever SendFrame returns.
      if (BChannel()) {
        // A frame block that cannot be made leaves CTI_TIMER_RTS to end the try.
        if (!SendCurrent()) return;
        Stop(CTI_TIMER_RTS);
      } else {
        Stop(CTI_TIMER_RTS);
        SendCurrent();
      }
      Start(CTI_TIMER_ACK);
      Enter(sendState_, CtiSendState::WaitAck);
    }
    // CTI_LINK_ACK and CTI_LINK_NAK while waiting for ready: ignored, CTI_TIMER_RTS runs on.
  } else if (sendState_ == CtiSendState::WaitAck) {
    if (b == CTI_LINK_ACK) {
      Stop(CTI_TIMER_ACK);
      TakeNext();
    } else if (b == CTI_LINK_NAK) {
      Stop(CTI_TIMER_ACK);
      Fail();
    }
    // CTI_LINK_READY while waiting for the acknowledgement: ignored.
  }
}

void LinkEngine::SenderTimer(int id) {
  // A timer expiry that does not match the current sender state is ignored.
  if (sendState_ == CtiSendState::WaitReady && id == CTI_TIMER_RTS) Fail();
  else if (sendState_ == CtiSendState::WaitAck && id == CTI_TIMER_ACK) Fail();
}

namespace {
void PutEscaped(unsigned char*& out, unsigned char b) {
  if (IsControlByte(b)) {
    *out++ = CTI_LINK_ESC;
    *out++ = static_cast<unsigned char>(b & CTI_LINK_CONTROL_LOW);
  } else {
    *out++ = b;
  }
}
}  // namespace

void LinkEngine::SendRequest() {
  // Both the request and the frame increase transmissions_, so OnSendFailed acts only on the
  // latest one.
  ++transmissions_;
  port_.SendByte(CTI_LINK_RTS);
  Start(CTI_TIMER_RTS);
  Enter(sendState_, CtiSendState::WaitReady);
}

bool LinkEngine::SendCurrent() {
  const int count = current_[0];
  const std::uint16_t sum = CtiChecksum(current_.data() + 1, count);
  // Room for every data byte and both checksum bytes escaped, plus the end marker.
  unsigned char line[2 * (kBufferSize + 2) + 1];
  unsigned char* out = line;
  for (int i = 1; i <= count; ++i) PutEscaped(out, current_[i]);
  PutEscaped(out, static_cast<unsigned char>(sum >> 8));
  PutEscaped(out, static_cast<unsigned char>(sum & 0xFF));
  *out++ = CTI_LINK_END;
  if (!port_.SendFrame(line, static_cast<int>(out - line))) return false;
  ++transmissions_;
  return true;
}

void LinkEngine::Fail() {
  // Each failure uses up one try; the last one drops the frame and moves to the next.
  if (--tries_ <= 0) {
    TakeNext();  // given up silently; the caller's answer time-out covers it
    return;
  }
  SendRequest();
}

void LinkEngine::OnSendFailed(std::uint64_t transmission) {
  // A failure reported for an earlier transmission is ignored.
  if (transmission != transmissions_) return;
  if (sendState_ == CtiSendState::WaitReady)
    Stop(CTI_TIMER_RTS);
  else if (sendState_ == CtiSendState::WaitAck)
    Stop(CTI_TIMER_ACK);
  else
    return;
  Fail();
  AfterEvent();
}

// Takes the next frame from the ring, or returns the sender to idle when the ring is empty.
void LinkEngine::TakeNext() {
  if (ringCount_ == 0) {
    Enter(sendState_, CtiSendState::Idle);
    tries_ = 0;
    if (BChannel()) {
      // The exchange answers on the B channel only after our exchange is done.
      Stop(CTI_TIMER_RX);
      // The receiver is forced back to idle even in the middle of a frame.
      Stop(CTI_TIMER_RESET);
      Enter(recvState_, CtiRecvState::Idle);
    }
    return;
  }
  current_ = ring_[ringRead_];
  ringRead_ = (ringRead_ + 1) % CTI_SEND_RING_SIZE;
  --ringCount_;
  tries_ = CTI_SEND_TRIES;
  SendRequest();
}

// ---- receiver ----

void LinkEngine::ClearBuffer() {
  length_ = 0;
  overlong_ = false;
  if (buffer_) std::memset(buffer_, 0, kBufferSize);
}

void LinkEngine::StartReception() {
  // If no buffer can be had, a serial line restarts the handshake and the B channel stays where it
  // is.
  if (!buffer_) {
    buffer_ = port_.AllocBuffer();
    if (!buffer_) {
      if (!BChannel()) ResetHandshake();
      return;
    }
  }
  ClearBuffer();
  pokes_ = 0;  // every frame gets its CTI_RECEIVE_POKES before a reset
  Start(CTI_TIMER_RX);
  port_.SendByte(CTI_LINK_READY);
  Enter(recvState_, CtiRecvState::Receiving);
}

void LinkEngine::ResetHandshake() {
  port_.SendByte(CTI_LINK_RESET);
  Start(CTI_TIMER_RESET);
  Enter(recvState_, CtiRecvState::ResetSent);
}

void LinkEngine::Store(unsigned char b) {
  // A frame that outgrows the buffer is read on to its end marker and then rejected.
  if (overlong_ || length_ >= CTI_LINK_MAX_RECEIVED) {
    overlong_ = true;
    return;
  }
  // Byte 0 is kept free for the length, which is written on delivery.
  buffer_[1 + length_] = b;
  ++length_;
}

// The partial frame is discarded and the receiver waits for the repeat.
void LinkEngine::RejectFrame() {
  ++rejected_;
  ClearBuffer();
  port_.SendByte(CTI_LINK_NAK);
  Start(CTI_TIMER_RX);
  Enter(recvState_, CtiRecvState::Receiving);
}

void LinkEngine::CheckFrame() {
  const CtiRecvState endedIn = recvState_;
  // L includes the two big-endian checksum bytes at the end. With L = 5, bytes 1–3 are summed and
  // bytes 4–5 hold the sum.
  const int L = length_;
  if (overlong_) {
    RejectFrame();
    return;
  }
  const std::uint16_t sum = CtiChecksum(buffer_ + 1, L - 2);
  const std::uint16_t got = static_cast<std::uint16_t>((buffer_[L - 1] << 8) | buffer_[L]);
  if (sum != got) {
    RejectFrame();
    return;
  }
  port_.SendByte(CTI_LINK_ACK);
  // A frame equal to the last one delivered is acknowledged but not delivered again.
  if (L == lastLength_ && std::memcmp(last_.data() + 1, buffer_ + 1, static_cast<std::size_t>(L)) == 0) {
    // The peer missed our acknowledgement and sent the same frame again.
    ++duplicates_;
    ClearBuffer();
  } else {
    buffer_[0] = static_cast<unsigned char>(L);
    std::memcpy(last_.data() + 1, buffer_ + 1, static_cast<std::size_t>(L));
    lastLength_ = L;
    // The buffer belongs to Deliver once handed over, so buffer_ is cleared first and a new buffer
    // is taken for the next frame.
    unsigned char* delivered = buffer_;
    buffer_ = nullptr;
    port_.Deliver(delivered, L);
    buffer_ = port_.AllocBuffer();
    length_ = 0;
    overlong_ = false;
    if (!buffer_) {
      if (BChannel()) {
        Stop(CTI_TIMER_RX);
        Enter(recvState_, CtiRecvState::Idle);
      } else {
        ResetHandshake();
      }
      return;
    }
  }
  // endedIn is Receiving or Delivered. Only a frame that ended in Receiving restarts CTI_TIMER_RX.
  if (endedIn == CtiRecvState::Receiving) Start(CTI_TIMER_RX);
  Enter(recvState_, CtiRecvState::Delivered);
}

void LinkEngine::ReceiverByte(unsigned char b, int n) {
  switch (recvState_) {
    case CtiRecvState::Idle:
      if (b == CTI_LINK_RTS) {
        StartReception();
      } else if (b == CTI_LINK_RESET) {
        port_.SendByte(CTI_LINK_RESET_ACK);
      } else if (!BChannel() || (b >= CTI_LINK_ESC && b <= CTI_LINK_END)) {
        ResetHandshake();  // on the B channel idle filler and stray data are ignored
      }
      return;

    case CtiRecvState::ResetSent:
      if (b == CTI_LINK_RESET_ACK) {
        Stop(CTI_TIMER_RESET);
        // Link-back is reported only after a loss was reported, and not while listening.
        if (lossReported_ && !Listening()) {
          if (buffer_) buffer_[0] = 0;
          port_.Notify(static_cast<int>(CTI_WP_LINK_BACK));
          lossReported_ = false;
        }
        Enter(recvState_, CtiRecvState::Idle);
      } else if (b == CTI_LINK_RESET) {
        Stop(CTI_TIMER_RESET);
        if (!BChannel()) port_.SendByte(CTI_LINK_RESET_ACK);
        Enter(recvState_, CtiRecvState::Idle);
      } else if (!Listening()) {
        Start(CTI_TIMER_RESET);
      }
      return;

    case CtiRecvState::Receiving:
    case CtiRecvState::Delivered:
      Stop(CTI_TIMER_RX);
      pokes_ = 0;
      if (!IsControlByte(b) && BChannel()) {
        // A frame must arrive within the block that carries it.
        if (length_ < n - 1) {
          Store(b);
        } else {
          ClearBuffer();
          port_.SendByte(CTI_LINK_NAK);
          Start(CTI_TIMER_RX);
          Enter(recvState_, CtiRecvState::Receiving);
        }
      } else if (!IsControlByte(b)) {
        Store(b);
        Start(CTI_TIMER_RX);
        Enter(recvState_, CtiRecvState::Receiving);
      } else if (b == CTI_LINK_ESC) {
        Start(CTI_TIMER_RX);
        Enter(recvState_, CtiRecvState::Escape);
      } else if (b == CTI_LINK_POKE || b == CTI_LINK_RESET_ACK) {
        // the state stays, CTI_TIMER_RX stays stopped
      } else if (b == CTI_LINK_RTS) {
        StartReception();
      } else if (b == CTI_LINK_RESET) {
        if (!BChannel()) port_.SendByte(CTI_LINK_RESET_ACK);
        Enter(recvState_, CtiRecvState::Idle);
      } else if (b == CTI_LINK_END && length_ >= 3) {
        CheckFrame();
      } else {
        ResetHandshake();  // CTI_LINK_END before a checksum could have come, or an unknown control byte
      }
      return;

    case CtiRecvState::Escape:
      Stop(CTI_TIMER_RX);
      if (b == CTI_LINK_RESET) {
        // A reset is answered in every receiver state, even where it would be escaped data.
        port_.SendByte(CTI_LINK_RESET_ACK);
        Enter(recvState_, CtiRecvState::Idle);
        return;
      }
      Store(static_cast<unsigned char>(b | CTI_LINK_CONTROL_HIGH));
      Start(CTI_TIMER_RX);
      Enter(recvState_, CtiRecvState::Receiving);
      return;
  }
}

void LinkEngine::ReceiverTimer(int id) {
  switch (recvState_) {
    case CtiRecvState::Idle:
      if (id == CTI_TIMER_IDLE) ResetHandshake();
      return;
    case CtiRecvState::ResetSent:
      if (id != CTI_TIMER_RESET || Listening()) return;
      // The first reset time-out reports the loss and goes idle, where CTI_TIMER_IDLE starts a new
      // reset. Later time-outs send the reset again.
      if (!lossReported_) {
        if (buffer_) buffer_[0] = 0;
        lossReported_ = true;
        port_.Notify(static_cast<int>(CTI_WP_LINK_LOST));
        Enter(recvState_, CtiRecvState::Idle);
      } else {
        ResetHandshake();
      }
      return;
    case CtiRecvState::Receiving:
      if (id != CTI_TIMER_RX) return;
      // Up to CTI_RECEIVE_POKES pokes go out before the receiver gives up and resets.
      if (pokes_ < CTI_RECEIVE_POKES) {
        port_.SendByte(CTI_LINK_POKE);
        Start(CTI_TIMER_RX);
        ++pokes_;
      } else {
        ResetHandshake();
      }
      return;
    case CtiRecvState::Delivered:
      // Only the B channel keeps inviting frames after a delivery; a serial line goes idle.
      if (BChannel() && id == CTI_TIMER_RX) {
        port_.SendByte(CTI_LINK_READY);  // invites the next frame
        Start(CTI_TIMER_RX);
        return;
      }
      Enter(recvState_, CtiRecvState::Idle);
      return;
    case CtiRecvState::Escape:
      // An escape left without its second byte restarts the handshake.
      ResetHandshake();
      return;
  }
}

}  // namespace cti
