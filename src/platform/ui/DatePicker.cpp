#include "platform/ui/DatePicker.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "base/Calendar.h"
#include "platform/Clock.h"
#include "platform/graphics/AttributedString.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/TextMeasurer.h"
#include "platform/ui/Font.h"

namespace platform::ui {

namespace {

constexpr Color kBandLine{0.8, 0.8, 0.8, 1};

}  // namespace

DatePicker::DatePicker(const Rect& frame) : Control(frame), date_(0) { date_ = fitted(Clock::current().now().secondsSince1970); }

void DatePicker::setDatePickerMode(DatePickerMode mode) {
  mode_ = mode;
  setNeedsDisplay();
}

double DatePicker::fitted(double date) const {
  if (minimumDate_) date = std::max(date, *minimumDate_);
  if (maximumDate_) date = std::min(date, *maximumDate_);
  const base::DateComponents c = base::Calendar::components(base::Date{date});
  // Down to the whole minute interval, in the shown time zone.
  double cut = date - (c.minute % minuteInterval_) * 60.0 - c.second - c.millisecond / 1000.0;
  if (minimumDate_ && cut < *minimumDate_) cut += minuteInterval_ * 60.0;
  return cut;
}

double DatePicker::fittedDuration(double seconds) const {
  const double step = minuteInterval_ * 60.0;
  return std::clamp(std::floor(seconds / step) * step, 0.0, 86400.0 - step);
}

void DatePicker::setDate(double date, bool /*animated*/) {
  if (!std::isfinite(date)) return;
  date_ = fitted(date);
  setNeedsDisplay();
}

void DatePicker::setMinimumDate(std::optional<double> date) {
  minimumDate_ = date;
  date_ = fitted(date_);
  setNeedsDisplay();
}

void DatePicker::setMaximumDate(std::optional<double> date) {
  maximumDate_ = date;
  date_ = fitted(date_);
  setNeedsDisplay();
}

void DatePicker::setMinuteInterval(int interval) {
  if (interval < 1 || interval > 30 || 60 % interval != 0) return;
  minuteInterval_ = interval;
  date_ = fitted(date_);
  countDown_ = fittedDuration(countDown_);
  setNeedsDisplay();
}

void DatePicker::setCountDownDuration(double seconds) {
  if (!std::isfinite(seconds)) return;
  countDown_ = fittedDuration(seconds);
  setNeedsDisplay();
}

void DatePicker::userPickDate(double date) {
  if (!std::isfinite(date) || !isEnabled()) return;
  if (mode_ == DatePickerMode::countDownTimer) {
    const double before = countDown_;
    countDown_ = fittedDuration(date);
    setNeedsDisplay();
    if (countDown_ != before) sendActionsForControlEvents(kValueChanged);
    return;
  }
  const double before = date_;
  date_ = fitted(date);
  setNeedsDisplay();
  if (date_ != before) sendActionsForControlEvents(kValueChanged);
}

void DatePicker::drawRect(graphics::GraphicsContext& context, const Rect& rect) {
  std::vector<std::string> columns;
  const base::Date date{date_};
  const auto show = [&](const char* pattern) {
    columns.push_back(base::Calendar::format(date, pattern, base::DateLocale::Default));
  };
  switch (mode_) {
    case DatePickerMode::time: show("h"); show("mm"); show("a"); break;
    case DatePickerMode::date: show("MMMM"); show("d"); show("yyyy"); break;
    case DatePickerMode::dateAndTime: show("EEE MMM d"); show("h"); show("mm"); show("a"); break;
    case DatePickerMode::countDownTimer: {
      const int minutes = static_cast<int>(countDown_ / 60);
      columns = {std::to_string(minutes / 60) + " hours", std::to_string(minutes % 60) + " min"};
      break;
    }
  }
  const double rowHeight = 32, width = rect.size.width / static_cast<double>(columns.size());
  context.setFillColor(kBandLine);
  context.fillRect(Rect::make(0, rect.midY() - rowHeight / 2, rect.size.width, 0.5));
  context.fillRect(Rect::make(0, rect.midY() + rowHeight / 2, rect.size.width, 0.5));
  for (size_t i = 0; i < columns.size(); ++i) {
    const graphics::AttributedString text(columns[i], {.font = Font::systemFontOfSize(21), .foregroundColor = Color::black()});
    const Size size = graphics::TextMeasurer::installed()->sizeFor(text, 0);
    context.drawText(text, Rect::make(i * width + (width - size.width) / 2, rect.midY() - size.height / 2, size.width,
                                      size.height));
  }
}

}  // namespace platform::ui
