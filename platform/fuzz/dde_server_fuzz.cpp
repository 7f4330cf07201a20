// Packets from a client as the DDE stand-in's server reads them: the hello, transactions,
// answers to advise data, anything else. Whatever arrives, the handler sees names of at most
// kMaxName bytes and data from inside the packet, and every packet the server sends is one of
// its own, well formed.
//
// Input: byte 0 bit 0 sends a good hello first; then packets as a length byte and that many
// bytes. The run ends with a poke on the item "sync", whose answer shows that the server has
// read everything before it (or the server has ended the conversation).
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dde_wire.h"
#include "platform/dde.h"
#include "platform/scratch_dir.h"

namespace {
using namespace plat::ddewire;

struct Handler : plat::DdeServerHandler {
  plat::DdeServer* server = nullptr;
  bool OnConnect(int, const std::string& service, const std::string& topic, unsigned) override {
    if (service.size() > kMaxName || topic.size() > kMaxName) std::abort();
    return true;
  }
  plat::DdeAnswer OnAdvStart(int conv, const std::string& item, const std::string& format) override {
    if (item.size() > kMaxName || format.size() > kMaxName) std::abort();
    const std::uint8_t frame[12] = {11, 0xAA, 0xE0};
    server->PostAdvise(conv, item, format, frame, sizeof frame);
    return item.size() & 1 ? plat::DdeAnswer::Nack : plat::DdeAnswer::Ack;
  }
  plat::DdeAnswer OnPoke(int, const std::string& item, const std::string& format,
                         const std::vector<std::uint8_t>& data) override {
    if (item.size() > kMaxName || format.size() > kMaxName || data.size() > kMaxPacket) std::abort();
    if (item == "sync") return plat::DdeAnswer::Ack;
    return data.size() % 3 == 0 ? plat::DdeAnswer::None : plat::DdeAnswer::Ack;
  }
};

struct Harness {
  Handler handler;
  plat::DdeServer server{handler};
  Harness() {
    setenv("CTI_DDE_DIR", plat::MakeScratchDir("dde-server-fuzz").c_str(), 1);
    handler.server = &server;
    std::string error;
    if (!server.Listen("CtiServer", "Cti", &error)) std::abort();
  }
  int Connect() {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, server.Path().c_str(), sizeof addr.sun_path - 1);
    int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) std::abort();
    return fd;
  }
};

// A packet of the server's: the answer to a hello or a transaction, or advise data.
void CheckServerPacket(const Bytes& p) {
  Reader rd(p.data(), p.size());
  std::uint8_t kind = 0, b = 0;
  std::uint32_t id = 0;
  std::string format, item;
  if (!rd.U8(kind)) std::abort();
  if (kind == kWelcome) {
    if (!rd.U8(b) || b > 1 || rd.RestSize()) std::abort();
  } else if (kind == kTxnAnswer) {
    if (!rd.U32(id) || !rd.U8(b) || b > 1 || rd.RestSize()) std::abort();
  } else if (kind == kAdvData) {
    if (!rd.Str(format) || !rd.Str(item)) std::abort();
  } else {
    std::abort();
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Harness h;
  if (size < 1) return 0;
  int fd = h.Connect();
  if (data[0] & 1) {
    Bytes hello{kHello};
    PutU16(hello, 1004);
    PutStr(hello, "CtiServer");
    PutStr(hello, "Cti");
    SendPacket(fd, hello);
  }
  // What the server sends is read as it comes, so that the conversation never backs up (the
  // server drops a packet its client does not take, as it must not block).
  bool ended = false, synced = false;
  const std::uint32_t syncId = 0xFFFFFFF0u;
  auto take = [&](int waitMs) {
    pollfd p{fd, POLLIN, 0};
    while (!ended && !synced && poll(&p, 1, waitMs) == 1) {
      Bytes packet;
      int got = RecvPacket(fd, packet);
      if (got < 0) ended = true;
      if (got <= 0) continue;
      CheckServerPacket(packet);
      Reader rd(packet.data(), packet.size());
      std::uint8_t kind = 0;
      std::uint32_t id = 0;
      synced = rd.U8(kind) && kind == kTxnAnswer && rd.U32(id) && id == syncId;
    }
  };
  // A packet waits while the server is behind: none is lost on this side.
  auto send = [&](const Bytes& packet) {
    for (int tries = 0; tries < 500 && !ended; ++tries) {
      if (SendPacket(fd, packet)) return;
      take(0);
      pollfd p{fd, POLLOUT, 0};
      poll(&p, 1, 10);
    }
    if (!ended) std::abort();  // the server stopped reading
  };
  std::size_t pos = 1;
  while (pos < size && !ended) {
    std::size_t len = data[pos++];
    if (len > size - pos) len = size - pos;
    if (len) send(Bytes(data + pos, data + pos + len));
    pos += len;
    take(0);
  }
  Bytes sync{kTxn};
  PutU32(sync, syncId);
  PutU16(sync, plat::XTYP_POKE);
  PutStr(sync, "CF_CTI");
  PutStr(sync, "sync");
  // The server drops what a full conversation cannot take, the answer to the sync as well:
  // a server that answers none of five is stuck.
  for (int round = 0; round < 5 && !ended && !synced; ++round) {
    send(sync);
    take(1000);
  }
  if (!ended && !synced) std::abort();
  close(fd);
  return 0;
}
