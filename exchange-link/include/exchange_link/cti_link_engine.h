// The link protocol engine: one sender and one receiver machine, driven by received bytes,
// timer expiries and handed-over frames, acting only through a LinkPort. It holds no lock,
// no thread and no clock, so every timeline can be replayed in virtual time; the transports
// wrap it with their lock, their line and the timer service.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "exchange_link/cti_link.h"

namespace cti {

// Timer lengths by id (index 0 unused). The B channel differs in timer 1.
struct LinkTimings {
  std::int64_t ms[CTI_TIMER_COUNT];
};
inline constexpr LinkTimings kSerialLinkTimings{{0, 500, 1000, 500, 9000, 1000}};
inline constexpr LinkTimings kBChannelLinkTimings{{0, 1000, 1000, 500, 9000, 1000}};

// Where the link runs. On the B channel a frame travels in one block, and the receiver
// differs: idle data bytes are ignored, a reset is not answered while busy, a frame must fit
// the block that carries it, and after a frame it invites the next one every CTI_TIMER_RX.
// While waiting for calls it reports neither loss nor return.
enum class LinkLine { Serial, BChannelDial, BChannelListen };

// What the engine does to the world around it.
class LinkPort {
 public:
  virtual ~LinkPort() = default;
  virtual void SendByte(unsigned char b) = 0;
  // A whole frame as the line carries it (escaped, closed by CTI_LINK_END); false when it
  // could not be sent (no memory). By default byte by byte.
  virtual bool SendFrame(const unsigned char* bytes, int count) {
    for (int i = 0; i < count; ++i) SendByte(bytes[i]);
    return true;
  }
  // Starts or restarts the timer; the generation (never 0) comes back with its expiry.
  virtual std::uint64_t StartTimer(int id, std::int64_t ms) = 0;
  virtual void StopTimer(int id) = 0;
  // A zero-filled receive buffer of 256 bytes, or nullptr when there is no memory.
  virtual unsigned char* AllocBuffer() = 0;
  virtual void FreeBuffer(unsigned char* buffer) = 0;
  // A received frame: buffer byte 0 = L, bytes 1..L the frame and its checksum. The buffer
  // belongs to the receiver from here on.
  virtual void Deliver(unsigned char* buffer, int length) = 0;
  // CTI_WP_LINK_LOST or CTI_WP_LINK_BACK.
  virtual void Notify(int what) = 0;
  // A machine ("sender" or "receiver") went from one state to another, by their names; for
  // traces, so it may do nothing.
  virtual void StateChanged(const char* machine, const char* from, const char* to) {
    (void)machine, (void)from, (void)to;
  }
};

class LinkEngine {
 public:
  static constexpr int kBufferSize = 256;

  explicit LinkEngine(LinkPort& port, const LinkTimings& timings = kSerialLinkTimings);
  // The B-channel lines take kBChannelLinkTimings.
  void SetLine(LinkLine line);
  LinkLine Line() const { return line_; }
  // The number of line bytes one frame takes (escaped frame, checksum, end marker).
  static int EscapedSize(const unsigned char* frame);
  ~LinkEngine();
  LinkEngine(const LinkEngine&) = delete;
  LinkEngine& operator=(const LinkEngine&) = delete;

  // Takes a copy of the frame (byte 0 = count, then bytes 1..count). False when the frame is
  // empty (count 0) or the send ring is full; the frame is then not sent.
  bool HandOver(const unsigned char* frame);
  // n: on the B channel, the number of bytes delivered together with this one (one block's
  // content); a frame's data bytes beyond it are refused. 0 on the serial line.
  void OnByte(unsigned char b, int n = 0);
  void OnBytes(const unsigned char* bytes, int count);
  // The expiry of the timer started with this generation; expiries of a stopped or
  // restarted timer are ignored.
  void OnTimer(int id, std::uint64_t generation);
  // The line did not take the bytes of the sender's transmission number `transmission` (see
  // SenderTransmission): when the sender still waits for the answer to it, that counts as a
  // failed try at once. A later transmission, or an answer, makes the report stale.
  void OnSendFailed(std::uint64_t transmission);
  // Stops every timer, puts both machines idle and discards the frame in transit and the
  // waiting frames.
  void Reset();
  // Stops every timer; the states stay.
  void StopTimers();
  // A control byte could not reach the line: the loss counts as reported.
  void MarkLossReported() { lossReported_ = true; }
  // A fresh start for a newly opened line: Reset, no receive buffer, no loss reported, no
  // frame remembered; the engine then acts as a new one (the send ring's memory is kept).
  void Open();

  CtiSendState SenderState() const { return sendState_; }
  CtiRecvState ReceiverState() const { return recvState_; }
  int TriesLeft() const { return tries_; }
  int Waiting() const { return ringCount_; }
  int Pokes() const { return pokes_; }
  int ReceivedLength() const { return length_; }
  bool LossReported() const { return lossReported_; }
  bool TimerRunning(int id) const { return id > 0 && id < CTI_TIMER_COUNT && running_[id]; }
  // The generation of the timer's latest start; 0 for an id that is no link timer.
  std::uint64_t TimerGeneration(int id) const { return id >= 0 && id < CTI_TIMER_COUNT ? gen_[id] : 0; }
  // Counts the sender's transmissions (each CTI_LINK_RTS, each frame), so that a transport
  // can tell whose bytes an event sent.
  std::uint64_t SenderTransmission() const { return transmissions_; }
  int Duplicates() const { return duplicates_; }
  int Rejected() const { return rejected_; }

 private:
  using Slot = std::array<unsigned char, kBufferSize>;

  void Start(int id);
  void Stop(int id);
  void AfterEvent();
  // The only place where a machine's state changes.
  template <class State>
  void Enter(State& state, State next);

  // Sender.
  void SenderByte(unsigned char b);
  void SenderTimer(int id);
  void SendRequest();
  bool SendCurrent();
  void Fail();
  void TakeNext();

  // Receiver.
  void ReceiverByte(unsigned char b, int n);
  bool BChannel() const { return line_ != LinkLine::Serial; }
  bool Listening() const { return line_ == LinkLine::BChannelListen; }
  void ReceiverTimer(int id);
  void StartReception();
  void ResetHandshake();
  void Store(unsigned char b);
  void CheckFrame();
  void RejectFrame();
  void ClearBuffer();

  LinkPort& port_;
  LinkTimings timings_;
  LinkLine line_ = LinkLine::Serial;
  bool running_[CTI_TIMER_COUNT] = {};
  std::uint64_t gen_[CTI_TIMER_COUNT] = {};

  CtiSendState sendState_ = CtiSendState::Idle;
  Slot current_{};
  int tries_ = 0;
  std::uint64_t transmissions_ = 0;
  std::vector<Slot> ring_;
  int ringRead_ = 0, ringWrite_ = 0, ringCount_ = 0;

  CtiRecvState recvState_ = CtiRecvState::Idle;
  unsigned char* buffer_ = nullptr;
  int length_ = 0;
  bool overlong_ = false;
  int pokes_ = 0;
  bool lossReported_ = false;
  // The last delivered frame (bytes 1..L): an identical frame right after it is the peer's
  // repeat after a lost acknowledgement.
  Slot last_{};
  int lastLength_ = 0;
  int duplicates_ = 0;
  int rejected_ = 0;
};

}  // namespace cti
