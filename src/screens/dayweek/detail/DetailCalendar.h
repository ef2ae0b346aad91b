#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/Date.h"
#include "platform/ui/ImageView.h"
#include "screens/dayweek/detail/DetailScreenParts.h"

class KVNavigationBarView;
namespace platform::ui {
class Button;
class CalendarContentView;
class CalendarDelegate;
class CalendarManager;
class Label;
class LayoutConstraint;
class View;
}  // namespace platform::ui

namespace screens::dayweek {

// The calendar button of the day and week screens: an image view with a
// highlighted image, shown while the month calendar is open.
class HighlightImageView : public platform::ui::ImageView {
 public:
  UI_VIEW_CLASS(HighlightImageView, ImageView)
  using ImageView::ImageView;

  bool isHighlighted() const { return highlighted_; }
  void setHighlighted(bool highlighted);
  std::shared_ptr<const platform::graphics::Image> normalImage, highlightedImage;

 private:
  bool highlighted_ = false;
};

// The calendar of the day and week screens: the manager over the screen's
// calendar view, the mask that closes the month calendar, the calendar
// button, the header background that follows the calendar's height, and the
// rules both screens share: switching between the week strip and the month,
// fitting the height to the month shown, which pages may show, and where a
// week strip scrolled past an end lands. Days are the phone's calendar days
// (base::Calendar): every range test compares whole days. Main thread.
class DetailCalendar {
 public:
  static constexpr double kWeekHeight = 70;
  static constexpr double kResizedWeekHeight = 78;
  static constexpr double kRowHeight = 45;
  static constexpr double kMonthExtra = 25;
  static constexpr double kResizedMonthExtra = 33;
  static constexpr double kBottomLineOffset = 8;
  static constexpr double kAnimationSeconds = 0.3;

  // What the calendar needs of its screen.
  struct Screen {
    std::shared_ptr<platform::ui::View> root;
    std::shared_ptr<platform::ui::CalendarContentView> contentView;
    std::shared_ptr<platform::ui::LayoutConstraint> height;
    std::shared_ptr<HighlightImageView> button;
    std::shared_ptr<platform::ui::Label> title;
    std::shared_ptr<KVNavigationBarView> bottomLine;
    std::weak_ptr<platform::ui::CalendarDelegate> delegate;
    std::function<base::Date()> minDate, maxDate;
    // The day (week) shown, and the month the month calendar shows.
    std::function<base::Date()> shownDate;
    std::function<base::Date()> monthDate;
    std::function<void(base::Date)> setMonthDate;
    // The screen goes to a date (didTouchDate).
    std::function<void(base::Date)> goTo;
    // The title in the form of the week strip, and in month form.
    std::function<void()> showStripTitle;
    std::function<void(base::Date)> showMonthTitle;
    std::function<void()> onMask;
  };

  // Set-up: the mask (clear, not touchable, pinned under the calendar to the
  // view's bottom), the button's touch area grown left by the title's width,
  // the manager (week mode, 6 weeks a month page, refused pages hidden,
  // week-day format 0, the screen's date, day cells with goal rings, the
  // colours) reloaded and registered with the goal progress cache.
  void setUp(Screen screen, base::Date date);

  const std::shared_ptr<platform::ui::CalendarManager>& manager() const { return manager_; }
  const std::shared_ptr<platform::ui::Button>& mask() const { return mask_; }
  bool weekMode() const;

  // Toggles the mode (the argument: a date was just picked): the mask takes
  // touches in month mode, the button is highlighted there; back in week mode
  // without a pick, a month calendar that showed another month goes to its
  // first day (minDate at the earliest). Then the title, the reload and the
  // 0.3-s change of height: 70 for the strip (header background centred at
  // 78), 45 x the weeks of today's month + 25 for the month.
  void switchWeekMode(bool picked);
  // The month of the calendar's middle page becomes the month date and the
  // title; 0.3 s to 78 (strip) or 45 x its weeks + 33 (month) with the header
  // background centred at that height; then a reload.
  void resizeCalendarContentView();
  // A page loaded: the month resized; a strip lands on its date, kept
  // between minDate and maxDate.
  void calendarDidLoadPage();
  // Whether the calendar may scroll to the page of `date`.
  bool canDisplayPageWithDate(base::Date date) const;
  // Grows the button's touch area left by the title's width.
  void enlargeButton();
  // The calendar button: the mode switched; when that opened the month, its
  // height fitted and `openEvent` counted; the touch area grown again.
  void buttonTouched(const char* openEvent);

  bool isWithinDays(base::Date date) const;
  // trunc(seconds from minDate to the date) < trunc(seconds from the date to maxDate).
  bool dateIsNearMinDate(base::Date date) const;

 private:
  void animateHeight(double target, std::optional<double> bottomLineCentre);

  Screen screen_;
  std::shared_ptr<platform::ui::CalendarManager> manager_;
  std::shared_ptr<platform::ui::Button> mask_;
};

// What the calendar needs of a detail screen `vc` (day or week), read while
// the screen lives: its outlets and dates, `shown` the date it shows, `title`
// its title label in the strip's or the month's text.
template <class VC>
DetailCalendar::Screen detailCalendarScreen(VC& vc, base::Date VC::*shown,
                                            std::shared_ptr<platform::ui::Label> VC::*title,
                                            std::string (*stripTitle)(const VC&),
                                            std::string (*monthTitle)(const VC&, base::Date)) {
  std::weak_ptr<VC> weak = vc.template weakSelfAs<VC>();
  const auto with = [weak](auto work) { return screenparts::whileAlive(weak, work); };
  DetailCalendar::Screen screen;
  screen.root = vc.view();
  screen.contentView = vc.calendarContentView;
  screen.height = vc.calendarContentViewHeight;
  screen.button = vc.calendarBtn;
  screen.title = vc.*title;
  screen.bottomLine = vc.bottomLineView;
  screen.delegate = vc.template selfAs<VC>();
  screen.minDate = with([](VC& self) { return self.minDate; });
  screen.maxDate = with([](VC& self) { return self.maxDate; });
  screen.shownDate = with([shown](VC& self) { return self.*shown; });
  screen.monthDate = with([](VC& self) { return self.currentMonthDate; });
  screen.setMonthDate = with([](VC& self, base::Date date) { self.currentMonthDate = date; });
  screen.goTo = with([](VC& self, base::Date date) { self.didTouchDate(date); });
  screen.showStripTitle = with([title, stripTitle](VC& self) { (self.*title)->setText(stripTitle(self)); });
  screen.showMonthTitle =
      with([title, monthTitle](VC& self, base::Date date) { (self.*title)->setText(monthTitle(self, date)); });
  screen.onMask = with([](VC& self) { self.calendarMaskBtnClicked(); });
  return screen;
}

}  // namespace screens::dayweek
