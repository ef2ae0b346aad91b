#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "base/Result.h"
#include "sport/Coordinate2D.h"

namespace sport {

// The cell of the earth a geohash names.
struct GeoHashArea {
  double minLatitude = 0;
  double maxLatitude = 0;
  double minLongitude = 0;
  double maxLongitude = 0;

  Coordinate2D center() const { return {(minLatitude + maxLatitude) / 2, (minLongitude + maxLongitude) / 2}; }
  bool contains(Coordinate2D c) const {
    return c.latitude >= minLatitude && c.latitude <= maxLatitude && c.longitude >= minLongitude &&
           c.longitude <= maxLongitude;
  }
  bool operator==(const GeoHashArea&) const = default;
};

inline constexpr size_t kGeoHashMaxLength = 22;  // as fine as a double resolves
inline constexpr const char* kGeoHashErrorDomain = "sport.geohash";

// The standard geohash of a position: bits alternate longitude and latitude,
// five bits a character of "0123456789bcdefghjkmnpqrstuvwxyz". Coordinates
// beyond the globe fall in its edge cells (181, 181 gives all "z"); a NaN
// falls in the first cell. Precision is clamped to 1..22.
std::string geohashEncode(double latitude, double longitude, size_t precision = 12);

// The cell a hash names. Fails, naming the character, for an empty hash, a
// hash longer than 22 characters or a character outside the alphabet
// (upper-case letters included).
base::Result<GeoHashArea> geohashDecode(std::string_view hash);

}  // namespace sport
