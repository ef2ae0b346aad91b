/*
 * Starts one reverse geocoding for a location and keeps the text made from its first placemark.
 */
#include "screens/run/KVRealPlace.h"

#include <vector>

#include "screens/run/detail/PlaceText.h"

std::shared_ptr<KVRealPlace> KVRealPlace::initWithLocation(const platform::location::Location& location) {
  // The lookup calls shared_from_this, so a shared_ptr must own the object before it starts; a
  // constructor could not do this.
  std::shared_ptr<KVRealPlace> place(new KVRealPlace());
  place->realPlaceFrom(location);
  return place;
}

void KVRealPlace::realPlaceFrom(const platform::location::Location& location) {
  std::shared_ptr<platform::location::Geocoder> geocoder =
      platform::location::LocationServices::device()->makeGeocoder();
  // Capturing the geocoder keeps it alive until the answer arrives.
  geocoder->reverseGeocodeLocation(
      location, [self = shared_from_this(), geocoder](const std::vector<platform::location::Placemark>& placemarks,
                                                      const std::optional<base::Error>&) {
        if (placemarks.empty()) return;
        std::optional<std::string> text = screens::run::detail::placeText(placemarks.front(), kFormat);
        if (text) self->locationStr_ = std::move(text);
      });
}
