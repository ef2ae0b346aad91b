/*
 * Fills, places and scrolls the three side-by-side pages of a calendar. A reload by the manager
 * gives each page its dates, records which neighbours may be reached and rests the offset on the
 * middle page; the offset override clamps to those reachable pages. When a drag comes to rest, the
 * pager calls settled(), which turns the offset into a page step and asks the manager to turn; the
 * manager's reload then fills the pages around the new date.
 */
#include "platform/ui/calendar/CalendarContentView.h"

#include <algorithm>
#include <cmath>

#include "base/Calendar.h"
#include "platform/ui/Label.h"
#include "platform/ui/calendar/CalendarDayView.h"
#include "platform/ui/calendar/CalendarManager.h"

namespace platform::ui {

namespace {

constexpr size_t kDaysAWeek = 7;

// Monday first, in the format of the settings; empty names when the locale
// has none.
std::vector<std::string> weekDayNames(int format) {
  std::vector<std::string> names =
      format == 1 ? base::Calendar::weekdaySymbols() : base::Calendar::shortWeekdaySymbols();
  // The rotation below and the label loop in showWeekDays both count on seven names; rotating an
  // empty vector would step past its end.
  if (names.size() != kDaysAWeek) return std::vector<std::string>(kDaysAWeek);
  // The symbols come Sunday first, so moving the first to the end gives Monday to Sunday.
  std::rotate(names.begin(), names.begin() + 1, names.end());
  return names;
}

}  // namespace

// --- page

void CalendarPageView::showDate(CalendarManager& manager, base::Date date) {
  date_ = date;
  const bool week = manager.settings.weekModeEnabled;
  // At least one row: a negative setting cast to size_t would become a huge count for the loop
  // that makes day views.
  rows_ = week ? 1 : static_cast<size_t>(std::max(manager.settings.weeksToDisplay, 1));
  const base::Date first = base::Calendar::startOfWeek(week ? date : base::Calendar::startOfMonth(date));
  // The list only grows. Going from six month rows to a week keeps all 42 views and hides the last
  // 35 below.
  while (days_.size() < rows_ * kDaysAWeek) {
    auto day = manager.makeDayView();
    addSubview(day);
    days_.push_back(std::move(day));
  }
  showWeekDays(manager);
  std::weak_ptr<CalendarManager> owner = manager.shared_from_this();
  for (size_t i = 0; i < days_.size(); ++i) {
    CalendarDayView& view = *days_[i];
    if (i >= rows_ * kDaysAWeek) {
      view.setHidden(true);
      continue;
    }
    const base::Date day = base::Calendar::dateByAddingDays(first, static_cast<int>(i));
    // The manager and the month flag go in before setDate, which reloads the view at once and so
    // has the delegate prepare it from them.
    view.manager = owner;
    view.isFromAnotherMonth = !week && !base::Calendar::isSameMonth(day, date);
    view.setHidden(false);
    view.setDate(day);
  }
  setNeedsLayout();
}

void CalendarPageView::showWeekDays(const CalendarManager& manager) {
  if (weekDayLabels_.empty()) {
    for (size_t i = 0; i < kDaysAWeek; ++i) {
      auto label = Label::create();
      label->setFont(Font::systemFontOfSize(12));
      label->setTextAlignment(TextAlignment::center);
      addSubview(label);
      weekDayLabels_.push_back(std::move(label));
    }
  }
  // Text and colour are set on every call, so changed settings reach labels made earlier.
  const std::vector<std::string> names = weekDayNames(manager.settings.weekDayFormat);
  for (size_t i = 0; i < kDaysAWeek; ++i) {
    weekDayLabels_[i]->setText(names[i]);
    weekDayLabels_[i]->setTextColor(manager.weekDayTextColor);
  }
}

void CalendarPageView::reloadDays() {
  for (const auto& day : dayViews()) day->reload();
}

std::vector<std::shared_ptr<CalendarDayView>> CalendarPageView::dayViews() const {
  // Before the first showDate both counts are 0 and the result is empty; later the hidden views of
  // a longer page are left out.
  const size_t shown = std::min(days_.size(), rows_ * kDaysAWeek);
  return {days_.begin(), days_.begin() + static_cast<std::ptrdiff_t>(shown)};
}

void CalendarPageView::layoutSubviews() {
  View::layoutSubviews();
  const double width = bounds().size.width / kDaysAWeek;
  for (size_t i = 0; i < weekDayLabels_.size(); ++i) {
    weekDayLabels_[i]->setFrame({{width * static_cast<double>(i), 0}, {width, kWeekDayHeight}});
  }
  for (size_t i = 0; i < days_.size(); ++i) {
    // Index 9, for example, is row 1, column 2: x is twice the column width and y is 25 + 45 = 70.
    const double row = static_cast<double>(i / kDaysAWeek);
    const double column = static_cast<double>(i % kDaysAWeek);
    days_[i]->setFrame({{width * column, kWeekDayHeight + kRowHeight * row}, {width, kRowHeight}});
  }
}

// --- content view

// Hears the view's own drags: the scroll view's delegate is the view's
// business, not the screen's.
class CalendarContentView::Pager : public ScrollViewDelegate {
 public:
  explicit Pager(CalendarContentView& view) : view_(view) {}
  void scrollViewDidEndDraggingWillDecelerate(ScrollView&, bool decelerate) override {
    // A drag that goes on decelerating is reported by the callback below instead, once it has
    // stopped.
    if (!decelerate) view_.settled();
  }
  void scrollViewDidEndDecelerating(ScrollView&) override { view_.settled(); }

