#include "sport/CLLocationKVSport.h"

#include <memory>

#include "sport/GeoHash.h"

namespace {

// Main thread only, like every caller.
std::shared_ptr<platform::location::Geocoder> gSharedGeocoder;

}  // namespace

std::string kvSport_GeoHash(const platform::location::Location& location) {
  return sport::geohashEncode(location.coordinate.latitude, location.coordinate.longitude, 12);
}

std::string kvSport_PlaceText(const platform::location::Placemark& placemark) {
  std::string text = placemark.country;
  for (const std::string* part :
       {&placemark.locality, &placemark.subLocality, &placemark.thoroughfare, &placemark.subThoroughfare}) {
    if (!part->empty()) text += "," + *part;
  }
  return text;
}

void kvSport_GeocoderCompletionHandler(const platform::location::Location& location,
                                       std::function<void(const std::string& place)> handler) {
  if (!gSharedGeocoder) gSharedGeocoder = platform::location::LocationServices::device()->makeGeocoder();
  if (gSharedGeocoder->isGeocoding()) return;
  gSharedGeocoder->reverseGeocodeLocation(
      location, [handler = std::move(handler)](const std::vector<platform::location::Placemark>& placemarks,
                                               const std::optional<base::Error>& error) {
        gSharedGeocoder.reset();
        if (error || placemarks.empty() || !handler) return;
        handler(kvSport_PlaceText(placemarks.front()));
      });
}
