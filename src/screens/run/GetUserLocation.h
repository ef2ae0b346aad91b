#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/location/Location.h"
#include "screens/run/LocationGeocoder.h"

// One fix of the phone's current location, named through LocationGeocoder
// for a block. It asks for no permission: without one, or with location
// services off, the block is never called. Per start, the first delivered
// fixes stop the updates and only the first of them is named. Main thread.
class GetUserLocation : public platform::location::LocationManagerDelegate,
                        public std::enable_shared_from_this<GetUserLocation> {
 public:
  using Block = LocationGeocoder::Block;

  static std::shared_ptr<GetUserLocation> initWithBlock(Block block);

  // Starts the updates when location services are on; otherwise nothing.
  void locationManagerStartUpdatingLocation();

  void locationManagerDidUpdateLocations(platform::location::LocationManager& manager,
                                         const std::vector<platform::location::Location>& locations) override;

 private:
  GetUserLocation() = default;
  void locationManagerSetup();
  void locationGeocoderSetup();

  std::shared_ptr<platform::location::LocationManager> locationManager_;
  std::shared_ptr<LocationGeocoder> locationGeocoder_;
  Block block_;
  bool located_ = false;
};
