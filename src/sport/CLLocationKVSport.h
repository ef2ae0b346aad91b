#pragma once

#include <functional>
#include <string>

#include "platform/location/Location.h"

// What the sport engine adds to a location: its geohash and the text of the
// place it lies in.

// The 12-character geohash of the location's coordinate.
std::string kvSport_GeoHash(const platform::location::Location& location);

// The place text of a placemark: its country (or ""), then "," and each of
// locality, sub-locality, thoroughfare and sub-thoroughfare that is not empty.
std::string kvSport_PlaceText(const platform::location::Placemark& placemark);

// Reverse-geocodes the location with one shared geocoder (made on first use
// from the phone's location services, dropped after each answer) and hands
// the first placemark's place text to `handler` on the main queue. While the
// shared geocoder is busy the request is ignored; on failure, or with no
// placemark, the handler is never called. Main thread only.
void kvSport_GeocoderCompletionHandler(const platform::location::Location& location,
                                       std::function<void(const std::string& place)> handler);
