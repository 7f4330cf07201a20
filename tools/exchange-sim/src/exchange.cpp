/*
 * Simulates the exchange's side of the framed protocol. Receive checks and records each request,
 * and Answer routes it by class, item and operation: login and logoff, injected faults,
 * maintenance, catalogue items with their configuration sessions, the number lists, or a plain
 * store of one entry per unit and key. A frame is [length][0xAA 0xE0][seq][unit][link id low,
 * high][type][item][data count][data]. All state (link id, sessions, items_, faults, models,
 * trace) sits behind m_: public methods lock it, and Answer and its helpers run with it held.
 * SaveState and LoadState keep models, items, charges and the error log in a text file.
 */
#include "exchange_sim/exchange.h"

#include "platform/files.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

namespace sim {
namespace {
// Type byte: class in the high nibble, operation in the low nibble; answers add 0x08,
// error answers 0x0C.
constexpr std::uint8_t kAnswer = 0x08;
constexpr std::uint8_t kError = 0x0C;
// Class numbers as found in the type byte's high nibble (Cls); operations are its low nibble (Op).
constexpr std::uint8_t kClassAnl = 1, kClassPor = 2, kClassGeb = 3, kClassOrg = 4, kClassTln = 5, kClassAux = 6;
constexpr std::uint8_t kClassOff = 11;
constexpr std::uint8_t kGet = 0, kSet = 1, kDel = 3;
// Items 20 to 24 of class 1 form the configuration session that AnswerSession handles.
constexpr std::uint8_t kItemKfgStart = 20, kItemKfgDataStart = 22, kItemKfgDataEnde = 23, kItemCancel = 24;
constexpr std::uint8_t kItemIntRnr = 11, kItemGebTlnInfo = 11, kItemRnrFa = 5, kItemChefSek = 32;
constexpr std::uint8_t kItemAktorManuell = 10;
constexpr std::uint8_t kItemRemoteCodeTaken = 36, kItemDownload = 47;
constexpr std::uint8_t kRawGiveUp = 0x1E;  // error "low bits 14": the exchange ends the download
constexpr std::uint8_t kSpeedDialList = 3, kSpeedDialDelList = 104;
// Each number list holds 200 entries of at most 12 packed bytes; kMaxData is the most data an
// answer frame may carry.
constexpr int kRnrEntries = 200;
constexpr std::size_t kRnrMaxBytes = 12, kMaxData = 246;

// Callers pass frames of at least 10 bytes, as Receive ensures before Answer runs.
std::uint8_t Cls(const Frame& f) { return f[7] >> 4; }
std::uint8_t Op(const Frame& f) { return f[7] & 0x0F; }
// The link id is little-endian: bytes 0x34 then 0x12 give 0x1234.
std::uint16_t LinkIdOf(const Frame& f) { return static_cast<std::uint16_t>(f[5] | (f[6] << 8)); }
// Clamps the declared count to the bytes present: a 12-byte frame declaring 5 yields 2.
std::vector<std::uint8_t> DataOf(const Frame& f) {
  std::size_t n = f[9];
  std::size_t avail = f.size() > 10 ? f.size() - 10 : 0;
  if (n > avail) n = avail;
  return std::vector<std::uint8_t>(f.begin() + 10, f.begin() + 10 + static_cast<long>(n));
}
}  // namespace

// Byte 0 counts the bytes after it: 3 data bytes give a 13-byte frame with byte 0 = 12. At
// kMaxData (246) data bytes it reaches 255.
Frame MakeFrame(std::uint8_t seq, std::uint8_t unit, std::uint16_t linkId, std::uint8_t type,
                std::uint8_t item, const std::vector<std::uint8_t>& data) {
  // Sized at once: growing it by inserts makes GCC 12 warn at -O2 (-Warray-bounds).
  Frame f(10 + data.size());
  const std::uint8_t head[] = {static_cast<std::uint8_t>(9 + data.size()), 0xAA, 0xE0, seq, unit,
                               static_cast<std::uint8_t>(linkId & 0xFF), static_cast<std::uint8_t>(linkId >> 8),
                               type, item, static_cast<std::uint8_t>(data.size())};
  std::copy(std::begin(head), std::end(head), f.begin());
  std::copy(data.begin(), data.end(), f.begin() + 10);
  return f;
}

Exchange::Exchange() = default;

// Every frame built, answers included, takes the next seq_; copying req[8] keeps the item of the
// request.
Frame Exchange::Reply(const Frame& req, std::uint8_t type, const std::vector<std::uint8_t>& data) {
  // Answers carry the unit byte of the request and the session's link id.
  return MakeFrame(seq_++, req[4], linkId_, type, req[8], data);
}

std::vector<Frame> Exchange::Receive(const Frame& request) {
  std::lock_guard lock(m_);
  // What no frame buffer can hold never came from a program.
  if (request.size() < 10 || request.size() > 256 || request[1] != 0xAA || request[2] != 0xE0) return {};
  // The trace keeps the last kTraceWindow frames, while received_ keeps counting past that window.
  trace_.push_back(request);
  if (trace_.size() > kTraceWindow) trace_.pop_front();
  ++received_;
  // A silent exchange still records and counts the request.
  if (faults_.silent) return {};
  std::vector<Frame> answers = Answer(request);
  // Held answers have already changed the state; TakeHeld hands them out later.
  if (faults_.holdAnswers) {
    held_.insert(held_.end(), answers.begin(), answers.end());
    return {};
  }
  return answers;
}

std::vector<Frame> Exchange::Answer(const Frame& req) {
  const std::uint8_t type = req[7], item = req[8], cls = Cls(req), op = Op(req);
  const std::vector<std::uint8_t> data = DataOf(req);

  // The program's own answers (poll answer and the like) need no reply.
  if (type & kAnswer) {
    // Error answers (0x0C) pass the answer test too, since 0x0C contains the answer bit. Poll
    // answers count only when they carry the current link id.
    if (cls == kClassAnl && item == 32 && LinkIdOf(req) == linkId_) ++pollAnswers_;
    if (type == (kClassAnl << 4 | kAnswer) && item == kItemRemoteCodeTaken) ++maint_.remoteCodeAcks;
    return {};
  }
  // Dropped items get no answer and change nothing. This check comes before login, so a dropped
  // login leaves the session as it was.
  if (faults_.dropItems.count({type, item})) return {};

  if (cls == kClassAnl && item == 0 && op == kGet) {  // login
    std::uint8_t echo = data.empty() ? 0 : data[0];
    // A refused login logs the program off, so the error answer carries link id 0.
    if (faults_.refuseLogin) {
      linkId_ = 0;
      return {ErrorReply(req)};
    }
    // Each login clears all sessions and hands out the next link id, skipping 0 on wraparound
    // since 0 means logged off. The answer echoes the first data byte, or 0 without data.
    sessions_.clear();
    linkId_ = nextLinkId_++;
    if (nextLinkId_ == 0) nextLinkId_ = 1;
    if (faults_.wrongEcho) echo = static_cast<std::uint8_t>(echo + 1);
    return {Reply(req, static_cast<std::uint8_t>(type | kAnswer), {echo, 14})};
  }
  if (cls == kClassAnl && item == 0 && op == kDel) {  // logoff
    std::uint16_t old = linkId_;
    // Reply reads linkId_, so it is set before the answer is built and cleared after. The answer
    // carries the old id, or 0 under logoffWithLinkIdZero.
    linkId_ = faults_.logoffWithLinkIdZero ? 0 : old;
    Frame answer = Reply(req, static_cast<std::uint8_t>(type | kAnswer), {});
    linkId_ = 0;
    sessions_.clear();
    return {answer};
  }
  // Injected errors and garbled answers apply to every item handled below; garbled data is sent as
  // the answer unchecked.
  if (faults_.errorItems.count({type, item}) || Picked(req, data)) return {ErrorReply(req)};
  if (auto g = faults_.garbleItems.find({type, item}); g != faults_.garbleItems.end())
    return {Reply(req, static_cast<std::uint8_t>(type | kAnswer), g->second)};

  // Class 11 is answered before the unit check, whatever the unit byte.
  if (cls == kClassOff) return AnswerOff(req, data);  // stored charges and call lists
  const UnitInfo u = UnitLocked(req[4]);
  if (u.model == 0) return {ErrorReply(req)};  // no unit answers to this unit byte
  if (cls == kClassAnl) {
    // In class 1, maintenance answers take precedence; items it gives no answer for fall through.
    if (auto m = maint_.Answer(item, op, data)) {
      if (m->unanswered) return {};
      // Leaving download mode, the exchange says so with a DEL of its own.
      const bool left = item == kItemDownload && op == kDel && !m->error;
      return {m->error ? ErrorReply(req) : Reply(req, left ? type : static_cast<std::uint8_t>(type | kAnswer), m->data)};
    }
  }
  // Example: data {0, a, b} is answered as for {kPortGroupIsdn, a, b}; req is const, hence the
  // copy.
  if (cls == kClassPor && op == kGet && item <= 1 && data.size() == 3 && data[0] == 0) {
    // The charge program asks the own country and area codes without the port group.
    Frame asked = req;
    asked[10] = kPortGroupIsdn;
    return AnswerCatalogueItem(asked, DataOf(asked));
  }
  if (ItemInCatalogue(cls, item)) return AnswerCatalogueItem(req, data);

  // Items outside the configuration catalogue: one stored entry per unit.
  Key k{req[4], cls, item, ItemKey(cls, item, op, data)};
  if (op == kSet) {
    items_[k] = data;
    return {Reply(req, static_cast<std::uint8_t>(type | kAnswer), {})};
  }
  if (op == kGet) {
    auto it = items_.find(k);
    // An entry never set answers with the unit's ItemDefault.
    std::vector<std::uint8_t> answer = it != items_.end() ? it->second : ItemDefault(u, cls, item, std::get<3>(k));
    return {Reply(req, static_cast<std::uint8_t>(type | kAnswer), answer)};
  }
  if (op == kDel) {
    items_.erase(k);
    return {Reply(req, static_cast<std::uint8_t>(type | kAnswer), {})};
  }
  // Any other operation nibble is an error.
  return {ErrorReply(req)};
}

// Checks run in order: the operation is allowed, then session items, session state, number lists,
// key validity, and only then the read or write.
std::vector<Frame> Exchange::AnswerCatalogueItem(const Frame& req, const std::vector<std::uint8_t>& data) {
  const std::uint8_t type = req[7], item = req[8], cls = Cls(req), op = Op(req), unit = req[4];
  const UnitInfo u = UnitLocked(unit);
  if (!ItemTakes(cls, item, op)) return {ErrorReply(req)};
  if (cls == kClassAnl && item >= kItemKfgStart && item <= kItemCancel) return AnswerSession(req);

  // operator[] creates a closed session for a unit not yet seen.
  const Session& session = sessions_[unit];
  // Switching an actor by hand needs no session.
  if (strict_ && !(cls == kClassAux && item == kItemAktorManuell)) {
    // GET needs an open session; SET and DEL need the data phase, which only an open session can
    // enter.
    if (op == kGet ? !session.open : !session.data) return {ErrorReply(req)};
  }
  if (cls == kClassOrg && item == kItemRnrFa) return AnswerOrgRnrFa(req, data);

  std::vector<std::uint8_t> key = ItemKey(cls, item, op, data);
  if (!ItemKeyValid(u, cls, item, key)) return {ErrorReply(req)};
  const std::uint8_t answerType = static_cast<std::uint8_t>(type | kAnswer);

  if (op == kGet) {
    // An extension item for a number the unit does not have.
    if (cls == kClassTln && item != kItemChefSek && !HasNumber(u, key[0], key[1])) return {ErrorReply(req)};
    return {Reply(req, answerType, Current(u, cls, item, key))};
  }

  Key k{unit, cls, item, key};
  if (cls == kClassGeb && item == kItemGebTlnInfo) {
    // Factor, limit and flags are stored; the counter is the exchange's own and d7 = 1 clears it.
    std::vector<std::uint8_t> now = Current(u, cls, item, key);
    now.resize(18, 0);
    // Example: 8 data bytes with data[7] = 1 store data[0..6], seven zeros, then a zero counter.
    // With data[7] = 0, counter bytes 14 to 17 keep their current value.
    std::vector<std::uint8_t> stored(data.begin(), data.begin() + std::min<long>(7, static_cast<long>(data.size())));
    stored.resize(14, 0);
    bool reset = data.size() > 7 && data[7] == 1;
    for (int i = 14; i < 18; ++i) stored.push_back(reset ? 0 : now[static_cast<std::size_t>(i)]);
    items_[k] = stored;
  } else {
    // Other items store the request data as sent, overwriting any earlier value.
    items_[k] = data;
  }
  return {Reply(req, answerType, {})};
}

// Any unit gets a session here. Every session item is acked except a data start without an open
// session.
std::vector<Frame> Exchange::AnswerSession(const Frame& req) {
  Session& s = sessions_[req[4]];
  switch (req[8]) {
    case kItemKfgStart:
      s.open = true;
      s.data = false;
      break;
    case kItemKfgDataStart:
      if (!s.open) return {ErrorReply(req)};  // the data phase lies inside a session
      s.data = true;
      break;
    case kItemKfgDataEnde:
      s.data = false;
      break;
    default:  // KFG_ENDE (also without a session: the error-log and actor jobs send it) and cancel
      s = Session{};
      break;
  }
  return {Reply(req, static_cast<std::uint8_t>(req[7] | kAnswer), {})};
}

// The company speed-dial table (list 3) and the number lists (0 to 2), 200 entries each, kept
// per entry: [k][k packed bytes]. A SET writes its entries from the first index on; the
// speed-dial table takes one number per SET (its requests carry a single entry padded with
// empty ones). DEL list 104 clears the speed-dial table: an assumption, since the program's delete
// names list 104 and no other list has that number.
std::vector<Frame> Exchange::AnswerOrgRnrFa(const Frame& req, const std::vector<std::uint8_t>& data) {
  const std::uint8_t unit = req[4], op = Op(req);
  // Every request starts with [list][company][first index high][first index low].
  if (data.size() < 4) return {ErrorReply(req)};
  std::uint8_t list = data[0];
  const std::uint8_t company = data[1];
  const int first = data[2] << 8 | data[3];
  // The list is mapped before the range check, so list 104 passes only in a DEL.
  if (op == kDel && list == kSpeedDialDelList) list = kSpeedDialList;
  if (list > kSpeedDialList || company > 1 || first >= kRnrEntries) return {ErrorReply(req)};
  auto keyOf = [&](int index) {
    return Key{unit, kClassOrg, kItemRnrFa,
               {list, company, static_cast<std::uint8_t>(index >> 8), static_cast<std::uint8_t>(index & 0xFF)}};
  };
  const std::uint8_t answerType = static_cast<std::uint8_t>(req[7] | kAnswer);

  if (op == kGet) {
    // Example: first = 195 looks up entries 195 to 199 and pads five 0 bytes; each missing entry
    // answers as an empty one.
    std::vector<std::uint8_t> answer(data.begin(), data.begin() + 4);
    for (int i = 0; i < 10; ++i) {
      auto it = first + i < kRnrEntries ? items_.find(keyOf(first + i)) : items_.end();
      if (it == items_.end()) answer.push_back(0);
      else answer.insert(answer.end(), it->second.begin(), it->second.end());
      if (answer.size() > kMaxData) return {ErrorReply(req)};  // only a stored state can do this
    }
    return {Reply(req, answerType, answer)};
  }
  if (op == kDel) {
    if (data.size() < 6) return {ErrorReply(req)};
    // The last index is clamped to 199; a last index below first erases nothing and still gets an
    // ack.
    int last = std::min(data[4] << 8 | data[5], kRnrEntries - 1);
    for (int i = first; i <= last; ++i) items_.erase(keyOf(i));
    return {Reply(req, answerType, {})};
  }
  std::vector<std::vector<std::uint8_t>> entries;
  // Each entry keeps its length byte, so a stored entry is [k][k bytes], as GET returns it.
  for (std::size_t pos = 4; pos < data.size();) {
    std::size_t len = data[pos];
    // An entry runs past the data, or holds more than 24 digits.
    if (pos + 1 + len > data.size() || len > kRnrMaxBytes) return {ErrorReply(req)};
    entries.emplace_back(data.begin() + static_cast<long>(pos), data.begin() + static_cast<long>(pos + 1 + len));
    pos += 1 + len;
  }
  if (list == kSpeedDialList && entries.size() > 1) entries.resize(1);
  // Entries past index 199 are dropped without an error.
  for (std::size_t i = 0; i < entries.size() && first + static_cast<int>(i) < kRnrEntries; ++i) {
    Key k = keyOf(first + static_cast<int>(i));
    // An entry of length 0 deletes the stored one.
    if (entries[i][0] == 0) items_.erase(k);
    else items_[k] = entries[i];
  }
  return {Reply(req, answerType, {})};
}

// received_ already counts this request, so errorAt {1} picks the first request received since the
// count was last cleared.
bool Exchange::Picked(const Frame& req, const std::vector<std::uint8_t>& data) const {
  if (faults_.errorAt.count(received_)) return true;
  for (const RequestPick& p : faults_.errorRequests) {
    // An empty prefix matches any data.
    if (p.unit != req[4] || p.type != req[7] || p.item != req[8] || p.dataPrefix.size() > data.size()) continue;
    if (std::equal(p.dataPrefix.begin(), p.dataPrefix.end(), data.begin())) return true;
  }
  return false;
}

// Numbered and addressed like any Reply, with no data.
Frame Exchange::ErrorReply(const Frame& req) { return Reply(req, static_cast<std::uint8_t>(req[7] | kError), {}); }

// Unit 0 is Master only when a slave model is set. Unit 1 is always Slave, with model 0 when there
// is no slave, which Answer refuses.
UnitInfo Exchange::UnitLocked(std::uint8_t unit) const {
  UnitInfo u;
  u.unit = unit;
  if (unit == 0) {
    u.model = models_[0];
    u.role = models_[1] ? Role::Master : Role::Single;
  } else if (unit == 1) {
    u.model = models_[1];
    u.role = Role::Slave;
  }
  return u;
}

std::vector<std::uint8_t> Exchange::Current(const UnitInfo& u, std::uint8_t cls, std::uint8_t item,
                                            const std::vector<std::uint8_t>& key) const {
  auto it = items_.find(Key{u.unit, cls, item, key});
  return it != items_.end() ? it->second : ItemDefault(u, cls, item, key);
}

// Scans the stored or default number entries of each analog and auxiliary port and of four ISDN
// ports. Numbers sit there as byte pairs from offset 2, and a first byte of 0xFF never matches.
bool Exchange::HasNumber(const UnitInfo& u, std::uint8_t b0, std::uint8_t b1) const {
  if (b0 == 0xFF) return false;
  auto holds = [&](const std::vector<std::uint8_t>& entry) {
    for (std::size_t i = 2; i + 1 < entry.size(); i += 2)
      if (entry[i] == b0 && entry[i + 1] == b1) return true;
    return false;
  };
  const int places = ModelAnalogCount(u.model) + ModelAuxCount(u.model);
  for (int i = 0; i < places; ++i)
    if (holds(Current(u, kClassPor, kItemIntRnr, {kPortGroupAnalog, static_cast<std::uint8_t>(i)}))) return true;
  for (int p = 0; p < 4; ++p)
    if (holds(Current(u, kClassPor, kItemIntRnr, {kPortGroupIsdn, static_cast<std::uint8_t>(p)}))) return true;
  return false;
}

Frame Exchange::MakePoll() {
  std::lock_guard lock(m_);
  return MakeFrame(seq_++, 0, linkId_, 0x10, 32, {});
}

Frame Exchange::MakePollWithLinkId(std::uint16_t linkId) {
  std::lock_guard lock(m_);
  return MakeFrame(seq_++, 0, linkId, 0x10, 32, {});
}

Frame Exchange::MakeUnsolicited(std::uint8_t unit, std::uint8_t type, std::uint8_t item,
                                const std::vector<std::uint8_t>& data) {
  std::lock_guard lock(m_);
  return MakeFrame(seq_++, unit, linkId_, type, item, data);
}

Frame Exchange::MakeHandOver(bool ownLinkId) {
  std::lock_guard lock(m_);
  std::uint16_t lid = linkId_;
  // Without ownLinkId the frame carries the current id plus one, skipping 0, so it never matches
  // the session.
  if (!ownLinkId && ++lid == 0) lid = 1;  // another session's
  return MakeFrame(seq_++, 0, lid, 0x19, 38, {});
}

Frame Exchange::MakeJobEnd() {
  std::lock_guard lock(m_);
  return MakeFrame(seq_++, 0, linkId_, 0x19, 37, {});
}

std::uint16_t Exchange::LinkId() {
  std::lock_guard lock(m_);
  return linkId_;
}
bool Exchange::LoggedIn() { return LinkId() != 0; }
int Exchange::PollAnswers() {
  std::lock_guard lock(m_);
  return pollAnswers_;
}
std::vector<Frame> Exchange::ReceivedFrames() {
  std::lock_guard lock(m_);
  return std::vector<Frame>(trace_.begin(), trace_.end());
}
std::uint64_t Exchange::ReceivedCount() {
  std::lock_guard lock(m_);
  return received_;
}
// Zeroing received_ also restarts the numbering that faults_.errorAt uses.
void Exchange::ClearTrace() {
  std::lock_guard lock(m_);
  trace_.clear();
  received_ = 0;
}
Faults Exchange::GetFaults() {
  std::lock_guard lock(m_);
  return faults_;
}
void Exchange::SetFaults(const Faults& f) {
  std::lock_guard lock(m_);
  faults_ = f;
}
std::vector<Frame> Exchange::TakeHeld() {
  std::lock_guard lock(m_);
  std::vector<Frame> held;
  held.swap(held_);
  return held;
}

void Exchange::Store(const Key& key, const std::vector<std::uint8_t>& data) {
  std::lock_guard lock(m_);
  items_[key] = data;
}
bool Exchange::Lookup(const Key& key, std::vector<std::uint8_t>& data) {
  std::lock_guard lock(m_);
  auto it = items_.find(key);
  if (it == items_.end()) return false;
  data = it->second;
  return true;
}
std::map<Exchange::Key, std::vector<std::uint8_t>> Exchange::Items() {
  std::lock_guard lock(m_);
  return items_;
}

// Models are checked before anything is cleared, so an unknown model changes nothing. The link id,
// sequence number, charges, strict mode and held answers are left as they are.
bool Exchange::Reset(int master, int slave) {
  if (!ModelKnown(master) || (slave != 0 && !ModelKnown(slave))) return false;
  std::lock_guard lock(m_);
  models_[0] = master;
  models_[1] = slave;
  items_.clear();
  sessions_.clear();
  trace_.clear();
  received_ = 0;
  faults_ = Faults{};
  maint_ = SimMaintenance{};
  return true;
}

bool Exchange::SetModel(std::uint8_t unit, int code) {
  // Unit 0 can change its model but cannot be removed; code 0 on unit 1 removes the slave.
  if (unit > 1 || (code != 0 && !ModelKnown(code)) || (unit == 0 && code == 0)) return false;
  std::lock_guard lock(m_);
  models_[unit] = code;
  return true;
}
int Exchange::Model(std::uint8_t unit) {
  std::lock_guard lock(m_);
  return UnitLocked(unit).model;
}
UnitInfo Exchange::Unit(std::uint8_t unit) {
  std::lock_guard lock(m_);
  return UnitLocked(unit);
}
bool Exchange::SessionOpen(std::uint8_t unit) {
  std::lock_guard lock(m_);
  auto it = sessions_.find(unit);
  return it != sessions_.end() && it->second.open;
}
bool Exchange::DataPhase(std::uint8_t unit) {
  std::lock_guard lock(m_);
  auto it = sessions_.find(unit);
  return it != sessions_.end() && it->second.data;
}
void Exchange::SetRemoteMaintenanceCode(const std::vector<std::uint8_t>& code) {
  std::lock_guard lock(m_);
  maint_.SetRemoteCode(code);
}

bool Exchange::DownloadMode() {
  std::lock_guard lock(m_);
  return maint_.DownloadMode();
}

Frame Exchange::ReceiveRawBlock(const std::vector<std::uint8_t>& block, RawVerdict verdict) {
  std::lock_guard lock(m_);
  std::uint8_t type = static_cast<std::uint8_t>(kClassAnl << 4 | kSet | kError);
  if (verdict == RawVerdict::GiveUp) type = kRawGiveUp;
  else if (verdict == RawVerdict::Take && maint_.RawBlock(block)) type = static_cast<std::uint8_t>(kClassAnl << 4 | kSet | kAnswer);
  return MakeFrame(seq_++, 0, linkId_, type, kItemDownload, {});
}

void Exchange::WithMaintenance(const std::function<void(SimMaintenance&)>& f) {
  std::lock_guard lock(m_);
  f(maint_);
}

void Exchange::SetStrictSessions(bool strict) {
  std::lock_guard lock(m_);
  strict_ = strict;
}

// Writes the value little-endian into bytes 14 to 17 of the number's entry, padding a shorter
// entry to 18 bytes and keeping the rest: 0x01020304 becomes 04 03 02 01.
void Exchange::SetChargeCounter(std::uint8_t unit, const std::string& number, std::uint32_t value) {
  std::lock_guard lock(m_);
  std::vector<std::uint8_t> key = PackNumber(number);
  std::vector<std::uint8_t> entry = Current(UnitLocked(unit), kClassGeb, kItemGebTlnInfo, key);
  entry.resize(18, 0);
  for (int i = 0; i < 4; ++i) entry[static_cast<std::size_t>(14 + i)] = static_cast<std::uint8_t>(value >> (8 * i));
  items_[Key{unit, kClassGeb, kItemGebTlnInfo, key}] = entry;
}

// State file: "model <unit> <code>" for each unit that is there, then one line per stored
// entry, "item <unit> <class> <item> <key hex> <data hex>", with "-" for an empty hex field
// (ORG item 5 is kept per number: key list, company, index; data [k][packed digits]).
// The internal error log: "errlog <process> <function> <code> <line>", process, function and
// code in hexadecimal and the line in decimal, as the error-log window shows them, oldest first.
// Lines starting with '#' are comments. A file without model lines means a single 742.
namespace {
constexpr std::size_t kMaxErrorLog = 255;  // the log's count travels in one byte

// Matched by prefix before model and item lines are tried.
bool IsErrLogLine(const std::string& line) { return line.rfind("errlog ", 0) == 0; }

bool ParseErrLogLine(const std::string& line, SimErrEntry& e) {
  std::istringstream in(line);
  std::string word, rest;
  long process = -1, function = -1, code = -1, lineNo = -1;
  // Anything after the fourth number makes the line invalid.
  if (!(in >> word >> std::hex >> process >> function >> code >> std::dec >> lineNo) || (in >> rest)) return false;
  if (process < 0 || process > 0xFF || function < 0 || function > 0xFFFF || code < 0 || code > 0xFFFF ||
      lineNo < 0 || lineNo > 0xFFFF)
    return false;
  e.process = static_cast<std::uint8_t>(process);
  e.function = static_cast<std::uint16_t>(function);
  e.code = static_cast<std::uint16_t>(code);
  e.line = static_cast<std::uint16_t>(lineNo);
  return true;
}

std::string ErrLogText(const std::vector<SimErrEntry>& log) {
  std::string out;
  char row[64];
  for (const SimErrEntry& e : log) {
    // Lower-case hex, which ParseErrLogLine reads back with std::hex.
    std::snprintf(row, sizeof row, "errlog %02x %04x %04x %d\n", e.process, e.function, e.code, e.line);
    out += row;
  }
  return out;
}

std::string Hex(const std::vector<std::uint8_t>& bytes) {
  // A dash keeps an empty field a single token, so the six-field item line still parses.
  if (bytes.empty()) return "-";
  static const char* digits = "0123456789ABCDEF";
  std::string s;
  for (auto b : bytes) {
    s.push_back(digits[b >> 4]);
    s.push_back(digits[b & 15]);
  }
  return s;
}
// Accepts either case; an odd length or any other character fails.
bool Unhex(const std::string& s, std::vector<std::uint8_t>& out) {
  out.clear();
  if (s == "-") return true;
  if (s.size() % 2) return false;
  for (std::size_t i = 0; i < s.size(); i += 2) {
    auto nib = [](char c) -> int {
      if (c >= '0' && c <= '9') return c - '0';
      if (c >= 'A' && c <= 'F') return c - 'A' + 10;
      if (c >= 'a' && c <= 'f') return c - 'a' + 10;
      return -1;
    };
    int hi = nib(s[i]), lo = nib(s[i + 1]);
    if (hi < 0 || lo < 0) return false;
    out.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
  }
  return true;
}
}  // namespace

// Models and items are copied through the locking getters, then charges and the error log under
// m_; the whole text is built before one save call.
bool Exchange::SaveState(const std::string& path, std::string* error) {
  std::ostringstream out;
  out << "# simulated exchange state\n";
  for (std::uint8_t unit = 0; unit < 2; ++unit)
    if (int code = Model(unit)) out << "model " << int(unit) << ' ' << code << '\n';
  for (auto& [k, v] : Items()) {
    out << "item " << int(std::get<0>(k)) << ' ' << int(std::get<1>(k)) << ' ' << int(std::get<2>(k)) << ' '
        << Hex(std::get<3>(k)) << ' ' << Hex(v) << '\n';
  }
  {
    std::lock_guard lock(m_);
    out << ChargeStateText(charges_);
    out << ErrLogText(maint_.errorLog);
  }
  return plat::AtomicSave(path, out.str(), error);
}

// Every line is parsed into locals and the exchange changes only at the end, so a missing file or
// a bad line leaves the current state untouched.
bool Exchange::LoadState(const std::string& path, std::string* error) {
  std::ifstream f(path, std::ios::binary);
  if (!f) {
    if (error) *error = "cannot read " + path;
    return false;
  }
  std::map<Key, std::vector<std::uint8_t>> loaded;
  ChargeStore charges;
  std::vector<SimErrEntry> errorLog;
  int models[2] = {742, 0};
  std::string line;
  int lineNo = 0;
  while (std::getline(f, line)) {
    ++lineNo;
    // Strips a trailing CR so files with CRLF line ends load.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    if (IsChargeStateLine(line)) {
      if (!ParseChargeStateLine(line, charges)) {
        if (error) *error = path + ":" + std::to_string(lineNo) + ": not a charge or call line";
        return false;
      }
      continue;
    }
    if (IsErrLogLine(line)) {
      SimErrEntry e;
      // A 256th error-log line fails the whole load.
      if (!ParseErrLogLine(line, e) || errorLog.size() == kMaxErrorLog) {
        if (error) *error = path + ":" + std::to_string(lineNo) + ": not an error-log line (or more than 255 of them)";
        return false;
      }
      errorLog.push_back(e);
      continue;
    }
    std::istringstream in(line);
    if (line.compare(0, 6, "model ") == 0) {
      std::string word;
      int unit = -1, code = -1;
      std::string rest;
      if (!(in >> word >> unit >> code) || (in >> rest) || unit < 0 || unit > 1 || !ModelKnown(code)) {
        if (error) *error = path + ":" + std::to_string(lineNo) + ": not a model line";
        return false;
      }
      // A later model line for the same unit overrides an earlier one.
      models[unit] = code;
      continue;
    }
    std::string word, keyHex, dataHex;
    int unit = -1, cls = -1, item = -1;
    std::vector<std::uint8_t> key, data;
    // The 246-byte data limit is kMaxData.
    if (!(in >> word >> unit >> cls >> item >> keyHex >> dataHex) || word != "item" || unit < 0 || unit > 255 ||
        cls < 0 || cls > 15 || item < 0 || item > 255 || !Unhex(keyHex, key) || !Unhex(dataHex, data) ||
        data.size() > 246) {
      if (error) *error = path + ":" + std::to_string(lineNo) + ": not a state line";
      return false;
    }
    loaded[Key{static_cast<std::uint8_t>(unit), static_cast<std::uint8_t>(cls), static_cast<std::uint8_t>(item), key}] =
        data;
  }
  std::lock_guard lock(m_);
  items_.swap(loaded);
  // Charge faults set at run time survive the load; only the stored charges are replaced.
  charges.faults = charges_.faults;
  charges_ = std::move(charges);
  models_[0] = models[0];
  models_[1] = models[1];
  maint_.errorLog = std::move(errorLog);
  // Sessions close, but the link id, faults and the rest of the maintenance state stay.
  sessions_.clear();
  return true;
}

}  // namespace sim
