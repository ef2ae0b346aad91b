#include "banddata/MinuteSample.h"

#include <map>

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

// The answers remembered for this thread's open memos.
struct Memo {
  int scopes = 0;
  std::map<double, std::string> texts;
  std::map<std::string, base::Date> days;
};
thread_local Memo memo;

std::string computeDayText(base::Date date) {
  base::DateComponents c = base::Calendar::components(date);
  // What "%04d-%02d-%02d" prints, without the format, for the years a
  // calendar day of ours has.
  if (c.year < 0 || c.year > 9999 || c.month < 1 || c.month > 12 || c.day < 1 || c.day > 31) {
    return base::stringWithFormat("%04d-%02d-%02d", c.year, c.month, c.day);
  }
  auto digit = [](int value) { return static_cast<char>('0' + value % 10); };
  return std::string{digit(c.year / 1000),
                     digit(c.year / 100),
                     digit(c.year / 10),
                     digit(c.year),
                     '-',
                     digit(c.month / 10),
                     digit(c.month),
                     '-',
                     digit(c.day / 10),
                     digit(c.day)};
}

base::Result<base::Date> computeDayFromText(const std::string& text);
}  // namespace

DayTextMemo::DayTextMemo() { ++memo.scopes; }

DayTextMemo::~DayTextMemo() {
  if (--memo.scopes > 0) return;
  memo.texts.clear();
  memo.days.clear();
}

std::string dayText(base::Date date) {
  if (memo.scopes == 0) return computeDayText(date);
  auto it = memo.texts.find(date.timeIntervalSince1970());
  if (it == memo.texts.end()) it = memo.texts.emplace(date.timeIntervalSince1970(), computeDayText(date)).first;
  return it->second;
}

base::Result<base::Date> dayFromText(const std::string& text) {
  if (memo.scopes == 0) return computeDayFromText(text);
  auto it = memo.days.find(text);
  if (it != memo.days.end()) return it->second;
  base::Result<base::Date> day = computeDayFromText(text);
  if (day.ok()) memo.days.emplace(text, day.value());
  return day;
}

namespace {
base::Result<base::Date> computeDayFromText(const std::string& text) {
  base::DateComponents c;
  bool ok = text.size() == 10 && text[4] == '-' && text[7] == '-' && digits(text, 0, 4, c.year) &&
            digits(text, 5, 2, c.month) && digits(text, 8, 2, c.day);
  if (ok) {
    base::Result<base::Date> day = base::Calendar::dateFromComponents(c);
    if (day.ok()) return day;
  }
  return base::Error{kErrorDomain, 1, base::stringWithFormat("\"%@\" is no day of the form yyyy-MM-dd", text)};
}
}  // namespace

bool isToday(base::Date date) { return dayText(date) == dayText(platform::Clock::current().now()); }

}  // namespace banddata
