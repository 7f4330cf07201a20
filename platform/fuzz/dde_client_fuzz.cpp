// Packets from the CTI server as the DDE stand-in's client reads them: advise data handed to
// the callback, answers to a transaction, anything else. Whatever arrives, the callback sees
// only what the packet held, a transaction is acknowledged only by its own answer, and the
// client answers only advise packets it delivered.
//
// Input: byte 0 chooses whether the packets are read inside a transaction; then packets as a
// length byte and that many bytes. A packet that begins 'A' and has 6 bytes gets the running
// transaction's id when its second byte is odd, so that real answers occur.
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "dde_wire.h"
#include "platform/dde.h"
#include "platform/fdwatch.h"
#include "platform/scratch_dir.h"

namespace {
using plat::ddewire::Bytes;

int RecvWaiting(int fd, Bytes& packet) {
  pollfd p{fd, POLLIN, 0};
  if (poll(&p, 1, 5000) != 1) return -1;
  return plat::ddewire::RecvPacket(fd, packet);
}

struct Harness {
  plat::DdeClient client;
  int listenFd = -1;
  int server = -1;  // the server's end of the conversation
  std::uint32_t nextTxn = 1;
  std::size_t lastPacket = 0;  // size of the advise packet being delivered
  int delivered = 0;

  Harness() {
    setenv("CTI_DDE_DIR", plat::MakeScratchDir("dde-client-fuzz").c_str(), 1);
    std::string path = plat::DdeSocketPath("CtiServer", "Cti");
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    listenFd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (listenFd < 0 || bind(listenFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        listen(listenFd, 4) != 0)
      std::abort();
    client.Initialize(
        [this](unsigned type, unsigned, const std::string& item, const plat::DdeData* data) -> unsigned {
          if (type != plat::XTYP_ADVDATA) return 0;
          if (!data || item.size() > plat::ddewire::kMaxName || data->size > lastPacket) std::abort();
          std::vector<std::uint8_t> copy(data->size + 1);
          if (plat::DdeGetData(data, copy.data(), copy.size()) != data->size) std::abort();
          ++delivered;
          return plat::DDE_FACK;
        },
        plat::APPCMD_CLIENTONLY);
  }

  void Connect() {
    if (server >= 0) close(server);
    std::thread accept([this] {
      server = ::accept(listenFd, nullptr, nullptr);
      Bytes hello;
      if (server < 0 || RecvWaiting(server, hello) != 1) std::abort();
      plat::ddewire::SendPacket(server, Bytes{plat::ddewire::kWelcome, 1});
    });
    bool up = client.Connect("CtiServer", "Cti", nullptr);
    accept.join();
    if (!up) std::abort();
  }

  // What the client sent back: advise answers ('K') and transactions ('T') only.
  int DrainReplies() {
    int answers = 0;
    Bytes p;
    while (plat::ddewire::RecvPacket(server, p) == 1) {
      if (p.empty() || (p[0] != plat::ddewire::kAdvAnswer && p[0] != plat::ddewire::kTxn)) std::abort();
      answers += p[0] == plat::ddewire::kAdvAnswer;
    }
    return answers;
  }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Harness h;
  if (size < 1) return 0;
  if (!h.client.Connected()) h.Connect();
  const bool inTransaction = data[0] & 1;
  std::size_t pos = 1;
  int adviseSent = 0;
  int ownAnswer = -1;  // the ok byte of the first answer with the transaction's id
  h.lastPacket = 0;
  while (pos < size) {
    std::size_t len = data[pos++];
    if (len > size - pos) len = size - pos;
    Bytes packet(data + pos, data + pos + len);
    pos += len;
    if (packet.empty()) continue;  // an empty packet reads as the end of the conversation
    if (packet[0] == plat::ddewire::kTxnAnswer && packet.size() == 6 && (packet[1] & 1)) {
      for (int i = 0; i < 4; ++i) packet[1 + i] = static_cast<std::uint8_t>(h.nextTxn >> (8 * i));
    }
    if (packet[0] == plat::ddewire::kTxnAnswer && packet.size() >= 6 && ownAnswer < 0) {
      std::uint32_t id = 0;
      for (int i = 0; i < 4; ++i) id |= static_cast<std::uint32_t>(packet[1 + i]) << (8 * i);
      if (id == h.nextTxn) ownAnswer = packet[5];
    }
    if (packet.size() > h.lastPacket) h.lastPacket = packet.size();
    adviseSent += packet[0] == plat::ddewire::kAdvData;
    plat::ddewire::SendPacket(h.server, packet);
  }
  h.delivered = 0;
  if (inTransaction && h.client.Connected()) {
    std::uint8_t frame[3] = {2, 0xAA, 0xE0};
    bool acked = h.client.ClientTransaction(frame, sizeof frame, "CtiRecv", plat::RegisterClipboardFormat("CF_CTI"),
                                            plat::XTYP_POKE, 0);
    if (acked && ownAnswer != 1) std::abort();
    ++h.nextTxn;
  }
  plat::PollWatchedFds();
  if (h.delivered > adviseSent) std::abort();
  // Each reply answers a delivered packet (a full socket may drop some: the client never blocks).
  if (h.DrainReplies() > h.delivered) std::abort();
  return 0;
}
