// The simulated exchange: frames in, frames out, independent of the transport.
//
// It plays the exchange side of the session (login, link id, logoff, polls, configuration
// sessions) and answers item requests from a per-unit item store. It is written from the
// exchange's point of view and shares no code with the programs' link library.
#pragma once
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace sim {

// One frame: byte 0 is the count (number of bytes that follow), then the frame bytes
// AA E0 seq unit lid-lo lid-hi type item n data..., so indexes match the wire offsets.
using Frame = std::vector<std::uint8_t>;

Frame MakeFrame(std::uint8_t seq, std::uint8_t unit, std::uint16_t linkId, std::uint8_t type,
                std::uint8_t item, const std::vector<std::uint8_t>& data);

// What the exchange does wrong on purpose.
struct Faults {
  bool silent = false;                 // answers nothing at all
  bool refuseLogin = false;            // answers the login with 0x1C, link id 0
  bool wrongEcho = false;              // login answer echoes the wrong byte
  bool logoffWithLinkIdZero = false;   // logoff answer carries link id 0 instead of the old one
  std::set<std::pair<std::uint8_t, std::uint8_t>> errorItems;  // (request type, item) -> error answer
  std::set<std::pair<std::uint8_t, std::uint8_t>> dropItems;   // (request type, item) -> no answer
};

class Exchange {
 public:
  Exchange();

  // A frame from the program; returns the frames the exchange sends back. Thread-safe.
  std::vector<Frame> Receive(const Frame& request);

  // Frames the exchange sends of its own accord.
  Frame MakePoll();                                   // GET ANL 32 with the session's link id
  Frame MakePollWithLinkId(std::uint16_t linkId);
  Frame MakeUnsolicited(std::uint8_t unit, std::uint8_t type, std::uint8_t item,
                        const std::vector<std::uint8_t>& data);

  // State, for tests and the command-line program.
  std::uint16_t LinkId();
  bool LoggedIn();
  int PollAnswers();
  std::vector<Frame> ReceivedFrames();
  void ClearTrace();
  Faults GetFaults();
  void SetFaults(const Faults& f);

  // The item store: SET stores, GET answers what was stored or the factory default.
  // Keys are (unit, class, item, key bytes of the request).
  using Key = std::tuple<std::uint8_t, std::uint8_t, std::uint8_t, std::vector<std::uint8_t>>;
  void Store(const Key& key, const std::vector<std::uint8_t>& data);
  bool Lookup(const Key& key, std::vector<std::uint8_t>& data);
  std::map<Key, std::vector<std::uint8_t>> Items();

  // The state file: the item store and the model, as text; false with a reason on failure.
  bool SaveState(const std::string& path, std::string* error = nullptr);
  bool LoadState(const std::string& path, std::string* error = nullptr);

 private:
  std::vector<Frame> Answer(const Frame& req);
  Frame Reply(const Frame& req, std::uint8_t type, const std::vector<std::uint8_t>& data);

  std::mutex m_;
  Faults faults_;
  std::uint8_t seq_ = 0x10;
  std::uint16_t linkId_ = 0;
  std::uint16_t nextLinkId_ = 0x0102;
  int pollAnswers_ = 0;
  std::vector<Frame> trace_;
  std::map<Key, std::vector<std::uint8_t>> items_;
};

// How many key bytes of a request's data name the item's entry (0: the item has one entry).
int ItemKeyLength(std::uint8_t cls, std::uint8_t item, std::uint8_t op);
// The factory answer for an entry never written.
std::vector<std::uint8_t> ItemDefault(std::uint8_t unit, std::uint8_t cls, std::uint8_t item,
                                      const std::vector<std::uint8_t>& key);

}  // namespace sim
