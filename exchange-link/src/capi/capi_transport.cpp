// The CAPI transport: binding, registration, dialling, listening, hang-up and close, the
// receive, send and link-up threads, and the B-channel blocks in both directions.
//
// The threads stop cooperatively: each loops while its run flag is set and never waits
// without a bound that the stopping side can cut short (the wait for messages has a time-out,
// the others wait on events the stopper sets). Stopping clears the flags, wakes the waits,
// joins, and only then empties the send queue, so no lock is ever left held and no block of
// an ended connection goes out on the next one.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

#include "capi/bchannel_blocks.h"
#include "capi/capi_internal.h"
#include "capi/capi_messages.h"
#include "capi/send_queue.h"
#include "exchange_link/cti_capi.h"
#include "exchange_link/cti_frame.h"
#include "exchange_link/cti_session.h"
#include "exchange_link/cti_transport.h"
#include "platform/capi20.h"
#include "platform/heap.h"
#include "platform/sync.h"

namespace cap = cti::capi;

namespace {

constexpr int DIAL_WAIT_MS = 6000;
constexpr int CONFIRMATION_WAIT_MS = 6000;
constexpr int HANGUP_WAIT_MS = 1;
constexpr int HANGUP_DRAIN_MS = 1000;  // a 64 kbit/s channel carries two full blocks meanwhile
constexpr int MESSAGE_WAIT_MS = 100;    // the receive thread looks at its run flag this often
constexpr int ERROR_BACKOFF_MS = 20;    // after a failed wait (a released registration)
constexpr int LINK_UP_POLL_MS = 100;

struct Transport {
  std::atomic<plat::HWND> window{0};
  std::atomic<std::uint16_t> number{1};  // the CAPI message number counter
  std::atomic<bool> threadsStarted{false};
  std::atomic<bool> bUp{false};
  std::atomic<bool> listenConfirmed{false};
  std::atomic<int> waitErrors{0};
  std::atomic<CtiCapiFailure> failure{CtiCapiFailure::None};
  std::atomic<bool> dialling{false};
  std::atomic<bool> endingOwn{false};  // our own hang-up or close runs: its disconnect is no loss
  std::atomic<CtiOwnNumberFn> ownNumber{nullptr};

  // The events; the process's own, so two programs never wake each other.
  plat::ManualResetEvent dataConf, queue, b3Disconnected, disconnected, connEstablished, dialFailed;

