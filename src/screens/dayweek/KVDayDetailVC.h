#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "activity/KVDayDetailOpening.h"
#include "base/Date.h"
#include "screens/dayweek/detail/DetailScreen.h"

class KVDayModel;
class KVWeekModel;
namespace platform::ui {
class Label;
}

// The pager's layout: items screen width x (screen height - 134).
class KVDayDetailColLayOut : public screens::dayweek::DetailPagerLayout {
 public:
  KVDayDetailColLayOut() : DetailPagerLayout(134) {}
};

// The day detail screen: a pager of one day page per calendar day from the
// day the account was created (minDate; a creation in the future counts as
// today, 0 as the day holding 1 January 1970) to today (maxDate), a
// calendar strip of the day's week with a goal ring per day that unfolds
// into a month, and buttons to go back to the root, to the day's share card
// and to the week screen. Pages start as placeholders; the opener's three
// models stand at their days (a model without a date or out of range is
// dropped). When a drag settles the screen loads the page before, the page
// after and the page itself: a stored day of summary version 8 or above is
// shown, an older one with its minutes is analysed again and saved (the
// page stays a placeholder until it is loaded again), anything else is asked
// of the query layer in the background, whose answer comes back to the main
// queue through a weak reference (nothing happens once the screen is gone)
// and redraws the page only when it is the day shown or a neighbour.
// Every count of days is one of calendar days in the phone's zone. Usage
// events: "DayDetailWeekButton", "DayDetailShare", "DayDetailOpenMonthSelector",
// "DayDetailClickDaySelector", "DayDetailClickMonthSelector" and
// "DayDetailSubtraction" ("Result=%lu", pages minus the page) when a page
// is shown that lies below every page reached before. Interface file
// "KVDayDetailVC". Main thread.
class KVDayDetailVC : public screens::dayweek::DetailScreen, public KVDayDetailOpening {
 public:
  // The class chain runs on through KVBaseViewController: the screen base adds no class name.
  UI_CONTROLLER_CLASS(KVDayDetailVC, KVBaseViewController)
  static constexpr const char* kNibName = "KVDayDetailVC";
  static constexpr long kPagerTag = 10021;
  static constexpr int64_t kStaleSummaryVersion = 7;

  KVDayDetailVC();
  static std::shared_ptr<platform::ui::View> buildLayout();

  // Opening.
  void openDayDetail(base::Date currentDate, std::shared_ptr<const KVDayModel> left,
                     std::shared_ptr<const KVDayModel> middle, std::shared_ptr<const KVDayModel> right,
                     DisplayType displayType) override;
  void setCurrentDate(base::Date date);
  void setLeftDayModel(std::shared_ptr<const KVDayModel> model) { leftDayModel = std::move(model); }
  void setMiddleDayModel(std::shared_ptr<const KVDayModel> model) { middleDayModel = std::move(model); }
  void setRightDayModel(std::shared_ptr<const KVDayModel> model) { rightDayModel = std::move(model); }
  void setPreDisplayType(int64_t type) { preDisplayType = type; }
  void runLoadView();

  // Actions.
  void backTouch() override;
  void weekDetailTouch();
  void shareButtonTouch();

  // Pager.
  size_t collectionViewNumberOfItemsInSection(platform::ui::CollectionView& collectionView, size_t section) override;
  std::shared_ptr<platform::ui::CollectionViewCell> collectionViewCellForItemAtIndexPath(
      platform::ui::CollectionView& collectionView, const platform::ui::IndexPath& path) override;
  void scrollViewDidScroll(platform::ui::ScrollView& scrollView) override;
  void scrollViewWillBeginDragging(platform::ui::ScrollView& scrollView) override;
  void scrollViewDidEndDecelerating(platform::ui::ScrollView& scrollView) override;

  // Calendar.
  void calendarPrepareDayView(platform::ui::CalendarManager& calendar, platform::ui::CalendarDayView& dayView) override;
  void calendarDidTouchDayView(platform::ui::CalendarManager& calendar,
                               platform::ui::CalendarDayView& dayView) override;

  // Pages and loading.
  void initNullModel();
  void addModelToModelArray(const std::shared_ptr<const KVDayModel>& model);
  void initWithModelDateAnimated(const std::shared_ptr<const KVDayModel>& model, base::Date date, bool animated);
  // The page of a date's day: calendar days after minDate (negative before it).
  int64_t daysFromMinDay(base::Date date) const;
  base::Date preDaysFromMinDay(int64_t index) const;
  int64_t allDaysNumber() const;
  void displayPage(int64_t index);
  void initDataWithOffset(int64_t index);
  void requestDataWithDate(base::Date date);
  void addModelInMainQueueWithDataDateArrayIndex(std::shared_ptr<const KVDayModel> model, base::Date date,
                                                 int64_t index);
  void requestProgressOnDay();

  // Calendar operations.
  void setUpCalendar();
  void didTouchDate(base::Date date);
  std::string dateToDateString(base::Date date) const;
  std::string dateToMonthString(base::Date date) const;
  std::shared_ptr<KVWeekModel> getWeekModelWithDate(base::Date date) const;

  base::Date currentDate;
  std::vector<std::shared_ptr<const KVDayModel>> allDataArray;
  std::shared_ptr<const KVDayModel> leftDayModel, middleDayModel, rightDayModel;
  int64_t preDisplayType = 0;
  bool isAnimated = false;
  std::shared_ptr<platform::ui::CollectionView> dayCollectionView;

  // Outlets besides the calendar's.
  std::shared_ptr<platform::ui::Label> dateNavLabel;

 protected:
  void viewDidLoad() override;

 private:
  void connectOutlets();
  bool placeholderAt(int64_t index) const;
  // The date's page redrawn with its model, when it is the day shown or a neighbour.
  void redrawNearPage(base::Date date, int64_t index);

  // preOffSet when the drag that is settling began.
  int64_t preOffSetBeforeMove_ = 0;
};
