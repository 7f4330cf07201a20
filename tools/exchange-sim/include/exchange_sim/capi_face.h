// The exchange's CAPI face: it plays the ISDN network and the exchange's end of the B channel
// for a program that loads the fake CAPI library (fakecapi/) through CTI_CAPI_LIB.
//
// The network: registration, LISTEN_REQ, dial-out (CONNECT_REQ up to the B3 connection) and
// incoming calls (Call), disconnects from either side, one DATA_B3_CONF per DATA_B3_REQ; it
// checks that responses carry their indication's number and handle, and that data requests
// have the connection's NCCI and a block's length. The exchange's B-channel side: the program's
// blocks are bit-reversed and carry the link's escaped stream; the exchange sends its frames
// unescaped inside blocks, each block followed by filler. One thread does all the work.
#pragma once
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "exchange_sim/exchange.h"
#include "exchange_sim/line_busy.h"

namespace sim {

struct CapiFaults {
  bool notInstalled = false;
  bool refuseRegistration = false;
  bool noController = false;     // LISTEN_CONF and CONNECT_CONF report "illegal controller"
  bool busy = false;             // a dial-out is cleared with "user busy"
  bool noAnswer = false;         // a dial-out is confirmed and then nothing happens
  int disconnectAfterFrames = 0; // the exchange hangs up when this many frames came in (0: never)
  int confirmDelayMs = 0;        // every DATA_B3_CONF comes this late
  int oversizedIndications = 0;  // the next n blocks are preceded by a DATA_B3_IND of 4000 bytes
  int garbleBlocks = 0;          // the next n frame blocks to the program have a byte altered
  // Download mode: the raw block for this flash address is refused (a SET error) this many
  // times; the one for giveUpRawAt gets the error that ends the download (0: none).
  std::map<std::uint32_t, int> refuseRawAt;
  std::uint32_t giveUpRawAt = 0;
  // From this flash address on, raw blocks are taken but their answers are lost (0: none).
  std::uint32_t loseRawAnswersFrom = 0;
};

struct CapiFaceStats {
  int registrations = 0;
  int releases = 0;
  int listens = 0;
  int dials = 0;
  int connections = 0;       // B3 connections that came up
  int dataRequests = 0;
  int dataIndications = 0;
  int framesIn = 0;          // frames from the program handed to the exchange
  int framesOut = 0;         // frames the program acknowledged
  int nakIn = 0;             // rejections from the program
  int badFramesIn = 0;       // frame blocks that failed the checksum
  int violations = 0;        // wrong message numbers, handles, NCCIs or lengths
  int newConnectionMarks = 0;  // control blocks 0xFF from the program
  int rawBlocksIn = 0;       // download blocks and raw frames from the program
  int rawRefused = 0;        // download blocks answered with an error (injected or not fitting)
  int rawAnswersLost = 0;    // download blocks taken whose answer was never sent
  std::vector<std::uint32_t> rawAddresses;  // of the download blocks, in the order they came
  int wireBytesIn = 0, wireBytesOut = 0;
  // Paced: µs the channel carried a byte in at least one direction, from its own byte times.
  std::int64_t channelBusyUs = 0;
  std::string lastViolation;
};

// What the face tells whoever runs it, on its own thread: a program started listening, the
// exchange calls (or cannot: nobody listens, or its line is busy), the B3 connection came
// up, the call ended; a hang-up was asked for with no call.
enum class CapiNotice { Listening, Calling, NotListening, LineBusy, CallUp, CallEnded, NoCall };

class CapiFace {
 public:
  explicit CapiFace(Exchange& exchange);
  ~CapiFace();
  CapiFace(const CapiFace&) = delete;
  CapiFace& operator=(const CapiFace&) = delete;

  // Listens on a Unix-domain socket at path; the program finds it through
  // CTI_FAKE_CAPI_SOCKET.
  bool Start(const std::string& path, std::string* error = nullptr);
  void Stop();
  const std::string& SocketPath() const { return path_; }

  // The exchange calls the program (which must be listening).
  void Call();
  // The exchange calls a program this many milliseconds after each listen request it takes
  // (-1: never by itself).
  void SetCallAfterListen(int ms);
  void SetNotices(std::function<void(CapiNotice)> notices);
  // The exchange hangs up.
  void HangUp();
  // The exchange dies and starts again at once: the network clears its call, and it comes
  // back out of download mode.
  void Kill();
  // The exchange stops, as a stopped process does: it takes in nothing and sends nothing,
  // retries included, until Thaw, which then handles in order what the channel brought it
  // meanwhile. The network goes on: calls, confirmations and disconnects.
  void Freeze();
  void Thaw();
  // A frame the exchange sends of its own accord.
  void Send(const Frame& frame);

