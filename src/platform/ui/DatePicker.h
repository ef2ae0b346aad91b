#pragma once

#include <memory>
#include <optional>

#include "platform/ui/Control.h"

namespace platform::ui {

enum class DatePickerMode { time, date, dateAndTime, countDownTimer };

// Wheels for a date (seconds since 1970), shown in the default time zone of
// base::Calendar. The date always lies within the minimum and maximum dates
// and on a whole multiple of the minute interval (cut down to it). A turn of
// the wheels by the user sends kValueChanged when the date changed; setting
// the date in code sends nothing. In count-down mode the value is
// countDownDuration (seconds, below a day, cut to the minute interval).
// Main thread only.
class DatePicker : public Control {
 public:
  UI_VIEW_CLASS(DatePicker, Control)
  static constexpr double kDefaultHeight = 216;

  explicit DatePicker(const Rect& frame = Rect::make(0, 0, 320, kDefaultHeight));
  static std::shared_ptr<DatePicker> create(const Rect& frame = Rect::make(0, 0, 320, kDefaultHeight)) {
    return std::make_shared<DatePicker>(frame);
  }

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

 protected:
  void drawRect(graphics::GraphicsContext& context, const Rect& rect) override;

 private:
  double fitted(double date) const;
  double fittedDuration(double seconds) const;

  DatePickerMode mode_ = DatePickerMode::dateAndTime;
  double date_;
  std::optional<double> minimumDate_, maximumDate_;
  int minuteInterval_ = 1;
  double countDown_ = 0;
};

}  // namespace platform::ui
