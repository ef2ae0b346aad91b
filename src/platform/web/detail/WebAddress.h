#pragma once

#include <string>
#include <string_view>

namespace platform::web::detail {

// Addresses as a page refers to them (RFC 3986 reference resolution).

// `reference` made absolute against `base`: a reference with a scheme as it
// is (dot segments removed), "//host/..." on the base's scheme, "/path" on
// the base's origin, "?query" and "#fragment" on the base's path, anything
// else relative to the base's folder. Without a base that has a scheme and a
// hierarchy ("about:blank" has none), the reference as given.
std::string resolveAddress(std::string_view base, std::string_view reference);

// The scheme in lower case ("" for none).
std::string schemeOf(std::string_view address);

// "scheme://authority" of an absolute address ("" for none), in lower case.
std::string originOf(std::string_view address);

}  // namespace platform::web::detail
