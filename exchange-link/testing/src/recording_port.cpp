/*
 * Implements the engine's port as plain recording: bytes and notices go into vectors, buffers are
 * counted in buffersInUse, and timers are never run.
 */
#include "exchange_link_testing/recording_port.h"

#include <cstdio>
#include <cstdlib>

namespace linktest {

RecordingPort::~RecordingPort() = default;

std::string RecordingPort::TakeTrace() {
  std::string t;
  t.swap(trace);
  return t;
}

void RecordingPort::SendByte(unsigned char b) {
  sent.push_back(b);
  if (!tracing) return;
  char t[4];
  std::snprintf(t, sizeof t, "%02X", b);
  if (!trace.empty()) trace += ' ';
  trace += t;
}

// Ignores the id and the delay; each start returns the next generation: 1, 2, 3 and so on.
std::uint64_t RecordingPort::StartTimer(int, std::int64_t) { return nextGeneration++; }
void RecordingPort::StopTimer(int) {}

unsigned char* RecordingPort::AllocBuffer() {
  auto* b = static_cast<unsigned char*>(std::calloc(cti::LinkEngine::kBufferSize, 1));
  // Only a buffer that was actually allocated is counted.
  if (b) ++buffersInUse;
  return b;
}

void RecordingPort::FreeBuffer(unsigned char* buffer) {
  if (!buffer) return;
  --buffersInUse;
  std::free(buffer);
}

void RecordingPort::Deliver(unsigned char* buffer, int length) {
  ++deliveredCount;
  // Copies length bytes starting at byte 1, skipping byte 0, then frees the buffer, so
  // buffersInUse goes back down.
  if (keepDelivered) delivered.emplace_back(buffer + 1, buffer + 1 + length);
  FreeBuffer(buffer);
}

void RecordingPort::Notify(int what) { notified.push_back(what); }

void RecordingPort::StateChanged(const char* machine, const char* from, const char* to) {
  if (!tracing) return;
  if (!trace.empty()) trace += ' ';
  trace += std::string("[") + machine + ' ' + from + "->" + to + ']';
}

}  // namespace linktest
