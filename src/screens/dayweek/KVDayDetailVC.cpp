/*
 * Pages sideways through the days of an account, one page per day from minDate to maxDate. The
 * index into allDataArray, the page number and the number of days after minDate are one and the
 * same, and daysFromMinDay and preDaysFromMinDay convert between them. openDayDetail supplies the
 * date and up to three models before the view loads; viewDidLoad then fills the array with
 * placeholders, puts those models in, and builds the pager and the calendar. Swipes and calendar
 * touches both end in displayPage, which loads the shown day and its neighbours. Days that must be
 * requested arrive later on the main queue and replace their placeholders.
 */
#include "screens/dayweek/KVDayDetailVC.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "activity/KVDayModel.h"
#include "activity/KVWeekModel.h"
#include "banddata/KVBandDataModel.h"
#include "banddata/query/KVBandDataManager.h"
#include "base/Calendar.h"
#include "base/Format.h"
#include "base/Localization.h"
#include "foundation/KVLogger.h"
#include "foundation/KVUserInfo.h"
#include "platform/Console.h"
#include "platform/Dispatch.h"
#include "platform/Preferences.h"
#include "platform/graphics/ImageCatalog.h"
#include "platform/ui/Constraints.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Outlets.h"
#include "platform/ui/Screen.h"
#include "scale/KVDayDetailSuggestPercentDispose.h"
#include "screens/dayweek/KVCalendarDayProgressCache.h"
#include "screens/dayweek/KVCalendarDayView.h"
#include "screens/dayweek/KVDayDetailCollectionCell.h"
#include "screens/dayweek/KVDayDetailTableView.h"
#include "screens/dayweek/KVDayShareViewController.h"
#include "screens/dayweek/KVWeekDetailVC.h"
#include "screens/dayweek/detail/CalendarDays.h"
#include "screens/dayweek/detail/DetailCalendar.h"
#include "screens/dayweek/DetailModels.h"
#include "screens/dayweek/detail/DetailScreenParts.h"
#include "social/ZRStat.h"
#include "ui/navigation/KVAppStatusbar.h"
#include "ui/navigation/KVNavigationBarView.h"
#include "ui/style/UIColorExtension.h"

namespace {

using base::Calendar;
using base::Date;
using platform::ui::View;
namespace parts = screens::dayweek::screenparts;

}  // namespace

KVDayDetailVC::KVDayDetailVC() : DetailScreen(kNibName, "DayDetailOpenMonthSelector") {}

std::shared_ptr<View> KVDayDetailVC::buildLayout() {
  parts::Header header = parts::buildHeader(true);
  return header.root;
}

// --- opening

void KVDayDetailVC::openDayDetail(Date date, std::shared_ptr<const KVDayModel> left,
                                  std::shared_ptr<const KVDayModel> middle, std::shared_ptr<const KVDayModel> right,
                                  DisplayType displayType) {
  // Call this before the view loads: runLoadView is what places the three models on their pages
  // and derives the first page.
  setCurrentDate(date);
  setLeftDayModel(std::move(left));
  setMiddleDayModel(std::move(middle));
  setRightDayModel(std::move(right));
  setPreDisplayType(displayType);
}

void KVDayDetailVC::setCurrentDate(Date date) {
  currentDate = Calendar::startOfDay(date);
  currentMonthDate = currentDate;
  // While there is no calendar this returns at once; later it moves the pager to the day.
  didTouchDate(currentDate);
}

