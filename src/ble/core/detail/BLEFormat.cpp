#include "ble/core/detail/BLEFormat.h"

#include <cstdio>

namespace blecore::detail {

std::string bytesDescription(const base::Bytes& bytes) {
  std::string out = "<";
  char buf[4];
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i > 0 && i % 4 == 0) out.push_back(' ');
    std::snprintf(buf, sizeof buf, "%02x", bytes[i]);
    out += buf;
  }
  out.push_back('>');
  return out;
}

std::string errorDescription(const std::optional<base::Error>& error) {
  return error ? error->toString() : std::string("(null)");
}

}  // namespace blecore::detail
