// The actor job on hand-made answers: which actors get a switch request, with which state,
// in which order, and where it stops. What the job sends is tapped.
#include <cstring>

#include "config_model/text_field.h"
#include "configurator/actor_job.h"
#include "exchange_link/cti_frame.h"
#include "exchange_link/cti_requests.h"
#include "platform/heap.h"
#include "shell_fixture.h"

namespace shelltest {
namespace {

constexpr unsigned char kSetAux = 0x61, kSetAuxAnswer = 0x69, kSetAuxError = 0x6D;

// One frame as seen by the tap (unit, type, item and data bytes), compared field by field.
struct Sent {
  int unit, type, item;
  std::vector<int> data;
  bool operator==(const Sent&) const = default;
};
// Lets a failed comparison print the frame, with its type in hex.
std::ostream& operator<<(std::ostream& o, const Sent& s) {
  o << s.unit << ':' << std::hex << s.type << '/' << std::dec << s.item << " [";
  for (int d : s.data) o << ' ' << d;
  return o << " ]";
}
// The request expected for one actor of unit 0, whose data bytes are the actor's number and the
// state sent.
Sent Switch(int actor, int state) { return {0, kSetAux, AUX_AKTOR_MANUELL, {actor, state}}; }
// The frame the job sends last, after every actor has been switched.
const Sent kEnd{0, 0x10, ANL_KFG_ENDE, {}};

struct ActorJobTest : ShellTest {
  void SetUp() override {
    ShellTest::SetUp();
    LoadShell();
    RegisterActorJob();
    g_CtiMode = CTI_MODE_SERIAL;  // no port open: frames go nowhere but the tap
    // Each frame sent is recorded in order, with as many data bytes as its count field gives.
    CtiSetSendTap([this](const unsigned char* f, int) {
      Sent s{f[CTI_OFS_UNIT], f[CTI_OFS_TYPE], f[CTI_OFS_ITEM], {}};
      for (int i = 0; i < f[CTI_OFS_N]; ++i) s.data.push_back(f[CTI_OFS_DATA + i]);
      sent.push_back(s);
    });
  }
  void NewRecord(int model0Lvfv, int model1Lvfv = 0) {
    ReplaceRecordByDefault();
    // A second Lvfv makes a pair of units; without one the record has a single unit.
    g_KfgRecord->KfgSystemBlock.Anlagenart = model1Lvfv ? ANLAGENART_PAIR : ANLAGENART_SINGLE;
    g_KfgRecord->NewConfiguration(Lvfv(model0Lvfv), model1Lvfv ? Lvfv(model1Lvfv) : nullptr);
  }
  void Actor(int unit, int actor, const char* function, int state) {
    CAnlUnit& u = *g_KfgRecord->Units[unit];
    ::SetText(u.AktorFunction[actor], function);
    u.AktorState[actor] = state;
  }
  // The exchange's answer to the request last sent.
  void Answer(unsigned char type, unsigned char item = AUX_AKTOR_MANUELL) {
    // b[0] also goes to the handler as its wParam.
    unsigned char b[CTI_FRAME_SIZE] = {};
    b[0] = 11;
    b[1] = 0xAA;
    b[2] = 0xE0;
    b[CTI_OFS_TYPE] = type;
    b[CTI_OFS_ITEM] = item;
    RunJobHandler(job, b[0], b);
  }
  void Start() {
    // The expected frames all carry unit 0, so the job must set the unit itself rather than keep
    // this one.
    g_CtiUnit = 1;  // left by an earlier job
    job = new CJobWindow(nullptr, JOB_AKTOR_MANUELL);
    StartJob(job, nullptr);
  }
  std::string Status() { return job->StatusLine->Text(); }
  std::string CloseText() { return job->CloseButton->Text(); }
  CJobWindow* job = nullptr;
  std::vector<Sent> sent;
};

TEST_F(ActorJobTest, EachRemoteActorOfUnitZeroIsSwitchedAfterTheAnswerToTheOneBefore) {
  const std::string remote = MenItem(11), other = MenItem(8);
  // A stored state of 0 is sent as 2 and any other as 1. Only unit 0's actors with the remote
  // function are switched, and a model 13 record switches no second actor.
  struct Case {
    const char* what;
    int model0, model1;
    const char* f[2][2];  // unit, actor
    int state[2][2];
    std::vector<Sent> switches;
  } cases[] = {
      {"two remote actors", 14, 0, {{remote.c_str(), remote.c_str()}}, {{0, 1}}, {Switch(0, 2), Switch(1, 1)}},
      {"any state but 0 is sent as 1", 14, 0, {{remote.c_str(), remote.c_str()}}, {{7, 0}}, {Switch(0, 1), Switch(1, 2)}},
      {"another function is skipped", 14, 0, {{other.c_str(), remote.c_str()}}, {{0, 0}}, {Switch(1, 2)}},
      {"a 310 has one actor", 13, 0, {{other.c_str(), remote.c_str()}}, {{0, 0}}, {}},
      {"a pair: unit 1's actors stay", 10, 10,
       {{remote.c_str(), other.c_str()}, {remote.c_str(), remote.c_str()}}, {{1, 0}, {0, 0}}, {Switch(0, 1)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NewRecord(c.model0, c.model1);
    for (int u = 0; u < (c.model1 ? 2 : 1); ++u)
      for (int a = 0; a < 2; ++a) Actor(u, a, c.f[u][a] ? c.f[u][a] : other.c_str(), c.state[u][a]);
    sent.clear();
    Start();
    for (std::size_t k = 0; k < c.switches.size(); ++k) {
      // One request at a time: the next only after the answer.
      ASSERT_EQ(sent.size(), k + 1);
      EXPECT_EQ(sent[k], c.switches[k]);
      EXPECT_EQ(Status(), "ElemInfo:AUX_AKTOR_MANUELL (" + std::to_string(c.switches[k].data[0]) + ")");
      EXPECT_EQ(CloseText(), "Abbrechen");
      // An answer of another type and item must not send anything.
      Answer(0x18, 3);  // not its answer: ignored
      ASSERT_EQ(sent.size(), k + 1);
      Answer(kSetAuxAnswer);
    }
    // After the last answer exactly one more frame goes out, the end frame.
    ASSERT_EQ(sent.size(), c.switches.size() + 1);
    EXPECT_EQ(sent.back(), kEnd);
    EXPECT_EQ(Status(), "Alle fernschaltbaren Aktoren wurden geschaltet.");
    EXPECT_EQ(CloseText(), "Schlie\xDF" "en");
    EXPECT_EQ(job->SessionOpen, 0);
    app->windows().Close(job);
  }
}

TEST_F(ActorJobTest, ARefusedSwitchStopsAtThatActor) {
  NewRecord(14);
  Actor(0, 0, MenItem(11), 0);
  Actor(0, 1, MenItem(11), 0);
  Start();
  ASSERT_EQ(sent.size(), 1u);
  // An error answer to the first switch sends neither the second switch nor the end frame, and the
  // close button keeps its running text.
  Answer(kSetAuxError);
  EXPECT_EQ(Status(), "ElemInfo:AUX_AKTOR_MANUELL ERROR");
  EXPECT_EQ(sent.size(), 1u);
  EXPECT_EQ(CloseText(), "Abbrechen");
}

TEST_F(ActorJobTest, TheJobIsThereForTheSendButton) {
  // The job counts as available only while a starter is registered for it.
  EXPECT_TRUE(JobAvailable(JOB_AKTOR_MANUELL));
  SetJobStarter(JOB_AKTOR_MANUELL, nullptr);
  EXPECT_FALSE(JobAvailable(JOB_AKTOR_MANUELL));
}

}  // namespace
}  // namespace shelltest