void KVDayDetailVC::runLoadView() {
  takeAccountDays();
  KVAppStatusbar::setBarStyleWithAnimation(platform::ui::StatusBarStyle::darkContent, true);
  if (dateNavLabel) dateNavLabel->setText(dateToDateString(currentDate));
  // The slots must exist before the models are added below, since a model whose index lies outside
  // the array is dropped.
  if (allDataArray.empty()) initNullModel();
  isFixOffset = false;
  // Both end days have a page, hence the + 1: from the 1st to the 10th there are 9 days between
  // and 10 pages.
  const int64_t pages = allDaysNumber() + 1;
  const Date middle = middleDayModel && middleDayModel->dataDate ? *middleDayModel->dataDate : currentDate;
  // The middle model's own date wins over currentDate. The clamp keeps a day outside the range on
  // the nearest page: with 10 pages, index 11 becomes 9.
  firstOffset = preOffSet = std::clamp<int64_t>(daysFromMinDay(middle), 0, pages - 1);
  preOffSetBeforeMove_ = preOffSet;
  for (const auto& model : {leftDayModel, middleDayModel, rightDayModel}) addModelToModelArray(model);
  // Lets the next page that is filled set middleDayModel once.
  isAnimated = false;
  // On the first load the pager does not exist yet; viewDidLoad creates it after this method.
  if (dayCollectionView) dayCollectionView->reloadData();
}

// --- loading the view

void KVDayDetailVC::connectOutlets() {
  connectCalendarOutlets();
  const auto& root = view();
  dateNavLabel = platform::ui::outlet<platform::ui::Label>(root, "dateNavLabel");
  // The button actions get a weak pointer, so they do not keep the screen alive.
  std::weak_ptr<KVDayDetailVC> weak = weakSelfAs<KVDayDetailVC>();
  parts::connectAction(root, "weekButton", weak, &KVDayDetailVC::weekDetailTouch);
  parts::connectAction(root, "shareButton", weak, &KVDayDetailVC::shareButtonTouch);
}

void KVDayDetailVC::viewDidLoad() {
  KVBaseViewController::viewDidLoad();
  connectOutlets();
  // Stopping here leaves the pager null, and displayPage returns before it would use the missing
  // label.
  if (!calendarOutletsConnected() || !dateNavLabel) {
    KVERR("KVDayDetailVC: the interface file lacks an outlet");
    return;
  }
  runLoadView();
  // Forgets the card remembered on an earlier visit, so the type given to openDayDetail holds
  // until a scroll on one of the pages ends and stores a new one.
  platform::Preferences::standard().removeObjectForKey(KVDayDetailTableView::kDisplayTypeKey);

  const platform::ui::Size screen = platform::ui::Screen::main().bounds().size;
  dayCollectionView = platform::ui::CollectionView::create({{0, kPagerTop}, {screen.width, screen.height - kPagerTop}},
                                                           std::make_shared<KVDayDetailColLayOut>());
  registerPage(*dayCollectionView, KVDayDetailCollectionCell::kIdentifier);
  auto self = selfAs<KVDayDetailVC>();
  dayCollectionView->dataSource = self;
  dayCollectionView->delegate = std::static_pointer_cast<platform::ui::CollectionViewDelegateFlowLayout>(self);
  // Opens on the first page directly: page 9 on a screen 375 points wide starts at offset 3375.
  dayCollectionView->setContentOffset({screen.width * static_cast<double>(firstOffset), 0});
  dayCollectionView->setPagingEnabled(true);
  // A page's list scrolls up under the header, which must hide it.
  dayCollectionView->setClipsToBounds(true);
  dayCollectionView->setBounces(true);
  dayCollectionView->showsHorizontalScrollIndicator = false;
  dayCollectionView->showsVerticalScrollIndicator = false;
  // The scroll callbacks below ignore any scroll view that does not carry this tag.
  dayCollectionView->setTag(kPagerTag);
  dayCollectionView->setBackgroundColor(UIColorExtension::colorWithHEXStr("FAFAFA"));
  view()->insertSubviewAtIndex(dayCollectionView, 0);

  bottomLineView = parts::addHeaderBackground(*view(), naviContainer);
  setUpCalendar();
  requestProgressOnDay();
}

// --- pages

void KVDayDetailVC::initNullModel() {
  // Keeps models already loaded from being overwritten by placeholders.
  if (!allDataArray.empty()) return;
  // Placeholders are alike and never changed: one stands on every page.
  const auto placeholder =
      KVDayModel::initWithDicWithTypeWithDataDate(std::nullopt, KVDetailModelTypeLoading, std::nullopt);
  // Fills every slot with a non-null model, which placeholderAt and the page code dereference
  // without a check. Later writers must not store null.
  allDataArray.assign(static_cast<size_t>(allDaysNumber() + 1), placeholder);
}

