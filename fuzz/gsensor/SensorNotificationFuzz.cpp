// Feeds arbitrary bytes to the band's sensor notification decoder: short
// input is refused, anything else yields one sample per whole 6-byte group,
// each axis within the 12-bit range and equal to its word's low 12 bits.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <utility>

#include "screens/debug/GsensorNotification.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  base::Bytes bytes(data, data + size);
  auto decoded = GsensorNotification::decode(bytes);
  if (size < GsensorNotification::kMinLength) {
    if (decoded.ok()) std::abort();
    return 0;
  }
  if (!decoded.ok()) std::abort();
  if (decoded->samples.size() != (size - 2) / GsensorNotification::kSampleLength) std::abort();
  for (const GsensorSample& s : decoded->samples) {
    for (auto [value, word] : {std::pair{s.x, s.rawX}, std::pair{s.y, s.rawY}, std::pair{s.z, s.rawZ}}) {
      if (value < -2048 || value > 2047 || (value & 0x0FFF) != (word & 0x0FFF)) std::abort();
    }
  }
  if (decoded->index != (bytes[0] | (bytes[1] << 8))) std::abort();
  return 0;
}
