#pragma once

#include <optional>
#include <string>

#include "foundation/StoreCoder.h"

namespace discovery::detail {

// A text that is nothing stays out of the archive.
inline void encodeText(foundation::StoreCoder& coder, const std::optional<std::string>& text, const char* key) {
  if (text) coder.encodeString(*text, key);
}

}  // namespace discovery::detail
