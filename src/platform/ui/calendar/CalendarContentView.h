#pragma once

#include <memory>
#include <vector>

#include "base/Date.h"
#include "platform/ui/ScrollView.h"

namespace platform::ui {

class CalendarDayView;
class CalendarManager;
class Label;

// One page of a calendar: a row of week-day labels, Monday first, over rows
// of seven day views: one row for a week page, the manager's weeksToDisplay
// for a month page (from the week holding the month's first day; the days
// of the neighbouring months are marked isFromAnotherMonth). Rows are
// kRowHeight high whatever the page's height, so a shorter view shows the
// first rows only. Day views are made once per place and given new dates.
class CalendarPageView : public View {
 public:
  UI_VIEW_CLASS(CalendarPageView, View)
  static constexpr double kWeekDayHeight = 25;
  static constexpr double kRowHeight = 45;

  using View::View;

  // Shows the page of `date` in the manager's mode; every day view is
  // reloaded.
  void showDate(CalendarManager& manager, base::Date date);
  // Reloads every day view shown.
  void reloadDays();
  base::Date date() const { return date_; }
  // The day views of the rows shown, row by row.
  std::vector<std::shared_ptr<CalendarDayView>> dayViews() const;
  const std::vector<std::shared_ptr<Label>>& weekDayLabels() const { return weekDayLabels_; }

 protected:
  void layoutSubviews() override;

 private:
  void showWeekDays(const CalendarManager& manager);

  base::Date date_;
  size_t rows_ = 0;
  std::vector<std::shared_ptr<Label>> weekDayLabels_;
  std::vector<std::shared_ptr<CalendarDayView>> days_;  // 7 a row, rows beyond rows_ hidden
};

// The calendar's horizontal paged view: the three pages of its manager side
// by side, resting on the middle one. A page the manager may not display is
// out of reach (the offset stops at the middle page on that side) and, with
// pageViewHideWhenPossible, hidden. A drag that settles on a neighbouring
// page has the manager turn to it, which brings the view back to the middle.
// Clips its pages; no indicators, no bounce. Main thread.
class CalendarContentView : public ScrollView {
 public:
  UI_VIEW_CLASS(CalendarContentView, ScrollView)
  explicit CalendarContentView(const Rect& frame = {});
  ~CalendarContentView() override;
  static std::shared_ptr<CalendarContentView> create(const Rect& frame = {}) {
    return std::make_shared<CalendarContentView>(frame);
  }

  // Lays the pages out for the manager's date (done by the manager's reload).
  void reloadPages(CalendarManager& manager);
  // Reloads the day views of the pages as they are.
  void reloadDays();

  // The pages before, at and after the date shown.
  const std::shared_ptr<CalendarPageView>& page(int offset) const { return pages_[static_cast<size_t>(offset + 1)]; }
  bool canReachPage(int offset) const { return reachable_[static_cast<size_t>(offset + 1)]; }

  void setContentOffset(const Point& offset, bool animated) override;
  using ScrollView::setContentOffset;

 protected:
  void layoutSubviews() override;
  void frameDidChange() override { setNeedsLayout(); }

 private:
  class Pager;
  void addPages();
  void settled();

  std::shared_ptr<Pager> pager_;
  std::weak_ptr<CalendarManager> manager_;
  std::shared_ptr<CalendarPageView> pages_[3];
  bool reachable_[3] = {false, true, false};
};

}  // namespace platform::ui
