#pragma once

namespace sport::detail {

// A position is a valid fix when its latitude lies within -90..90 and its
// longitude within -180..180, bounds included; the lost-signal marker 181,181
// and NaN never are.
inline bool isValidCoordinate(double latitude, double longitude) {
  return latitude >= -90 && latitude <= 90 && longitude >= -180 && longitude <= 180;
}

}  // namespace sport::detail
