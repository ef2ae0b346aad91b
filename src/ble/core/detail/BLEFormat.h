#pragma once

#include <optional>
#include <string>

#include "base/Bytes.h"
#include "base/Error.h"

namespace blecore::detail {

// Bytes as the platform prints data: "<0a0b0c0d 0e>" (lower-case, a blank
// after every four bytes).
std::string bytesDescription(const base::Bytes& bytes);
// An error's text, or "(null)" for none.
std::string errorDescription(const std::optional<base::Error>& error);

}  // namespace blecore::detail