  std::mutex ops;  // open, dial, hang-up, close and thread start, one at a time
  cap::BlockAssembler assembler;  // receive thread only (reset with the threads stopped)
  std::atomic<int> dropped{0};
};

Transport& T() {
  static Transport t;
  return t;
}

CtiConnRecord* Conn() { return g_CtiConn; }

std::uint16_t NextNumber() { return T().number.fetch_add(1); }

bool ListenLine() {
  const unsigned char m = g_CtiMode.load();
  return m == CTI_MODE_CAPI_WAIT || m == CTI_MODE_CAPI_WAIT_2K;
}

unsigned Put(cap::Message m) { return CtiCapiPutMessage(cap::ReadHeader(m.data()).applId, m.data()); }

// ---- B-channel receive ----

struct ReceiveSink final : cap::BlockAssembler::Sink {
  void ControlByte(std::uint8_t b) override { CtiCapiLinkEvent(T().window.load(), b, 0, 1); }
  void RawBlock(const std::uint8_t* content, int count) override {
    // The window reads a raw block like a frame buffer: the count of the block's bytes (its
    // closing byte left out) first, so that a frame the exchange sends in download mode has
    // its head where every frame has it, whatever values its header bytes take. At least a
    // frame buffer's size, zero-filled.
    const int bytes = count > 0 ? count - 1 : 0;
    auto* copy = static_cast<unsigned char*>(plat::LocalAlloc(static_cast<std::size_t>(std::max(bytes + 1, CTI_FRAME_SIZE))));
    if (!copy) return;
    copy[CTI_OFS_COUNT] = static_cast<unsigned char>(bytes);
    std::memcpy(copy + 1, content, static_cast<std::size_t>(bytes));
    CtiPostFrame(T().window.load(), CTI_WP_RAW_BLOCK, copy);
  }
  void LinkBytes(const std::uint8_t* bytes, int count) override {
    CtiCapiLinkReceive(T().window.load(), bytes, count);
  }
};

void DataIndication(const std::uint8_t* msg, const cap::Received& r, int msgLength) {
  CtiConnRecord* c = Conn();
  if (r.id == 0) return;
  c->Ncci = r.id;
  c->DataHandle = r.dataHandle;
  c->Flags = r.flags;
  c->DataLength = r.dataLength;
  c->MessageNumber = r.header.number;
  const unsigned appl = r.header.applId;
  auto respond = [&] { Put(cap::DataB3Resp(static_cast<std::uint16_t>(appl), r.header.number, r.id, r.dataHandle)); };
  // The data lies behind the message.
  if (r.dataLength > c->MessageBufferSize || msgLength < r.header.length + r.dataLength) {
    respond();
    return;
  }
  const std::uint8_t* data = msg + r.header.length;
  Transport& t = T();
  if (r.dataLength > 0 && !t.bUp && !t.assembler.BlockOpen()) {
    cti::capi::LinkConnected();
    t.bUp = true;
    CtiCapiSendControlBlock(cap::NEW_CONNECTION_MARK);
    t.connEstablished.Set();
  }
  ReceiveSink sink;
  const int before = t.assembler.Dropped();
  t.assembler.Feed(data, r.dataLength, c->RawMode.load() != 0, sink);
  t.dropped += t.assembler.Dropped() - before;
  respond();
}

void TakeInfo(const cap::Received& r) {
  CtiConnRecord* c = Conn();
  c->Info = r.info;
  if (r.info == cap::INFO_ILLEGAL_CONTROLLER) c->Controller = 0;
}

void FailDial(CtiCapiFailure why) {
  Transport& t = T();
  if (!t.dialling) return;
  t.failure = why;
  t.dialFailed.Set();
}

void Dispatch(const std::uint8_t* msg, int length) {
  const cap::Received r = cap::Decode(msg, length);
  if (!r.complete) return;
  CtiConnRecord* c = Conn();
  Transport& t = T();
  const std::uint16_t appl = r.header.applId;
  const std::uint16_t num = r.header.number;
  const bool dial = !ListenLine();
  const int cmd = r.header.command;
  if (r.header.subcommand == cap::SUB_CONF) {
    switch (cmd) {
      case cap::CMD_LISTEN:
        c->Controller = static_cast<int>(r.controller);
        TakeInfo(r);
        t.listenConfirmed = r.info == 0;
        // A refused listen would have the program wait for a call that never comes.
        if (r.info != 0) {
          t.failure = r.info == cap::INFO_ILLEGAL_CONTROLLER ? CtiCapiFailure::NoController : CtiCapiFailure::Refused;
          CtiPostFrame(t.window.load(), CTI_WP_LISTEN_FAILED, nullptr);
        }
        return;
      case cap::CMD_CONNECT:
        c->Plci = r.id;
        TakeInfo(r);
        if (r.info != 0)
          FailDial(r.info == cap::INFO_ILLEGAL_CONTROLLER ? CtiCapiFailure::NoController : CtiCapiFailure::Refused);
        return;
      case cap::CMD_CONNECT_B3:
        c->Ncci = r.id;
        TakeInfo(r);
        return;
      case cap::CMD_DISCONNECT:
        c->Plci = r.id;
        c->Info = r.info;
        return;
      case cap::CMD_DISCONNECT_B3:
        c->Ncci = r.id;
        c->Info = r.info;
        return;
      case cap::CMD_DATA_B3:
        c->Ncci = r.id;
        if (r.id != 0) {
          c->ConfHandle = r.dataHandle;
          c->Info = r.info;
          t.dataConf.Set();
        }
        return;
      default:
        return;  // ALERT_CONF and anything else
    }
  }
  if (r.header.subcommand != cap::SUB_IND) return;
  switch (cmd) {
    case cap::CMD_CONNECT:
      c->Plci = r.id;
      c->Cip = r.cip;
      c->MessageNumber = num;
      if (r.id != 0) Put(cap::ConnectResp(appl, num, r.id));
      return;
    case cap::CMD_CONNECT_ACTIVE:
      c->Plci = r.id;
      c->MessageNumber = num;
      if (r.id != 0) {
        Put(cap::ConnectActiveResp(appl, num, r.id));
        if (dial) Put(cap::ConnectB3Req(appl, num, r.id));
      }
      return;
    case cap::CMD_CONNECT_B3:
      c->Ncci = r.id;
      c->MessageNumber = num;
      if (r.id != 0) Put(cap::ConnectB3Resp(appl, num, r.id));
      return;
    case cap::CMD_CONNECT_B3_ACTIVE:
      c->Ncci = r.id;
      c->MessageNumber = num;
      if (r.id != 0) Put(cap::ConnectB3ActiveResp(appl, num, r.id));
      return;
    case cap::CMD_DISCONNECT_B3:
      c->Ncci = r.id;
      c->DisconnectB3Reason = r.reason;
      c->MessageNumber = num;
      if (r.id != 0) {
        Put(cap::DisconnectB3Resp(appl, num, r.id));
        if (dial) t.b3Disconnected.Set();
      }
      return;
    case cap::CMD_DISCONNECT:
      c->Plci = r.id;
      c->DisconnectReason = r.reason;
      c->MessageNumber = num;
      if (r.id != 0) {
        Put(cap::DisconnectResp(appl, num, r.id));
        if (dial) t.disconnected.Set();
        const bool wasUp = t.bUp.exchange(false);
        t.assembler.Reset();  // a block cut off by the disconnect is not finished by the next call
        // The exchange hung up a connection that carried the link: lost now, not when the
        // link next tries to send.
        if (wasUp && !t.endingOwn) cti::capi::LinkLost();
        // Cause "user busy" (Q.850 17) of the network, as CAPI reports it.
        FailDial(r.reason == 0x3491 ? CtiCapiFailure::Busy : CtiCapiFailure::Refused);
      }
      return;
    case cap::CMD_DATA_B3:
      DataIndication(msg, r, length);
      return;
    default:
      return;
  }
}

// ---- threads ----

void ReceiveLoop() {
  CtiConnRecord* c = Conn();
  Transport& t = T();
  while (c->ReceiveRun) {
    const unsigned appl = c->ApplId;
    const unsigned w = appl ? CtiCapiWaitForSignal(appl, MESSAGE_WAIT_MS) : plat::CAPI_ILLEGAL_APPL_ID;
    if (!c->ReceiveRun) break;
    if (w != 0) {
      if (w != plat::CAPI_RECEIVE_QUEUE_EMPTY) {
        ++t.waitErrors;  // no registration (released, refused): wait instead of spinning
        std::this_thread::sleep_for(std::chrono::milliseconds(ERROR_BACKOFF_MS));
      }
      continue;
    }
    unsigned char* msg = nullptr;
    if (CtiCapiGetMessage(appl, &msg) != 0 || !msg) continue;
    // The driver's message holds at most its length and, for data, the data behind it.
    const cap::Header h = cap::ReadHeader(msg);
    int length = h.length;
    if (h.command == cap::CMD_DATA_B3 && h.subcommand == cap::SUB_IND && h.length >= cap::DATA_B3_LENGTH_OFFSET + 2)
      length += cap::GetU16(msg + cap::DATA_B3_LENGTH_OFFSET);
    Dispatch(msg, length);
  }
}

void SendLoop() {
  CtiConnRecord* c = Conn();
  Transport& t = T();
  cap::CCtiSendQueue& q = cap::SendQueue();
  while (c->SendRun) {
    t.queue.Wait(-1);
    t.queue.Reset();
    while (c->SendRun) {
      std::uint8_t* taken = q.TakeBlock();
      if (!taken) break;
      int left = cap::CCtiSendQueue::MessageCount(taken);
      for (std::uint8_t* m = cap::CCtiSendQueue::FirstMessage(taken); m && left > 0 && c->SendRun;
           m = cap::CCtiSendQueue::NextMessage(taken, m)) {
        t.dataConf.Reset();  // a late confirmation of an earlier message does not count
        // The stopper's wake-up may have been the one just reset: its run flag, cleared
        // before, says so (the wait would otherwise sit out its whole time).
        if (!c->SendRun) break;
        CtiCapiPutMessage(cap::ReadHeader(m).applId, m);
        --left;
        t.dataConf.Wait(CONFIRMATION_WAIT_MS);  // the next follows after a time-out too
        t.dataConf.Reset();
      }
      q.ReleaseBlock(taken);
    }
  }
}

void LinkUpLoop() {
  CtiConnRecord* c = Conn();
  Transport& t = T();
  while (c->LinkUpRun) {
    if (!t.connEstablished.Wait(LINK_UP_POLL_MS)) continue;
    if (!c->LinkUpRun) break;
    t.connEstablished.Reset();
    // The receiver bounds the wait for the login's answer from the call on.
    if (ListenLine()) CtiPostFrame(t.window.load(), CTI_WP_CALL_UP, nullptr);
    CtiLogin(CTI_CLIENT_TYPE);
  }
}

void Join(std::thread& th) {
  if (th.joinable()) th.join();
}

// Ends the three threads, then empties the queue. The ops lock is held by the caller.
void StopThreadsLocked() {
  CtiConnRecord* c = Conn();
  Transport& t = T();
  if (c) {
    c->ReceiveRun = 0;
    c->SendRun = 0;
    c->LinkUpRun = 0;
    t.queue.Set();
    t.dataConf.Set();
    t.connEstablished.Set();
    Join(c->SendThread);
    Join(c->ReceiveThread);
    Join(c->LinkUpThread);
  }
  t.queue.Reset();
  t.dataConf.Reset();
  t.connEstablished.Reset();
  cap::SendQueue().Flush();
  t.threadsStarted = false;
}

int StartThreadsLocked() {
  CtiConnRecord* c = Conn();
  Transport& t = T();
  if (!c) return 0;
  cap::SendQueue().Flush();
  cap::LinkOpen(ListenLine());
  t.assembler.Reset();
  for (plat::ManualResetEvent* e : {&t.dataConf, &t.queue, &t.b3Disconnected, &t.disconnected, &t.connEstablished})
    e->Reset();
  try {
    if (ListenLine() && !c->LinkUpThread.joinable()) {
      c->LinkUpRun = 1;
      c->LinkUpThread = std::thread(LinkUpLoop);
    }
    if (!c->SendThread.joinable()) {
      c->SendRun = 1;
      c->SendThread = std::thread(SendLoop);
    }
    if (!c->ReceiveThread.joinable()) {
      c->ReceiveRun = 1;
      c->ReceiveThread = std::thread(ReceiveLoop);
    }
  } catch (const std::system_error&) {
    StopThreadsLocked();
    return 0;
  }
  c->RawMode = 0;
  c->Controller = 1;
  if (CtiOwnNumberFn own = t.ownNumber.load(); own && c->OwnEntry)
    own(c->OwnEntry, c->CallingNumber, static_cast<int>(sizeof c->CallingNumber));
  std::snprintf(c->CalledNumber, sizeof c->CalledNumber, "%s", "CTI");
  t.threadsStarted = true;
  return 1;
}

// The registration values of the mode; MaxBDataLen as the main window set it when valid.
void SetRegistration(CtiConnRecord* c, bool listen, bool large) {
  c->MaxLogicalConnection = listen ? 2 : 1;
  c->MaxBDataBlocks = 7;
  c->MessageBufferSize = (c->MaxLogicalConnection + 1) * 1024;
  if (c->MaxBDataLen < 1 || c->MaxBDataLen > CAPI_BLOCK_SIZE_LARGE) c->MaxBDataLen = large ? CAPI_BLOCK_SIZE_LARGE : CAPI_BLOCK_SIZE;
}

bool Register(CtiConnRecord* c) {
  unsigned appl = 0;
  const unsigned info = CtiCapiRegister(static_cast<unsigned>(c->MaxLogicalConnection),
                                        static_cast<unsigned>(c->MaxBDataBlocks),
                                        static_cast<unsigned>(c->MaxBDataLen), &appl);
  if (info != 0 || appl == 0) {
    c->ApplId = 0;
    T().failure = CtiCapiFailure::Registration;
    return false;
  }
  c->ApplId = appl;
  cap::LinkIdle();
  return true;
}

}  // namespace

