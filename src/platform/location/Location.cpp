#include "platform/location/Location.h"

#include <mutex>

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

std::mutex gDeviceMutex;  // guards gDevice
std::shared_ptr<LocationServices> gDevice;

}  // namespace

std::shared_ptr<LocationServices> LocationServices::device() {
  std::lock_guard lock(gDeviceMutex);
  if (!gDevice) gDevice = SimulatedLocationServices::create();
  return gDevice;
}

void LocationServices::install(std::shared_ptr<LocationServices> services) {
  std::lock_guard lock(gDeviceMutex);
  gDevice = std::move(services);
}

}  // namespace platform::location
