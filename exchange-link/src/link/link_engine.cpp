#include "link/link_engine.h"

#include <cstring>

#include "exchange_link/cti_checksum.h"
#include "exchange_link/cti_frame.h"

namespace cti {

LinkEngine::LinkEngine(LinkPort& port, const LinkTimings& timings)
    : port_(port), timings_(timings) {}

LinkEngine::~LinkEngine() {
  if (buffer_) port_.FreeBuffer(buffer_);
}

void LinkEngine::Start(int id) {
  gen_[id] = port_.StartTimer(id, timings_.ms[id]);
  running_[id] = true;
}

void LinkEngine::Stop(int id) {
  if (!running_[id]) return;
  running_[id] = false;
  port_.StopTimer(id);
}

// The keep-alive runs only while the receiver is idle, counted from the latest event.
void LinkEngine::AfterEvent() {
  if (recvState_ == kRecvIdle)
    Start(CTI_TIMER_IDLE);
  else
    Stop(CTI_TIMER_IDLE);
}

bool LinkEngine::HandOver(const unsigned char* frame) {
  const int count = frame[0];
  if (count == 0) return false;
  if (sendState_ == kSendIdle) {
    std::memcpy(current_.data(), frame, static_cast<std::size_t>(count) + 1);
    tries_ = CTI_SEND_TRIES;
    port_.SendByte(CTI_LINK_RTS);
    Start(CTI_TIMER_RTS);
    sendState_ = kSendWaitReady;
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

void LinkEngine::OnByte(unsigned char b) {
  if (b == CTI_LINK_READY || b == CTI_LINK_ACK || b == CTI_LINK_NAK)
    SenderByte(b);
  else
    ReceiverByte(b);
  AfterEvent();
}

void LinkEngine::OnBytes(const unsigned char* bytes, int count) {
  for (int i = 0; i < count; ++i) OnByte(bytes[i]);
}

void LinkEngine::OnTimer(int id, std::uint64_t generation) {
  if (id <= 0 || id >= CTI_TIMER_COUNT) return;
  if (!running_[id] || gen_[id] != generation) return;  // stopped or restarted since
  running_[id] = false;
  if (id == CTI_TIMER_RTS || id == CTI_TIMER_ACK)
    SenderTimer(id);
  else
    ReceiverTimer(id);
  AfterEvent();
}

void LinkEngine::Reset() {
  for (int id = 0; id < CTI_TIMER_COUNT; ++id) Stop(id);
  sendState_ = kSendIdle;
  tries_ = 0;
  ringRead_ = ringWrite_ = ringCount_ = 0;
  recvState_ = kRecvIdle;
  length_ = 0;
  overlong_ = false;
  pokes_ = 0;
  if (buffer_) {
    port_.FreeBuffer(buffer_);
    buffer_ = nullptr;
  }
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
  if (sendState_ == kSendWaitReady) {
    if (b == CTI_LINK_READY) {
      Stop(CTI_TIMER_RTS);
      SendCurrent();
      Start(CTI_TIMER_ACK);
      sendState_ = kSendWaitAck;
    }
    // E4 and E5 while waiting for ready: ignored, timer 3 keeps running.
  } else if (sendState_ == kSendWaitAck) {
    if (b == CTI_LINK_ACK) {
      Stop(CTI_TIMER_ACK);
      TakeNext();
    } else if (b == CTI_LINK_NAK) {
      Stop(CTI_TIMER_ACK);
      Fail();
    }
    // E3 while waiting for the acknowledgement: ignored.
  }
}

void LinkEngine::SenderTimer(int id) {
  if (sendState_ == kSendWaitReady && id == CTI_TIMER_RTS) Fail();
  else if (sendState_ == kSendWaitAck && id == CTI_TIMER_ACK) Fail();
}

void LinkEngine::SendEscaped(unsigned char b) {
  if ((b & 0xF0) == 0xE0) {
    port_.SendByte(CTI_LINK_ESC);
    port_.SendByte(static_cast<unsigned char>(b & 0x0F));
  } else {
    port_.SendByte(b);
  }
}

void LinkEngine::SendCurrent() {
  const int count = current_[0];
  const std::uint16_t sum = CtiChecksum(current_.data() + 1, count);
  for (int i = 1; i <= count; ++i) SendEscaped(current_[i]);
  SendEscaped(static_cast<unsigned char>(sum >> 8));
  SendEscaped(static_cast<unsigned char>(sum & 0xFF));
  port_.SendByte(CTI_LINK_END);
}

void LinkEngine::Fail() {
  if (--tries_ <= 0) {
    TakeNext();  // given up silently; the caller's answer time-out covers it
    return;
  }
  port_.SendByte(CTI_LINK_RTS);
  Start(CTI_TIMER_RTS);
  sendState_ = kSendWaitReady;
}

void LinkEngine::TakeNext() {
  if (ringCount_ == 0) {
    sendState_ = kSendIdle;
    tries_ = 0;
    return;
  }
  current_ = ring_[ringRead_];
  ringRead_ = (ringRead_ + 1) % CTI_SEND_RING_SIZE;
  --ringCount_;
  tries_ = CTI_SEND_TRIES;
  Start(CTI_TIMER_RTS);
  port_.SendByte(CTI_LINK_RTS);
  sendState_ = kSendWaitReady;
}

// ---- receiver ----

void LinkEngine::ClearBuffer() {
  length_ = 0;
  overlong_ = false;
  if (buffer_) std::memset(buffer_, 0, kBufferSize);
}

void LinkEngine::StartReception() {
  if (!buffer_) {
    buffer_ = port_.AllocBuffer();
    if (!buffer_) {
      ResetHandshake();
      return;
    }
  }
  ClearBuffer();
  pokes_ = 0;  // every frame gets its four pokes before a reset
  Start(CTI_TIMER_RX);
  port_.SendByte(CTI_LINK_READY);
  recvState_ = kRecvReceiving;
}

void LinkEngine::ResetHandshake() {
  port_.SendByte(CTI_LINK_RESET);
  Start(CTI_TIMER_RESET);
  recvState_ = kRecvResetSent;
}

void LinkEngine::Store(unsigned char b) {
  // A frame that outgrows the buffer is read on to its end marker and then rejected.
  if (overlong_ || length_ >= CTI_LINK_MAX_RECEIVED) {
    overlong_ = true;
    return;
  }
  buffer_[1 + length_] = b;
  ++length_;
}

void LinkEngine::CheckFrame() {
  const int endedIn = recvState_;
  const int L = length_;
  if (overlong_) {
    ++rejected_;
    ClearBuffer();
    port_.SendByte(CTI_LINK_NAK);
    Start(CTI_TIMER_RX);
    recvState_ = kRecvReceiving;
    return;
  }
  const std::uint16_t sum = CtiChecksum(buffer_ + 1, L - 2);
  const std::uint16_t got = static_cast<std::uint16_t>((buffer_[L - 1] << 8) | buffer_[L]);
  if (sum != got) {
    ++rejected_;
    ClearBuffer();
    port_.SendByte(CTI_LINK_NAK);
    Start(CTI_TIMER_RX);
    recvState_ = kRecvReceiving;
    return;
  }
  port_.SendByte(CTI_LINK_ACK);
  if (L == lastLength_ && std::memcmp(last_.data() + 1, buffer_ + 1, static_cast<std::size_t>(L)) == 0) {
    // The peer missed our acknowledgement and sent the same frame again.
    ++duplicates_;
    ClearBuffer();
  } else {
    buffer_[0] = static_cast<unsigned char>(L);
    std::memcpy(last_.data() + 1, buffer_ + 1, static_cast<std::size_t>(L));
    lastLength_ = L;
    unsigned char* delivered = buffer_;
    buffer_ = nullptr;
    port_.Deliver(delivered, L);
    buffer_ = port_.AllocBuffer();
    length_ = 0;
    overlong_ = false;
    if (!buffer_) {
      ResetHandshake();
      return;
    }
  }
  if (endedIn == kRecvReceiving) Start(CTI_TIMER_RX);
  recvState_ = kRecvDelivered;
}

void LinkEngine::ReceiverByte(unsigned char b) {
  switch (recvState_) {
    case kRecvIdle:
      if (b == CTI_LINK_RTS) {
        StartReception();
      } else if (b == CTI_LINK_RESET) {
        port_.SendByte(CTI_LINK_RESET_ACK);
      } else {
        ResetHandshake();
      }
      return;

    case kRecvResetSent:
      if (b == CTI_LINK_RESET_ACK) {
        Stop(CTI_TIMER_RESET);
        if (lossReported_) {
          if (buffer_) buffer_[0] = 0;
          port_.Notify(static_cast<int>(CTI_WP_LINK_BACK));
          lossReported_ = false;
        }
        recvState_ = kRecvIdle;
      } else if (b == CTI_LINK_RESET) {
        Stop(CTI_TIMER_RESET);
        port_.SendByte(CTI_LINK_RESET_ACK);
        recvState_ = kRecvIdle;
      } else {
        Start(CTI_TIMER_RESET);
      }
      return;

    case kRecvReceiving:
    case kRecvDelivered:
      Stop(CTI_TIMER_RX);
      pokes_ = 0;
      if (b < 0xE0 || b > 0xEF) {
        Store(b);
        Start(CTI_TIMER_RX);
        recvState_ = kRecvReceiving;
      } else if (b == CTI_LINK_ESC) {
        Start(CTI_TIMER_RX);
        recvState_ = kRecvEscape;
      } else if (b == CTI_LINK_POKE || b == CTI_LINK_RESET_ACK) {
        // state unchanged, timer 1 stays stopped
      } else if (b == CTI_LINK_RTS) {
        StartReception();
      } else if (b == CTI_LINK_RESET) {
        port_.SendByte(CTI_LINK_RESET_ACK);
        recvState_ = kRecvIdle;
      } else if (b == CTI_LINK_END && length_ >= 3) {
        CheckFrame();
      } else {
        ResetHandshake();  // E8 after fewer than three bytes, or E9..EF
      }
      return;

    case kRecvEscape:
      Stop(CTI_TIMER_RX);
      if (b == CTI_LINK_RESET) {
        // A reset is answered in every receiver state.
        port_.SendByte(CTI_LINK_RESET_ACK);
        recvState_ = kRecvIdle;
        return;
      }
      Store(static_cast<unsigned char>(b | 0xE0));
      Start(CTI_TIMER_RX);
      recvState_ = kRecvReceiving;
      return;
  }
}

void LinkEngine::ReceiverTimer(int id) {
  switch (recvState_) {
    case kRecvIdle:
      if (id == CTI_TIMER_IDLE) ResetHandshake();
      return;
    case kRecvResetSent:
      if (id != CTI_TIMER_RESET) return;
      if (!lossReported_) {
        if (buffer_) buffer_[0] = 0;
        lossReported_ = true;
        port_.Notify(static_cast<int>(CTI_WP_LINK_LOST));
        recvState_ = kRecvIdle;
      } else {
        ResetHandshake();
      }
      return;
    case kRecvReceiving:
      if (id != CTI_TIMER_RX) return;
      if (pokes_ < 4) {
        port_.SendByte(CTI_LINK_POKE);
        Start(CTI_TIMER_RX);
        ++pokes_;
      } else {
        ResetHandshake();
      }
      return;
    case kRecvDelivered:
      recvState_ = kRecvIdle;
      return;
    case kRecvEscape:
      ResetHandshake();
      return;
  }
}

}  // namespace cti
