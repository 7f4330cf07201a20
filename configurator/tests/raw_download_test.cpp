// The ISDN firmware download's raw blocks on hand-made answers: layout, order, two in flight,
// resends of a refused block and the end of download mode. The blocks go into the simulated
// exchange's flash, which must end up holding the image.
#include <cstring>

#include "configurator/maintenance_jobs.h"
#include "exchange_link/cti_requests.h"
#include "exchange_sim/maintenance.h"
#include "exchange_sim/serial_face.h"
#include "shell_fixture.h"

namespace shelltest {
namespace {

struct RawDownloadTest : ShellTest {
  void SetUp() override {
    ShellTest::SetUp();
    LoadShell();
    RegisterMaintenanceJobs();
    for (std::uint32_t i = 0; i < 0x100000; ++i) image.push_back(static_cast<char>(i * 7 + (i >> 11)));
    WriteFile("fw.Ld", std::string(128, 'H') + image);
    CtiSetRawSendTap([this](const unsigned char* b, int n) { raw.emplace_back(b, b + n); });
    CtiSetSendTap([this](const unsigned char* f, int) { framed.push_back({f[CTI_OFS_TYPE], f[CTI_OFS_ITEM]}); });
    job = new CJobWindow(nullptr, JOB_LD_WRITE);
    job->FileHandle = std::fopen((dir + "/fw.Ld").c_str(), "rb");
    job->CurAddr = MEM_FLASH_START;
    job->EndAddr = MEM_FLASH_END;
    g_JobState = JOB_LD_WRITE_CAPI;
    maint.Answer(47, 1, {64});  // the exchange in download mode
  }
  void TearDown() override {
    CtiSetRawSendTap(nullptr);
    CtiSetSendTap(nullptr);
    ShellTest::TearDown();
  }
  // An answer of the exchange, as the main window passes it on.
  void Answer(unsigned char type, unsigned char item, std::vector<unsigned char> data = {}) {
    unsigned char buf[256] = {};
    buf[0] = static_cast<unsigned char>(9 + data.size());
    buf[1] = 0xAA;
    buf[2] = 0xE0;
    buf[CTI_OFS_TYPE] = type;
    buf[CTI_OFS_ITEM] = item;
    buf[CTI_OFS_N] = static_cast<unsigned char>(data.size());
    if (!data.empty()) std::memcpy(buf + CTI_OFS_DATA, data.data(), data.size());
    JobLdWriteCapi(job, 9 + data.size(), buf);
  }
  void VersionFromFlash() {
    std::vector<unsigned char> v(42, 0);
    v[41] = 'F';
    Answer(0x18, 3, v);
  }
  std::uint32_t AddressOf(const std::vector<unsigned char>& b) {
    return static_cast<std::uint32_t>(b[4] << 24 | b[3] << 16 | b[6] << 8 | b[5]);
  }
  // Blocks (not the 30-byte end of download mode) sent so far.
  std::vector<std::vector<unsigned char>> Blocks() {
    std::vector<std::vector<unsigned char>> out;
    for (auto& b : raw)
      if (b.size() == RAW_BLOCK_BUFFER) out.push_back(b);
    return out;
  }
  std::string Status() { return job->StatusLine->Text(); }
  CJobWindow* job = nullptr;
  std::string image;
  std::vector<std::vector<unsigned char>> raw;
  std::vector<std::pair<int, int>> framed;
  sim::SimMaintenance maint;
};

TEST_F(RawDownloadTest, BlocksInAddressOrderTwoInFlightIntoTheExchangesFlash) {
  VersionFromFlash();
  ASSERT_EQ(framed.size(), 1u);
  EXPECT_EQ(framed[0], (std::pair<int, int>{0x11, 47}));
  Answer(0x19, 47);
  EXPECT_EQ(Blocks().size(), 2u) << "two in flight";
  // Every wait for the exchange is guarded by the answer timer, also the one for the last block
  // after the answer to the one before it, which sends nothing new.
  int unguarded = 0;
  std::size_t taken = 0;
  while (taken < Blocks().size() && taken < 1000) {
    EXPECT_TRUE(maint.RawBlock(Blocks()[taken])) << taken;
    ++taken;
    Answer(0x19, 44);
    if (!job->TimerArmed) ++unguarded;
  }
  EXPECT_EQ(unguarded, 0);
  const auto blocks = Blocks();
  ASSERT_EQ(blocks.size(), 586u);
  for (std::size_t k = 0; k < blocks.size(); ++k) {
    const auto& b = blocks[k];
    EXPECT_EQ(AddressOf(b), MEM_FLASH_START + k * 1792) << k;
    const int n = b[2] * 256;
    EXPECT_EQ(n, k + 1 < blocks.size() ? 1792 : 256);
    EXPECT_EQ(b[0], 0xAA);
    EXPECT_EQ(b[1], 0xD0);
    EXPECT_EQ(b[7 + n] | b[8 + n] << 8, sim::LineChecksum(b.data(), static_cast<std::size_t>(7 + n)));
  }
  EXPECT_TRUE(std::string(maint.Bank(1).begin(), maint.Bank(1).end()) == image);
  ASSERT_EQ(raw.back().size(), 30u) << "download mode left";
  EXPECT_EQ(raw.back()[CTI_OFS_TYPE], 0x13);
  EXPECT_EQ(raw.back()[CTI_OFS_ITEM], 47);
  EXPECT_EQ(Status(), "Die Firmware wurde \xFC" "bertragen");
  // The exchange leaves download mode: the question of the other bank (no: the flash check).
  // A late error answer and the exchange's answer to our DEL change nothing: no failure, no
  // second question.
  Answer(0x1D, 44);
  EXPECT_EQ(Status(), "Die Firmware wurde \xFC" "bertragen");
  display.messageBoxes.QueueAnswer(kit::Answer::NO);
  Answer(0x13, 47);
  EXPECT_EQ(framed.back(), (std::pair<int, int>{0x10, 46}));
  const std::size_t asked = display.messageBoxes.shown.size(), sent = framed.size();
  Answer(0x1B, 47);
  EXPECT_EQ(display.messageBoxes.shown.size(), asked);
  EXPECT_EQ(framed.size(), sent);
  EXPECT_EQ(job->TimerArmed, 1) << "the flash check's answer is still due";
  // A refused switch of the bank still ends the job with its failure.
  Answer(0x1D, 45);
  EXPECT_EQ(job->Done, 1);
  EXPECT_EQ(Status(), "Die \xDC" "bertragung in die Anlage ist fehlgeschlagen.");
}

TEST_F(RawDownloadTest, ARefusedBlockIsSentAgainThreeTimesAndNothingNewMeanwhile) {
  struct Row {
    const char* what;
    int errors;      // SET errors of the first block in a row
    bool ends;
  } rows[] = {{"once", 1, false}, {"three times", 3, false}, {"four times", 4, true}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    raw.clear();
    framed.clear();
    std::rewind(job->FileHandle);
    job->CurAddr = MEM_FLASH_START;
    job->Done = 0;
    delete[] job->BlockBuffers[0];
    delete[] job->BlockBuffers[1];
    job->BlockBuffers[0] = job->BlockBuffers[1] = nullptr;
    job->BlockIndex = 0;
    VersionFromFlash();
    Answer(0x19, 47);
    ASSERT_EQ(Blocks().size(), 2u);
    // The exchange answers in order: the first block refused, the second taken, then the
    // first block (sent again) refused again and again.
    Answer(0x1D, 44);
    Answer(0x19, 44);
    EXPECT_EQ(Blocks().size(), 3u) << "nothing new while the refused block is open";
    for (int e = 1; e < r.errors; ++e) Answer(0x1D, 44);
    if (r.ends) {
      EXPECT_EQ(Blocks().size(), 2u + 3u);
      EXPECT_EQ(raw.back().size(), 30u) << "download mode left";
      EXPECT_EQ(Status(), "Die \xDC" "bertragung in die Anlage ist fehlgeschlagen.");
      EXPECT_EQ(job->Done, 1);
      continue;
    }
    const auto b = Blocks();
    ASSERT_EQ(b.size(), 2u + r.errors);
    for (int e = 0; e < r.errors; ++e) EXPECT_EQ(AddressOf(b[2 + e]), MEM_FLASH_START) << "the refused block again";
    Answer(0x19, 44);  // the block sent again is answered: two new ones
    const auto after = Blocks();
    ASSERT_EQ(after.size(), 4u + r.errors);
    EXPECT_EQ(AddressOf(after[2 + r.errors]), MEM_FLASH_START + 2 * 1792);
    EXPECT_EQ(AddressOf(after[3 + r.errors]), MEM_FLASH_START + 3 * 1792);
  }
}

TEST_F(RawDownloadTest, AnExchangeThatRunsFromEpromGetsNothing) {
  Answer(0x18, 3, std::vector<unsigned char>(42, 0));
  EXPECT_TRUE(raw.empty());
  EXPECT_TRUE(framed.empty());
  EXPECT_EQ(job->Done, 1);
}

// Only the version answer to the job's request starts a download. A repeated one, or over the
// serial line a SET answer before it, must not restart or start it: the image's first bytes
// would be taken for the header (or the header sent as the image) and every block shifted.
TEST_F(RawDownloadTest, OnlyTheFirstVersionAnswerStartsTheDownload) {
  VersionFromFlash();
  Answer(0x19, 47);
  VersionFromFlash();
  EXPECT_EQ(framed.size(), 1u) << "download mode entered once";
  std::size_t taken = 0;
  while (taken < Blocks().size() && taken < 1000) {
    EXPECT_TRUE(maint.RawBlock(Blocks()[taken])) << taken;
    ++taken;
    Answer(0x19, 44);
  }
  EXPECT_EQ(Blocks().size(), 586u);
  EXPECT_TRUE(std::string(maint.Bank(1).begin(), maint.Bank(1).end()) == image);
}

TEST_F(RawDownloadTest, OverTheSerialLineBlocksStartAtTheImageOnTheFirstVersionAnswer) {
  std::vector<std::pair<std::uint32_t, std::string>> blocks;  // SET ANL 44: address, data
  CtiSetSendTap([&](const unsigned char* f, int) {
    if (f[CTI_OFS_TYPE] != 0x11 || f[CTI_OFS_ITEM] != 44) return;
    const unsigned char* d = f + CTI_OFS_DATA;
    blocks.push_back({static_cast<std::uint32_t>(d[0] << 24 | d[1] << 16 | d[2] << 8 | d[3]),
                      std::string(reinterpret_cast<const char*>(d + 5), 128)});
  });
  g_JobState = JOB_LD_WRITE;
  const auto answer = [this](unsigned char type, unsigned char item, std::vector<unsigned char> data) {
    unsigned char buf[256] = {};
    buf[CTI_OFS_TYPE] = type;
    buf[CTI_OFS_ITEM] = item;
    buf[CTI_OFS_N] = static_cast<unsigned char>(data.size());
    if (!data.empty()) std::memcpy(buf + CTI_OFS_DATA, data.data(), data.size());
    JobWriteMemory(job, 9 + data.size(), buf);
  };
  std::vector<unsigned char> version(42, 0);
  version[41] = 'F';
  answer(0x19, 0, {});  // a stray SET answer: nothing is sent yet
  EXPECT_TRUE(blocks.empty());
  answer(0x18, 3, version);
  answer(0x18, 3, version);  // repeated: no second start
  answer(0x19, 44, {});
  ASSERT_EQ(blocks.size(), 2u);
  for (std::size_t k = 0; k < blocks.size(); ++k) {
    EXPECT_EQ(blocks[k].first, MEM_FLASH_START + 128 * k);
    EXPECT_TRUE(blocks[k].second == image.substr(128 * k, 128)) << k;
  }
}

}  // namespace
}  // namespace shelltest

