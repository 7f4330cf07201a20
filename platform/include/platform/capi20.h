// The CAPI 2.0 library of the ISDN card, bound at run time so that the programs run without
// it. The library is named by CTI_CAPI_LIB (a file name searched as the dynamic loader does,
// or a path); without it, Debian's libcapi20.so.3. It is opened at most once per process and
// its seven entry points are bound by name; every call returns CAPI_NOT_INSTALLED while the
// library is not bound.
//
// The Linux library differs from the Windows one: registration takes no message-buffer size,
// the wait takes a time-out, and a DATA_B3 message carries its data behind the message (its
// 64-bit data field points there on a 64-bit system).
#pragma once
#include <cstdint>
#include <string>

namespace plat {

inline constexpr unsigned CAPI_NOT_INSTALLED = 0x1009;
inline constexpr unsigned CAPI_ILLEGAL_APPL_ID = 0x1101;
inline constexpr unsigned CAPI_RECEIVE_QUEUE_EMPTY = 0x1104;

// The library file CTI_CAPI_LIB names, or the default.
std::string CapiLibraryName();

// Opens the library (once; later calls give the first result): 1 when all seven entry points
// were found. A library that lacks one stays unbound.
int CapiBind();
bool CapiBound();
// Why the library could not be bound (empty when it was, or was never tried).
std::string CapiBindError();
// Tests only: the next CapiBind opens CTI_CAPI_LIB afresh (the old library stays loaded).
void CapiForgetBindingForTests();

unsigned CapiRegister(unsigned maxLogicalConnection, unsigned maxBDataBlocks, unsigned maxBDataLen,
                      unsigned* applId);
unsigned CapiRelease(unsigned applId);
unsigned CapiPutMessage(unsigned applId, unsigned char* message);
// The message stays the library's until the next call for this application.
unsigned CapiGetMessage(unsigned applId, unsigned char** message);
// Waits up to ms milliseconds for a message; CAPI_RECEIVE_QUEUE_EMPTY on the time-out.
unsigned CapiWaitForMessage(unsigned applId, int ms);
unsigned CapiIsInstalled();
// Bound like the others; the programs never ask for the profile.
unsigned CapiGetProfile(unsigned controller, unsigned char* buffer);

}  // namespace plat
