/*
 * Shows a date, a time or a countdown length on a set of wheels and turns wheel movements back
 * into a value. The mode and the locale choose the list parts_, whose index is the wheel's
 * component number; rows, rowFor and title translate between a part and its rows. A turn goes from
 * WheelSource to turned, which builds a complete value, and on to userPickDate, which fits it,
 * moves the wheels to the result and sends the value-changed event. Setters called from code fit
 * and show the value in the same way but send no event.
 */
#include "platform/ui/DatePicker.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "base/Calendar.h"
#include "platform/Clock.h"
#include "platform/ui/PickerView.h"

namespace platform::ui {

namespace {

// The day wheel of a date and time reaches a year either way.
constexpr long kDaysAround = 365;
constexpr int kFirstYear = 1900;
constexpr int kLastYear = 2100;

base::DateComponents componentsOf(double date) { return base::Calendar::components(base::Date{date}); }

// How the locale writes a time: with the half of the day ("6:45 AM"), the
// half before it ("上午6:45"), or on a clock of 24 hours ("06:45").
enum class TimeStyle { hours24, halfAfter, halfFirst };
// Found by formatting 6:45 in the morning and looking for the AM symbol: absent means 24 hours, at
// position 0 means it comes first. A failed conversion falls back to 24 hours.
TimeStyle localeTimeStyle() {
  const auto morning = base::Calendar::dateFromComponents({2001, 2, 3, 6, 45, 0, 0, 0});
  if (!morning.ok()) return TimeStyle::hours24;
  const std::string text = base::Calendar::shortTimeString(morning.value());
  const size_t half = text.find(base::Calendar::amSymbol());
  if (half == std::string::npos) return TimeStyle::hours24;
  return half == 0 ? TimeStyle::halfFirst : TimeStyle::halfAfter;
}

// Whether the locale writes the year first ("2001/2/3").
bool yearFirst() {
  const auto day = base::Calendar::dateFromComponents({2001, 2, 3, 12, 0, 0, 0, 0});
  if (!day.ok()) return false;
  const std::string text = base::Calendar::shortDateString(day.value());
  // The month and day of the sample are 2 and 3, so a leading 01 can only be a year written with
  // two digits.
  return text.rfind("2001", 0) == 0 || text.rfind("01", 0) == 0;
}

}  // namespace

enum class DatePicker::Part { dayAround, month, day, year, hour, hour24, minute, meridiem, hours, minutes };

// The wheels' rows and the user's turns, for the picker that owns it.
class DatePicker::WheelSource : public PickerViewDataSource, public PickerViewDelegate {
 public:
  // Keeps a plain reference, so it must not be called once the picker is gone.
  explicit WheelSource(DatePicker& picker) : picker_(picker) {}
  long numberOfComponentsInPickerView(PickerView&) override { return static_cast<long>(picker_.parts_.size()); }
  long pickerViewNumberOfRowsInComponent(PickerView&, long component) override {
    return picker_.rows(picker_.parts_.at(static_cast<size_t>(component)));
  }
  std::optional<std::string> pickerViewTitleForRowForComponent(PickerView&, long row, long component) override {
    return picker_.title(picker_.parts_.at(static_cast<size_t>(component)), row);
  }
  void pickerViewDidSelectRowInComponent(PickerView&, long row, long component) override {
    picker_.turned(component, row);
  }

