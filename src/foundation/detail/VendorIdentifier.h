#pragma once

#include <optional>
#include <string>

namespace foundation::detail {

// The platform's identifier for the vendor: an upper-case UUID text, the same
// for the life of the install (kept in the library folder); nothing when it
// cannot be kept.
std::optional<std::string> identifierForVendor();

}  // namespace foundation::detail
