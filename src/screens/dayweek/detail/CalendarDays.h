#pragma once

#include "platform/ui/Color.h"

class KVCalendarDayView;

// How the detail screens' calendars draw a day.
namespace screens::dayweek {

struct DayLook {
  platform::ui::Color text = platform::ui::Color::black();
  bool ring = false;
  bool dot = false;
};

// Days outside the account's days.
inline constexpr platform::ui::Color kOutsideDayColor = platform::ui::Color::lightGray();

// The selection background hidden, the number in its colour, the ring and
// the dot shown as asked; the ring's value set in any case.
void applyDayLook(KVCalendarDayView& day, const DayLook& look, float ring);

}  // namespace screens::dayweek
