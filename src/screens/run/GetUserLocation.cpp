/*
 * Turns one location fix into a place text. A start clears the flag, the first delivery that holds
 * a fix sets it and passes that fix to the geocoder, and the geocoder's answer goes on to the
 * block.
 */
#include "screens/run/GetUserLocation.h"

std::shared_ptr<GetUserLocation> GetUserLocation::initWithBlock(Block block) {
  std::shared_ptr<GetUserLocation> made(new GetUserLocation());
  // weak_from_this() is empty until a shared_ptr owns the object, so both setups run here and not
  // in the constructor.
  made->locationManagerSetup();
  made->locationGeocoderSetup();
  made->block_ = std::move(block);
  return made;
}

void GetUserLocation::locationManagerSetup() {
  locationManager_ = platform::location::LocationServices::device()->makeLocationManager();
  locationManager_->setDelegate(weak_from_this());
}

void GetUserLocation::locationGeocoderSetup() {
  std::weak_ptr<GetUserLocation> weak = weak_from_this();
  locationGeocoder_ = LocationGeocoder::initWithBlock([weak](const std::string& place) {
    auto self = weak.lock();
    if (self && self->block_) self->block_(place);
  });
}

void GetUserLocation::locationManagerStartUpdatingLocation() {
  if (!platform::location::LocationServices::device()->locationServicesEnabled()) return;
  located_ = false;
  locationManager_->startUpdatingLocation();
}

void GetUserLocation::locationManagerDidUpdateLocations(platform::location::LocationManager& manager,
                                                        const std::vector<platform::location::Location>& locations) {
  manager.stopUpdatingLocation();
  // The flag drops a delivery that still arrives after the stop.
  if (located_ || locations.empty()) return;
  located_ = true;
  locationGeocoder_->setLocationToGeocoder(locations.front());
}
