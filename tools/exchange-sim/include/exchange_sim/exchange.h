// The simulated exchange: frames in, frames out, independent of the transport.
//
// It plays the exchange side of the session (login, link id, logoff, polls, configuration
// sessions) and answers item requests from a per-unit item store. It is written from the
// exchange's point of view and shares no code with the programs' link library.
#pragma once
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <functional>

#include "exchange_sim/charge_store.h"
#include "exchange_sim/maintenance.h"

namespace sim {

// One frame: byte 0 is the count (number of bytes that follow), then the frame bytes
// AA E0 seq unit lid-lo lid-hi type item n data..., so indexes match the wire offsets.
using Frame = std::vector<std::uint8_t>;

Frame MakeFrame(std::uint8_t seq, std::uint8_t unit, std::uint16_t linkId, std::uint8_t type,
                std::uint8_t item, const std::vector<std::uint8_t>& data);

// Port group codes: data byte 0 of most port (POR) requests names the group of the entry.
inline constexpr std::uint8_t kPortGroupAnalog = 0x20;      // analogue and door-intercom numbers
inline constexpr std::uint8_t kPortGroupIsdn = 0x40;        // ISDN ports, their tables and S0 blocks
inline constexpr std::uint8_t kPortGroupCallGroups = 0x80;  // call-group numbers
inline constexpr std::uint8_t kPortGroupSerial = 0xA0;      // serial interfaces

// A request picked by what it carries: its unit byte, type, item and first data bytes.
struct RequestPick {
  std::uint8_t unit = 0;
  std::uint8_t type = 0;
  std::uint8_t item = 0;
  std::vector<std::uint8_t> dataPrefix;  // empty: any data
  bool operator<(const RequestPick& o) const {
    return std::tie(unit, type, item, dataPrefix) < std::tie(o.unit, o.type, o.item, o.dataPrefix);
  }
};

// What the exchange does wrong on purpose.
struct Faults {
  bool silent = false;                 // answers nothing at all
  bool refuseLogin = false;            // answers the login with 0x1C, link id 0
  bool wrongEcho = false;              // login answer echoes the wrong byte
  bool logoffWithLinkIdZero = false;   // logoff answer carries link id 0 instead of the old one
  // Answers are kept back, in order, until TakeHeld: a test sends them late through its face
  // (an answer still on its way when the program has moved on).
  bool holdAnswers = false;
  std::set<std::pair<std::uint8_t, std::uint8_t>> errorItems;  // (request type, item) -> error answer
  std::set<std::pair<std::uint8_t, std::uint8_t>> dropItems;   // (request type, item) -> no answer
  // Single requests that get an error answer (a SET among them stores nothing): picked by
  // content, or by number (the n-th request received since ClearTrace, counting from 1).
  std::set<RequestPick> errorRequests;
  std::set<std::uint64_t> errorAt;
  // (request type, item) -> an answer of the right type carrying these data bytes instead
  // (short data, an index outside the tables).
  std::map<std::pair<std::uint8_t, std::uint8_t>, std::vector<std::uint8_t>> garbleItems;
};

// The exchange family's models (codes 310, 520, 521, 522, 740, 741, 742).
enum class Role { Single, Master, Slave };
struct UnitInfo {
  std::uint8_t unit = 0;
  int model = 0;  // 0: the unit is not there
  Role role = Role::Single;
};
bool ModelKnown(int code);
const char* ModelTypeText(int code);  // "74X", "52X" or "310": what GET ANL_TYP answers
int ModelPortCount(int code);         // ISDN ports
int ModelAnalogCount(int code);
int ModelAuxCount(int code);          // door intercoms, actors and serial interfaces alike
// The factory kind of a port: 'R' 0x52 (MSN), 0x12 (internal S0), 0xC2 (link), 0 (none).
std::uint8_t DefaultPortKind(const UnitInfo& unit, int port);
// The two packed bytes of a two-digit extension number text ("21" -> 21 FF).
std::vector<std::uint8_t> PackNumber(const std::string& number);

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
  // The hand-over to the earlier program (SET answer of ANL item 38), with the session's link
  // id or a foreign one, and the end of the job (SET answer of ANL item 37).
  Frame MakeHandOver(bool ownLinkId = true);
  Frame MakeJobEnd();

  // The factory state of the models given (slave 0: a single unit): nothing stored, no
  // session open, no faults, the request log empty. A program logged in stays logged in.
  bool Reset(int master, int slave = 0);

  // State, for tests and the command-line program.
  std::uint16_t LinkId();
  bool LoggedIn();
  int PollAnswers();
  // The latest requests received (at most kTraceWindow, oldest first), and how many arrived
  // in all since the last ClearTrace: a long run keeps a window, not every frame.
  static constexpr std::size_t kTraceWindow = 4096;
  std::vector<Frame> ReceivedFrames();
  std::uint64_t ReceivedCount();
  void ClearTrace();
  Faults GetFaults();
  void SetFaults(const Faults& f);
  // The answers kept back under holdAnswers, oldest first; none are kept after this.
  std::vector<Frame> TakeHeld();

  // The item store: SET stores, GET answers what was stored or the factory default.
  // Keys are (unit, class, item, key bytes of the request).
  using Key = std::tuple<std::uint8_t, std::uint8_t, std::uint8_t, std::vector<std::uint8_t>>;
  void Store(const Key& key, const std::vector<std::uint8_t>& data);
  bool Lookup(const Key& key, std::vector<std::uint8_t>& data);
  std::map<Key, std::vector<std::uint8_t>> Items();

