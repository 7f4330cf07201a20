// The stand-in for the DDE conversation with the CTI server: a Unix-domain socket
// (SOCK_SEQPACKET, one packet per DDE message) named "<service>.<topic>" in the folder
// CTI_DDE_DIR, else $XDG_RUNTIME_DIR, else /tmp.
//
// Client side (DdeClient): initialise client-only, connect to a service and topic, run
// synchronous transactions (advise start, poke) with a time-out, and receive advise data and
// the end of the conversation through a callback that runs on the GUI thread (the socket is a
// watched descriptor, platform/fdwatch.h). Advise data that arrives while a transaction waits
// for its acknowledgement is kept and handed to the callback afterwards, in order.
//
// Server side (DdeServer): listens, accepts conversations, grants or refuses advise loops per
// item, takes pokes, sends advise data and ends conversations; its handler runs on the
// server's own thread.
//
// Both ends only talk to a peer of the same user.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace plat {

// Transaction types and answers, named as the client code expects them. The numbers are this
// transport's own.
inline constexpr unsigned XTYP_ADVSTART = 1;
inline constexpr unsigned XTYP_ADVDATA = 2;
inline constexpr unsigned XTYP_POKE = 3;
inline constexpr unsigned XTYP_DISCONNECT = 4;
inline constexpr unsigned DDE_FACK = 1;
inline constexpr unsigned DDE_FNOTPROCESSED = 0;

inline constexpr unsigned APPCMD_CLIENTONLY = 1;
inline constexpr unsigned CP_WINANSI = 1004;
inline constexpr int SecurityImpersonation = 2;

// Waits of the connection hand-shake.
inline constexpr int DDE_CONNECT_TIMEOUT_MS = 10000;

// Why the latest Connect or ClientTransaction of a client failed.
enum class DdeFailure {
  None,
  NoServer,  // nothing listens on the service and topic (a quick answer of the system)
  Refused,   // the server said no, or the conversation is not up
  NoAnswer,  // a server is there but did not answer in time, or takes no more packets
  Ended,     // the server ended the conversation
};

// Registered data formats: the same name gives the same number (0xC000 and up) in a process.
unsigned RegisterClipboardFormat(const std::string& name);
std::string ClipboardFormatName(unsigned format);  // "" for a number never registered

// Where the socket of a service and topic lives.
std::string DdeSocketDir();
std::string DdeSocketPath(const std::string& service, const std::string& topic);

// The conversation context. Only the code page travels to the server; the quality-of-service
// fields have no meaning on this transport and are kept for the callers' sake.
struct DdeConvContext {
  unsigned codePage = 0;
  int impersonationLevel = SecurityImpersonation;
  bool staticTracking = true;
  bool effectiveOnly = true;
};

// Data handed to a callback. It belongs to the transport and lives until the callback returns:
// copy it out, never keep or free it.
struct DdeData {
  const std::uint8_t* bytes = nullptr;
  std::size_t size = 0;
};
// Copies at most max bytes of the data to dst; returns how many were copied.
std::size_t DdeGetData(const DdeData* data, void* dst, std::size_t max);

// Called with XTYP_ADVDATA (format, item, data; answer DDE_FACK when taken) and with
// XTYP_DISCONNECT (no data) when the server ended the conversation.
using DdeCallback = std::function<unsigned(unsigned type, unsigned format, const std::string& item,
                                           const DdeData* data)>;

class DdeClient {
 public:
  DdeClient() = default;
  ~DdeClient();
  DdeClient(const DdeClient&) = delete;
  DdeClient& operator=(const DdeClient&) = delete;

  // GUI thread. Only client-only instances exist; false for other flags or when failure is
  // injected. Initialising again ends a conversation of the earlier instance silently.
  bool Initialize(DdeCallback callback, unsigned afCmd);
  // Ends the conversation without calling the callback and forgets the callback.
  void Uninitialize();
  bool Initialized() const { return initialized_; }

  // One connection attempt; false when no server offers the service and topic. A conversation
  // of this instance that is still up is ended first. The server's welcome is waited for up to
  // timeoutMs on the program's clock (never longer in real time); a server that takes no
  // more connections fails at once, so the attempt never blocks beyond that.
  bool Connect(const std::string& service, const std::string& topic, const DdeConvContext* ctx,
               int timeoutMs = DDE_CONNECT_TIMEOUT_MS);
  bool Connected() const { return fd_ >= 0; }
  // Ends the conversation; the own callback is not called.
  void Disconnect();