namespace shelltest {
namespace {

// The flash bank named by an item-45 answer is 0 or 1; a short answer or another number counts
// as an error answer in each job that reads it: nothing is switched.
TEST_F(RawDownloadTest, AFlashBankOutOfRangeSwitchesNothing) {
  using Handler = void (*)(CJobWindow*, plat::WPARAM, const unsigned char*);
  const Handler handlers[] = {JobLdWriteCapi, JobWriteMemory, JobFlashSwitch, JobFlashInfo};
  for (Handler h : handlers) {
    for (const std::vector<unsigned char>& data : {std::vector<unsigned char>{}, {2}, {0xFF}}) {
      job->Done = 0;
      framed.clear();
      unsigned char buf[256] = {};
      buf[0] = static_cast<unsigned char>(9 + data.size());
      buf[CTI_OFS_TYPE] = 0x18;
      buf[CTI_OFS_ITEM] = 45;
      buf[CTI_OFS_N] = static_cast<unsigned char>(data.size());
      if (!data.empty()) buf[CTI_OFS_DATA] = data[0];
      h(job, 9 + data.size(), buf);
      EXPECT_TRUE(framed.empty()) << data.size();
      EXPECT_EQ(job->Done, 1) << data.size();
    }
  }
}

}  // namespace
}  // namespace shelltest
