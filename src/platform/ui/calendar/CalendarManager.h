#pragma once

#include <functional>
#include <memory>

#include "base/Date.h"
#include "platform/ui/Color.h"

namespace platform::ui {

class CalendarContentView;
class CalendarDayView;
class CalendarManager;

// What a calendar asks and tells the screen that shows it; every operation
// is optional (a page may show unless the delegate says no).
class CalendarDelegate {
 public:
  virtual ~CalendarDelegate() = default;
  // Each time a day view is drawn: the screen sets its colours, marks and
  // ring.
  virtual void calendarPrepareDayView(CalendarManager& /*calendar*/, CalendarDayView& /*dayView*/) {}
  // A day view was touched.
  virtual void calendarDidTouchDayView(CalendarManager& /*calendar*/, CalendarDayView& /*dayView*/) {}
  // Whether the page of a date (a week or a month) may be scrolled to.
  virtual bool calendarCanDisplayPageWithDate(CalendarManager& /*calendar*/, base::Date /*date*/) { return true; }
  // The calendar has moved to a neighbouring page by a drag.
  virtual void calendarDidLoadPage(CalendarManager& /*calendar*/) {}
};

// How a calendar lays its pages out.
struct CalendarSettings {
  // One week a page; otherwise a month a page.
  bool weekModeEnabled = false;
  // Rows of a month page: the weeks from the one holding the month's first
  // day; the view's height decides how many show.
  int weeksToDisplay = 6;
  // A neighbouring page that may not be shown is hidden as well as out of
  // reach (without it, it shows but cannot be scrolled to).
  bool pageViewHideWhenPossible = false;
  // The week-day labels above the rows: 0 short names ("Mon"), 1 full names.
  int weekDayFormat = 0;
};

// A calendar of week or month pages, Monday first, in the default time zone
// (base::Calendar): the manager keeps the date shown and the settings, makes
// the day views with the screen's maker, relays the day views' preparation
// and touches to its delegate, and drives a CalendarContentView: three pages
// side by side (the page before, the date's, the page after) of which the
// middle one shows. A drag that settles on a neighbouring page moves the date
// by a week or a month, puts that page in the middle and tells the delegate
// (calendarDidLoadPage); a neighbouring page the delegate refuses cannot be
// reached. The manager holds the content view; the content view and the day
// views point back weakly. The colours are kept for the screens' delegates,
// which read them when they prepare day views. Main thread.
class CalendarManager : public std::enable_shared_from_this<CalendarManager> {
 public:
  using DayViewMaker = std::function<std::shared_ptr<CalendarDayView>()>;

  static std::shared_ptr<CalendarManager> create() { return std::make_shared<CalendarManager>(); }

  std::weak_ptr<CalendarDelegate> delegate;
  CalendarSettings settings;
  // Makes the day views; without one the pages hold plain CalendarDayViews.
  DayViewMaker dayViewMaker;

  Color todayColor = Color::black();
  Color selectedColor = Color::clear();
  Color maskColor = Color::clear();
  Color weekDayTextColor = Color{152.0 / 256, 147.0 / 256, 157.0 / 256, 1};

  const std::shared_ptr<CalendarContentView>& contentView() const { return contentView_; }
  // Shows the calendar in `view` (null: nowhere).
  void setContentView(std::shared_ptr<CalendarContentView> view);

  base::Date date() const { return date_; }
  // The date shown; the pages follow at the next reload.
  void setDate(base::Date date) { date_ = date; }
  // Lays the pages out again for the date and the settings and draws every
  // day view afresh (each is prepared by the delegate).
  void reload();

  // The date of a page: the date shown, or a week (a month) before or after
  // it for the neighbouring pages (offset -1, 1).
  base::Date dateOfPage(int offset) const;
  base::Date centerPageDate() const { return date_; }

  // The relay the day views call.
  void prepareDayView(CalendarDayView& dayView);
  void didTouchDayView(CalendarDayView& dayView);
  bool canDisplayPageWithDate(base::Date date);

  // What the content view calls when a drag settled on a neighbouring page.
  void loadPreviousPage() { turnPage(-1); }
  void loadNextPage() { turnPage(1); }

  std::shared_ptr<CalendarDayView> makeDayView();

 private:
  void turnPage(int offset);

  base::Date date_;
  std::shared_ptr<CalendarContentView> contentView_;
};

}  // namespace platform::ui
