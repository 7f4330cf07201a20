// What the pieces of the CAPI transport share among themselves.
#pragma once
#include <cstdint>

#include "exchange_link/cti_capi.h"
#include "platform/messages.h"

namespace cti::capi {

// A link block: length byte, escaped frame and checksum, end marker; at most 255 bytes.
inline constexpr int LINK_BLOCK_MAX = 255;

plat::HWND Window();

// The B-channel link: a fresh start for a new set of threads (dial or listen line), both
// machines idle after a registration, and its state.
void LinkOpen(bool listen);
void LinkIdle();
void LinkState(CtiCapiState& s);
// A new connection is up: no loss is reported on it yet.
void LinkConnected();
// The exchange ended the connection: the link is lost now (reported once).
void LinkLost();

// One message from the driver through the receive thread's table; length: the bytes the
// driver handed over (a DATA_B3_IND's data behind the message included).
void HandleMessage(const std::uint8_t* message, int length);

}  // namespace cti::capi
