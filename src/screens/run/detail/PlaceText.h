#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/location/Location.h"

namespace screens::run::detail {

// The place text of a placemark: its area part, then its sub-locality, put
// together by `format` ("%@%@" or "%@.%@"). The area part is the
// administrative area when that is a non-empty text found in the locality
// (a municipality named like its province shows once), else the locality
// when it is not empty, else a non-empty administrative area, else the
// locality as it is. None when the chosen part or the sub-locality is
// absent; a present text is kept whatever it holds.
std::optional<std::string> placeText(const platform::location::Placemark& placemark, std::string_view format);

}  // namespace screens::run::detail