  // The model of each unit: unit 0 is always there (a single 742 at first); a slave is unit 1,
  // present once it has a model, and makes unit 0 a master. SetModel(1, 0) removes it; codes
  // other than those of ModelKnown are refused (false).
  bool SetModel(std::uint8_t unit, int code);
  int Model(std::uint8_t unit);  // 0 when the unit is not there
  UnitInfo Unit(std::uint8_t unit);

  // Configuration sessions per unit (GET ANL 20/21, data phase GET ANL 22/23, SET ANL 24 cancels).
  bool SessionOpen(std::uint8_t unit);
  bool DataPhase(std::uint8_t unit);
  // Strict: item GETs only inside a session, item SETs and DELs only inside its data phase;
  // others get an error answer.
  void SetStrictSessions(bool strict);

  // The charge counter that GET GEB 11 reports for an extension number.
  void SetChargeCounter(std::uint8_t unit, const std::string& number, std::uint32_t value);

  // The stored charge records and call lists (charge_store.h), and the type text that GET
  // ANL_TYP answers for a unit.
  void AddCharge(std::uint8_t unit, const SimCharge& c);
  void AddCall(std::uint8_t unit, const SimCall& c);
  void SetChargeForm(std::uint8_t unit, int form);  // kChargeForm24 or kChargeForm22
  void SetOffFaults(const OffFaults& f);
  std::size_t ChargeCount(std::uint8_t unit);
  std::size_t CallCount(std::uint8_t unit);
  void SetTypeText(std::uint8_t unit, const std::string& text);

  // The memory, flash banks, version and error log (maintenance.h), under the exchange's lock.
  void WithMaintenance(const std::function<void(SimMaintenance&)>& f);
  // The code GET ANL 29 answers with (the exchange proving itself for remote maintenance).
  void SetRemoteMaintenanceCode(const std::vector<std::uint8_t>& code);

  // Download mode (SET ANL 47 with 64 until DEL ANL 47): the program sends raw blocks, and the
  // exchange's frames go without the link's hand-shake.
  bool DownloadMode();
  // How the exchange takes one raw download block (AA D0 ...).
  enum class RawVerdict { Take, Refuse, GiveUp };
  // The frame that answers a raw block: a SET answer when it was written, a SET error when it
  // was refused (or did not check out), the error 0x1E that ends the download.
  Frame ReceiveRawBlock(const std::vector<std::uint8_t>& block, RawVerdict verdict);

  // The state file: the item store, the models, the stored charges and the error log, as text;
  // false with a reason on failure.
  bool SaveState(const std::string& path, std::string* error = nullptr);
  bool LoadState(const std::string& path, std::string* error = nullptr);

 private:
  struct Session {
    bool open = false;
    bool data = false;
  };

  std::vector<Frame> Answer(const Frame& req);
  std::vector<Frame> AnswerCatalogueItem(const Frame& req, const std::vector<std::uint8_t>& data);
  std::vector<Frame> AnswerSession(const Frame& req);
  std::vector<Frame> AnswerOrgRnrFa(const Frame& req, const std::vector<std::uint8_t>& data);
  std::vector<Frame> AnswerOff(const Frame& req, const std::vector<std::uint8_t>& data);
  Frame Reply(const Frame& req, std::uint8_t type, const std::vector<std::uint8_t>& data);
  Frame ErrorReply(const Frame& req);
  bool Picked(const Frame& req, const std::vector<std::uint8_t>& data) const;
  UnitInfo UnitLocked(std::uint8_t unit) const;
  std::vector<std::uint8_t> Current(const UnitInfo& u, std::uint8_t cls, std::uint8_t item,
                                    const std::vector<std::uint8_t>& key) const;
  bool HasNumber(const UnitInfo& u, std::uint8_t b0, std::uint8_t b1) const;

  std::mutex m_;
  Faults faults_;
  std::uint8_t seq_ = 0x10;
  std::uint16_t linkId_ = 0;
  std::uint16_t nextLinkId_ = 0x0102;
  int pollAnswers_ = 0;
  std::deque<Frame> trace_;
  std::vector<Frame> held_;
  std::uint64_t received_ = 0;
  std::map<Key, std::vector<std::uint8_t>> items_;
  int models_[2] = {742, 0};
  std::map<std::uint8_t, Session> sessions_;
  bool strict_ = false;
  ChargeStore charges_;
  SimMaintenance maint_;
};

// How many key bytes of a request's data name the item's entry (0: the item has one entry).
// GET and SET may differ: a SET ANL_X31_KFG needs 5 bytes, of which d0 and d4 are its key.
int ItemKeyLength(std::uint8_t cls, std::uint8_t item, std::uint8_t op);
// The key of a request: its first ItemKeyLength bytes, except SET ANL_X31_KFG (d0, d4), so
// that a GET finds what the matching SET stored. Shorter data gives a shorter key.
std::vector<std::uint8_t> ItemKey(std::uint8_t cls, std::uint8_t item, std::uint8_t op,
                                  const std::vector<std::uint8_t>& data);
// The factory answer for an entry never written, for the unit's model and role.
std::vector<std::uint8_t> ItemDefault(const UnitInfo& unit, std::uint8_t cls, std::uint8_t item,
                                      const std::vector<std::uint8_t>& key);
// Whether the key names an entry the unit has (ports, MSNs, days, doors, actors ... in range).
bool ItemKeyValid(const UnitInfo& unit, std::uint8_t cls, std::uint8_t item, const std::vector<std::uint8_t>& key);
// The items of the configuration catalogue and the operations each one takes.
bool ItemInCatalogue(std::uint8_t cls, std::uint8_t item);
bool ItemTakes(std::uint8_t cls, std::uint8_t item, std::uint8_t op);

}  // namespace sim
