#pragma once

#include <string>

// Minutes written as localised hours and minutes (table "Localizable"), for
// the sleep-time texts and the week histogram captions.

// "%d %@": the whole hours and "public_hours" from 120 minutes on, else
// "public_hour".
std::string hourStringFromMinutes(int minutes);
// "%02d %@": the minutes past the hour and "public_minutes" when more than
// one, else "public_minute".
std::string minuteStringFromMinutes(int minutes);
// "%@ %@": both of the above.
std::string hourMinuteStringFromMinutes(int minutes);
