/*
 * Simulates the exchange's maintenance items over a memory map of a patterned work-memory range, a
 * range filled with 0x80, and two flash banks. Answer dispatches by item and operation. It gives a
 * reply, an error reply or a reply marked unanswered, or nothing for a request that is no
 * maintenance request, which the item store answers. active_ names the bank in use, and the mapped
 * flash range reaches the other one. Writes, erases and downloads therefore land there, FlashCheck
 * inspects it, and a FlashBank write swaps the two. RawBlock takes blocks only between a Download
 * write of 64 and a Download delete.
 */
#include "exchange_sim/maintenance.h"

#include <algorithm>

#include "exchange_sim/serial_face.h"  // LineChecksum

namespace sim {
namespace {
constexpr std::uint8_t kGet = 0, kSet = 1, kDel = 3;
constexpr std::uint8_t kItemVersion = 3, kItemErrorLog = 27, kItemChecksum = 25, kItemCheck = 26,
                       kItemRestart = 28, kItemMemory = 44, kItemFlashBank = 45, kItemFlashCheck = 46,
                       kItemDownload = 47, kItemRemoteCode = 29, kItemRemoteEnd = 30, kItemRemote35 = 35;
constexpr std::uint8_t kItemTakeOver = 12, kItemJobEnd = 37;
// kBlock caps the bytes one memory read returns; kErrPerAnswer caps the error-log entries in one
// reply.
constexpr std::size_t kBlock = 128, kErrPerAnswer = 16;

// Big-endian: 00 01 02 03 gives 0x00010203. The caller must hold four bytes from at onward.
std::uint32_t Be32(const std::vector<std::uint8_t>& d, std::size_t at) {
  return static_cast<std::uint32_t>(d[at] << 24 | d[at + 1] << 16 | d[at + 2] << 8 | d[at + 3]);
}
// Copies at most room - 1 characters, so the field's last byte keeps its zero and longer text is
// cut; a 15-character OEM text keeps 11.
void Text(std::vector<std::uint8_t>& out, std::size_t at, std::size_t room, const std::string& s) {
  for (std::size_t i = 0; i + 1 < room && i < s.size(); ++i) out[at + i] = static_cast<std::uint8_t>(s[i]);
}
// The operations each item takes. A request of another operation, or one too short to name
// an address, is no maintenance request: the plain item store answers it.
bool Takes(std::uint8_t item, std::uint8_t op) {
  switch (item) {
    case kItemVersion: case kItemChecksum: case kItemCheck: case kItemFlashCheck: return op == kGet;
    case kItemRestart: case kItemJobEnd: case kItemRemoteEnd: case kItemRemote35: return op == kSet;
    case kItemTakeOver: case kItemRemoteCode: return op == kGet;
    case kItemErrorLog: return op == kGet || op == kDel;
    case kItemFlashBank: return op == kGet || op == kSet;
    case kItemDownload: return op == kSet || op == kDel;
    // Items not listed, the memory item among them, take every operation, so a refused memory
    // request becomes an error reply.
    default: return true;
  }
}
}  // namespace

// In the work-memory pattern, address 0x0102 holds the low byte of 1 * 7 + 0x102, which is 0x09.
SimMaintenance::SimMaintenance() : mem_(kMemEnd - kMemStart), moh_(kMohEnd - kMohStart, 0x80) {
  // Work memory holds a pattern that shows where each byte came from.
  for (std::uint32_t a = kMemStart; a < kMemEnd; ++a)
    mem_[a - kMemStart] = static_cast<std::uint8_t>((a >> 8) * 7 + a);
  // Bank 0 gets a pattern, and bank 1 stays erased at 0xFF.
  flash_[0].assign(kFlashSize, 0xFF);
  flash_[1].assign(kFlashSize, 0xFF);
  for (std::uint32_t i = 0; i < kFlashSize; ++i) flash_[0][i] = static_cast<std::uint8_t>(i * 13 + (i >> 12));
}

std::uint8_t* SimMaintenance::At(std::uint32_t a) {
  return const_cast<std::uint8_t*>(static_cast<const SimMaintenance*>(this)->At(a));
}
const std::uint8_t* SimMaintenance::At(std::uint32_t a) const {
  if (a >= kMemStart && a < kMemEnd) return &mem_[a - kMemStart];
  if (a >= kMohStart && a < kMohEnd) return &moh_[a - kMohStart];
  // The flash range maps to bank active_ ^ 1, the one not in use; addresses outside every range
  // give null.
  if (a >= kFlashStart && a < kFlashEnd) return &flash_[active_ ^ 1][a - kFlashStart];
  return nullptr;
}

std::vector<std::uint8_t> SimMaintenance::Read(std::uint32_t address, std::uint32_t count) const {
  // Always returns count bytes; unmapped addresses read as 0.
  std::vector<std::uint8_t> out(count, 0);
  for (std::uint32_t i = 0; i < count; ++i)
    if (const std::uint8_t* p = At(address + i)) out[i] = *p;
  return out;
}

void SimMaintenance::Write(std::uint32_t address, const std::vector<std::uint8_t>& bytes) {
  // Bytes aimed at unmapped addresses are dropped without notice.
  for (std::size_t i = 0; i < bytes.size(); ++i)
    if (std::uint8_t* p = At(address + static_cast<std::uint32_t>(i))) *p = bytes[i];
}

std::uint16_t SimMaintenance::Sum(const std::vector<std::uint8_t>& bytes) {
  // A plain byte sum, kept modulo 65536 by the final cast.
  std::uint32_t s = 0;
  for (std::uint8_t b : bytes) s += b;
  return static_cast<std::uint16_t>(s);
}

std::optional<SimMaintenance::Reply> SimMaintenance::Answer(std::uint8_t item, std::uint8_t op,
                                                            const std::vector<std::uint8_t>& d) {
  // Each case either returns or breaks to the shared tail after the switch, where a refused
  // request gets an error reply or goes back to the item store.
  Reply r;
  switch (item) {
    case kItemVersion: {
      if (op != kGet) break;
      r.data.assign(42, 0);
      // The release number goes little-endian into bytes 0..3. Zero-padded text fields follow at 4
      // (20 bytes), 24 (5) and 29 (12), with an 'F' or 'E' flag at 41.
      for (int i = 0; i < 4; ++i) r.data[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(version_.release >> (8 * i));
      Text(r.data, 4, 20, version_.text);
      Text(r.data, 24, 5, version_.country);
      Text(r.data, 29, 12, version_.oem);
      r.data[41] = version_.flash ? 'F' : 'E';
      return r;
    }
    case kItemChecksum: {
      if (op != kGet) break;
      // This sum covers the bank in use, whereas the flash check below sums the other bank.
      std::uint16_t s = Sum(flash_[active_]);
      r.data = {static_cast<std::uint8_t>(s >> 8), static_cast<std::uint8_t>(s)};
      return r;
    }
    case kItemCheck:
      if (op != kGet) break;
      r.data = {check_[0], check_[1]};
      return r;
    case kItemRestart:
      if (op != kSet) break;
      ++restarts_;
      return r;
    case kItemTakeOver:
      // The exchange takes the configuration over and starts again, still answering.
      if (op != kGet) break;
      ++restarts_;
      return r;
    case kItemJobEnd:
      // The program acknowledges the end of a job: answering it would end the job again.
      if (op != kSet) break;
      ++jobEndAcks;
      r.unanswered = true;
      return r;
    case kItemRemoteCode:
      if (op != kGet) break;
      r.data = remoteCode_;
      return r;
    case kItemRemoteEnd:
      if (op != kSet) break;
      ++remoteSessionEnds;
      return r;
    case kItemRemote35:
      if (op != kSet) break;
      ++remoteItem35Sets;
      return r;
    case kItemErrorLog:
      if (op == kDel) {
        errorLog.clear();
        ++errorLogDeletes;
        return r;
      }
      if (op != kGet || d.empty()) break;
      ++errorLogReads;
      // From a start index at or past errorLogSilentFrom, the read is counted but left unanswered;
      // a negative value turns this off.
      if (errorLogSilentFrom >= 0 && d[0] >= errorLogSilentFrom) {
        r.unanswered = true;
        return r;
      }
      // The total count comes first, capped at 255, then up to 16 seven-byte entries from the
      // start index. Each entry holds function, line and code big-endian, then the process byte.
      // With 20 entries and start 16, the reply is the count 20 plus entries 16..19, 29 bytes.
      r.data.push_back(static_cast<std::uint8_t>(std::min<std::size_t>(errorLog.size(), 255)));
      for (std::size_t k = d[0]; k < errorLog.size() && k < d[0] + kErrPerAnswer; ++k) {
        const SimErrEntry& e = errorLog[k];
        r.data.insert(r.data.end(), {static_cast<std::uint8_t>(e.function >> 8), static_cast<std::uint8_t>(e.function),
                                     static_cast<std::uint8_t>(e.line >> 8), static_cast<std::uint8_t>(e.line),
                                     static_cast<std::uint8_t>(e.code >> 8), static_cast<std::uint8_t>(e.code),
                                     e.process});
      }
      return r;
    case kItemMemory: {
      if (op == kGet) {
        // Fewer than five bytes cannot name an address and count, so this is no maintenance
        // request and is not counted.
        if (d.size() < 5) return std::nullopt;
        ++memoryReads;
        // The read is counted before this size check, so a refused read still counts.
        if (d[4] > kBlock) break;
        const std::uint32_t a = Be32(d, 0);
        // Only the first and last addresses are checked against the map.
        if (!At(a) || !At(a + d[4] - 1)) break;
        // The five request bytes are echoed before the data.
        r.data.assign(d.begin(), d.begin() + 5);
        std::vector<std::uint8_t> bytes = Read(a, d[4]);
        r.data.insert(r.data.end(), bytes.begin(), bytes.end());
        return r;
      }
      if (op == kSet) {
        if (d.size() < 5) return std::nullopt;
        ++memoryWrites;
        // The write must carry all d[4] data bytes after its five-byte header.
        if (d.size() < 5u + d[4]) break;
        const std::uint32_t a = Be32(d, 0);
        if (d[4] == 0 || !At(a) || !At(a + d[4] - 1)) break;
        Write(a, std::vector<std::uint8_t>(d.begin() + 5, d.begin() + 5 + d[4]));
        return r;
      }
      if (op == kDel) {
        if (d.size() < 8) return std::nullopt;
        // to is exclusive, so from 0x10 to 0x20 erases sixteen bytes to 0xFF.
        const std::uint32_t from = Be32(d, 0), to = Be32(d, 4);
        if (from >= to) break;
        // A range across a gap in the memory map is refused whole, nothing erased.
        bool mapped = true;
        for (std::uint32_t a = from; a < to && mapped; ++a) mapped = At(a) != nullptr;
        if (!mapped) break;
        for (std::uint32_t a = from; a < to; ++a) *At(a) = 0xFF;
        return r;
      }
      break;
    }
    case kItemFlashBank:
      if (op == kGet) {
        r.data = {static_cast<std::uint8_t>(active_)};
        return r;
      }
      // Only bank 0 or 1 is accepted; anything else falls to the error tail.
      if (op == kSet && !d.empty() && d[0] <= 1) {
        active_ = d[0];
        return r;
      }
      break;
    case kItemFlashCheck: {
      if (op != kGet) break;
      const std::vector<std::uint8_t>& bank = flash_[active_ ^ 1];
      // A bank holding nothing but 0xFF reports 0; the sum covers the whole bank either way.
      const bool good = std::any_of(bank.begin(), bank.end(), [](std::uint8_t b) { return b != 0xFF; });
      const std::uint16_t s = Sum(bank);
      r.data = {static_cast<std::uint8_t>(good ? 1 : 0), static_cast<std::uint8_t>(s >> 8), static_cast<std::uint8_t>(s)};
      return r;
    }
    case kItemDownload:
      // Download mode opens only with 64 as the first byte, and the delete closes it.
      if (op == kSet && !d.empty() && d[0] == 64) {
        download_ = true;
        return r;
      }
      if (op == kDel) {
        download_ = false;
        return r;
      }
      break;
    default:
      return std::nullopt;
  }
  // A refused request whose operation the item takes gets an error reply with no data. One whose
  // operation the item does not take, such as a version delete, goes back to the item store.
  if (!r.error && r.data.empty() && !Takes(item, op)) return std::nullopt;
  r.error = true;
  r.data.clear();
  return r;
}

bool SimMaintenance::RawBlock(const std::vector<std::uint8_t>& b) {
  // Refused unless download mode is on and the block starts with AA D0.
  if (!download_ || b.size() < 9 || b[0] != 0xAA || b[1] != 0xD0) return false;
  // b[2] counts 256-byte pages: 2 gives n = 512, so the block needs 521 bytes, with its payload at
  // 7..518 and its checksum at 519..520.
  const std::size_t n = static_cast<std::size_t>(b[2]) * 256;
  if (n == 0 || b.size() < 9 + n) return false;
  // The checksum covers the seven header bytes and the payload, and is stored low byte first.
  const std::uint16_t sum = LineChecksum(b.data(), 7 + n);
  if ((b[7 + n] | b[8 + n] << 8) != sum) return false;
  // The address is two little-endian halves, high half first, so bytes 4, 3, 6, 5 run from most to
  // least significant.
  const std::uint32_t a = static_cast<std::uint32_t>(b[4] << 24 | b[3] << 16 | b[6] << 8 | b[5]);
  // The whole block must lie inside the flash range. It is written through the map, so it goes
  // into the bank not in use.
  if (a < kFlashStart || a + n > kFlashEnd) return false;
  Write(a, std::vector<std::uint8_t>(b.begin() + 7, b.begin() + 7 + static_cast<long>(n)));
  ++rawBlocksTaken;
  return true;
}

}  // namespace sim
