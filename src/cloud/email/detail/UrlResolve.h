#pragma once

#include <string>

namespace cloud::detail {

// `reference` resolved against the absolute `base` by the rules of RFC 3986,
// section 5.2 (dot segments removed), as absolute text. A base without a scheme
// gives the reference as it is.
std::string resolveReference(const std::string& base, const std::string& reference);

}  // namespace cloud::detail
