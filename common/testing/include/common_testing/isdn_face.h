// The simulated exchange's CAPI face for a program's ISDN tests: the face on a socket of the
// test's folder, the fake CAPI library loaded through CTI_CAPI_LIB, the own number and the
// transport's CAPI calls installed as the start-up installs them. A fixture derives from it
// beside its program fixture and keeps what is its own (the connection record, the mode).
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "exchange_sim/capi_face.h"

namespace ctitest {

struct IsdnFace {
  // Needs g_CtiConn; false (and why in error) when the face cannot listen.
  bool StartCapi(sim::Exchange& exchange, const std::string& dir, const char* fakeLibrary, std::string* error);
  // Ends the transport's threads and the call, then the face, and forgets the library.
  void StopCapi();
  static void UseLibrary(const char* path);
  static bool NothingRuns();

  std::unique_ptr<sim::CapiFace> capi;
};

// A connection that cannot be made, dialling or listening, and the message that says why.
struct CapiRefusal {
  const char* name;
  const char* library;  // null: the fake one
  sim::CapiFaults faults;
  int msg;
  unsigned char mode;
};
// libraryMissingMsg: what the program says when no CAPI library loads.
std::vector<CapiRefusal> CapiRefusals(int libraryMissingMsg);

}  // namespace ctitest
