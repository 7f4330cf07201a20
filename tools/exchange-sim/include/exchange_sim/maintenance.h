// The exchange's maintenance side: its memory map (work memory, music on hold and two flash
// banks behind one programming window), the version, checksum and check answers, restarts,
// download mode, the internal error log and the remote-maintenance code it proves itself with.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sim {

// Address ranges, end exclusive.
inline constexpr std::uint32_t kMemStart = 0x00E000, kMemEnd = 0x10E000;  // work memory, 1 MiB
inline constexpr std::uint32_t kMohStart = 0x190000, kMohEnd = 0x1A0000;  // music on hold
inline constexpr std::uint32_t kFlashStart = 0x200000, kFlashEnd = 0x300000;
inline constexpr std::uint32_t kFlashSize = kFlashEnd - kFlashStart;

struct SimErrEntry {
  std::uint16_t function = 0, line = 0, code = 0;
  std::uint8_t process = 0;
};

struct SimVersion {
  std::uint32_t release = 0x01020304;
  std::string text = "V3.20", country = "D", oem = "CTI";
  bool flash = true;  // the firmware runs from flash ('F' in byte 51)
};

// The programming window 0x200000-0x300000 shows the bank that is not active: a download
// goes there, and the user then switches to it.
class SimMaintenance {
 public:
  SimMaintenance();

  // GET/SET/DEL of the ANL maintenance items; nothing when the item is not one of them.
  // The answer is the data of the reply, error set for an error answer.
  struct Reply {
    bool error = false;
    bool unanswered = false;  // taken, and no answer goes back
    std::vector<std::uint8_t> data;
  };
  std::optional<Reply> Answer(std::uint8_t item, std::uint8_t op, const std::vector<std::uint8_t>& data);
  // One raw download block (AA D0 len addr... data sum): true when it was taken.
  bool RawBlock(const std::vector<std::uint8_t>& block);

  // What a test looks at or sets.
  std::vector<std::uint8_t> Read(std::uint32_t address, std::uint32_t count) const;  // 0 outside the map
  void Write(std::uint32_t address, const std::vector<std::uint8_t>& bytes);
  const std::vector<std::uint8_t>& Bank(int bank) const { return flash_[bank & 1]; }
  int ActiveBank() const { return active_; }
  void SetActiveBank(int bank) { active_ = bank & 1; }
  int Restarts() const { return restarts_; }
  bool DownloadMode() const { return download_; }
  void SetVersion(const SimVersion& v) { version_ = v; }
  void SetCheckResult(std::uint8_t a, std::uint8_t b) { check_[0] = a, check_[1] = b; }
  // What GET ANL 29 answers: the code the exchange calls with (any length, to test a short
  // or wrong one).
  void SetRemoteCode(const std::vector<std::uint8_t>& code) { remoteCode_ = code; }
  int remoteCodeAcks = 0;     // answers ANL 36 from the program: the code was taken
  int remoteSessionEnds = 0;  // SET ANL 30 taken
  int remoteItem35Sets = 0;   // SET ANL 35 taken
  int rawBlocksTaken = 0;     // raw download blocks written
  std::vector<SimErrEntry> errorLog;
  int memoryReads = 0, memoryWrites = 0;  // GET and SET requests of the memory item
  int errorLogReads = 0;    // GET requests of the log
  int errorLogDeletes = 0;
  int errorLogSilentFrom = -1;  // reads of the log from this start entry on get no answer (-1: none)
  int jobEndAcks = 0;  // the program's SET ANL 37 after the exchange ended a job

  // The 16-bit sum of a bank, as GET 25 (active bank) and GET 46 (programming window) report it.
  static std::uint16_t Sum(const std::vector<std::uint8_t>& bytes);

 private:
  std::uint8_t* At(std::uint32_t address);
  const std::uint8_t* At(std::uint32_t address) const;
  std::vector<std::uint8_t> mem_, moh_;
  std::vector<std::uint8_t> flash_[2];
  int active_ = 0;
  int restarts_ = 0;
  bool download_ = false;
  std::uint8_t check_[2] = {0, 0};
  SimVersion version_;
  std::vector<std::uint8_t> remoteCode_{'4', '7', '1', '1'};
};

}  // namespace sim
