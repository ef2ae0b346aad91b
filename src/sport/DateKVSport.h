#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <unicode/uversion.h>

#include "base/Date.h"

U_NAMESPACE_BEGIN
class Calendar;
U_NAMESPACE_END

// The sport calendar (what the platform's date category of the sport engine
// gives): an optional process-wide calendar identifier ("gregorian",
// "buddhist", "japanese", ...), the calendar cached per thread, and month
// arithmetic in it.

// The date moved by whole calendar months (negative moves back) in the sport
// calendar; the day is clamped to the target month's length.
base::Date kvSport_dateByAddingMonths(base::Date date, int64_t months);

// The calendar cached for the calling thread, made from the identifier (the
// default locale's calendar when none is set) on first use; its time zone is
// set to the local time zone at every call. Valid until the thread ends; use
// it on the calling thread only.
icu::Calendar& kvSport_currentCalendar();

// Read or replace the process-wide identifier (none: the current calendar).
std::optional<std::string> kvSport_defaultCalendarIdentifier();
void kvSport_setDefaultCalendarIdentifier(std::optional<std::string> identifier);
