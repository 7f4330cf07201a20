// The remote-maintenance session of the ISDN listen modes as one state machine: the exchange
// calls, logs in, proves itself with its code, carries jobs over the call, and the session
// ends once, with one reason, from which its texts, any box and the fate of the call follow.
// Every change of state goes through Go (which writes "OLD -> NEW (event)" to Trace), every end
// through End. Each state that waits on the exchange has its bound; listening for the call
// has none. GUI thread only.
#pragma once
#include <string>

#include "kit/kit.h"

class CJobWindow;

enum class FwzState { Off, Listening, Login, Code, Active, Ending };
enum class FwzEnd { Cancelled, ListenFailed, NoLogin, NoCode, Refused, UserEnd, EndRefused, EndUnanswered, HungUp,
                    HandedOver, Quit };

const char* FwzStateName(FwzState s);
const char* FwzEndName(FwzEnd e);

class CFwzSession {
 public:
  FwzState State() const { return state_; }
  // The session is open: jobs run over its call, the title says so.
  bool Open() const { return state_ == FwzState::Active || state_ == FwzState::Ending; }
  // The exchange's call is up (or was, until End).
  bool Called() const { return state_ != FwzState::Off && state_ != FwzState::Listening; }

  // Whether a job may connect in a listen mode: 0, or the message that refuses it.
  int Admit(const CJobWindow* job) const;
  // The start window's listen is up; its window shows the session until it is closed.
  void Listening(CJobWindow* face);
  // The exchange's call came (the library logs in by itself).
  void CallUp();
  // The login was answered: true when the session now asks for the code.
  bool LoginAnswered();
  // The exchange's code: whether it may be taken at all, and what it was.
  bool CodeAwaited() const { return state_ == FwzState::Code; }
  void CodeRight();
  void CodeWrong() { wrongCode_ = true; }
  // The exchange refuses the session (SET error of ANL item 29).
  void Refused();
  // 10460's job sends SET ANL item 30 (Admit let it through in an active session).
  void EndAsked(CJobWindow* endJob);
  // The exchange's answer to SET ANL item 30.
  void EndAnswered(bool refused);
  void ListenFailed(int msg);
  void HungUp();
  void HandedOver();
  void Quit();
  // A job window closes: true when its close broke the session off.
  bool WindowClosed(CJobWindow* w);
  void Forget(const CJobWindow* w);
  // The kit timer of the state's bound expired: true when it was the session's.
  bool TimerExpired(const kit::Object* source);

  // No session, nothing remembered (a program's start, a test's).
  void Reset();

  std::string Trace;
  // For the tests: the bound of the state now (0: none).
  unsigned long BoundMs() const;

 private:
  void Go(FwzState next, const char* event);
  void End(FwzEnd why);
  void ReleaseCall();

  FwzState state_ = FwzState::Off;
  CJobWindow* face_ = nullptr;     // the start window (MSG 114 ... 113 ... how it ended)
  CJobWindow* endFace_ = nullptr;  // 10460's window
  bool wrongCode_ = false;
  int listenFailMsg_ = 0;
};

extern CFwzSession g_Fwz;

// The code came and was not the own one: the session was not opened.
inline constexpr int MSG_FWZ_WRONG_CODE = 735;
