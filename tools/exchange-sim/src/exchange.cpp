#include "exchange_sim/exchange.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace sim {
namespace {
// Type byte: class in the high nibble, operation in the low nibble; answers add 0x08,
// error answers 0x0C.
constexpr std::uint8_t kAnswer = 0x08;
constexpr std::uint8_t kError = 0x0C;
constexpr std::uint8_t kClassAnl = 1;
constexpr std::uint8_t kGet = 0, kSet = 1, kDel = 3;

std::uint8_t Cls(const Frame& f) { return f[7] >> 4; }
std::uint8_t Op(const Frame& f) { return f[7] & 0x0F; }
std::uint16_t LinkIdOf(const Frame& f) { return static_cast<std::uint16_t>(f[5] | (f[6] << 8)); }
std::vector<std::uint8_t> DataOf(const Frame& f) {
  std::size_t n = f[9];
  std::size_t avail = f.size() > 10 ? f.size() - 10 : 0;
  if (n > avail) n = avail;
  return std::vector<std::uint8_t>(f.begin() + 10, f.begin() + 10 + static_cast<long>(n));
}
}  // namespace

Frame MakeFrame(std::uint8_t seq, std::uint8_t unit, std::uint16_t linkId, std::uint8_t type,
                std::uint8_t item, const std::vector<std::uint8_t>& data) {
  Frame f;
  f.push_back(static_cast<std::uint8_t>(9 + data.size()));
  f.insert(f.end(), {0xAA, 0xE0, seq, unit, static_cast<std::uint8_t>(linkId & 0xFF),
                     static_cast<std::uint8_t>(linkId >> 8), type, item,
                     static_cast<std::uint8_t>(data.size())});
  f.insert(f.end(), data.begin(), data.end());
  return f;
}

Exchange::Exchange() = default;

Frame Exchange::Reply(const Frame& req, std::uint8_t type, const std::vector<std::uint8_t>& data) {
  // Answers carry the unit byte of the request and the session's link id.
  return MakeFrame(seq_++, req[4], linkId_, type, req[8], data);
}

std::vector<Frame> Exchange::Receive(const Frame& request) {
  std::lock_guard lock(m_);
  if (request.size() < 10 || request[1] != 0xAA || request[2] != 0xE0) return {};
  trace_.push_back(request);
  if (faults_.silent) return {};
  return Answer(request);
}

std::vector<Frame> Exchange::Answer(const Frame& req) {
  const std::uint8_t type = req[7], item = req[8], cls = Cls(req), op = Op(req);
  const std::vector<std::uint8_t> data = DataOf(req);

  // The program's own answers (poll answer and the like) need no reply.
  if (type & kAnswer) {
    if (cls == kClassAnl && item == 32 && LinkIdOf(req) == linkId_) ++pollAnswers_;
    return {};
  }
  if (faults_.dropItems.count({type, item})) return {};

  if (cls == kClassAnl && item == 0 && op == kGet) {  // login
    std::uint8_t echo = data.empty() ? 0 : data[0];
    if (faults_.refuseLogin) {
      linkId_ = 0;
      return {Reply(req, static_cast<std::uint8_t>(type | kError), {})};
    }
    linkId_ = nextLinkId_++;
    if (nextLinkId_ == 0) nextLinkId_ = 1;
    if (faults_.wrongEcho) echo = static_cast<std::uint8_t>(echo + 1);
    return {Reply(req, static_cast<std::uint8_t>(type | kAnswer), {echo, 14})};
  }
  if (cls == kClassAnl && item == 0 && op == kDel) {  // logoff
    std::uint16_t old = linkId_;
    linkId_ = faults_.logoffWithLinkIdZero ? 0 : old;
    Frame answer = Reply(req, static_cast<std::uint8_t>(type | kAnswer), {});
    linkId_ = 0;
    return {answer};
  }
  if (faults_.errorItems.count({type, item}))
    return {Reply(req, static_cast<std::uint8_t>(type | kError), {})};

  const int keyLen = ItemKeyLength(cls, item, op);
  std::vector<std::uint8_t> key(data.begin(), data.begin() + std::min<long>(keyLen, static_cast<long>(data.size())));
  Key k{req[4], cls, item, key};
  if (op == kSet) {
    items_[k] = data;
    return {Reply(req, static_cast<std::uint8_t>(type | kAnswer), {})};
  }
  if (op == kGet) {
    auto it = items_.find(k);
    std::vector<std::uint8_t> answer = it != items_.end() ? it->second : ItemDefault(req[4], cls, item, key);
    return {Reply(req, static_cast<std::uint8_t>(type | kAnswer), answer)};
  }
  if (op == kDel) {
    items_.erase(k);
    return {Reply(req, static_cast<std::uint8_t>(type | kAnswer), {})};
  }
  return {Reply(req, static_cast<std::uint8_t>(type | kError), {})};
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
  return trace_;
}
void Exchange::ClearTrace() {
  std::lock_guard lock(m_);
  trace_.clear();
}
Faults Exchange::GetFaults() {
  std::lock_guard lock(m_);
  return faults_;
}
void Exchange::SetFaults(const Faults& f) {
  std::lock_guard lock(m_);
  faults_ = f;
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

// State file: one line per stored entry, "item <unit> <class> <item> <key hex> <data hex>",
// with "-" for an empty hex field. Lines starting with '#' are comments.
namespace {
std::string Hex(const std::vector<std::uint8_t>& bytes) {
  if (bytes.empty()) return "-";
  static const char* digits = "0123456789ABCDEF";
  std::string s;
  for (auto b : bytes) {
    s.push_back(digits[b >> 4]);
    s.push_back(digits[b & 15]);
  }
  return s;
}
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

bool Exchange::SaveState(const std::string& path, std::string* error) {
  std::ostringstream out;
  out << "# simulated exchange state\n";
  for (auto& [k, v] : Items()) {
    out << "item " << int(std::get<0>(k)) << ' ' << int(std::get<1>(k)) << ' ' << int(std::get<2>(k)) << ' '
        << Hex(std::get<3>(k)) << ' ' << Hex(v) << '\n';
  }
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f << out.str();
  f.flush();
  if (!f) {
    if (error) *error = "cannot write " + path;
    return false;
  }
  return true;
}

bool Exchange::LoadState(const std::string& path, std::string* error) {
  std::ifstream f(path, std::ios::binary);
  if (!f) {
    if (error) *error = "cannot read " + path;
    return false;
  }
  std::map<Key, std::vector<std::uint8_t>> loaded;
  std::string line;
  int lineNo = 0;
  while (std::getline(f, line)) {
    ++lineNo;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    std::istringstream in(line);
    std::string word, keyHex, dataHex;
    int unit = -1, cls = -1, item = -1;
    std::vector<std::uint8_t> key, data;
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
  return true;
}

}  // namespace sim