namespace cti::capi {
plat::HWND Window() { return T().window.load(); }
void HandleMessage(const std::uint8_t* message, int length) {
  if (Conn()) Dispatch(message, length);
}
}  // namespace cti::capi

// ---- binding ----

int CtiCapiLoad(const char* name) {
  if (!name || !*name) return 0;
  if (plat::CapiBind() == 1) return 1;
  T().failure = CtiCapiFailure::NotLoaded;
  return 0;
}

unsigned CtiCapiRegister(unsigned maxLogicalConnection, unsigned maxBDataBlocks, unsigned maxBDataLen,
                         unsigned* applId) {
  return plat::CapiRegister(maxLogicalConnection, maxBDataBlocks, maxBDataLen, applId);
}
unsigned CtiCapiRelease(unsigned applId) { return plat::CapiRelease(applId); }
unsigned CtiCapiPutMessage(unsigned applId, unsigned char* message) { return plat::CapiPutMessage(applId, message); }
unsigned CtiCapiGetMessage(unsigned applId, unsigned char** message) { return plat::CapiGetMessage(applId, message); }
unsigned CtiCapiInstalled() { return plat::CapiIsInstalled(); }
unsigned CtiCapiWaitForSignal(unsigned applId, int ms) { return plat::CapiWaitForMessage(applId, ms); }

