#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/Date.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewFlowLayout.h"
#include "platform/ui/calendar/CalendarManager.h"
#include "screens/dayweek/KVWeekDetailCollectionCell.h"
#include "ui/navigation/KVBaseViewController.h"

class KVDayModel;
class KVNavigationBarView;
class KVWeekModel;
namespace platform::ui {
class Button;
class CalendarContentView;
class Label;
class LayoutConstraint;
}  // namespace platform::ui
namespace screens::dayweek {
class DetailCalendar;
class HighlightImageView;
}  // namespace screens::dayweek

// The pager's layout: items screen width x (screen height - 129), sideways,
// no spacing.
class KVWeekDetailColLayout : public platform::ui::CollectionViewFlowLayout {
 public:
  KVWeekDetailColLayout();
};

// The week detail screen: a pager of one week page per Monday-to-Sunday week
// from the week of the account's first day to the current week, the title
// "%@-%@" of the week's Monday and Sunday, a calendar strip of the week with
// its rings that unfolds into a month, the day button with its day number
// (today in the current week, the account's first day in its first week,
// else the Monday) that goes to the day screen on that day (the one already
// in the stack when there is one), a share per tab and back to the root.
// Pages start as placeholders (the opener's three models at their weeks;
// one without a date or out of range is dropped); a page that settles loads
// the week before, the week after and itself in the background, each answer
// coming back to the main queue through a weak reference and redrawing its
// page when it is the week shown or a neighbour. A failed page's retry shows
// the loading state and asks again for the week shown; its answer fills its
// own slot and redraws only while that week is shown. Weeks are counted in
// calendar weeks of the phone's zone. Usage events: "WeekDetailDayButton",
// "WeekDetailActiveShare", "WeekDetailSleepShare", "WeekDetailRetry",
// "WeekDetailOpenMonthSelector", "WeekDetailClickMonthSelector" and
// "WeekDetailSubtraction" ("Result=%lu"). Interface file "KVWeekDetailVC".
// Main thread.
class KVWeekDetailVC : public KVBaseViewController,
                       public KVWeekCollectionCellDelegate,
                       public platform::ui::CollectionViewDataSource,
                       public platform::ui::CollectionViewDelegateFlowLayout,
                       public platform::ui::CalendarDelegate {
 public:
  UI_CONTROLLER_CLASS(KVWeekDetailVC, KVBaseViewController)
  static constexpr const char* kNibName = "KVWeekDetailVC";
  static constexpr double kPagerTop = 150;
  static constexpr double kTouchDelay = 0.1;
  static constexpr const char* kPressedColor = "FA5D25";

  KVWeekDetailVC();
  ~KVWeekDetailVC() override;
  static std::shared_ptr<platform::ui::View> buildLayout();

  // Set by the opener before the view loads.
  void setCurrentWeekDate(base::Date monday);
  void setCurrentWeekModel(std::shared_ptr<KVWeekModel> model) { currentWeekModel = std::move(model); }
  void setPreWeekModel(std::shared_ptr<KVWeekModel> model) { preWeekModel = std::move(model); }
  void setNextWeekModel(std::shared_ptr<KVWeekModel> model) { nextWeekModel = std::move(model); }

  // The pages' delegate.
  void refreshData() override;
  void stepsShareButtonTouch() override;
  void sleepShareButtonTouch() override;

  // Actions.
  void backTouch();
  void dayDetailTouch();
  void dayDetailButtonTouchDown();
  void dayDetailButtonTouchCancel();
  void dayDetailButtonDrayINside();
  void calendarBtnClicked();
  void calendarMaskBtnClicked();

  // Pager.
  size_t collectionViewNumberOfItemsInSection(platform::ui::CollectionView& collectionView, size_t section) override;
  std::shared_ptr<platform::ui::CollectionViewCell> collectionViewCellForItemAtIndexPath(
      platform::ui::CollectionView& collectionView, const platform::ui::IndexPath& path) override;
  void scrollViewDidEndDecelerating(platform::ui::ScrollView& scrollView) override;

  // Calendar.
  void calendarPrepareDayView(platform::ui::CalendarManager& calendar, platform::ui::CalendarDayView& dayView) override;
  void calendarDidTouchDayView(platform::ui::CalendarManager& calendar,
                               platform::ui::CalendarDayView& dayView) override;
  void calendarDidLoadPage(platform::ui::CalendarManager& calendar) override;
  bool calendarCanDisplayPageWithDate(platform::ui::CalendarManager& calendar, base::Date date) override;

  // Weeks.
  static base::Date dayStart(base::Date date);
  static base::Date weekStart(base::Date date);
  static base::Date preWeekDate(base::Date date);
  static base::Date nextWeekDate(base::Date date);
  int64_t weeksFromFirstDayToDate(base::Date date) const;
  base::Date preWeeksFromFirst(int64_t index) const;
  int64_t numberOfPages() const;
  bool dateIsNearMinDate(base::Date date) const;
  void displayPage(int64_t index);
  void loadWeek(int64_t index);
  void setTitleAndDayNumber(int64_t index);
  void switchWeekMode(bool picked);
  void resizeCalendarContentView();
  void didTouchDate(base::Date date);
  std::shared_ptr<const KVDayModel> getDayModelWithDate(base::Date date) const;

  base::Date minDate, maxDate, currentWeekDate, currentMonthDate;
  std::vector<std::shared_ptr<KVWeekModel>> weekModelArray;
  std::shared_ptr<KVWeekModel> currentWeekModel, preWeekModel, nextWeekModel;
  int64_t firstOffset = 0;
  int64_t preOffSet = 0;
  bool isFixOffset = false;
  bool animated = false;
  std::shared_ptr<platform::ui::CalendarManager> calendarManager() const;
  std::shared_ptr<platform::ui::Button> calendarMaskView() const;
  std::shared_ptr<KVNavigationBarView> bottomLineView;

  // Outlets.
  std::shared_ptr<platform::ui::CollectionView> weekDetailCollectionView;
  std::shared_ptr<platform::ui::Label> navLabel, rightTimeLabel;
  std::shared_ptr<platform::ui::View> naviContainer;
  std::shared_ptr<platform::ui::CalendarContentView> calendarContentView;
  std::shared_ptr<platform::ui::LayoutConstraint> calendarContentViewHeight;
  std::shared_ptr<screens::dayweek::HighlightImageView> calendarBtn;

 protected:
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

 private:
  void connectOutlets();
  void setUpCalendar();
  double pageWidth() const;
  bool placeholderAt(int64_t index) const;
  std::string weekTitle(base::Date monday) const;
  // The answer for the week of `monday`: stored at its index; its page drawn
  // again when `shownOnly` is false and it is the week shown or a neighbour,
  // or when it is the week shown.
  void takeWeek(std::shared_ptr<KVWeekModel> model, base::Date monday, bool shownOnly);
  void askWeek(base::Date monday, bool shownOnly);
  std::shared_ptr<KVWeekDetailCollectionCell> pageAt(int64_t index) const;
  void share(int64_t type, const char* event);

  std::unique_ptr<screens::dayweek::DetailCalendar> calendar_;
  std::shared_ptr<KVWeekModel> placeholder_;
};