  // Paces the B channel at this many bytes a second each way (0: as fast as it goes): the
  // exchange's blocks reach the program, and the program's reach the exchange and are
  // confirmed, when the channel would have carried them.
  void SetPace(int bytesPerSecond);

  void SetFaults(const CapiFaults& f);
  CapiFaults Faults();
  CapiFaceStats Stats();
  bool Connected();  // a B3 connection is up
  bool Listening();
  // The exchange's sender has nothing left to send.
  bool Idle();

 private:
  void Run();
  void Packet(const std::uint8_t* p, std::size_t n);
  void Put(const std::uint8_t* msg, std::size_t n);
  void Emit(std::vector<std::uint8_t> msg, const std::vector<std::uint8_t>& data = {});
  void Reply(std::uint8_t op, std::uint32_t info, int extra = -1);
  void Later(std::int64_t atUs, std::function<void()> act);
  void PlaceCall();
  void Notice(CapiNotice n);
  // When a transfer of this many bytes ends on the paced channel, from free on.
  std::int64_t PacedEnd(std::int64_t& free, std::size_t bytes, LineBusy::Direction d);
  void ConnectB3Up();
  void DropConnection(bool byExchange);
  void DataIn(const std::uint8_t* data, std::size_t n);
  void WireIn(const std::uint8_t* data, std::size_t n);
  void RawIn(const std::uint8_t* data, std::size_t n);
  void SendRawFrame(const Frame& frame);
  void BlockIn(const std::vector<std::uint8_t>& content);
  void ControlIn(std::uint8_t b);
  void FrameBlockIn(const std::vector<std::uint8_t>& content);
  void SendControl(std::uint8_t b);
  void SendBlock(const std::vector<std::uint8_t>& block);
  void StartNext();
  void SendCurrent();
  void Tick(std::int64_t now);
  std::int64_t NextDeadlineUs();  // -1: none
  static std::int64_t NowMs();
  static std::int64_t NowUs();

  Exchange& exchange_;
  std::string path_;
  int listen_ = -1;
  int conn_ = -1;
  int wake_[2] = {-1, -1};
  std::thread thread_;
  std::atomic<bool> run_{false};

  std::mutex m_;  // everything below
  CapiFaults faults_;
  CapiFaceStats stats_;
  int callAfterListenMs_ = -1;
  std::uint64_t listenCount_ = 0;
  std::function<void(CapiNotice)> notices_;
  std::uint32_t appl_ = 0, nextAppl_ = 1;
  bool listening_ = false;
  bool dialOut_ = false;
  std::uint32_t plci_ = 0, ncci_ = 0;
  std::uint32_t closedNcci_ = 0;  // the connection that ended last
  bool b3Up_ = false;
  std::uint16_t number_ = 0x4000;  // the face's own message numbers
  struct Outstanding {
    std::uint8_t command = 0;
    std::uint16_t number = 0, handle = 0;
  };
  std::deque<Outstanding> outstanding_;  // indications that wait for their response
  std::uint16_t dataHandle_ = 0;
  struct Timed {
    std::int64_t atUs;
    std::function<void()> act;
  };
  int pace_ = 0;
  std::int64_t outFreeUs_ = 0, inFreeUs_ = 0;
  std::int64_t dueUs_ = -1;  // paced: when the event in hand was due
  LineBusy busy_;
  std::vector<Timed> later_;
  std::vector<std::function<void()>> actions_;  // asked for from other threads

  // B-channel receive: wire bytes into blocks.
  int rxLength_ = 0;
  std::vector<std::uint8_t> rxBlock_;
  // The exchange's sender.
  enum class Tx { Idle, WaitReady, WaitAck } tx_ = Tx::Idle;
  std::deque<Frame> txQueue_;
  Frame txFrame_;
  int txTries_ = 0;
  std::int64_t txDeadline_ = -1;
  std::vector<std::uint8_t> lastIn_;
  bool frozen_ = false;
  std::vector<std::vector<std::uint8_t>> frozenIn_;  // data that came while frozen
};

}  // namespace sim
