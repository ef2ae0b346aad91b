#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/location/Location.h"

// Names any location as "city.district" for a block, with one geocoder made
// with the object and reused for each lookup (a lookup while another is in
// flight fails and calls nothing). A failed lookup, no placemark or a part
// missing calls no block. Debug builds write the placemark's parts to the
// console after the block; release builds keep whereabouts out of it. Main
// thread; the block runs on the main queue while the object lives.
class LocationGeocoder : public std::enable_shared_from_this<LocationGeocoder> {
 public:
  static constexpr const char* kFormat = "%@.%@";
  using Block = std::function<void(const std::string& place)>;

  static std::shared_ptr<LocationGeocoder> initWithBlock(Block block);

  void setLocationToGeocoder(const platform::location::Location& location);

 private:
  LocationGeocoder() = default;
  void geocoderSetup();
  void geocoded(const platform::location::Placemark& placemark);

  std::shared_ptr<platform::location::Geocoder> geocoder_;
  Block block_;
};
