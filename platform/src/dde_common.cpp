/*
 * Keeps a process-wide table of clipboard format names and numbers, works out where DDE sockets
 * live, and holds the wire helpers both ends of a conversation use. Names map to numbers and back
 * through two maps guarded by one mutex. The ddewire helpers write little-endian fields and
 * NUL-ended strings, read them back with bounds checks, and move single packets over non-blocking
 * sequenced-packet sockets, with a check that the peer runs as the same user.
 */
#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

#include "dde_wire.h"
#include "platform/dde.h"

namespace plat {

namespace {
// Both maps hold the same pairs, one keyed each way; next is the number the next new name
// receives.
struct Formats {
  std::mutex m;
  std::map<std::string, unsigned> byName;
  std::map<unsigned, std::string> byNumber;
  unsigned next = 0xC000;
};
// Built on first use, and the language makes that first construction happen once even when several
// threads call at the same time.
Formats& F() {
  static Formats f;
  return f;
}
}  // namespace

// A name already registered gets the number it got first, and an empty name or one longer than
// kMaxName gets 0. A new name takes next and advances it, so two new names in a row get next and
// next plus one.
unsigned RegisterClipboardFormat(const std::string& name) {
  if (name.empty() || name.size() > ddewire::kMaxName) return 0;
  Formats& f = F();
  std::lock_guard lock(f.m);
  auto it = f.byName.find(name);
  if (it != f.byName.end()) return it->second;
  unsigned n = f.next++;
  f.byName[name] = n;
  f.byNumber[n] = name;
  return n;
}

// A number never handed out, 0 included, yields an empty string.
std::string ClipboardFormatName(unsigned format) {
  Formats& f = F();
  std::lock_guard lock(f.m);
  auto it = f.byNumber.find(format);
  return it == f.byNumber.end() ? std::string() : it->second;
}

std::string DdeSocketDir() {
  // The first variable that is set and non-empty wins; otherwise the sockets live in /tmp.
  for (const char* var : {"CTI_DDE_DIR", "XDG_RUNTIME_DIR"}) {
    const char* v = std::getenv(var);
    if (v && *v) return v;
  }
  return "/tmp";
}

// Trailing slashes are trimmed except a lone root, so a directory of /run/x/ with service S and
// topic T gives /run/x/S.T.
std::string DdeSocketPath(const std::string& service, const std::string& topic) {
  std::string dir = DdeSocketDir();
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return dir + "/" + service + "." + topic;
}

// Copies at most max bytes and returns how many: with size 10 and max 4 it copies 4. Any null
// pointer yields 0 without copying.
std::size_t DdeGetData(const DdeData* data, void* dst, std::size_t max) {
  if (!data || !data->bytes || !dst) return 0;
  std::size_t n = data->size < max ? data->size : max;
  if (n) std::memcpy(dst, data->bytes, n);
  return n;
}

bool DdeServerHandler::OnConnect(int, const std::string&, const std::string&, unsigned) { return true; }
// The default hello answer is Ack or Nack according to OnConnect, which accepts everything unless
// overridden.
DdeAnswer DdeServerHandler::OnHello(int conv, const std::string& service, const std::string& topic,
                                    unsigned codePage) {
  return OnConnect(conv, service, topic, codePage) ? DdeAnswer::Ack : DdeAnswer::Nack;
}
// Advise starts are acknowledged and pokes refused unless a subclass answers otherwise.
DdeAnswer DdeServerHandler::OnAdvStart(int, const std::string&, const std::string&) { return DdeAnswer::Ack; }
DdeAnswer DdeServerHandler::OnPoke(int, const std::string&, const std::string&, const std::vector<std::uint8_t>&) {
  return DdeAnswer::Nack;
}
void DdeServerHandler::OnAdviseAnswer(int, unsigned) {}
void DdeServerHandler::OnAnswerSent(int, unsigned) {}
void DdeServerHandler::OnDisconnect(int) {}

namespace ddewire {

// Low byte first: 0x1234 is written as 34 then 12.
void PutU16(Bytes& out, unsigned v) {
  out.push_back(static_cast<std::uint8_t>(v & 0xFF));
  out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}
void PutU32(Bytes& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>((v >> (8 * i)) & 0xFF));
}
void PutStr(Bytes& out, const std::string& s) {
  out.insert(out.end(), s.begin(), s.end());
  out.push_back(0);
}

bool Reader::U8(std::uint8_t& v) {
  if (pos_ + 1 > n_) return false;
  v = p_[pos_++];
  return true;
}
// Each read checks that enough bytes remain before touching them and moves pos_ only on success,
// so a failed read leaves the reader where it was.
bool Reader::U16(unsigned& v) {
  if (pos_ + 2 > n_) return false;
  v = p_[pos_] | (p_[pos_ + 1] << 8);
  pos_ += 2;
  return true;
}
bool Reader::U32(std::uint32_t& v) {
  if (pos_ + 4 > n_) return false;
  v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(p_[pos_ + i]) << (8 * i);
  pos_ += 4;
  return true;
}
// The NUL must lie within kMaxName + 1 bytes of the start, so strings of up to kMaxName characters
// are accepted; the NUL is consumed but not stored.
bool Reader::Str(std::string& s) {
  for (std::size_t i = pos_; i < n_ && i - pos_ <= kMaxName; ++i) {
    if (p_[i] == 0) {
      s.assign(reinterpret_cast<const char*>(p_ + pos_), i - pos_);
      pos_ = i + 1;
      return true;
    }
  }
  return false;
}

// Asks the kernel for the peer's credentials; when that fails the peer counts as another user.
bool SamePeerUser(int fd) {
  ucred cred{};
  socklen_t len = sizeof cred;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return false;
  return cred.uid == geteuid();
}

// Retries only on EINTR; a full socket buffer or a partial send returns false instead of waiting.
bool SendPacket(int fd, const Bytes& packet) {
  ssize_t r;
  do {
    r = send(fd, packet.data(), packet.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
  } while (r < 0 && errno == EINTR);
  return r == static_cast<ssize_t>(packet.size());
}

// The buffer is sized to kMaxPacket before the read. EAGAIN gives 0, while other errors and an end
// of stream give -1, and both leave the packet empty.
int RecvPacket(int fd, Bytes& packet) {
  packet.resize(kMaxPacket);
  ssize_t r;
  do {
    r = recv(fd, packet.data(), packet.size(), MSG_DONTWAIT);
  } while (r < 0 && errno == EINTR);
  if (r < 0) {
    packet.clear();
    return (errno == EAGAIN || errno == EWOULDBLOCK) ? 0 : -1;
  }
  if (r == 0) {
    packet.clear();
    return -1;  // a sequenced-packet socket reads 0 only at the end
  }
  packet.resize(static_cast<std::size_t>(r));
  return 1;
}

}  // namespace ddewire
}  // namespace plat