void KVDayDetailVC::addModelToModelArray(const std::shared_ptr<const KVDayModel>& model) {
  // A missing neighbour, or a model without a date, has no page to go to and is skipped.
  if (model && model->dataDate) initWithModelDateAnimated(model, *model->dataDate, false);
}

void KVDayDetailVC::initWithModelDateAnimated(const std::shared_ptr<const KVDayModel>& model, Date date, bool) {
  const int64_t index = daysFromMinDay(date);
  if (index >= 0 && index < static_cast<int64_t>(allDataArray.size())) allDataArray[static_cast<size_t>(index)] = model;
}

// If minDate is the 1st, the 4th has index 3; a day before minDate gives a negative index, which
// callers must check or clamp.
int64_t KVDayDetailVC::daysFromMinDay(Date date) const { return Calendar::daysBetween(minDate, date); }

Date KVDayDetailVC::preDaysFromMinDay(int64_t index) const {
  return Calendar::dateByAddingDays(minDate, static_cast<int>(index));
}

// Never negative, so even a maxDate before minDate leaves one page.
int64_t KVDayDetailVC::allDaysNumber() const { return std::max<int64_t>(Calendar::daysBetween(minDate, maxDate), 0); }

// Indexes outside the array answer false, so callers may ask for the neighbours of the first and
// last page.
bool KVDayDetailVC::placeholderAt(int64_t index) const {
  return index >= 0 && index < static_cast<int64_t>(allDataArray.size()) &&
         allDataArray[static_cast<size_t>(index)]->type == KVDetailModelTypeLoading;
}

size_t KVDayDetailVC::collectionViewNumberOfItemsInSection(platform::ui::CollectionView& collectionView, size_t) {
  goToFirstPageOnce(collectionView);
  return allDataArray.size();
}

std::shared_ptr<platform::ui::CollectionViewCell> KVDayDetailVC::collectionViewCellForItemAtIndexPath(
    platform::ui::CollectionView& collectionView, const platform::ui::IndexPath& path) {
  auto cell =
      collectionView.dequeueReusableCellWithReuseIdentifierForIndexPath(KVDayDetailCollectionCell::kIdentifier, path);
  auto page = std::dynamic_pointer_cast<KVDayDetailCollectionCell>(cell);
  if (!page || path.row >= allDataArray.size()) return cell;
  const auto& model = allDataArray[path.row];
  const auto& preferences = platform::Preferences::standard();
  // The key is looked for first so that a missing one leaves preDisplayType as the opener set it.
  // Once a page has stored a card, every page filled afterwards opens at that card.
  if (preferences.objectForKey(KVDayDetailTableView::kDisplayTypeKey)) {
    preDisplayType = preferences.integerForKey(KVDayDetailTableView::kDisplayTypeKey);
  }
  page->dayModel = model;
  page->preDisplayType = preDisplayType;
  // Loading comes after the model and the display type are set, so that the page starts from this
  // day's values and not those of the day it showed before.
  page->loadCollectionViewCell();
  if (!isAnimated) {
    middleDayModel = model;
    isAnimated = true;
  }
  return page;
}

void KVDayDetailVC::scrollViewDidScroll(platform::ui::ScrollView& scrollView) {
  if (scrollView.tag() != kPagerTag || pageWidth() <= 0) return;
  // Tracks the earliest page reached, even in the middle of a drag; it only goes down here.
  preOffSet = std::min(preOffSet, shownPage(scrollView));
}

void KVDayDetailVC::scrollViewWillBeginDragging(platform::ui::ScrollView& scrollView) {
  // Keeps the value from before the drag, because scrollViewDidScroll lowers preOffSet while the
  // finger moves and displayPage needs the old one to compare with.
  if (scrollView.tag() == kPagerTag) preOffSetBeforeMove_ = preOffSet;
}