// ---- the transport ----

void CtiCapiSetWindow(plat::HWND hwnd) { T().window = hwnd; }

int CtiCapiOpen(plat::HWND hwnd) {
  Transport& t = T();
  CtiConnRecord* c = Conn();
  std::lock_guard lock(t.ops);
  t.window = hwnd;
  t.failure = CtiCapiFailure::None;
  if (CtiCapiInstalled() != 0) {
    t.failure = CtiCapiFailure::NotInstalled;
    return 0;
  }
  if (!ListenLine()) return 1;  // dialling registers
  if (!c || c->ApplId != 0) return 0;
  SetRegistration(c, true, g_CtiMode.load() == CTI_MODE_CAPI_WAIT_2K);
  // Without a registration nothing could ever be received: the open fails (the failure is
  // recorded) and no thread starts.
  if (!Register(c)) return 0;
  if (t.threadsStarted) return 0;
  return StartThreadsLocked();
}

int CtiCapiStartThreads() {
  std::lock_guard lock(T().ops);
  return StartThreadsLocked();
}

void CtiCapiStopThreads() {
  std::lock_guard lock(T().ops);
  StopThreadsLocked();
}

int CtiCapiDial(unsigned, int, const char*, const char*) {
  Transport& t = T();
  CtiConnRecord* c = Conn();
  if (!c) return 0;
  std::unique_lock lock(t.ops);
  t.failure = CtiCapiFailure::None;
  SetRegistration(c, false, false);
  if (!Register(c)) return 0;
  if (!t.threadsStarted && !StartThreadsLocked()) {
    CtiCapiRelease(c->ApplId);
    c->ApplId = 0;
    return 0;
  }
  t.dialFailed.Reset();
  t.dialling = true;
  const unsigned info = Put(cap::ConnectReq(static_cast<std::uint16_t>(c->ApplId.load()), NextNumber(),
                                            static_cast<std::uint32_t>(c->Controller.load()), c->CalledNumber,
                                            c->CallingNumber));
  bool up = false;
  if (info == 0) {
    // Wakes on the first byte, or on the network's refusal (which the plain wait would sit out).
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(DIAL_WAIT_MS);
    while (std::chrono::steady_clock::now() < until) {
      if (t.connEstablished.Wait(20)) {
        up = true;
        break;
      }
      if (t.dialFailed.IsSet()) break;
    }
  } else {
    t.failure = CtiCapiFailure::Refused;
  }
  t.dialling = false;
  if (up) {
    t.connEstablished.Reset();
    return 1;
  }
  if (t.failure == CtiCapiFailure::None) t.failure = c->Controller == 0 ? CtiCapiFailure::NoController : CtiCapiFailure::NoAnswer;
  // Nothing of the failed call keeps running.
  StopThreadsLocked();
  CtiCapiRelease(c->ApplId);
  c->ApplId = 0;
  t.bUp = false;
  return 0;
}

