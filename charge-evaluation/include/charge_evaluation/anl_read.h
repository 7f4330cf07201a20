// The system-data read: the exchange's extension numbers with default names and their charge
// factors (into g_TlnIniTable), the public network's charge factor and the own country and
// area codes. A pass over exchange A, then one over exchange B when a port links to it.
// Every request of the read goes to the unit being read.
#pragma once
#include <cstdint>
#include <vector>

#include "charge_evaluation/read_windows.h"
#include "common/settings.h"

class CAnlReadDlg : public CReadWindow {
 public:
  CAnlReadDlg();
  EVENT_TYPE Event(const UI_EVENT& event) override;
  void ReceiveFrame(plat::WPARAM wParam, const unsigned char* buf) override;
  void StartRequests() override;
  // The link is gone or a request went unanswered (its 5000 ms answer timer): the read ends
  // with the reason, the next login addressed to exchange A.
  void Interrupt(int reasonMsg) override;
  bool Running() const override { return !Ended; }

  // Enters a number with its default name (by index) into the first unused slot, unless it
  // is 0xFF, already there, or the table is full.
  void AddTln(std::uint8_t number, std::uint8_t index);
  // The entry with that number among the 62 slots, or null (also for 0xFF).
  static TlnIniRecord* FindTln(std::uint8_t number);

  std::uint8_t PortKinds[3];  // S0 ports 1-3: 2 = MSN port, 0xFF = other
  std::uint8_t FirstNumber = 0xFF;
  std::uint8_t TfeCount = 0;
  std::uint8_t S0Count = 0;
  std::uint8_t AnalogCount = 0;
  std::uint8_t FactorIndex = 0;  // place in PassNumbers of the factor asked last

  // The numbers this pass found, in the order reported: the factor stage asks for these only,
  // so that exchange B is never asked for exchange A's numbers.
  std::vector<std::uint8_t> PassNumbers;

 private:
  template <class Request>
  void Ask(const char* status, Request request);
  void Stop();  // the read is over: no timer runs, the unit byte is exchange A's again
  void Fail(const char* text);
  bool TooShort(int n, int need);
  void OnAnlTyp(const unsigned char* d, int n);
  void OnPorMode(const unsigned char* d, int n);
  void OnPorCode(bool country, const unsigned char* d, int n);
  void OnPtt(const unsigned char* d, int n);
  void OnIntRnr(const unsigned char* d, int n);
  void OnTlnInfo(bool refused, const unsigned char* d, int n);
  void AskNumbers(std::uint8_t index);
  void S0Stage(int afterPort);
  void FactorStage();
  void AskFactor();
  void EndOfPass();
  void Found(std::uint8_t number);

  std::uint8_t AskedPort = 0;
  std::uint8_t AskedIndex = 0;
  bool Requested = false;  // a request has gone out
  bool Ended = false;
};

// Exchange type character (data byte 1 of the ANL_TYP answer) to door-intercom and S0 counts.
struct AnlTypCounts {
  std::uint8_t Tfe, S0, Analog;
};
AnlTypCounts CountsOfAnlTyp(unsigned char type);