 private:
  CalendarContentView& view_;  // owns this
};

CalendarContentView::CalendarContentView(const Rect& frame) : ScrollView(frame) {
  pager_ = std::make_shared<Pager>(*this);
  // Page turns depend on this delegate: replacing it cuts off settled().
  delegate = pager_;
  setPagingEnabled(true);
  setBounces(false);
  setClipsToBounds(true);
  showsHorizontalScrollIndicator = false;
  showsVerticalScrollIndicator = false;
  for (auto& page : pages_) {
    page = std::make_shared<CalendarPageView>();
    page->setClipsToBounds(true);
  }
}

// Can be called repeatedly: the pages are added together, so the first one's superview tells for
// all three.
void CalendarContentView::addPages() {
  // Not in the constructor: a subview needs its superview held by a shared pointer.
  if (pages_[0]->superview()) return;
  for (const auto& page : pages_) addSubview(page);
}

CalendarContentView::~CalendarContentView() = default;

void CalendarContentView::reloadPages(CalendarManager& manager) {
  // Held weakly because the manager owns this view; a strong pointer would keep both alive for
  // good.
  manager_ = manager.weak_from_this();
  addPages();
  for (int offset = -1; offset <= 1; ++offset) {
    const base::Date date = manager.dateOfPage(offset);
    const bool reachable = offset == 0 || manager.canDisplayPageWithDate(date);
    // Stored before the offset is set below, since setContentOffset clamps by these flags.
    reachable_[offset + 1] = reachable;
    page(offset)->setHidden(!reachable && manager.settings.pageViewHideWhenPossible);
    page(offset)->showDate(manager, date);
  }
  setNeedsLayout();
  // A reload during a drag or its deceleration leaves the offset alone, so the page does not jump
  // under the finger.
  if (!isDragging() && !isDecelerating()) setContentOffset({bounds().size.width, 0});
}

void CalendarContentView::reloadDays() {
  for (const auto& p : pages_) p->reloadDays();
}

void CalendarContentView::setContentOffset(const Point& offset, bool animated) {
  const double width = bounds().size.width;
  // With a width of 320 and only the next page reachable, the range is 320 to 640, so an offset of
  // 100 becomes 320.
  const double lowest = reachable_[0] ? 0 : width;
  const double highest = reachable_[2] ? 2 * width : width;
  ScrollView::setContentOffset({std::clamp(offset.x, lowest, std::max(lowest, highest)), 0}, animated);
}

void CalendarContentView::layoutSubviews() {
  ScrollView::layoutSubviews();
  addPages();
  const Size size = bounds().size;
  for (int i = 0; i < 3; ++i) pages_[i]->setFrame({{size.width * i, 0}, size});
  setContentSize({3 * size.width, size.height});
  if (!isDragging() && !isDecelerating()) setContentOffset({size.width, 0});
}

void CalendarContentView::settled() {
  const double width = bounds().size.width;
  auto manager = manager_.lock();
  // A view without width has no pages to tell apart, and the division below needs a width above 0.
  if (!manager || width <= 0) return;
  // Rounds to the nearest page, then counts from the middle: at width 320, offset 0 gives -1, 320
  // gives 0 and 640 gives 1.
  const long page = std::lround(contentOffset().x / width) - 1;
  if (page < 0) manager->loadPreviousPage();
  if (page > 0) manager->loadNextPage();
}

}  // namespace platform::ui
