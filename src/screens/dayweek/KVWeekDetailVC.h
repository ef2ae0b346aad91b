#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/Date.h"
#include "screens/dayweek/KVWeekDetailCollectionCell.h"
#include "screens/dayweek/detail/DetailScreen.h"

class KVDayModel;
class KVWeekModel;
namespace platform::ui {
class Label;
}

// The pager's layout: items screen width x (screen height - 129).
class KVWeekDetailColLayout : public screens::dayweek::DetailPagerLayout {
 public:
  KVWeekDetailColLayout() : DetailPagerLayout(129) {}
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
class KVWeekDetailVC : public screens::dayweek::DetailScreen, public KVWeekCollectionCellDelegate {
 public:
  // The class chain runs on through KVBaseViewController: the screen base adds no class name.
  UI_CONTROLLER_CLASS(KVWeekDetailVC, KVBaseViewController)
  static constexpr const char* kNibName = "KVWeekDetailVC";
  static constexpr const char* kPressedColor = "FA5D25";

  KVWeekDetailVC();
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
  void dayDetailTouch();
  void dayDetailButtonTouchDown();
  void dayDetailButtonTouchCancel();
  void dayDetailButtonDrayINside();

  // Pager.
  size_t collectionViewNumberOfItemsInSection(platform::ui::CollectionView& collectionView, size_t section) override;
  std::shared_ptr<platform::ui::CollectionViewCell> collectionViewCellForItemAtIndexPath(
      platform::ui::CollectionView& collectionView, const platform::ui::IndexPath& path) override;
  void scrollViewDidEndDecelerating(platform::ui::ScrollView& scrollView) override;

  // Calendar.
  void calendarPrepareDayView(platform::ui::CalendarManager& calendar, platform::ui::CalendarDayView& dayView) override;
  void calendarDidTouchDayView(platform::ui::CalendarManager& calendar,
                               platform::ui::CalendarDayView& dayView) override;

  // Weeks.
  static base::Date dayStart(base::Date date);
  static base::Date weekStart(base::Date date);
  static base::Date preWeekDate(base::Date date);
  static base::Date nextWeekDate(base::Date date);
  int64_t weeksFromFirstDayToDate(base::Date date) const;
  base::Date preWeeksFromFirst(int64_t index) const;
  int64_t numberOfPages() const;
  void displayPage(int64_t index);
  void loadWeek(int64_t index);
  void setTitleAndDayNumber(int64_t index);
  void didTouchDate(base::Date date);
  std::shared_ptr<const KVDayModel> getDayModelWithDate(base::Date date) const;

  base::Date currentWeekDate;
  std::vector<std::shared_ptr<KVWeekModel>> weekModelArray;
  std::shared_ptr<KVWeekModel> currentWeekModel, preWeekModel, nextWeekModel;
  bool animated = false;

  // Outlets besides the calendar's.
  std::shared_ptr<platform::ui::CollectionView> weekDetailCollectionView;
  std::shared_ptr<platform::ui::Label> navLabel, rightTimeLabel;

 protected:
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

 private:
  void connectOutlets();
  void setUpCalendar();
  bool placeholderAt(int64_t index) const;
  std::string weekTitle(base::Date monday) const;
  // The answer for the week of `monday`: stored at its index; its page drawn
  // again when `shownOnly` is false and it is the week shown or a neighbour,
  // or when it is the week shown.
  void takeWeek(std::shared_ptr<KVWeekModel> model, base::Date monday, bool shownOnly);
  void askWeek(base::Date monday, bool shownOnly);
  std::shared_ptr<KVWeekDetailCollectionCell> pageAt(int64_t index) const;
  void share(int64_t type, const char* event);

  std::shared_ptr<KVWeekModel> placeholder_;
};
