#include "platform/location/Location.h"

#include "base/SharedInstance.h"
#include "platform/location/SimulatedLocation.h"

namespace platform::location {

LocationManagerDelegate::~LocationManagerDelegate() = default;
void LocationManagerDelegate::locationManagerDidUpdateLocations(LocationManager&, const std::vector<Location>&) {}
void LocationManagerDelegate::locationManagerDidFailWithError(LocationManager&, const base::Error&) {}
void LocationManagerDelegate::locationManagerDidChangeAuthorizationStatus(LocationManager&, AuthorizationStatus) {}

LocationManager::~LocationManager() = default;
Geocoder::~Geocoder() = default;
LocationServices::~LocationServices() = default;

namespace {

// Forgotten between tests like every shared instance: a run's steps or
// fixes in one test are not the next one's.
base::SharedInstance<LocationServices>& deviceSlot() {
  static auto* slot = new base::SharedInstance<LocationServices>([] { return SimulatedLocationServices::create(); });
  return *slot;
}

}  // namespace

std::shared_ptr<LocationServices> LocationServices::device() { return deviceSlot().get(); }

void LocationServices::install(std::shared_ptr<LocationServices> services) { deviceSlot().set(std::move(services)); }

}  // namespace platform::location
