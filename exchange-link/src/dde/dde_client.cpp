#include <cstdio>

#include "exchange_link/cti_dde.h"
#include "exchange_link/cti_frame.h"
#include "platform/clock.h"
#include "platform/heap.h"
#include "platform/process.h"

namespace {
constexpr const char* kService = "CtiServer";
constexpr const char* kTopic = "Cti";
constexpr const char* kFormatName = "Cti";
constexpr const char* kServerProgram = "Pelso98.EXE";
constexpr int kConnectTries = 5;
constexpr unsigned kStartPauseMs = 2000;
constexpr int kAdviseItems = 10;
constexpr int kAdviseTries = 5;
constexpr int kTransactionTimeoutMs = 10000;
constexpr std::size_t kBlockSize = CTI_FRAME_SIZE;
constexpr std::size_t kFrameHead = CTI_OFS_DATA;  // count byte to n

plat::DdeClient g_DdeInst;
plat::DdeConvContext g_DdeContext;
unsigned g_DdeFormat = 0;
plat::HWND g_DdeWindow = 0;  // GUI thread only
}  // namespace

unsigned CtiDdeCallback(unsigned type, unsigned, const std::string&, const plat::DdeData* data) {
  if (type == plat::XTYP_ADVDATA) {
    // The data stays the transport's: it is copied, never kept or freed here.
    if (!data || !data->bytes || data->size < kFrameHead) return plat::DDE_FACK;
    unsigned char count = data->bytes[CTI_OFS_COUNT];
    if (count < kFrameHead - 1 || count == CTI_WP_RAW_BLOCK) return plat::DDE_FACK;
    auto* block = static_cast<unsigned char*>(plat::LocalAlloc(kBlockSize));
    if (block) {
      const std::size_t got = plat::DdeGetData(data, block, kBlockSize);
      // wParam is the count byte, bounded by the bytes that really came after it, so that
      // readers never take the zero padding behind a cut frame for data.
      const std::size_t arrived = got - 1;
      const plat::WPARAM w = count < arrived ? count : arrived;
      CtiPostFrame(g_DdeWindow, w, block);  // a dead window's block is freed there
    }
    return plat::DDE_FACK;
  }
  if (type == plat::XTYP_DISCONNECT) {
    // Its own notice, not WM_CLOSE: the window must tell the server's end from the user's
    // close box, and a read or job running then must end, not the program with it.
    CtiPostFrame(g_DdeWindow, CTI_WP_SERVER_ENDED, nullptr);
    return 0;
  }
  return 0;
}

namespace {
// The time the open spends waiting on the server, on the program's clock: all its waits
// together get one transaction's time-out, so a server that stopped holds the open no longer
// than one request. The pauses for a server program being started are not waits on a server.
class OpenBudget {
 public:
  int Left() const { return spent_ >= kTransactionTimeoutMs ? 0 : static_cast<int>(kTransactionTimeoutMs - spent_); }
  template <class Wait>
  bool Spend(Wait&& wait) {
    const std::int64_t start = plat::GetClock().NowMs();
    const bool ok = wait(Left());
    spent_ += plat::GetClock().NowMs() - start;
    return ok;
  }

 private:
  std::int64_t spent_ = 0;
};

// A server that is there but does not answer: trying again only repeats the wait.
bool Unanswered() {
  const plat::DdeFailure f = g_DdeInst.LastFailure();
  return f == plat::DdeFailure::NoAnswer || f == plat::DdeFailure::Ended;
}
}  // namespace

int CtiDdeOpen() {
  if (!g_DdeInst.Initialize(CtiDdeCallback, plat::APPCMD_CLIENTONLY)) return 0;
  g_DdeContext = plat::DdeConvContext{};
  g_DdeContext.codePage = plat::CP_WINANSI;
  if (!g_DdeFormat) g_DdeFormat = plat::RegisterClipboardFormat(kFormatName);

  OpenBudget budget;
  auto connect = [&] {
    return budget.Spend([](int ms) { return g_DdeInst.Connect(kService, kTopic, &g_DdeContext, ms); });
  };
  auto fail = [] {
    g_DdeInst.Disconnect();
    g_DdeInst.Uninitialize();
    return 0;
  };
  bool up = false;
  for (int i = 0; i < kConnectTries && !up; ++i) {
    up = connect();
    if (!up && (Unanswered() || budget.Left() == 0)) return fail();
  }
  if (!up) {
    plat::WinExec(kServerProgram, plat::SW_SHOWMINNOACTIVE);
    for (int i = 0; i < kConnectTries && !up; ++i) {
      up = connect();
      if (!up && (Unanswered() || budget.Left() == 0)) return fail();
      plat::Sleep(kStartPauseMs);
    }
  }
  if (!up) return fail();

  bool lastGranted = false;
  for (int k = 0; k < kAdviseItems; ++k) {
    char item[24];
    std::snprintf(item, sizeof item, "CtiSend%d", k);
    bool granted = false;
    for (int t = 0; t < kAdviseTries && !granted; ++t) {
      granted = budget.Spend([&](int ms) {
        return g_DdeInst.ClientTransaction(nullptr, 0, item, g_DdeFormat, plat::XTYP_ADVSTART, ms);
      });
      if (!granted && (Unanswered() || budget.Left() == 0)) return fail();
    }
    if (k == kAdviseItems - 1) lastGranted = granted;
  }
  if (!lastGranted) return fail();
  return 1;
}

void CtiDdeSetWindow(plat::HWND hwnd) { g_DdeWindow = hwnd; }

int CtiDdeClose() {
  g_DdeInst.Disconnect();
  g_DdeInst.Uninitialize();
  return 1;
}

int CtiDdeSend(const unsigned char* frame, int count) {
  if (!frame || count < 0 || count >= CTI_FRAME_SIZE) return 0;
  if (g_DdeInst.ClientTransaction(frame, static_cast<std::size_t>(count) + 1, "CtiSend0", g_DdeFormat,
                                  plat::XTYP_POKE, kTransactionTimeoutMs))
    return 1;
  // A server that let a poke run out of time has stopped: the conversation is given up, so
  // that no later poke waits for it again and nothing it sends late (the answer to this
  // request, a login) is taken for an answer. The job's answer time-out says so; the next
  // job opens a new conversation.
  if (g_DdeInst.LastFailure() == plat::DdeFailure::NoAnswer) g_DdeInst.Disconnect();
  return 0;
}

bool CtiDdeConnected() { return g_DdeInst.Connected(); }
