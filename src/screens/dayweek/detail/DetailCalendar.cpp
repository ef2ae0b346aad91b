/*
 * Runs a calendar that folds between one week and a whole month above a detail screen, with a
 * clear button under it that takes touches while the month is open. setUp has to come first, as it
 * makes the mask and the manager. A tap passes through buttonTouched to switchWeekMode, which
 * flips the mode, then updates mask, button, title and height. A page turn arrives in
 * calendarDidLoadPage, which moves the screen's day in week mode and refits the height in month
 * mode.
 */
#include "screens/dayweek/detail/DetailCalendar.h"

#include <algorithm>
#include <cmath>

#include "base/Calendar.h"
#include "platform/Clock.h"
#include "platform/ui/Button.h"
#include "platform/ui/Constraints.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/calendar/CalendarContentView.h"
#include "platform/ui/calendar/CalendarManager.h"
#include "screens/dayweek/KVCalendarDayProgressCache.h"
#include "screens/dayweek/KVCalendarDayView.h"
#include "social/ZRStat.h"
#include "ui/navigation/KVNavigationBarView.h"
#include "ui/views/UIViewEnlargeEdge.h"

namespace screens::dayweek {

namespace {

using base::Calendar;
using base::Date;

// Months span different numbers of weeks, so the height has to be worked out again for each month
// shown.
double monthHeight(Date month, double extra) {
  return DetailCalendar::kRowHeight * Calendar::weeksInMonth(month) + extra;
}

}  // namespace

void HighlightImageView::setHighlighted(bool highlighted) {
  highlighted_ = highlighted;
  // Without a highlighted picture the normal one stays, though the state is still recorded.
  setImage(highlighted && highlightedImage ? highlightedImage : normalImage);
}

void DetailCalendar::setUp(Screen screen, Date date) {
  screen_ = std::move(screen);
  mask_ = platform::ui::Button::create();
  mask_->setAccessibilityIdentifier("calendarMaskView");
  mask_->setBackgroundColor(platform::ui::Color::clear());
  mask_->setTitle("", platform::ui::ControlState::normal);
  mask_->setUserInteractionEnabled(false);
  // The action holds a copy of the callback, not this object, so it does not depend on the
  // calendar's lifetime; a callback set later would not reach it.
  std::function<void()> onMask = screen_.onMask;
  mask_->addAction([onMask] {
    if (onMask) onMask();
  });
  screen_.root->addSubview(mask_);
  namespace constraints = platform::ui::constraints;
  using Attribute = constraints::Attribute;
  // Tied to the calendar's bottom edge, the mask shrinks and grows as the calendar's height
  // changes.
  constraints::relate(*screen_.root, mask_, Attribute::top, screen_.contentView, Attribute::bottom);
  constraints::relate(*screen_.root, mask_, Attribute::left, screen_.contentView, Attribute::left);
  constraints::relate(*screen_.root, mask_, Attribute::right, screen_.contentView, Attribute::right);
  constraints::pin(screen_.root, mask_, Attribute::bottom);
  enlargeButton();

  manager_ = platform::ui::CalendarManager::create();
  manager_->delegate = screen_.delegate;
  manager_->setContentView(screen_.contentView);
  manager_->dayViewMaker = [] {
    return std::static_pointer_cast<platform::ui::CalendarDayView>(KVCalendarDayView::create());
  };
  // Settings, day view maker and colours are in place before reload, so the first load already
  // uses them.
  manager_->settings.weekModeEnabled = true;
  manager_->settings.weeksToDisplay = 6;
  manager_->settings.pageViewHideWhenPossible = true;
  manager_->settings.weekDayFormat = 0;
  manager_->todayColor = platform::ui::Color{248.0 / 255, 109.0 / 255, 57.0 / 255, 1};
  manager_->selectedColor = platform::ui::Color{127.0 / 255, 131.0 / 255, 138.0 / 255, 0.12};
  manager_->maskColor = platform::ui::Color::clear();
  manager_->weekDayTextColor = platform::ui::Color{152.0 / 256, 147.0 / 256, 157.0 / 256, 1};
  manager_->setDate(date);
  manager_->reload();
  KVCalendarDayProgressCache::shared()->cacheCalendar(manager_);
}

// Also false before setUp, so false alone does not prove that a month is open.
bool DetailCalendar::weekMode() const { return manager_ && manager_->settings.weekModeEnabled; }

// The area grows to the left, over the title's text: a title 120 wide whose text needs 80 adds 80,
// and one needing 150 adds 120. The width depends on the text, so buttonTouched measures again
// after a switch.
void DetailCalendar::enlargeButton() {
  if (!screen_.button || !screen_.title) return;
  // No farther than the title's own frame: the area must not reach the buttons beside it.
  const double width =
      std::min(screen_.title->sizeThatFits(screen_.title->bounds().size).width, screen_.title->bounds().size.width);
  UIViewEnlargeEdge::setEnlargeEdgeWithTopRightBottomLeft(*screen_.button, 0, 0, 0, static_cast<float>(width));
}

void DetailCalendar::buttonTouched(const char* openEvent) {
  switchWeekMode(false);
  // switchWeekMode has just set the highlight, so it now means that the month was opened. Only
  // then is the event logged and the height fitted to the page's own month, in place of the
  // current month's used by the switch.
  if (screen_.button && screen_.button->isHighlighted()) {
    resizeCalendarContentView();
    ZRStat::logCountEventID(openEvent);
  }
  enlargeButton();
}

void DetailCalendar::switchWeekMode(bool picked) {
  if (!manager_) return;
  const bool wasWeek = weekMode();
  // The mask flips by its own state, not by the mode. The two stay in step because setUp starts
  // with the mask off and week mode on, and each switch flips both.
  const bool maskTakes = !mask_->isUserInteractionEnabled();
  mask_->setUserInteractionEnabled(maskTakes);
  mask_->setBackgroundColor(maskTakes ? manager_->maskColor : platform::ui::Color::clear());
  if (screen_.button) screen_.button->setHighlighted(wasWeek);
  manager_->settings.weekModeEnabled = !wasWeek;
  double target = 0;
  if (weekMode()) {
    const Date month = screen_.monthDate();
    // Closing the month after paging elsewhere, without picking a day, moves to that month's first
    // day, but not before the earliest day: with a minimum of 10 March, closing on March goes to
    // the 10th.
    if (!picked && !Calendar::isSameMonth(month, screen_.shownDate())) {
      screen_.goTo(std::max(screen_.minDate(), Calendar::startOfMonth(month)));
    }
    target = kWeekHeight;
    screen_.showStripTitle();
  } else {
    target = monthHeight(platform::Clock::current().now(), kMonthExtra);
    screen_.showMonthTitle(screen_.shownDate());
  }
  manager_->reload();
  // Settles pending layout first, so that the animation moves only the height.
  screen_.root->layoutIfNeeded();
  animateHeight(target, weekMode() ? std::optional<double>(target + kBottomLineOffset) : std::nullopt);
}

void DetailCalendar::resizeCalendarContentView() {
  if (!manager_) return;
  const Date month = manager_->centerPageDate();
  // Stored because switchWeekMode compares this month with the shown day when the calendar closes.
  screen_.setMonthDate(month);
  screen_.showMonthTitle(month);
  const double target = weekMode() ? kResizedWeekHeight : monthHeight(month, kResizedMonthExtra);
  animateHeight(target, target);
  manager_->reload();
}

void DetailCalendar::animateHeight(double target, std::optional<double> bottomLineCentre) {
  auto height = screen_.height;
  auto root = screen_.root;
  auto line = screen_.bottomLine;
  // The block holds its own pointers, so the views outlive the call. Laying out inside it is what
  // animates the constraint, and the line is moved afterwards so that this layout cannot undo its
  // position.
  platform::ui::View::animate(kAnimationSeconds, [height, root, line, target, bottomLineCentre] {
    if (height) height->setConstant(target);
    if (root) root->layoutIfNeeded();
    if (line && bottomLineCentre) line->setCenter({line->center().x, *bottomLineCentre});
  });
}

void DetailCalendar::calendarDidLoadPage() {
  if (!weekMode()) {
    resizeCalendarContentView();
    return;
  }
  const Date date = manager_->centerPageDate();
  // One bound is enough, since a date can only overstep the end it is nearer to. With days 10 to
  // 30, a page at 8 goes to 10 and one at 33 to 30.
  screen_.goTo(dateIsNearMinDate(date) ? std::max(screen_.minDate(), date) : std::min(screen_.maxDate(), date));
}

bool DetailCalendar::isWithinDays(Date date) const {
  // Both end days count as inside, as a difference of 0 passes.
  return Calendar::daysBetween(screen_.minDate(), date) >= 0 && Calendar::daysBetween(date, screen_.maxDate()) >= 0;
}

bool DetailCalendar::dateIsNearMinDate(Date date) const {
  // Compared in whole seconds; a date exactly halfway counts as near the maximum.
  return std::trunc(date.timeIntervalSinceDate(screen_.minDate())) <
         std::trunc(screen_.maxDate().timeIntervalSinceDate(date));
}

bool DetailCalendar::canDisplayPageWithDate(Date date) const {
  const bool nearMin = dateIsNearMinDate(date);
  if (weekMode()) {
    const Date first = Calendar::startOfWeek(date);
    // A week only partly inside the range must stay reachable, so the test takes its last day near
    // the minimum and its first day near the maximum.
    return isWithinDays(nearMin ? Calendar::dateByAddingDays(first, 6) : first);
  }
  if (isWithinDays(date)) return true;
  // The same for months: with a minimum of 10 March, a page dated 1 March is outside, but 31 March
  // is inside if the range reaches that far, so March can be shown.
  return isWithinDays(nearMin ? Calendar::lastDayOfMonth(date) : Calendar::startOfMonth(date));
}

}  // namespace screens::dayweek
