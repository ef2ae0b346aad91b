/*
 * Turns a location into a short place text and hands it to the stored block. The geocoder's answer
 * passes from the lookup's callback to geocoded, which formats the first placemark. Both the
 * geocoder and the block are in place before a caller gets the object.
 */
#include "screens/run/LocationGeocoder.h"

#include <vector>

#include "base/Format.h"
#include "platform/Console.h"
#include "screens/run/detail/PlaceText.h"

namespace {

#ifdef NDEBUG
constexpr bool kWritesPlacemarks = false;
#else
constexpr bool kWritesPlacemarks = true;
#endif

}  // namespace

std::shared_ptr<LocationGeocoder> LocationGeocoder::initWithBlock(Block block) {
  std::shared_ptr<LocationGeocoder> made(new LocationGeocoder());
  made->geocoderSetup();
  made->block_ = std::move(block);
  return made;
}

void LocationGeocoder::geocoderSetup() { geocoder_ = platform::location::LocationServices::device()->makeGeocoder(); }

void LocationGeocoder::setLocationToGeocoder(const platform::location::Location& location) {
  // The callback holds a weak reference, so a pending lookup doesn't keep the object alive, and an
  // answer arriving after its release is dropped.
  std::weak_ptr<LocationGeocoder> weak = weak_from_this();
  geocoder_->reverseGeocodeLocation(location, [weak](const std::vector<platform::location::Placemark>& placemarks,
                                                     const std::optional<base::Error>&) {
    auto self = weak.lock();
    // The error isn't examined: an empty list alone ends a failed lookup.
    if (!self || placemarks.empty()) return;
    self->geocoded(placemarks.front());
  });
}

void LocationGeocoder::geocoded(const platform::location::Placemark& placemark) {
  std::optional<std::string> text = screens::run::detail::placeText(placemark, kFormat);
  // Without a text the console lines are skipped too, not just the block.
  if (!text) return;
  if (block_) block_(*text);
  if constexpr (kWritesPlacemarks) {
    // A part the placemark lacks is written as "(null)".
    const auto line = [](const char* format, const std::optional<std::string>& part) {
      platform::Console::write(base::stringWithFormat(format, part ? *part : std::string("(null)")));
    };
    line("placemarkadministrativeArea -- %@", placemark.administrativeArea);
    line("placemarkname -- %@", placemark.name);
    line("placemarkthoroughfare -- %@", placemark.thoroughfare);
    line("placemarksubThoroughfare -- %@", placemark.subThoroughfare);
    line("placemarklocality -- %@", placemark.locality);
    line("placemarksubLocality -- %@", placemark.subLocality);
    line("placemarksubAdministrativeArea -- %@", placemark.subAdministrativeArea);
  }
}