void KVDayDetailVC::scrollViewDidEndDecelerating(platform::ui::ScrollView& scrollView) {
  if (scrollView.tag() != kPagerTag || pageWidth() <= 0) return;
  displayPage(shownPage(scrollView));
}

// The common end of swipes and calendar touches. The index is clamped, then date, label, offset,
// models, pages and calendar are brought to that day in turn.
void KVDayDetailVC::displayPage(int64_t index) {
  const int64_t pages = static_cast<int64_t>(allDataArray.size());
  if (pages == 0 || !dayCollectionView) return;
  index = std::clamp<int64_t>(index, 0, pages - 1);
  currentDate = preDaysFromMinDay(index);
  // An open month grid shows only the month in the label; the week strip, or no calendar yet,
  // shows the day.
  dateNavLabel->setText(calendar_ && !calendar_->weekMode() ? dateToMonthString(currentDate)
                                                            : dateToDateString(currentDate));
  dayCollectionView->setContentOffset({pageWidth() * static_cast<double>(index), dayCollectionView->contentOffset().y});
  // The neighbours are prepared so that the next swipe finds its data. On the first page index - 1
  // is -1 and on the last index + 1 equals the page count; both are ignored.
  initDataWithOffset(index - 1);
  initDataWithOffset(index + 1);
  initDataWithOffset(index);
  // Counts only moves to a day earlier than any reached before. With 10 pages, going from page 9
  // to 8 logs 10 - 8 = 2; returning to 9 and then to 8 again logs nothing, since the lowest page
  // stays 8.
  if (index < preOffSetBeforeMove_) {
    ZRStat::logCountEventIDLabel("DayDetailSubtraction", base::stringWithFormat("Result=%lu", pages - index));
  }
  preOffSet = std::min(preOffSet, index);
  preOffSetBeforeMove_ = preOffSet;
  // Read after the loading above, so a model found in the store is already in its slot. One that
  // arrives later is picked up by redrawNearPage.
  middleDayModel = allDataArray[static_cast<size_t>(index)];
  dayCollectionView->reloadData();
  if (auto calendar = calendarManager()) {
    calendar->setDate(currentDate);
    calendar->reload();
  }
}

void KVDayDetailVC::initDataWithOffset(int64_t index) {
  // A slot that already holds a day is left alone, so visiting a page again does not load it
  // again.
  if (!placeholderAt(index)) return;
  const Date date = preDaysFromMinDay(index);
  const std::shared_ptr<const KVDayModel> model = screens::dayweek::dayModelOn(date);
  if (!model || model->type != KVDetailModelTypeData) {
    requestDataWithDate(date);
    return;
  }
  auto stored = KVBandDataModel::modelOfDate(date);
  // A failed read counts as no record, and the day is requested below.
  std::optional<KVBandDataModel> record = stored.ok() ? stored.value() : std::nullopt;
  // Without a record or a band summary the version counts as 0.
  const int64_t version = record && record->summaryOfBand ? record->summaryOfBand->version : 0;
  if (version > kStaleSummaryVersion) {
    allDataArray[static_cast<size_t>(index)] = model;
    return;
  }
  // Analysing again needs the stored band data; without it the day has to be requested.
  if (!record || !record->dataOfBand) {
    requestDataWithDate(date);
    return;
  }
  // An older analysis of stored minutes: analysed again and saved; the page
  // shows the new summary when it is loaded again.
  if (base::Status processed = record->process(); !processed.ok()) {
    KVERR(base::stringWithFormat("the day %@ could not be analysed again: %@", Calendar::format(date, "yyyy-MM-dd"),
                                 processed.error().message));
    return;
  }
  // The slot is still a placeholder here, so the next displayPage on or beside this day reads the
  // store again and can take the new summary.
  if (base::Status saved = record->save(); !saved.ok()) KVERR(saved.error().message);
}

