/*
 * Loads the CAPI 2.0 library at run time and forwards each wrapper call to the entry points found
 * in it. The first wrapper call tries the binding once per process under a mutex, and keeps the
 * outcome, the function pointers and any reason for failure in one static Capi. When the library
 * cannot be opened or lacks any entry point, every wrapper returns CAPI_NOT_INSTALLED without
 * calling anything. CapiForgetBindingForTests clears that state, so the next call tries to bind
 * again.
 */
#include "platform/capi20.h"

#include <dlfcn.h>
#include <sys/time.h>

#include <cstdlib>
#include <mutex>

namespace plat {
namespace {

using RegisterFn = unsigned (*)(unsigned, unsigned, unsigned, unsigned*);
using ReleaseFn = unsigned (*)(unsigned);
using PutFn = unsigned (*)(unsigned, unsigned char*);
using GetFn = unsigned (*)(unsigned, unsigned char**);
using WaitFn = unsigned (*)(unsigned, struct timeval*);
using InstalledFn = unsigned (*)();
using ProfileFn = unsigned (*)(unsigned, unsigned char*);

// The binding state. tried is set after the first attempt, whatever its outcome. bound is true
// only when all seven pointers were found.
struct Capi {
  bool tried = false;
  bool bound = false;
  std::string error;
  RegisterFn reg = nullptr;
  ReleaseFn release = nullptr;
  PutFn put = nullptr;
  GetFn get = nullptr;
  WaitFn wait = nullptr;
  InstalledFn installed = nullptr;
  ProfileFn profile = nullptr;
};

std::mutex g_bindM;  // guards tried and the binding while it is made

Capi& Lib() {
  static Capi capi;
  return capi;
}

template <class Fn>
bool Bind(void* handle, const char* name, Fn& fn, std::string& error) {
  // A missing symbol leaves fn null and overwrites error, so error names only the last entry point
  // that was missing.
  fn = reinterpret_cast<Fn>(dlsym(handle, name));
  if (!fn) error = std::string("no ") + name;
  return fn != nullptr;
}

void Open(Capi& c) {
  const std::string name = CapiLibraryName();
  void* handle = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = dlerror();
    c.error = why ? why : name;
    return;
  }
  std::string error;
  // Each Bind runs before the "&& all" test, so every symbol is looked up even after one has
  // failed. With register and release both missing, the message ends in "no capi20_release".
  bool all = Bind(handle, "capi20_register", c.reg, error);
  all = Bind(handle, "capi20_release", c.release, error) && all;
  all = Bind(handle, "capi20_put_message", c.put, error) && all;
  all = Bind(handle, "capi20_get_message", c.get, error) && all;
  all = Bind(handle, "capi20_get_profile", c.profile, error) && all;
  all = Bind(handle, "capi20_isinstalled", c.installed, error) && all;
  all = Bind(handle, "capi20_waitformessage", c.wait, error) && all;
  if (!all) {
    // This also clears the pointers that were bound before the failure, so no half-bound library
    // can be called.
    c = {};  // a library that lacks an entry point is not used at all
    c.error = name + ": " + error;
    dlclose(handle);
    return;
  }
  c.bound = true;  // kept open for the rest of the process
}

}  // namespace

std::string CapiLibraryName() {
  const char* env = std::getenv("CTI_CAPI_LIB");
  return env && *env ? env : "libcapi20.so.3";
}

int CapiBind() {
  Capi& c = Lib();
  // The lock is held across Open, so threads that make their first call at the same time cause
  // only one dlopen.
  std::lock_guard lock(g_bindM);
  if (!c.tried) {
    Open(c);
    c.tried = true;
  }
  return c.bound ? 1 : 0;
}

bool CapiBound() { return CapiBind() == 1; }

std::string CapiBindError() {
  // CapiBind takes and releases the lock, and the error is then read under the lock again.
  CapiBind();
  std::lock_guard lock(g_bindM);
  return Lib().error;
}

void CapiForgetBindingForTests() {
  std::lock_guard lock(g_bindM);
  Lib() = {};
}

unsigned CapiRegister(unsigned maxLogicalConnection, unsigned maxBDataBlocks, unsigned maxBDataLen,
                      unsigned* applId) {
  if (!CapiBound()) return CAPI_NOT_INSTALLED;
  return Lib().reg(maxLogicalConnection, maxBDataBlocks, maxBDataLen, applId);
}

unsigned CapiRelease(unsigned applId) { return CapiBound() ? Lib().release(applId) : CAPI_NOT_INSTALLED; }

unsigned CapiPutMessage(unsigned applId, unsigned char* message) {
  return CapiBound() ? Lib().put(applId, message) : CAPI_NOT_INSTALLED;
}

unsigned CapiGetMessage(unsigned applId, unsigned char** message) {
  return CapiBound() ? Lib().get(applId, message) : CAPI_NOT_INSTALLED;
}

unsigned CapiWaitForMessage(unsigned applId, int ms) {
  if (!CapiBound()) return CAPI_NOT_INSTALLED;
  // A negative ms passes a null timeval. For example, ms = 1500 gives tv_sec 1 and tv_usec 500000.
  struct timeval tv;
  tv.tv_sec = ms / 1000;
  tv.tv_usec = (ms % 1000) * 1000;
  return Lib().wait(applId, ms < 0 ? nullptr : &tv);
}

unsigned CapiIsInstalled() { return CapiBound() ? Lib().installed() : CAPI_NOT_INSTALLED; }

unsigned CapiGetProfile(unsigned controller, unsigned char* buffer) {
  return CapiBound() ? Lib().profile(controller, buffer) : CAPI_NOT_INSTALLED;
}

}  // namespace plat
