/*
 * Serves the simulated exchange over DDE. The server_ calls these handlers for each conversation.
 * Pokes on item 0 carry request frames into the Exchange, and the answers go back as advise data
 * on the lowest-numbered item that conversation has a loop on. The loop flags, refusal counts,
 * queued answers and counters of each conversation sit behind m_. Handlers release it before
 * calling SendTo or AnswerItem, which take it themselves. DdeFaults can stop all answers, refuse
 * advises, fail pokes or send answers before the poke's ack.
 */
#include "exchange_sim/dde_face.h"

#include <strings.h>

namespace sim {
namespace {
constexpr const char* kService = "CtiServer";
constexpr const char* kTopic = "Cti";
constexpr const char* kFormat = "Cti";
// Items are numbered 0 to kItems - 1; the loop flags, DdeItemNumber and SendTo all keep to this
// range.
constexpr int kItems = 10;

std::string ItemName(int k) { return "CtiSend" + std::to_string(k); }
bool IsFormat(const std::string& f) { return strcasecmp(f.c_str(), kFormat) == 0; }
}  // namespace

// Matches case-insensitively against CtiSend0 to CtiSend9, so "ctisend3" gives 3; any other name
// gives -1, which every caller treats as an unknown item.
int DdeItemNumber(const std::string& item) {
  for (int k = 0; k < kItems; ++k)
    if (strcasecmp(item.c_str(), ItemName(k).c_str()) == 0) return k;
  return -1;
}

DdeFace::DdeFace(Exchange& exchange) : exchange_(exchange), server_(*this) {}

DdeFace::~DdeFace() { Stop(); }

bool DdeFace::Start(std::string* error) { return server_.Listen(kService, kTopic, error); }

void DdeFace::Stop() { server_.Stop(); }

// Clearing the refusal counts makes the new refuseAdvise counts apply from zero in every
// conversation.
void DdeFace::SetFaults(const DdeFaults& faults) {
  std::lock_guard lock(m_);
  faults_ = faults;
  refusedSoFar_.clear();
}

// Accepts every conversation and starts it with no advise loops; a reused conversation number gets
// its flags cleared.
bool DdeFace::OnConnect(int conv, const std::string&, const std::string&, unsigned) {
  std::lock_guard lock(m_);
  loops_[conv] = std::vector<bool>(kItems, false);
  ++stats_.conversations;
  return true;
}

// The inner scope releases m_ before OnConnect, which locks it itself. While stopped, the
// conversation gets no answer and no loop state.
plat::DdeAnswer DdeFace::OnHello(int conv, const std::string& service, const std::string& topic,
                                 unsigned codePage) {
  {
    std::lock_guard lock(m_);
    if (faults_.stopped) {
      ++stats_.unanswered;
      return plat::DdeAnswer::None;
    }
  }
  return OnConnect(conv, service, topic, codePage) ? plat::DdeAnswer::Ack : plat::DdeAnswer::Nack;
}

plat::DdeAnswer DdeFace::OnAdvStart(int conv, const std::string& item, const std::string& format) {
  std::lock_guard lock(m_);
  ++stats_.adviseStarts;
  if (faults_.stopped) {
    ++stats_.unanswered;
    return plat::DdeAnswer::None;
  }
  int k = DdeItemNumber(item);
  if (k < 0 || !IsFormat(format)) return plat::DdeAnswer::Nack;
  // refuseAdvise maps an item to how many advise starts to refuse per conversation, and a negative
  // count refuses all of them. With a count of 1, the first start on that item is nacked and the
  // second acked.
  auto refuse = faults_.refuseAdvise.find(k);
  if (refuse != faults_.refuseAdvise.end()) {
    int& sofar = refusedSoFar_[conv][k];
    if (refuse->second < 0 || sofar < refuse->second) {
      ++sofar;
      return plat::DdeAnswer::Nack;
    }
  }
  loops_[conv][k] = true;
  return plat::DdeAnswer::Ack;
}

plat::DdeAnswer DdeFace::OnPoke(int conv, const std::string& item, const std::string& format,
                                const std::vector<std::uint8_t>& data) {
  bool early;
  {
    std::lock_guard lock(m_);
    ++stats_.pokes;
    if (faults_.stopped) {
      ++stats_.unanswered;
      return plat::DdeAnswer::None;
    }
    // Only item 0 in the Cti format takes requests.
    if (faults_.failPokes || DdeItemNumber(item) != 0 || !IsFormat(format)) return plat::DdeAnswer::Nack;
    early = faults_.answerBeforeAck;
  }
  // The poke holds [count][frame 1..count]: exactly the exchange's own frame form.
  std::vector<Frame> answers = exchange_.Receive(data);
  // With answerBeforeAck the answers are advised before this handler returns the ack; otherwise
  // they wait in the outbox until OnAnswerSent.
  if (early) {
    int k = AnswerItem(conv);
    for (const Frame& a : answers) SendTo(conv, a, k);
  } else {
    std::lock_guard lock(m_);
    auto& box = outbox_[conv];
    box.insert(box.end(), answers.begin(), answers.end());
  }
  return plat::DdeAnswer::Ack;
}

// Flushes what OnPoke queued: the outbox is swapped out under m_ and sent after releasing it,
// since AnswerItem and SendTo lock m_.
void DdeFace::OnAnswerSent(int conv, unsigned) {
  std::vector<Frame> answers;
  {
    std::lock_guard lock(m_);
    answers.swap(outbox_[conv]);
  }
  int k = AnswerItem(conv);
  for (const Frame& a : answers) SendTo(conv, a, k);
}

void DdeFace::OnAdviseAnswer(int, unsigned answer) {
  std::lock_guard lock(m_);
  if (answer == plat::DDE_FACK) ++stats_.adviseAcks;
}

void DdeFace::OnDisconnect(int conv) {
  std::lock_guard lock(m_);
  loops_.erase(conv);
  refusedSoFar_.erase(conv);
  outbox_.erase(conv);
  ++stats_.disconnects;
}

// Picks the lowest-numbered item with a loop up, so loops on 2 and 5 give 2. It gives -1 with no
// loop or no such conversation, and SendTo then drops the frame.
int DdeFace::AnswerItem(int conv) {
  std::lock_guard lock(m_);
  auto it = loops_.find(conv);
  if (it == loops_.end()) return -1;
  for (int k = 0; k < kItems; ++k)
    if (it->second[k]) return k;
  return -1;
}

// Counts only advises the server accepted.
bool DdeFace::SendTo(int conv, const std::vector<std::uint8_t>& bytes, int item) {
  if (item < 0 || item >= kItems) return false;
  if (!server_.PostAdvise(conv, ItemName(item), kFormat, bytes.data(), bytes.size())) return false;
  std::lock_guard lock(m_);
  ++stats_.advisesSent;
  return true;
}

bool DdeFace::SendFrame(const Frame& frame) {
  bool any = false;
  // SendTo comes first in the || so it runs for every conversation, even after one succeeded.
  for (int conv : server_.Conversations()) any = SendTo(conv, frame, AnswerItem(conv)) || any;
  return any;
}

// Unlike SendFrame, this uses the given item and skips conversations without a loop on it.
bool DdeFace::SendRaw(const std::vector<std::uint8_t>& bytes, int item) {
  bool any = false;
  for (int conv : server_.Conversations()) {
    bool up;
    {
      std::lock_guard lock(m_);
      auto it = loops_.find(conv);
      up = it != loops_.end() && item >= 0 && item < kItems && it->second[item];
    }
    if (up) any = SendTo(conv, bytes, item) || any;
  }
  return any;
}

void DdeFace::Disconnect() {
  for (int conv : server_.Conversations()) server_.Disconnect(conv);
}

void DdeFace::Freeze() { server_.SetPaused(true); }
void DdeFace::Thaw() { server_.SetPaused(false); }

bool DdeFace::Connected() { return !server_.Conversations().empty(); }

// Reports only the loops of the last conversation the server lists.
std::vector<int> DdeFace::AdviseLoops() {
  std::vector<int> convs = server_.Conversations();
  std::vector<int> up;
  if (convs.empty()) return up;
  std::lock_guard lock(m_);
  auto it = loops_.find(convs.back());
  if (it == loops_.end()) return up;
  for (int k = 0; k < kItems; ++k)
    if (it->second[k]) up.push_back(k);
  return up;
}

DdeFaceStats DdeFace::Stats() {
  std::lock_guard lock(m_);
  return stats_;
}

}  // namespace sim
