/*
 * Turns a location into a geohash or, by an asynchronous lookup, into a readable place text. The
 * geocoder sits in shared state while its lookup runs, and its busy flag decides whether another
 * request may start. The completion drops it, then passes the place on.
 */
#include "sport/CLLocationKVSport.h"

#include <memory>

#include "base/SharedInstance.h"
#include "sport/GeoHash.h"

namespace {

// Main thread only, like every caller. Forgotten with the other shared state,
// so a lookup left unanswered cannot hold off the next one for good.
std::shared_ptr<platform::location::Geocoder>& sharedGeocoder() {
  // The hook empties the pointer but leaves its holder in place, so the next request simply makes
  // a new geocoder.
  static auto* geocoder =
      base::withResetHook(new std::shared_ptr<platform::location::Geocoder>(), [] { sharedGeocoder().reset(); });
  return *geocoder;
}

}  // namespace

std::string kvSport_GeoHash(const platform::location::Location& location) {
  return sport::geohashEncode(location.coordinate.latitude, location.coordinate.longitude, 12);
}

std::string kvSport_PlaceText(const platform::location::Placemark& placemark) {
  std::string text = placemark.country.value_or("");
  for (const std::optional<std::string>* part :
       {&placemark.locality, &placemark.subLocality, &placemark.thoroughfare, &placemark.subThoroughfare}) {
    // The comma is added with the part, so an empty one leaves no gap: country "A", locality "B",
    // no sub-locality and thoroughfare "C" give "A,B,C".
    if (part->has_value() && !(*part)->empty()) text += "," + **part;
  }
  return text;
}

void kvSport_GeocoderCompletionHandler(const platform::location::Location& location,
                                       std::function<void(const std::string& place)> handler) {
  std::shared_ptr<platform::location::Geocoder>& geocoder = sharedGeocoder();
  if (!geocoder) geocoder = platform::location::LocationServices::device()->makeGeocoder();
  if (geocoder->isGeocoding()) return;
  geocoder->reverseGeocodeLocation(
      location, [handler = std::move(handler)](const std::vector<platform::location::Placemark>& placemarks,
                                               const std::optional<base::Error>& error) {
        // Dropped before the early return, so a failed lookup frees the way too, and before the
        // handler runs, so the handler can itself start the next lookup.
        sharedGeocoder().reset();
        if (error || placemarks.empty() || !handler) return;
        handler(kvSport_PlaceText(placemarks.front()));
      });
}
