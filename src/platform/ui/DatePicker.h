#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Control.h"

namespace platform::ui {

class PickerView;

enum class DatePickerMode { time, date, dateAndTime, countDownTimer };

// Wheels for a date (seconds since 1970), shown in the default time zone and
// locale of base::Calendar: a PickerView of its own, one wheel per part of
// the date in the locale's order (a time: hour, minute and the half of the
// day; a date: month, day and year; both: a day of the year around the date,
// then the time; counting down: hours and minutes). The date always lies
// within the minimum and maximum dates and on a whole multiple of the minute
// interval (cut down to it). A turn of the wheels by the user sends
// kValueChanged once the wheel came to rest, when the date changed; the
// wheels then show the date as it was fitted. Setting the date in code sends
// nothing and turns the wheels to it at once. In count-down mode the value is
// countDownDuration (seconds, below a day, cut to the minute interval).
// Main thread only.
class DatePicker : public Control {
 public:
  UI_VIEW_CLASS(DatePicker, Control)
  static constexpr double kDefaultHeight = 216;

  explicit DatePicker(const Rect& frame = Rect::make(0, 0, 320, kDefaultHeight));
  // The picker with its wheels in it.
  static std::shared_ptr<DatePicker> create(const Rect& frame = Rect::make(0, 0, 320, kDefaultHeight));

  DatePickerMode datePickerMode() const { return mode_; }
  void setDatePickerMode(DatePickerMode mode);
  double date() const { return date_; }
  void setDate(double date, bool animated = false);
  const std::optional<double>& minimumDate() const { return minimumDate_; }
  void setMinimumDate(std::optional<double> date);
  const std::optional<double>& maximumDate() const { return maximumDate_; }
  void setMaximumDate(std::optional<double> date);
  int minuteInterval() const { return minuteInterval_; }
  // 1 to 30 and a divisor of 60; other values are ignored.
  void setMinuteInterval(int interval);
  double countDownDuration() const { return countDown_; }
  void setCountDownDuration(double seconds);

  // What a user's turn of the wheels to `date` (or, counting down, to a
  // duration) does.
  void userPickDate(double date);
  // The wheels.
  const std::shared_ptr<PickerView>& wheels() const { return wheels_; }

 protected:
  void layoutSubviews() override;
  void stateDidChange() override;

 private:
  enum class Part;
  class WheelSource;
  friend class WheelSource;

  double fitted(double date) const;
  double fittedDuration(double seconds) const;
  void reloadWheels();
  void showOnWheels();
  long rowFor(Part part) const;
  std::string title(Part part, long row) const;
  long rows(Part part) const;
  void turned(long component, long row);

  std::shared_ptr<PickerView> wheels_;
  std::shared_ptr<WheelSource> source_;
  std::vector<Part> parts_;
  double anchorDay_ = 0;  // the middle row of the day wheel

  DatePickerMode mode_ = DatePickerMode::dateAndTime;
  double date_;
  std::optional<double> minimumDate_, maximumDate_;
  int minuteInterval_ = 1;
  double countDown_ = 0;
};

}  // namespace platform::ui
