// The exchange's serial face: the exchange side of the link protocol on a pseudo-terminal
// (created here, its slave path printed for the program) or on a given device.
//
// Frames from the program go to Exchange::Receive; its answers, and frames the test sends of
// its own accord, go back through the exchange's own sender (E2, wait for E3, frame and
// checksum escaped, E8, wait for E4/E5, three tries). Bytes can be paced at the line rate and
// faults injected on either direction. One thread does all the line work.
#pragma once
#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "exchange_sim/exchange.h"
#include "exchange_sim/line_busy.h"

namespace sim {

// Byte-level pieces of the line, written from the exchange's side.
std::uint16_t LineChecksum(const std::uint8_t* bytes, std::size_t count);
// The wire form of a frame (byte 0 = count): frame bytes 1..count and the checksum high and
// low, each 0xE0..0xEF byte escaped as E0 and its low nibble, then E8.
std::vector<std::uint8_t> EncodeLineFrame(const Frame& frame);

struct SerialFaceOptions {
  int baud = 9600;
  bool pace = false;       // the line carries at most baud / 10 bytes per second each way
  int readyWaitMs = 500;   // how long the exchange waits for E3 after its E2
  int ackWaitMs = 1000;    // and for E4/E5 after its frame
};

// Faults; the counters are used up one by one.
struct LineFaults {
  int dropOut = 0;       // the next n bytes to the program are not sent
  int dropIn = 0;        // the next n bytes from the program are ignored
  int corruptOut = 0;    // the next n frames to the program have one data byte flipped
  int corruptIn = 0;     // the next n frames from the program count as damaged (E5)
  int delayOutMs = 0;    // pause before every byte to the program
  int withholdAcks = 0;  // the next n good frames from the program get no E4
  // The new frames from the program with these numbers (1: the first one handed on since the
  // start) get no E4 the first time; the repeat that follows is acknowledged.
  std::set<int> withholdAckOf;
  int loseAcks = 0;      // the next n E4 from the program are missed (the exchange repeats)
  int garbleOut = 0;     // the next n bytes to the program, of any kind, arrive altered
  int garbleIn = 0;      // the next n bytes from the program are read altered
  bool silent = false;   // reads and ignores everything, sends nothing
  int silentMs = 0;      // with silent: the line comes back after this long (0: never)
};

struct SerialFaceStats {
  int framesIn = 0;      // frames from the program handed to the exchange
  int duplicatesIn = 0;  // repeats acknowledged and not handed on
  int rejectedIn = 0;    // frames answered with E5
  int framesOut = 0;     // frames the program acknowledged
  int repeatsOut = 0;    // E2 sent again for a frame
  int droppedOut = 0;    // frames given up after three tries
  int resetsIn = 0;      // E6 answered with E7
  int pokesIn = 0;       // E1 from the program
  int bytesIn = 0;
  int ignoredIn = 0;     // bytes read while silent
  int bytesOut = 0;
  // Paced: µs the line carried a byte in at least one direction, from its own byte times.
  std::int64_t lineBusyUs = 0;
};

class SerialFace {
 public:
  explicit SerialFace(Exchange& exchange, SerialFaceOptions options = {});
  ~SerialFace();
  SerialFace(const SerialFace&) = delete;
  SerialFace& operator=(const SerialFace&) = delete;

  // Creates a pseudo-terminal; the program opens DevicePath().
  bool CreatePty(std::string* error = nullptr);
  // Or opens a device (a serial port, or a pty made elsewhere), raw 8N1 at the baud rate.
  bool OpenDevice(const std::string& path, std::string* error = nullptr);
  const std::string& DevicePath() const { return path_; }

  bool Start(std::string* error = nullptr);
  void Stop();
  // The exchange goes away (killed, unplugged): the line work stops and the line is closed,
  // so the program's end of a pty is hung up.
  void HangUp();

  // A frame the exchange sends of its own accord (a poll, an event).
  void Send(const Frame& frame);

  // Raw bytes onto the line, as they stand (protocol violations, overlong frames).
  void InjectBytes(const std::vector<std::uint8_t>& bytes);

  void SetFaults(const LineFaults& faults);
  LineFaults Faults();
  SerialFaceStats Stats();
  // Nothing waits to be sent and the exchange's sender is idle.
  bool Idle();
  // Every byte that reached the line so far has been read and handled.
  bool InputDrained();
  // The latest bytes on the line as text: "<E2" came from the program, ">E3" went to it.
  std::string Trace();

  // The receiver and sender without a line or thread (fuzzing): handles the bytes as if they
  // were read now, lets the sender start its next frame, and returns the bytes the exchange
  // would have put on the line meanwhile.
  std::vector<std::uint8_t> HandleLineBytes(const std::uint8_t* bytes, std::size_t count);

 private:
  void Run();
  void Process(std::uint8_t b, std::int64_t now);
  void ReceiverByte(std::uint8_t b, std::int64_t now);
  void SenderByte(std::uint8_t b, std::int64_t now);
  void CheckFrame(std::int64_t now);
  void StartNext(std::int64_t now);
  void SendCurrentFrame();
  void SenderFailed(std::int64_t now);
  void Emit(std::uint8_t b);
  void EmitAll(const std::vector<std::uint8_t>& bytes);
  std::int64_t Flush(std::int64_t now);  // writes what is due; µs until the next byte is due, or -1
  // Paced: bytes read reach the exchange when the line would have carried them.
  void TakeIn(const std::uint8_t* bytes, std::size_t count);
  std::int64_t ProcessDue();  // handles the bytes due; µs until the next one is, or -1
  void Queue(const std::vector<Frame>& frames);
  static std::int64_t NowMs();

  Exchange& exchange_;
  SerialFaceOptions options_;
  std::string path_;
  int master_ = -1;  // the line: the pty master or the device
  int slave_ = -1;   // held open so the line stays up while the program is not attached
  int wake_ = -1;
  std::thread thread_;
  std::atomic<bool> run_{false};

  std::mutex m_;  // everything below
  LineFaults faults_;
  std::int64_t silentUntil_ = -1;  // when a silence of silentMs ends
  SerialFaceStats stats_;

  enum class Rx { Idle, Receiving, Escape } rx_ = Rx::Idle;
  std::vector<std::uint8_t> rxBuf_;
  bool rxOverlong_ = false;
  std::int64_t rxDeadline_ = -1;
  std::vector<std::uint8_t> lastIn_;  // the last frame handed on, for spotting repeats

  enum class Tx { Idle, WaitReady, WaitAck } tx_ = Tx::Idle;
  std::vector<Frame> txQueue_;
  Frame txFrame_;
  int txTries_ = 0;
  int txArmMs_ = 0;  // the wait that starts once the bytes are out
  std::int64_t txDeadline_ = -1;

  std::string trace_;
  void Note(char dir, std::uint8_t b);

  std::vector<std::uint8_t> out_;
  std::size_t outPos_ = 0;
  std::int64_t nextOutUs_ = 0;
  std::deque<std::pair<std::uint8_t, std::int64_t>> inLine_;  // paced: byte, when it is in
  std::int64_t inNextUs_ = 0;  // paced: when the line has carried the last byte read
  std::int64_t dueUs_ = -1;    // paced: when the byte in hand was carried
  LineBusy busy_;              // paced
};

}  // namespace sim
