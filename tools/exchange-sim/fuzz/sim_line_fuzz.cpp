// Bytes from the program's side of the line into the simulated exchange's serial receiver and
// sender. The first byte chooses raw bytes, or chunks the harness wraps into well-formed line
// frames (E2, escaped frame and checksum, E8, then E3 and E4 for the exchange's own sender), so
// that runs reach the exchange behind the line as well as the line's own states.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "exchange_sim/exchange.h"
#include "exchange_sim/serial_face.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  sim::Exchange ex;
  ex.SetStrictSessions(data[0] & 2);
  sim::SerialFace face(ex);
  std::vector<std::uint8_t> line;
  int frames = 0;
  if (data[0] & 1) {
    std::size_t pos = 1;
    while (pos < size) {
      std::size_t len = data[pos++] % 250 + 1u;
      if (len > size - pos) len = size - pos;
      sim::Frame f;
      f.push_back(static_cast<std::uint8_t>(len));
      f.insert(f.end(), data + pos, data + pos + len);
      pos += len;
      if (f.size() > 2) {
        f[1] = 0xAA;
        f[2] = 0xE0;
      }
      line.push_back(0xE2);
      std::vector<std::uint8_t> wire = sim::EncodeLineFrame(f);
      line.insert(line.end(), wire.begin(), wire.end());
      line.push_back(0xE3);
      line.push_back(0xE4);
      ++frames;
    }
  } else {
    line.assign(data + 1, data + size);
  }
  // In pieces, as a reader thread hands them over.
  std::size_t at = 0;
  while (at < line.size()) {
    std::size_t n = line.size() - at < 80 ? line.size() - at : 80;
    for (std::uint8_t b : face.HandleLineBytes(line.data() + at, n))
      if ((b & 0xF0) == 0xE0 && b > 0xE8) std::abort();  // a control byte the line does not know
    at += n;
  }
  const sim::SerialFaceStats st = face.Stats();
  if (st.bytesIn != static_cast<int>(line.size())) std::abort();
  int ends = 0;
  for (std::uint8_t b : line) ends += b == 0xE8;
  if (st.framesIn + st.duplicatesIn + st.rejectedIn > ends) std::abort();
  if ((data[0] & 1) && st.framesIn + st.duplicatesIn + st.rejectedIn != frames) std::abort();
  // Frames the exchange refuses (too short, not AA E0) never reach its log.
  if (ex.ReceivedCount() > static_cast<std::uint64_t>(st.framesIn)) std::abort();
  return 0;
}