  // Sends a transaction and waits up to timeoutMs for the server's answer; true when it
  // acknowledged. Refused while the callback runs, and when no conversation is up. The wait
  // holds the calling (GUI) thread; it is measured on the program's clock (platform/clock.h),
  // and never lasts longer than timeoutMs of real time.
  bool ClientTransaction(const void* data, std::size_t size, const std::string& item, unsigned format,
                         unsigned type, int timeoutMs);

  // Why the latest Connect or ClientTransaction failed (None after a success).
  DdeFailure LastFailure() const { return failure_; }

  // Fault injection for tests: the next Initialize calls fail while set.
  static void SetInitializeFails(bool fails);

  // Advise data kept while a transaction waited (tests).
  std::size_t PendingAdvise() const { return pending_.size(); }

 private:
  void OnReadable();
  void Deliver(const std::vector<std::uint8_t>& packet);
  void HangUp();
  void CloseSocket();
  bool ReadPacket(std::vector<std::uint8_t>& packet, int timeoutMs, bool& hungUp);

  bool initialized_ = false;
  bool inCallback_ = false;
  bool hungUp_ = false;
  int fd_ = -1;
  std::uint32_t nextTxn_ = 1;
  DdeFailure failure_ = DdeFailure::None;
  DdeCallback callback_;
  std::vector<std::vector<std::uint8_t>> pending_;
};

// What the server answers to a transaction; None leaves the client waiting until its time-out.
enum class DdeAnswer { Ack, Nack, None };

// The server's side of each conversation; runs on the server's thread. A handler may call
// the server's PostAdvise and Disconnect from inside; advise data posted before the answer
// reaches the client before the acknowledgement.
class DdeServerHandler {
 public:
  virtual ~DdeServerHandler() = default;
  virtual bool OnConnect(int conv, const std::string& service, const std::string& topic, unsigned codePage);
  // The answer to a client's hello: by default OnConnect's. None leaves the client waiting for
  // its welcome (a server that has stopped).
  virtual DdeAnswer OnHello(int conv, const std::string& service, const std::string& topic, unsigned codePage);
  virtual DdeAnswer OnAdvStart(int conv, const std::string& item, const std::string& format);
  virtual DdeAnswer OnPoke(int conv, const std::string& item, const std::string& format,
                           const std::vector<std::uint8_t>& data);
  // Called once the answer to a transaction has gone out: what is sent from here reaches the
  // client after the acknowledgement.
  virtual void OnAnswerSent(int conv, unsigned type);
  // The client's answer to advise data (DDE_FACK when its callback took it).
  virtual void OnAdviseAnswer(int conv, unsigned answer);
  virtual void OnDisconnect(int conv);
};

class DdeServer {
 public:
  explicit DdeServer(DdeServerHandler& handler);
  ~DdeServer();
  DdeServer(const DdeServer&) = delete;
  DdeServer& operator=(const DdeServer&) = delete;

  // Creates the socket for the service and topic and starts serving. A stale socket left by a
  // server that died is replaced; a live one, or anything else at the path, is an error.
  bool Listen(const std::string& service, const std::string& topic, std::string* error = nullptr);
  // Ends every conversation, stops serving and removes the socket.
  void Stop();
  std::string Path() const { return path_; }

  // Any thread. Sends advise data on item; false when the conversation is gone or the client
  // is not reading.
  bool PostAdvise(int conv, const std::string& item, const std::string& format, const void* data,
                  std::size_t size);
  // Any thread: ends the conversation (the handler's OnDisconnect follows).
  void Disconnect(int conv);
  // Any thread: a paused server reads and accepts nothing, as a stopped process does (the
  // system still queues new connections and packets for it); resumed, it catches up.
  void SetPaused(bool paused);
  std::vector<int> Conversations();

 private:
  struct Conv {
    int id;
    int fd;
    bool welcomed;
  };
  void Run();
  void Accept();
  void Serve(int id, int fd);
  void Drop(int id, bool tell);
  bool Welcomed(int id);

  DdeServerHandler& handler_;
  std::string path_, service_, topic_;
  int listenFd_ = -1;
  int wakeFd_ = -1;
  std::atomic<bool> stopping_{false};
  std::mutex pauseM_;
  std::condition_variable pauseCv_;
  bool paused_ = false;   // under pauseM_
  bool inPause_ = false;  // under pauseM_: the serving thread reads nothing
  std::thread thread_;
  std::mutex m_;
  std::vector<Conv> convs_;
  int nextConv_ = 1;
};

}  // namespace plat
