/*
 * Decodes a sensor packet into its running index and signed samples, and judges whether one index
 * follows another.
 */
#include "screens/debug/GsensorNotification.h"

#include <string>

namespace {
constexpr const char* kErrorDomain = "screens.debug.gsensor";

// Low byte first: 0x34, 0x12 gives 0x1234. The caller must make sure that offset + 1 is inside the
// bytes.
uint16_t wordAt(const base::Bytes& bytes, size_t offset) {
  return static_cast<uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}
}  // namespace

base::Result<GsensorNotification> GsensorNotification::decode(const base::Bytes& bytes) {
  if (bytes.size() < kMinLength) {
    return base::Error{kErrorDomain, 1,
                       "a sensor notification of " + std::to_string(bytes.size()) + " bytes holds no sample"};
  }
  GsensorNotification out;
  out.index = wordAt(bytes, 0);
  // 14 bytes give two samples, at 2 and 8; with 15 the last byte is left over.
  for (size_t at = 2; at + kSampleLength <= bytes.size(); at += kSampleLength) {
    GsensorSample s;
    s.rawX = wordAt(bytes, at);
    s.rawY = wordAt(bytes, at + 2);
    s.rawZ = wordAt(bytes, at + 4);
    s.x = twelveBitValue(s.rawX);
    s.y = twelveBitValue(s.rawY);
    s.z = twelveBitValue(s.rawZ);
    out.samples.push_back(s);
  }
  return out;
}

int GsensorNotification::twelveBitValue(uint16_t word) {
  const int low = word & 0x0FFF;
  // Bit 11 is the sign: 0x7FF stays 2047, 0x800 becomes -2048 and 0xFFF becomes -1.
  return low >= 0x800 ? low - 0x1000 : low;
}

bool GsensorNotification::isContinuous(uint16_t index, int64_t last) {
  if (index == kErrorIndex) return false;
  if (index == 0) return last == kLastIndex;
  return static_cast<int64_t>(index) == last + 1;
}