 private:
  DatePicker& picker_;
};

DatePicker::DatePicker(const Rect& frame)
    : Control(frame),
      date_(0),
      wheels_(PickerView::create(Rect::make(0, 0, frame.size.width, frame.size.height))),
      source_(std::make_shared<WheelSource>(*this)) {
  // Fitting reads the limits and the minute interval, so it waits for the body, when all members
  // are initialised. The source is connected before reloadWheels because the wheels take their
  // rows from it.
  date_ = fitted(Clock::current().now().secondsSince1970);
  wheels_->dataSource = source_;
  wheels_->delegate = source_;
  reloadWheels();
}

std::shared_ptr<DatePicker> DatePicker::create(const Rect& frame) {
  auto picker = std::make_shared<DatePicker>(frame);
  picker->addSubview(picker->wheels_);
  return picker;
}

void DatePicker::layoutSubviews() {
  Control::layoutSubviews();
  wheels_->setFrame(bounds());
}

void DatePicker::stateDidChange() { wheels_->setUserInteractionEnabled(isEnabled()); }

void DatePicker::setDatePickerMode(DatePickerMode mode) {
  mode_ = mode;
  reloadWheels();
}

// Limits the date to the allowed range, then cuts it down to the minute interval. With an interval
// of 15, 10:52:30 loses 7 minutes and 30 seconds and becomes 10:45:00.
double DatePicker::fitted(double date) const {
  if (minimumDate_) date = std::max(date, *minimumDate_);
  if (maximumDate_) date = std::min(date, *maximumDate_);
  const base::DateComponents c = componentsOf(date);
  // Down to the whole minute interval, in the shown time zone.
  double cut = date - (c.minute % minuteInterval_) * 60.0 - c.second - c.millisecond / 1000.0;
  // Cutting can fall below the minimum, so one step is added back: with a minimum of 10:50, the
  // 10:45 above becomes 11:00.
  if (minimumDate_ && cut < *minimumDate_) cut += minuteInterval_ * 60.0;
  return cut;
}

// Rounds down to a whole step and stays between zero and one step short of a day. With an interval
// of 15 the step is 900 seconds, so 4000 becomes 3600 and the largest value is 85500, or 23 hours
// 45 minutes.
double DatePicker::fittedDuration(double seconds) const {
  const double step = minuteInterval_ * 60.0;
  return std::clamp(std::floor(seconds / step) * step, 0.0, 86400.0 - step);
}

void DatePicker::setDate(double date, bool /*animated*/) {
  // NaN and infinities are ignored and the current date stays.
  if (!std::isfinite(date)) return;
  date_ = fitted(date);
  showOnWheels();
}

void DatePicker::setMinimumDate(std::optional<double> date) {
  minimumDate_ = date;
  // The current date may now lie outside the range, so it is fitted again.
  date_ = fitted(date_);
  showOnWheels();
}

void DatePicker::setMaximumDate(std::optional<double> date) {
  maximumDate_ = date;
  date_ = fitted(date_);
  showOnWheels();
}

void DatePicker::setMinuteInterval(int interval) {
  // The interval must divide 60 so that the minute wheel has a whole number of equal steps;
  // others, such as 7, leave the old one in place.
  if (interval < 1 || interval > 30 || 60 % interval != 0) return;
  minuteInterval_ = interval;
  date_ = fitted(date_);
  countDown_ = fittedDuration(countDown_);
  // A full reload, not just new selections, because the number of minute rows depends on the
  // interval.
  reloadWheels();
}

void DatePicker::setCountDownDuration(double seconds) {
  if (!std::isfinite(seconds)) return;
  countDown_ = fittedDuration(seconds);
  showOnWheels();
}

// In countdown mode the argument is a length in seconds, not a point in time.
void DatePicker::userPickDate(double date) {
  if (!std::isfinite(date) || !isEnabled()) return;
  if (mode_ == DatePickerMode::countDownTimer) {
    const double before = countDown_;
    countDown_ = fittedDuration(date);
    showOnWheels();
    if (countDown_ != before) sendActionsForControlEvents(kValueChanged);
    return;
  }
  const double before = date_;
  date_ = fitted(date);
  // Runs even when the fitted date equals the old one, so a wheel turned to a disallowed row goes
  // back to the value in force.
  showOnWheels();
  if (date_ != before) sendActionsForControlEvents(kValueChanged);
}

void DatePicker::reloadWheels() {
  std::vector<Part> time;
  switch (localeTimeStyle()) {
    case TimeStyle::hours24:
      time = {Part::hour24, Part::minute};
      break;
    case TimeStyle::halfAfter:
      time = {Part::hour, Part::minute, Part::meridiem};
      break;
    case TimeStyle::halfFirst:
      time = {Part::meridiem, Part::hour, Part::minute};
      break;
  }
  switch (mode_) {
    case DatePickerMode::time:
      parts_ = time;
      break;
    case DatePickerMode::date:
      parts_ = yearFirst() ? std::vector{Part::year, Part::month, Part::day}
                           : std::vector{Part::month, Part::day, Part::year};
      break;
    case DatePickerMode::dateAndTime:
      parts_ = {Part::dayAround};
      parts_.insert(parts_.end(), time.begin(), time.end());
      break;
    case DatePickerMode::countDownTimer:
      parts_ = {Part::hours, Part::minutes};
      break;
  }
  // Gives the day wheel its middle row. It changes only on a reload, so a row keeps meaning the
  // same day while the user turns the wheels.
  anchorDay_ = base::Calendar::startOfDay(base::Date{date_}).secondsSince1970;
  wheels_->reloadAllComponents();
  showOnWheels();
}

void DatePicker::showOnWheels() {
  for (size_t i = 0; i < parts_.size(); ++i) {
    const long component = static_cast<long>(i);
    // Values beyond a wheel's range show as its nearest end row: a year before 1900 selects row 0
    // and leaves date_ unchanged.
    const long row = std::clamp(rowFor(parts_[i]), 0L, rows(parts_[i]) - 1);
    if (wheels_->selectedRowInComponent(component) != row) wheels_->selectRowInComponentAnimated(row, component, false);
  }
}

long DatePicker::rows(Part part) const {
  switch (part) {
    case Part::dayAround:
      // That is 731 rows, with the anchor day at row 365.
      return 2 * kDaysAround + 1;
    case Part::month:
      return 12;
    case Part::day:
      // Does not depend on the month; turned shortens a day the month lacks, and the wheel then
      // moves to the day chosen.
      return 31;
    case Part::year:
      return kLastYear - kFirstYear + 1;
    case Part::hour:
      return 12;
    case Part::hour24:
      return 24;
    case Part::minute:
      return 60 / minuteInterval_;
    case Part::meridiem:
      return 2;
    case Part::hours:
      return 24;
    case Part::minutes:
      return 60 / minuteInterval_;
  }
  return 0;
}

long DatePicker::rowFor(Part part) const {
  const base::DateComponents c = componentsOf(date_);
  // A countdown of 5400 seconds is 90 minutes: hours row 1 and, with an interval of 15, minutes
  // row 30 / 15 = 2.
  const int minutesCounted = static_cast<int>(countDown_ / 60);
  switch (part) {
    case Part::dayAround:
      return base::Calendar::daysBetween(base::Date{anchorDay_}, base::Date{date_}) + kDaysAround;
    case Part::month:
      return c.month - 1;
    case Part::day:
      return c.day - 1;
    case Part::year:
      return c.year - kFirstYear;
    case Part::hour:
      return c.hour % 12;  // 12, 1, ..., 11
    case Part::hour24:
      return c.hour;
    case Part::minute:
      return c.minute / minuteInterval_;
    case Part::meridiem:
      return c.hour < 12 ? 0 : 1;
    case Part::hours:
      return minutesCounted / 60;
    case Part::minutes:
      return (minutesCounted % 60) / minuteInterval_;
  }
  return 0;
}

std::string DatePicker::title(Part part, long row) const {
  const auto twoDigits = [](long value) { return (value < 10 ? "0" : "") + std::to_string(value); };
  switch (part) {
    case Part::dayAround:
      // The inverse of rowFor: row 366 is the day after the anchor day.
      return base::Calendar::format(base::Calendar::dateByAddingDays(base::Date{anchorDay_}, int(row - kDaysAround)),
                                    "EEE MMM d", base::DateLocale::Default);
    case Part::month: {
      // Only the month's name is used; the first day exists in every month, and noon keeps clear
      // of the day's edges.
      const auto first = base::Calendar::dateFromComponents({2001, int(row) + 1, 1, 12, 0, 0, 0, 0});
      return first.ok() ? base::Calendar::format(first.value(), "MMMM", base::DateLocale::Default) : "";
    }
    case Part::day:
      return std::to_string(row + 1);
    case Part::year:
      return std::to_string(kFirstYear + row);
    case Part::hour:
      // Row 0 stands for both midnight and noon, which a 12-hour clock writes as 12.
      return std::to_string(row == 0 ? 12 : row);
    case Part::hour24:
      return twoDigits(row);
    case Part::minute:
      return twoDigits(row * minuteInterval_);
    case Part::meridiem:
      return row == 0 ? base::Calendar::amSymbol() : base::Calendar::pmSymbol();
    case Part::hours:
      return std::to_string(row) + " hours";
    case Part::minutes:
      return std::to_string(row * minuteInterval_) + " min";
  }
  return "";
}

void DatePicker::turned(long component, long row) {
  // The wheel that did not turn keeps its share of the current length: at 1 hour 30 minutes,
  // turning the hours to row 2 gives 7200 + 1800 = 9000 seconds.
  if (mode_ == DatePickerMode::countDownTimer) {
    const long hours = component == 0 ? row : rowFor(Part::hours);
    const long minutes = component == 1 ? row * minuteInterval_ : (static_cast<long>(countDown_ / 60) % 60);
    userPickDate(static_cast<double>(hours * 3600 + minutes * 60));
    return;
  }
  // Starts from the current date so that the turned wheel replaces only its own fields.
  base::DateComponents c = componentsOf(date_);
  switch (parts_.at(static_cast<size_t>(component))) {
    case Part::dayAround: {
      const base::DateComponents day = componentsOf(
          base::Calendar::dateByAddingDays(base::Date{anchorDay_}, int(row - kDaysAround)).secondsSince1970);
      c.year = day.year;
      c.month = day.month;
      c.day = day.day;
      break;
    }
    case Part::month:
      c.month = int(row) + 1;
      break;
    case Part::day:
      c.day = int(row) + 1;
      break;
    case Part::year:
      c.year = kFirstYear + int(row);
      break;
    case Part::hour:
      // Keeps the half of the day: at 15:00, row 4 gives 4 + 12 = 16.
      c.hour = int(row) % 12 + (c.hour >= 12 ? 12 : 0);
      break;
    case Part::hour24:
      c.hour = int(row);
      break;
    case Part::minute:
      c.minute = int(row) * minuteInterval_;
      break;
    case Part::meridiem:
      // Changes only the half: 15 becomes 3 on the AM row, and hour 0 becomes 12 on the PM row.
      c.hour = c.hour % 12 + (row == 1 ? 12 : 0);
      break;
    // These parts occur only in countdown mode, which has already returned above.
    case Part::hours:
    case Part::minutes:
      break;
  }
  // A day past the month's end (the 31st of April) is the month's last.
  const auto first = base::Calendar::dateFromComponents({c.year, c.month, 1, 12, 0, 0, 0, 0});
  // Must come before the conversion below, which takes the complete set of fields: moving from 31
  // January to February gives the 28th, or the 29th in a leap year.
  if (first.ok())
    c.day = std::min(c.day, base::Calendar::components(base::Calendar::lastDayOfMonth(first.value())).day);
  c.second = 0;
  c.millisecond = 0;
  const auto picked = base::Calendar::dateFromComponents(c);
  // If the fields form no date, the value stays and the turned wheel goes back to it.
  if (!picked.ok()) {
    showOnWheels();
    return;
  }
  userPickDate(picked.value().secondsSince1970);
}

}  // namespace platform::ui
