/*
 * Supplies the parts of the field codec that need no template: text forms for texts, maps and
 * lists, the size check before writing, and the error for an archive entry of the wrong kind.
 */
#include "pushproto/detail/WireReference.h"

#include <limits>

#include <thrift/protocol/TProtocolException.h>

namespace pushproto::detail {

std::string quoted(const Text& text) { return "\"" + (text ? *text : std::string("(null)")) + "\""; }

// Two entries give {a = 1; b = 2}, in the map's own order; an empty map gives {}.
std::string mapText(const StringMap& map) {
  std::string out = "{";
  bool first = true;
  for (const auto& [key, value] : map) {
    if (!first) out += "; ";
    first = false;
    out += key + " = " + value;
  }
  return out + "}";
}

std::string listText(const StringList& list) {
  std::string out = "(";
  for (size_t i = 0; i < list.size(); ++i) {
    if (i > 0) out += ", ";
    out += list[i];
  }
  return out + ")";
}

// A size of 2147483647 passes, 2147483648 raises the error. It must run before anything of the
// value is written.
void checkWritableSize(size_t size, const char* what) {
  if (size > static_cast<size_t>(std::numeric_limits<int32_t>::max())) {
    throw tp::TProtocolException(
        tp::TProtocolException::SIZE_LIMIT,
        std::string(what) + " of size " + std::to_string(size) + " exceeds the binary protocol's signed 32-bit limit");
  }
}

uint32_t writeText(TProtocol* p, const std::string& text) {
  checkWritableSize(text.size(), "text");
  return p->writeString(text);
}

base::Error archiveError(const char* key, const char* wanted) {
  return base::Error{"KeyedArchive", 2, std::string("key \"") + key + "\" does not hold a " + wanted};
}

}  // namespace pushproto::detail
