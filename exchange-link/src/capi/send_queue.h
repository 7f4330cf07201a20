// The CAPI send queue: every DATA_B3_REQ (and any other message queued) waits here, each
// message followed by its data bytes, in large blocks from a pool, until the send thread puts
// it. The queue and the pool are the only locked state of the transport; the queue takes the
// pool's lock inside its own, never the other way round.
#pragma once
#include <cstdint>
#include <list>
#include <mutex>

namespace cti::capi {

// A lockable object. The lock waits without a time limit.
class CSafeObject {
 public:
  virtual ~CSafeObject() = default;
  int Lock() {
    cs_.lock();
    return 1;
  }
  int Unlock() {
    cs_.unlock();
    return 1;
  }
  // The object's lock for one scope, released also when an exception leaves it.
  class Hold {
   public:
    explicit Hold(CSafeObject& o) : o_(o) { o_.Lock(); }
    ~Hold() { o_.Unlock(); }
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

   private:
    CSafeObject& o_;
  };

 private:
  std::mutex cs_;
};

// A queue block: header (DATA_B3_REQ count u32, bytes used u16, message count u16), then the
// messages back to back.
inline constexpr int QUEUE_BLOCK_SIZE = 7691;
inline constexpr int QUEUE_AREA_SIZE = 7682;
inline constexpr int QUEUE_HEADER_SIZE = 8;
inline constexpr int QUEUE_DATA_MESSAGES = 10;
using CtiQueueBlock = std::uint8_t;

class CCtiBlockPool : public CSafeObject {
 public:
  ~CCtiBlockPool() override;
  // Throws std::bad_alloc when a new block cannot be had.
  virtual CtiQueueBlock* GetBlock();
  void PutBlock(CtiQueueBlock* block);
  int FreeCount();

 private:
  std::list<CtiQueueBlock*> free_;
};

class CCtiSendQueue : public CSafeObject {
 public:
  explicit CCtiSendQueue(CCtiBlockPool& pool) : pool_(pool) {}
  ~CCtiSendQueue() override;

  bool IsEmpty();
  int GetCount();
  // 0 when the message cannot be queued: too large for a block, or no memory for a new one.
  int AddMessage(const std::uint8_t* message, int length);
  // A DATA_B3_REQ and its data: its data pointer is set to the copy in the block, which is
  // what the driver reads.
  int AddDataMessage(const std::uint8_t* message, int length, const std::uint8_t* data, int dataLength);
  // The taken block, from its offset 4 on (bytes used, message count, messages); nullptr
  // when no block waits.
  std::uint8_t* TakeBlock();
  static std::uint8_t* FirstMessage(std::uint8_t* taken);
  static std::uint8_t* NextMessage(std::uint8_t* taken, std::uint8_t* message);
  static int MessageCount(const std::uint8_t* taken);
  void ReleaseBlock(std::uint8_t* taken);
  // Both lists back to the pool: nothing of an ended connection goes out on the next one.
  void Flush();
  int InProgressCount();

 private:
  int Add(const std::uint8_t* message, int length, const std::uint8_t* data, int dataLength);

  CCtiBlockPool& pool_;
  std::list<CtiQueueBlock*> filled_;
  std::list<CtiQueueBlock*> inProgress_;
};

CCtiBlockPool& BlockPool();
CCtiSendQueue& SendQueue();

}  // namespace cti::capi
