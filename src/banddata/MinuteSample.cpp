#include "banddata/MinuteSample.h"

#include "base/Calendar.h"
#include "base/Format.h"
#include "platform/Clock.h"

namespace banddata {

namespace {
constexpr const char* kErrorDomain = "banddata.day";

// Day keys are made for every query and row; an ICU date format per call
// costs more than the query itself, so the fixed "yyyy-MM-dd" form is
// written and read here over the calendar's components.
bool digits(const std::string& text, size_t from, size_t count, int& value) {
  value = 0;
  for (size_t i = from; i < from + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    value = value * 10 + (text[i] - '0');
  }
  return true;
}
}  // namespace

std::string dayText(base::Date date) {
  base::DateComponents c = base::Calendar::components(date);
  return base::stringWithFormat("%04d-%02d-%02d", c.year, c.month, c.day);
}

base::Result<base::Date> dayFromText(const std::string& text) {
  base::DateComponents c;
  bool ok = text.size() == 10 && text[4] == '-' && text[7] == '-' && digits(text, 0, 4, c.year) &&
            digits(text, 5, 2, c.month) && digits(text, 8, 2, c.day);
  if (ok) {
    base::Result<base::Date> day = base::Calendar::dateFromComponents(c);
    if (day.ok()) return day;
  }
  return base::Error{kErrorDomain, 1, base::stringWithFormat("\"%@\" is no day of the form yyyy-MM-dd", text)};
}

bool isToday(base::Date date) { return dayText(date) == dayText(platform::Clock::current().now()); }

}  // namespace banddata
