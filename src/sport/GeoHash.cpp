/*
 * Converts positions to geohash texts and back by repeated halving. Both directions start from the
 * whole globe and must take the axes in the same order. Encoding records which half holds the
 * coordinate; decoding replays those choices and returns the cell that is left.
 */
#include "sport/GeoHash.h"

#include <algorithm>

namespace sport {

namespace {

// A character's position is its five-bit value, so the order matters: "b" is 10 and "s" is 24.
constexpr std::string_view kAlphabet = "0123456789bcdefghjkmnpqrstuvwxyz";

}  // namespace

std::string geohashEncode(double latitude, double longitude, size_t precision) {
  // Precision 0 becomes 1, so the result is never the empty text that decoding refuses.
  precision = std::clamp<size_t>(precision, 1, kGeoHashMaxLength);
  double latitudeRange[2] = {-90, 90};
  double longitudeRange[2] = {-180, 180};
  std::string hash;
  hash.reserve(precision);
  bool evenBit = true;  // longitude first
  int bit = 0;
  int value = 0;
  while (hash.size() < precision) {
    double* range = evenBit ? longitudeRange : latitudeRange;
    const double coordinate = evenBit ? longitude : latitude;
    const double mid = (range[0] + range[1]) / 2;
    value <<= 1;
    // A coordinate on the midpoint goes to the upper half: 0, 0 yields the bits 11000, which is
    // 24, so its hash starts with "s".
    if (coordinate >= mid) {
      value |= 1;
      range[0] = mid;
    } else {
      range[1] = mid;
    }
    evenBit = !evenBit;
    if (++bit == 5) {
      hash.push_back(kAlphabet[static_cast<size_t>(value)]);
      bit = 0;
      value = 0;
    }
  }
  return hash;
}

base::Result<GeoHashArea> geohashDecode(std::string_view hash) {
  if (hash.empty()) return base::Error{kGeoHashErrorDomain, 1, "empty geohash"};
  if (hash.size() > kGeoHashMaxLength) {
    return base::Error{kGeoHashErrorDomain, 2,
                       "geohash of " + std::to_string(hash.size()) + " characters, at most 22 resolve"};
  }
  GeoHashArea area{-90, 90, -180, 180};
  bool evenBit = true;
  for (size_t i = 0; i < hash.size(); ++i) {
    const size_t value = kAlphabet.find(hash[i]);
    if (value == std::string_view::npos) {
      return base::Error{kGeoHashErrorDomain, 3,
                         "geohash \"" + std::string(hash) + "\" has '" + std::string(1, hash[i]) + "' at " +
                             std::to_string(i) + ", outside the alphabet"};
    }
    // The highest bit comes first, as encoding shifted it in. "s" (11000) narrows both longitude
    // and latitude to 0..45.
    for (int shift = 4; shift >= 0; --shift) {
      const bool set = (value >> shift) & 1u;
      double& low = evenBit ? area.minLongitude : area.minLatitude;
      double& high = evenBit ? area.maxLongitude : area.maxLatitude;
      const double mid = (low + high) / 2;
      (set ? low : high) = mid;
      // The turn carries over between characters: five bits are an odd number, so the second
      // character starts with latitude.
      evenBit = !evenBit;
    }
  }
  return area;
}

}  // namespace sport