void KVDayDetailVC::requestDataWithDate(Date date) {
  std::weak_ptr<KVDayDetailVC> weak = weakSelfAs<KVDayDetailVC>();
  KVBandDataManager::shared()->dataOnDayWithCallbackIsSynchronous(
      date, dayModelCallback([weak, date](std::shared_ptr<const KVDayModel> model) {
        // Slots and views are changed on the main queue only, so the result is passed there first.
        // The weak pointer lets the screen close while a request is running, and the index is
        // worked out when the result arrives.
        platform::mainQueue().async([weak, date, model] {
          if (auto self = weak.lock())
            self->addModelInMainQueueWithDataDateArrayIndex(model, date, self->daysFromMinDay(date));
        });
      }),
      false);
}

void KVDayDetailVC::addModelInMainQueueWithDataDateArrayIndex(std::shared_ptr<const KVDayModel> model, Date date,
                                                              int64_t index) {
  // A null result leaves the placeholder in place, so a later visit requests the day again.
  if (!model || index < 0 || index >= static_cast<int64_t>(allDataArray.size())) return;
  allDataArray[static_cast<size_t>(index)] = std::move(model);
  redrawNearPage(date, index);
}

void KVDayDetailVC::redrawNearPage(Date date, int64_t index) {
  // Only the current day and the days on either side are redrawn: with the 8th shown, a result for
  // the 7th is redrawn and one for the 6th is just stored, to be drawn when its page is filled.
  if (std::abs(Calendar::daysBetween(currentDate, date)) > 1 || !dayCollectionView) return;
  auto page = std::dynamic_pointer_cast<KVDayDetailCollectionCell>(
      dayCollectionView->cellForItemAtIndexPath({0, static_cast<size_t>(index)}));
  if (!page) return;
  page->dayModel = allDataArray[static_cast<size_t>(index)];
  // The day that arrived may be a neighbour, so middleDayModel is taken from the page at the
  // present offset and not from this index.
  const int64_t shown = shownPage(*dayCollectionView);
  if (shown >= 0 && shown < static_cast<int64_t>(allDataArray.size())) {
    middleDayModel = allDataArray[static_cast<size_t>(shown)];
  }
  page->loadCollectionViewCell();
}

// Passes no callback, so nothing here waits for the answer.
void KVDayDetailVC::requestProgressOnDay() { KVBandDataManager::shared()->queryProgressOnDaysWithCallback(nullptr); }

// --- calendar

void KVDayDetailVC::setUpCalendar() {
  auto screen = screens::dayweek::detailCalendarScreen<KVDayDetailVC>(
      *this, &KVDayDetailVC::currentDate, &KVDayDetailVC::dateNavLabel,
      [](const KVDayDetailVC& self) { return self.dateToDateString(self.currentDate); },
      [](const KVDayDetailVC& self, Date date) { return self.dateToMonthString(date); });
  startCalendar(std::move(screen), currentDate);
}

void KVDayDetailVC::calendarPrepareDayView(platform::ui::CalendarManager& calendar,
                                           platform::ui::CalendarDayView& dayView) {
  auto* day = dynamic_cast<KVCalendarDayView*>(&dayView);
  if (!day || !calendar_) return;
  const bool inside = calendar_->isWithinDays(dayView.date());
  const bool shown = Calendar::isSameDay(dayView.date(), currentDate);
  screens::dayweek::DayLook look;
  // The first matching case wins. In the month grid, days of another month are white even if they
  // lie within the range; in week mode that test is skipped, because one week can span two months.
  if (!calendar.settings.weekModeEnabled && dayView.isFromAnotherMonth) {
    look = {platform::ui::Color::white(), false, false};
  } else if (!inside) {
    look = {screens::dayweek::kOutsideDayColor, false, false};
  } else {
    look = {shown ? calendar.todayColor : platform::ui::Color::black(), true, shown};
  }
  screens::dayweek::applyDayLook(*day, look, KVCalendarDayProgressCache::shared()->ringProgressOnDay(dayView.date()));
}

