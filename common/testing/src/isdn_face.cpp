/*
 * Stands up the simulated exchange's CAPI face for ISDN tests and tears it down again. StartCapi
 * starts the face on a socket in the test folder, puts the socket path and the library into the
 * environment, gives g_CtiConn an own entry with the number 4711 and installs the transport's CAPI
 * calls. StopCapi undoes these steps, ending the transport before the face. CapiRefusals lists the
 * failing set-ups a test runs through, each with the message it expects.
 */
#include "common_testing/isdn_face.h"

#include <cstdio>
#include <cstdlib>

#include "common/telb_book.h"
#include "exchange_link/cti_capi.h"
#include "exchange_link/cti_conn.h"
#include "exchange_link/cti_transport.h"
#include "exchange_sim/capi_wire.h"
#include "platform/capi20.h"

namespace ctitest {

bool IsdnFace::StartCapi(sim::Exchange& exchange, const std::string& dir, const char* fakeLibrary,
                         std::string* error) {
  capi = std::make_unique<sim::CapiFace>(exchange);
  if (!capi->Start(dir + "/capi.sock", error)) return false;
  setenv(sim::capiwire::kSocketEnv, capi->SocketPath().c_str(), 1);
  UseLibrary(fakeLibrary);
  // g_CtiConn must already exist here; StopCapi deletes this entry and nulls the pointer.
  g_CtiConn->OwnEntry = new TelbEntry();
  std::snprintf(g_CtiConn->OwnEntry->Rnr, sizeof g_CtiConn->OwnEntry->Rnr, "%s", "4711");
  CtiCapiInstallOps(TelbMakeOwnNumber);
  return true;
}

void IsdnFace::StopCapi() {
  // The transport's threads and call end first, while the face can still answer them; the face
  // stops after.
  CtiCapiStopThreads();
  CtiCapiClose();
  if (capi) capi->Stop();
  if (g_CtiConn) {
    delete g_CtiConn->OwnEntry;
    g_CtiConn->OwnEntry = nullptr;
  }
  unsetenv(sim::capiwire::kSocketEnv);
  unsetenv("CTI_CAPI_LIB");
  plat::CapiForgetBindingForTests();
}

void IsdnFace::UseLibrary(const char* path) {
  setenv("CTI_CAPI_LIB", path, 1);
  // Dropping the binding keeps a library bound under an earlier value of CTI_CAPI_LIB from being
  // reused.
  plat::CapiForgetBindingForTests();
}

bool IsdnFace::NothingRuns() {
  const CtiCapiState s = CtiCapiGetState();
  // True only when none of the three threads exists and the state does not record them as started.
  return !s.sendThread && !s.receiveThread && !s.linkUpThread && !s.threadsStarted;
}

std::vector<CapiRefusal> CapiRefusals(int libraryMissingMsg) {
  sim::CapiFaults notInstalled, noController, busy, noAnswer, noRegistration;
  notInstalled.notInstalled = true;
  noController.noController = true;
  busy.busy = true;
  noAnswer.noAnswer = true;
  noRegistration.refuseRegistration = true;
  // The first case names a path that cannot load; every other case uses the fake library with one
  // fault set. The refused registration appears only among the listen cases.
  return {{"library missing", "/nonexistent/libcapi20.so.3", {}, libraryMissingMsg, CTI_MODE_CAPI_DIAL},
          {"not installed", nullptr, notInstalled, 861, CTI_MODE_CAPI_DIAL},
          {"no controller", nullptr, noController, 863, CTI_MODE_CAPI_DIAL},
          {"busy", nullptr, busy, 864, CTI_MODE_CAPI_DIAL},
          {"no answer", nullptr, noAnswer, 866, CTI_MODE_CAPI_DIAL},
          {"listen: not installed", nullptr, notInstalled, 861, CTI_MODE_CAPI_WAIT},
          {"listen: registration refused", nullptr, noRegistration, 862, CTI_MODE_CAPI_WAIT},
          {"listen: no controller", nullptr, noController, 863, CTI_MODE_CAPI_WAIT}};
}

}  // namespace ctitest
