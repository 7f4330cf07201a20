/*
 * Queues outgoing messages by copying them into fixed-size blocks taken from a pool. Add appends
 * to the newest filled block while it has room and stays under the per-block data-message limit;
 * otherwise it starts a new block. The send thread calls TakeBlock to move the oldest filled block
 * to the in-progress list, walks its messages with FirstMessage and NextMessage, and calls
 * ReleaseBlock to hand the block back to the pool. Queue methods take the queue's lock and call
 * into the pool while holding it.
 */
#include "capi/send_queue.h"

#include <cstring>
#include <new>

#include "capi/capi_messages.h"

namespace cti::capi {
namespace {

// Header offsets: the data-message count is a u32 at offset 0, bytes used is a u16 at USED and the
// message count is a u16 at COUNT.
constexpr int USED = 4, COUNT = 6;

std::uint32_t DataCount(const CtiQueueBlock* b) { return GetU32(b); }
int Used(const CtiQueueBlock* b) { return GetU16(b + USED); }
// Little-endian: the low byte is written first.
void PutU16(std::uint8_t* p, unsigned v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
void PutU32(std::uint8_t* p, std::uint32_t v) {
  PutU16(p, v & 0xFFFF);
  PutU16(p + 2, v >> 16);
}

bool IsDataMessage(const std::uint8_t* m) {
  return m[4] == CMD_DATA_B3 && (m[5] == SUB_REQ || m[5] == SUB_IND);
}

// A message's size in the block: its own length, and the data behind a DATA_B3_REQ/IND.
int Footprint(const std::uint8_t* m) {
  int n = GetU16(m);
  // The data copied behind a DATA_B3 message counts too, so a 22-byte message whose length field
  // says 100 takes 122 bytes. The length field is read only when the message is long enough to
  // hold it.
  if (IsDataMessage(m) && n >= DATA_B3_LENGTH_OFFSET + 2) n += GetU16(m + DATA_B3_LENGTH_OFFSET);
  return n;
}

}  // namespace

CCtiBlockPool::~CCtiBlockPool() {
  Hold hold(*this);
  for (CtiQueueBlock* b : free_) delete[] b;
  free_.clear();
}

CtiQueueBlock* CCtiBlockPool::GetBlock() {
  CtiQueueBlock* b = nullptr;
  {
    Hold hold(*this);
    if (!free_.empty()) {
      b = free_.front();
      free_.pop_front();
    }
  }
  // A new block is allocated outside the pool's lock and may throw std::bad_alloc. Only the header
  // is zeroed; the message area keeps whatever it held.
  if (!b) b = new CtiQueueBlock[QUEUE_BLOCK_SIZE];
  std::memset(b, 0, QUEUE_HEADER_SIZE);
  return b;
}

void CCtiBlockPool::PutBlock(CtiQueueBlock* block) {
  Hold hold(*this);
  free_.push_back(block);
}

int CCtiBlockPool::FreeCount() {
  Hold hold(*this);
  return static_cast<int>(free_.size());
}

CCtiSendQueue::~CCtiSendQueue() {
  Hold hold(*this);
  for (CtiQueueBlock* b : filled_) delete[] b;
  for (CtiQueueBlock* b : inProgress_) delete[] b;
  filled_.clear();
  inProgress_.clear();
}

bool CCtiSendQueue::IsEmpty() {
  Hold hold(*this);
  return filled_.empty();
}

int CCtiSendQueue::GetCount() {
  Hold hold(*this);
  return static_cast<int>(filled_.size());
}

int CCtiSendQueue::InProgressCount() {
  Hold hold(*this);
  return static_cast<int>(inProgress_.size());
}

int CCtiSendQueue::Add(const std::uint8_t* message, int length, const std::uint8_t* data, int dataLength) {
  const bool isData = data != nullptr;
  const int need = length + dataLength;
  // A data message also needs a free data-message slot. Every message needs its full length plus
  // its data within the area after the header.
  auto fits = [&](const CtiQueueBlock* b) {
    if (isData && DataCount(b) >= QUEUE_DATA_MESSAGES) return false;
    return Used(b) + need <= QUEUE_AREA_SIZE;
  };
  auto append = [&](CtiQueueBlock* b) {
    std::uint8_t* at = b + QUEUE_HEADER_SIZE + Used(b);
    std::memcpy(at, message, static_cast<std::size_t>(length));
    if (isData) {
      std::memcpy(at + length, data, static_cast<std::size_t>(dataLength));
      // The message's data pointer is set to the copy in the block, not to the caller's buffer.
      SetDataB3Pointer(at, at + length);
      PutU32(b, DataCount(b) + 1);
    }
    PutU16(b + USED, static_cast<unsigned>(Used(b) + need));
    PutU16(b + COUNT, GetU16(b + COUNT) + 1u);
  };
  // Messages shorter than a header are refused, and so is any message that could not fit even into
  // an empty block.
  if (length < HEADER_SIZE || need > QUEUE_AREA_SIZE) return 0;
  Hold hold(*this);
  if (!filled_.empty() && fits(filled_.back())) {
    append(filled_.back());
    return 1;
  }
  // Without memory for a new block the message is not queued; the queue stays as it was.
  CtiQueueBlock* b = nullptr;
  // If push_back throws after GetBlock succeeded, the block is deleted rather than returned to the
  // pool. If GetBlock throws, b is still null and delete[] does nothing.
  try {
    b = pool_.GetBlock();
    filled_.push_back(b);
  } catch (const std::bad_alloc&) {
    delete[] b;
    return 0;
  }
  append(b);
  return 1;
}

int CCtiSendQueue::AddMessage(const std::uint8_t* message, int length) {
  return Add(message, length, nullptr, 0);
}

int CCtiSendQueue::AddDataMessage(const std::uint8_t* message, int length, const std::uint8_t* data,
                                  int dataLength) {
  if (!data || length < DATA_B3_REQ_SIZE) return 0;
  return Add(message, length, data, dataLength);
}

std::uint8_t* CCtiSendQueue::TakeBlock() {
  Hold hold(*this);
  if (filled_.empty()) return nullptr;
  CtiQueueBlock* b = filled_.front();
  inProgress_.push_back(b);  // first: when it cannot be had, the block still waits
  filled_.pop_front();
  // The caller's pointer starts at bytes used, so the message count is at taken+2 and the messages
  // start at taken+4.
  return b + USED;
}

int CCtiSendQueue::MessageCount(const std::uint8_t* taken) { return GetU16(taken + 2); }

std::uint8_t* CCtiSendQueue::FirstMessage(std::uint8_t* taken) {
  // A block with zero bytes used has no first message.
  return GetU16(taken) > 0 ? taken + 4 : nullptr;
}

std::uint8_t* CCtiSendQueue::NextMessage(std::uint8_t* taken, std::uint8_t* message) {
  std::uint8_t* next = message + Footprint(message);
  // The messages end at taken+4 plus bytes used. Each step skips a message and any data copied
  // behind it.
  return next >= taken + 4 + GetU16(taken) ? nullptr : next;
}

void CCtiSendQueue::ReleaseBlock(std::uint8_t* taken) {
  // Undoes the USED offset added by TakeBlock. A pointer not found in the in-progress list is
  // ignored.
  CtiQueueBlock* b = taken - USED;
  Hold hold(*this);
  for (auto it = inProgress_.begin(); it != inProgress_.end(); ++it) {
    if (*it == b) {
      inProgress_.erase(it);
      pool_.PutBlock(b);
      break;
    }
  }
}

void CCtiSendQueue::Flush() {
  Hold hold(*this);
  // Blocks still being sent go back to the pool as well, so a later TakeBlock never returns them.
  for (CtiQueueBlock* b : filled_) pool_.PutBlock(b);
  for (CtiQueueBlock* b : inProgress_) pool_.PutBlock(b);
  filled_.clear();
  inProgress_.clear();
}

// The pool is built on the first call. SendQueue calls this first, so the queue is destroyed
// before the pool it returns blocks to.
CCtiBlockPool& BlockPool() {
  static CCtiBlockPool pool;
  return pool;
}

CCtiSendQueue& SendQueue() {
  static CCtiSendQueue queue(BlockPool());
  return queue;
}

}  // namespace cti::capi
