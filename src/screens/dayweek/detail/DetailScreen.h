#pragma once

#include <cstdint>
#include <memory>

#include "base/Date.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewFlowLayout.h"
#include "platform/ui/calendar/CalendarManager.h"
#include "screens/dayweek/detail/DetailCalendar.h"
#include "ui/navigation/KVBaseViewController.h"

class KVNavigationBarView;
namespace platform::ui {
class Button;
class CalendarContentView;
class LayoutConstraint;
class ScrollView;
class View;
}  // namespace platform::ui

namespace screens::dayweek {

// A detail screen's pager layout: items screen width x (screen height -
// `heightCut`), sideways, no spacing.
class DetailPagerLayout : public platform::ui::CollectionViewFlowLayout {
 public:
  explicit DetailPagerLayout(double heightCut);
};

// What the day and the week screens do alike: the account's days from its
// first day to today, the pager of one page per day or week under a 150-point
// header, the calendar with its button and mask (the calendar button counts
// `openMonthEvent` when it opens the month), and back to the root. The
// screen's own pages, titles and day looks are its own. Main thread.
class DetailScreen : public KVBaseViewController,
                     public platform::ui::CollectionViewDataSource,
                     public platform::ui::CollectionViewDelegateFlowLayout,
                     public platform::ui::CalendarDelegate {
 public:
  static constexpr double kPagerTop = 150;
  static constexpr double kTouchDelay = 0.1;

  ~DetailScreen() override;

  virtual void backTouch();
  void calendarBtnClicked();
  void calendarMaskBtnClicked();
  void switchWeekMode(bool picked);
  void resizeCalendarContentView();
  bool dateIsNearMinDate(base::Date date) const;
  void calendarDidLoadPage(platform::ui::CalendarManager& calendar) override;
  bool calendarCanDisplayPageWithDate(platform::ui::CalendarManager& calendar, base::Date date) override;

  std::shared_ptr<platform::ui::CalendarManager> calendarManager() const;
  std::shared_ptr<platform::ui::Button> calendarMaskView() const;

  base::Date minDate, maxDate, currentMonthDate;
  int64_t firstOffset = 0;
  int64_t preOffSet = 0;
  bool isFixOffset = false;
  std::shared_ptr<KVNavigationBarView> bottomLineView;

  // Outlets.
  std::shared_ptr<platform::ui::View> naviContainer;
  std::shared_ptr<platform::ui::CalendarContentView> calendarContentView;
  std::shared_ptr<platform::ui::LayoutConstraint> calendarContentViewHeight;
  std::shared_ptr<HighlightImageView> calendarBtn;

 protected:
  DetailScreen(const char* nibName, const char* openMonthEvent);

  // The platform bar hidden, the status bar dark and shown.
  void viewWillAppear(bool animated) override;

  // The header's and the calendar's outlets; the back and calendar buttons connected.
  void connectCalendarOutlets();
  bool calendarOutletsConnected() const;
  // maxDate today, minDate the account's first day.
  void takeAccountDays();
  // The calendar over `screen`, at `date`.
  void startCalendar(DetailCalendar::Screen screen, base::Date date);

  double pageWidth() const;
  // The page a pager shows: its offset in whole page widths.
  int64_t shownPage(const platform::ui::ScrollView& pager) const;
  // The first time the pager asks for its pages it goes to firstOffset.
  void goToFirstPageOnce(platform::ui::CollectionView& pager);
  // Pages of `identifier` from the interface file of that name (a plain cell without one).
  static void registerPage(platform::ui::CollectionView& pager, const char* identifier);

  std::unique_ptr<DetailCalendar> calendar_;

 private:
  const char* openMonthEvent_;
};

}  // namespace screens::dayweek
