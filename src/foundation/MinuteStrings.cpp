/*
 * Splits a minute count into hours and a remainder and puts a localised unit word after each.
 */
#include "foundation/MinuteStrings.h"

#include "base/Format.h"
#include "base/Localization.h"

std::string hourStringFromMinutes(int minutes) {
  // Whole hours decide the word: 119 minutes show 1 and stay singular, 120 show 2.
  const char* key = minutes >= 120 ? "public_hours" : "public_hour";
  return base::stringWithFormat("%d %@", minutes / 60, base::localized(key, "Localizable"));
}

std::string minuteStringFromMinutes(int minutes) {
  const int rest = minutes % 60;
  const char* key = rest > 1 ? "public_minutes" : "public_minute";
  return base::stringWithFormat("%02d %@", rest, base::localized(key, "Localizable"));
}

std::string hourMinuteStringFromMinutes(int minutes) {
  return base::stringWithFormat("%@ %@", hourStringFromMinutes(minutes), minuteStringFromMinutes(minutes));
}