void KVDayDetailVC::calendarDidTouchDayView(platform::ui::CalendarManager& calendar,
                                            platform::ui::CalendarDayView& dayView) {
  // Days outside the range do not react to touches at all.
  if (!calendar_ || !calendar_->isWithinDays(dayView.date())) return;
  if (auto* day = dynamic_cast<KVCalendarDayView*>(&dayView))
    day->bgcircleView->setBackgroundColor(calendar.selectedColor);
  std::weak_ptr<KVDayDetailVC> weak = weakSelfAs<KVDayDetailVC>();
  const Date date = dayView.date();
  // The circle is coloured at once and the page change follows after a delay. The screen and the
  // calendar are looked up again then, since either may be gone. In the month grid the touch
  // counts only if the day lies in the month of currentMonthDate at that moment.
  platform::mainQueue().after(kTouchDelay, [weak, date] {
    auto self = weak.lock();
    if (!self || !self->calendar_) return;
    if (self->calendar_->weekMode() || Calendar::isSameMonth(date, self->currentMonthDate)) self->didTouchDate(date);
  });
}

void KVDayDetailVC::didTouchDate(Date date) {
  if (!calendar_ || !calendar_->isWithinDays(date)) return;
  currentDate = Calendar::startOfDay(date);
  if (calendar_->weekMode()) {
    ZRStat::logCountEventID("DayDetailClickDaySelector");
  } else {
    // The switch to the week comes before displayPage, which chooses the label's format by the
    // calendar's mode.
    switchWeekMode(true);
    ZRStat::logCountEventID("DayDetailClickMonthSelector");
  }
  displayPage(daysFromMinDay(currentDate));
}

std::string KVDayDetailVC::dateToDateString(Date date) const { return parts::dateText(date, "dayDetail_monthAndDay"); }

std::string KVDayDetailVC::dateToMonthString(Date date) const { return parts::dateText(date, "dayDetail_month"); }

// --- leaving

void KVDayDetailVC::backTouch() {
  // Saved in the background so that leaving does not wait for the database; the call uses nothing
  // of this screen.
  platform::globalAsync([] { KVDayDetailSuggestPercentDispose::saveArrayDataToDB(); });
  DetailScreen::backTouch();
}

void KVDayDetailVC::shareButtonTouch() {
  ZRStat::logCountEventID("DayDetailShare");
  auto share = std::make_shared<KVDayShareViewController>();
  // displayPage and redrawNearPage keep middleDayModel in step with the visible page, so the day
  // on screen is the one shared.
  share->setDayModel(middleDayModel);
  if (auto navigation = navigationController()) navigation->pushViewController(share, true);
}

std::shared_ptr<KVWeekModel> KVDayDetailVC::getWeekModelWithDate(Date date) const {
  platform::Console::write(
      base::stringWithFormat("开始请求周详情的数据date:%@", Calendar::format(date, "yyyy-MM-dd HH:mm:ss")));
  return screens::dayweek::weekModelOn(date);
}

void KVDayDetailVC::weekDetailTouch() {
  ZRStat::logCountEventID("DayDetailWeekButton");
  auto week = std::make_shared<KVWeekDetailVC>();
  // Must be set before the push, which is when the navigation controller reads it.
  week->hidesBottomBarWhenPushed = true;
  // All three weeks are looked up by their first day, so the neighbours lie exactly 7 days before
  // and after it.
  const Date monday = Calendar::startOfWeek(currentDate);
  week->setCurrentWeekDate(monday);
  week->setCurrentWeekModel(getWeekModelWithDate(monday));
  week->setPreWeekModel(getWeekModelWithDate(Calendar::dateByAddingDays(monday, -7)));
  week->setNextWeekModel(getWeekModelWithDate(Calendar::dateByAddingDays(monday, 7)));
  if (auto navigation = navigationController()) {
    navigation->setNavigationBarHidden(true, false);
    navigation->pushViewController(week, true);
  }
  std::weak_ptr<KVDayDetailVC> weak = weakSelfAs<KVDayDetailVC>();
  // A month grid left open is turned back into the week strip only after this delay, so the change
  // does not happen at the moment of the push. A screen that has gone by then is skipped.
  platform::mainQueue().after(screens::dayweek::DetailCalendar::kAnimationSeconds, [weak] {
    auto self = weak.lock();
    if (self && self->calendar_ && !self->calendar_->weekMode()) self->switchWeekMode(false);
  });
}