int CtiCapiListen(unsigned applId, int, const char*) {
  CtiConnRecord* c = Conn();
  if (!c) return 0;
  T().listenConfirmed = false;
  const unsigned info = Put(cap::ListenReq(static_cast<std::uint16_t>(applId), NextNumber(),
                                           static_cast<std::uint32_t>(c->Controller.load())));
  if (info != 0) return 0;
  g_LinkUp = 1;
  return 1;
}

namespace {
// Blocks handed over before a hang-up still go out while the channel carries them (the end
// of download mode after a failed download, say): the disconnect would overtake them.
void DrainSendQueue() {
  Transport& t = T();
  CtiConnRecord* c = Conn();
  cap::CCtiSendQueue& q = cap::SendQueue();
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(HANGUP_DRAIN_MS);
  while (t.bUp && c && c->SendRun && (!q.IsEmpty() || q.InProgressCount() > 0) &&
         std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
}
}  // namespace

namespace {
// Marks our own ending of the connection for its span.
struct EndingOwn {
  EndingOwn() { T().endingOwn = true; }
  ~EndingOwn() { T().endingOwn = false; }
};
}  // namespace

int CtiCapiHangUp(unsigned applId, unsigned ncci, unsigned plci) {
  Transport& t = T();
  CtiConnRecord* c = Conn();
  const EndingOwn own;
  CtiCapiLinkStopTimers(t.window.load());
  DrainSendQueue();
  std::lock_guard lock(t.ops);
  int result = 1;
  if (Put(cap::DisconnectB3Req(static_cast<std::uint16_t>(applId), NextNumber(), ncci)) != 0) result = 0;
  t.b3Disconnected.Wait(HANGUP_WAIT_MS);
  t.b3Disconnected.Reset();
  if (c && Put(cap::DisconnectReq(static_cast<std::uint16_t>(applId), c->MessageNumber.load(), plci)) != 0) result = 0;
  t.disconnected.Wait(HANGUP_WAIT_MS);
  t.disconnected.Reset();
  // The threads end and the registration goes even when a put failed: the call is given up.
  StopThreadsLocked();
  CtiCapiRelease(applId);
  if (c) {
    c->RawMode = 0;
    c->ApplId = 0;
  }
  if (g_CtiMode.load() == CTI_MODE_CAPI_DIAL) g_LinkUp = 0;
  t.bUp = false;
  cap::LinkIdle();
  return result;
}

int CtiCapiClose() {
  Transport& t = T();
  CtiConnRecord* c = Conn();
  const EndingOwn own;
  CtiCapiLinkStopTimers(t.window.load());
  std::lock_guard lock(t.ops);
  StopThreadsLocked();
  int result = 0;
  if (c && ListenLine() && c->ApplId != 0) result = CtiCapiRelease(c->ApplId) == 0 ? 1 : 0;
  if (c) c->ApplId = 0;
  t.bUp = false;
  cap::LinkIdle();
  return result;
}

// ---- blocks out ----

int CtiCapiQueueMessage(const cap::Message& m, const std::uint8_t* data, int dataLength) {
  cap::CCtiSendQueue& q = cap::SendQueue();
  const int added = data ? q.AddDataMessage(m.data(), static_cast<int>(m.size()), data, dataLength)
                         : q.AddMessage(m.data(), static_cast<int>(m.size()));
  if (!q.IsEmpty()) T().queue.Set();
  return added;
}

namespace {
int SendBlock(const std::vector<std::uint8_t>& wire) {
  Transport& t = T();
  CtiConnRecord* c = Conn();
  if (!t.bUp || !c) return 0;
  const cap::Message m = cap::DataB3Req(static_cast<std::uint16_t>(c->ApplId.load()), NextNumber(), c->Ncci.load(),
                                        static_cast<std::uint16_t>(wire.size()));
  return CtiCapiQueueMessage(m, wire.data(), static_cast<int>(wire.size()));
}
}  // namespace

int CtiCapiSendRaw(const unsigned char* bytes, int count) {
  if (!T().bUp || count <= 0) return 0;
  return SendBlock(cap::WireBlock(bytes, count));
}

int CtiCapiSendControlBlock(unsigned char byte) {
  if (!T().bUp) return 0;  // the link reports the loss
  const std::uint8_t block[2] = {cap::CONTROL_BLOCK_LENGTH, byte};
  return SendBlock(cap::WireBlock(block, 2));
}

void CtiCapiSetRawMode() {
  if (g_CtiConn) g_CtiConn->RawMode = 1;
}
void CtiCapiClearRawMode() {
  if (g_CtiConn) g_CtiConn->RawMode = 0;
}
unsigned char CtiReverseBits(unsigned char b) { return cap::ReverseBits(b); }

CtiCapiFailure CtiCapiLastFailure() { return T().failure.load(); }

int CapiFailureMsg() {
  switch (CtiCapiLastFailure()) {
    case CtiCapiFailure::NotLoaded: return 860;
    case CtiCapiFailure::NotInstalled: return 861;
    case CtiCapiFailure::Registration: return 862;
    case CtiCapiFailure::NoController: return 863;
    case CtiCapiFailure::Busy: return 864;
    case CtiCapiFailure::Refused: return 865;
    case CtiCapiFailure::NoAnswer: return 866;
    case CtiCapiFailure::None: break;
  }
  return 51;
}

CtiCapiState CtiCapiGetState() {
  Transport& t = T();
  CtiCapiState s;
  s.bChannelUp = t.bUp;
  s.threadsStarted = t.threadsStarted;
  if (CtiConnRecord* c = Conn()) {
    s.sendThread = c->SendRun != 0;
    s.receiveThread = c->ReceiveRun != 0;
    s.linkUpThread = c->LinkUpRun != 0;
  }
  s.listenConfirmed = t.listenConfirmed;
  s.queuedBlocks = cap::SendQueue().GetCount();
  s.inProgressBlocks = cap::SendQueue().InProgressCount();
  s.droppedBlocks = t.dropped;
  s.waitErrors = t.waitErrors;
  cap::LinkState(s);
  return s;
}

// ---- the shell's table ----

namespace {
int OpsLoad(const char* library, int) { return CtiCapiLoad(library); }
int OpsListen() {
  CtiConnRecord* c = Conn();
  return c ? CtiCapiListen(c->ApplId, c->Controller, "") : 0;
}
int OpsDial(const TelbEntry*, const char*) {
  CtiConnRecord* c = Conn();
  return c ? CtiCapiDial(c->ApplId, c->Controller, c->CallingNumber, c->CalledNumber) : 0;
}
void OpsHangUp(unsigned applId, unsigned ncci, unsigned plci) { CtiCapiHangUp(applId, ncci, plci); }
}  // namespace

void CtiCapiInstallOps(CtiOwnNumberFn ownNumber) {
  T().ownNumber = ownNumber;
  g_CapiOps.Load = OpsLoad;
  g_CapiOps.Listen = OpsListen;
  g_CapiOps.Dial = OpsDial;
  g_CapiOps.HangUp = OpsHangUp;
  g_CapiOps.LinkStopTimers = CtiCapiLinkStopTimers;
  g_CapiOps.StopThreads = CtiCapiStopThreads;
}
