/*
 * Runs a horizontal pager with one page per calendar week, backed by weekModelArray, where a
 * week's position in the array is also its page number and its distance in weeks from minDate. A
 * settled swipe or a tapped calendar day ends in displayPage, which moves currentWeekDate, asks
 * for the placeholders at and beside that page, and lines up the pager and calendar. Answers
 * travel through askWeek to takeWeek on the main queue, which fills the slot and redraws the page
 * if it is still near the one shown. currentWeekDate is the state shared by the title, day button,
 * shares, calendar marks and answer handling, so it has to move before any of them reads it.
 */
#include "screens/dayweek/KVWeekDetailVC.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "activity/KVDayModel.h"
#include "activity/KVWeekModel.h"
#include "banddata/query/KVBandDataManager.h"
#include "base/Calendar.h"
#include "base/Format.h"
#include "foundation/KVLogger.h"
#include "platform/Console.h"
#include "platform/Dispatch.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Outlets.h"
#include "platform/ui/Screen.h"
#include "screens/dayweek/KVCalendarDayProgressCache.h"
#include "screens/dayweek/KVCalendarDayView.h"
#include "screens/dayweek/KVDayDetailVC.h"
#include "screens/dayweek/KVWeekShareViewController.h"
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

KVWeekDetailVC::KVWeekDetailVC() : DetailScreen(kNibName, "WeekDetailOpenMonthSelector") {}

std::shared_ptr<View> KVWeekDetailVC::buildLayout() {
  parts::Header header = parts::buildHeader(false);
  const platform::ui::Size screen = platform::ui::Screen::main().bounds().size;
  // The height is what remains below kPagerTop, so the pager ends exactly at the bottom of the
  // screen.
  auto pager = platform::ui::CollectionView::create({{0, kPagerTop}, {screen.width, screen.height - kPagerTop}},
                                                    std::make_shared<KVWeekDetailColLayout>());
  pager->setAccessibilityIdentifier("weekDetailCollectionView");
  // A page's list scrolls up under the header, which must hide it.
  pager->setClipsToBounds(true);
  header.root->addSubview(pager);
  return header.root;
}

// The month starts on the same date, because the calendar's marks compare days with
// currentMonthDate as well as with the current week.
void KVWeekDetailVC::setCurrentWeekDate(Date monday) {
  currentWeekDate = monday;
  currentMonthDate = monday;
}

// --- weeks

Date KVWeekDetailVC::dayStart(Date date) { return Calendar::startOfDay(date); }
Date KVWeekDetailVC::weekStart(Date date) { return Calendar::startOfWeek(date); }
Date KVWeekDetailVC::preWeekDate(Date date) { return Calendar::dateByAddingDays(date, -7); }
Date KVWeekDetailVC::nextWeekDate(Date date) { return Calendar::dateByAddingDays(date, 7); }

// Gives the page index of a date's week, the inverse of preWeeksFromFirst. Callers check or clamp
// the result, since a date outside the account's days can give an index with no slot.
int64_t KVWeekDetailVC::weeksFromFirstDayToDate(Date date) const { return Calendar::weeksBetween(minDate, date); }

// Counts from the Monday of the first week, not from minDate itself, so the result is a Monday
// whatever weekday the account began on. With minDate on Wednesday 10 January 2024, index 0 gives
// 8 January and index 2 gives 22 January.
Date KVWeekDetailVC::preWeeksFromFirst(int64_t index) const {
  return Calendar::dateByAddingDays(weekStart(minDate), static_cast<int>(7 * index));
}

// The first and last weeks both count, hence the + 1; a maxDate in a week before minDate's gives 0
// pages instead of a negative size.
int64_t KVWeekDetailVC::numberOfPages() const { return std::max<int64_t>(weeksFromFirstDayToDate(maxDate) + 1, 0); }

// The range check lets displayPage ask for index - 1 on the first page and index + 1 on the last
// without testing for the ends itself.
bool KVWeekDetailVC::placeholderAt(int64_t index) const {
  return index >= 0 && index < static_cast<int64_t>(weekModelArray.size()) &&
         weekModelArray[static_cast<size_t>(index)]->type == KVDetailModelTypeLoading;
}

// --- loading the view

void KVWeekDetailVC::connectOutlets() {
  using platform::ui::outlet;
  connectCalendarOutlets();
  const auto& root = view();
  weekDetailCollectionView = outlet<platform::ui::CollectionView>(root, "weekDetailCollectionView");
  navLabel = outlet<platform::ui::Label>(root, "navLabel");
  rightTimeLabel = outlet<platform::ui::Label>(root, "rightTimeLabel");
  // The actions get a weak reference, so buttons inside the screen's own view do not keep the
  // screen alive.
  std::weak_ptr<KVWeekDetailVC> weak = weakSelfAs<KVWeekDetailVC>();
  parts::connectAction(root, "dayButton", weak, &KVWeekDetailVC::dayDetailTouch);
  // The next three connections keep the day number's colour in step with the finger: coloured on
  // touch down, black once the touch leaves or is cancelled, coloured again when it drags back
  // inside.
  parts::connectAction(root, "dayButton", weak, &KVWeekDetailVC::dayDetailButtonTouchDown, platform::ui::kTouchDown);
  parts::connectAction(root, "dayButton", weak, &KVWeekDetailVC::dayDetailButtonTouchCancel,
                       platform::ui::kTouchCancel | platform::ui::kTouchUpOutside | platform::ui::kTouchDragOutside);
  parts::connectAction(root, "dayButton", weak, &KVWeekDetailVC::dayDetailButtonDrayINside,
                       platform::ui::kTouchDragInside);
}

void KVWeekDetailVC::viewDidLoad() {
  KVBaseViewController::viewDidLoad();
  connectOutlets();
  // Stopping here leaves the pager without a data source and the slots empty. Outlets may
  // therefore be null later, which is why viewWillAppear, pageAt, displayPage and
  // setTitleAndDayNumber test them.
  if (!calendarOutletsConnected() || !weekDetailCollectionView || !navLabel || !rightTimeLabel) {
    KVERR("KVWeekDetailVC: the interface file lacks an outlet");
    return;
  }
  takeAccountDays();
  weekDetailCollectionView->setBackgroundColor(platform::ui::Color::white());
  // Placeholders are alike: one stands on every page.
  placeholder_ = KVWeekModel::initWithDicWithTypeWithDataDate(std::nullopt, KVDetailModelTypeLoading, std::nullopt);
  // The slots share one placeholder object, so a week is filled by replacing its pointer, not by
  // writing into the model it points to.
  weekModelArray.assign(static_cast<size_t>(numberOfPages()), placeholder_);
  isFixOffset = false;
  // Clamping opens the nearest existing page when the opener's date lies outside the account's
  // weeks. The inner max keeps the upper bound at 0 when there are no pages, as std::clamp needs a
  // low bound no greater than the high one.
  firstOffset = preOffSet =
      std::clamp<int64_t>(weeksFromFirstDayToDate(currentWeekDate), 0, std::max<int64_t>(numberOfPages() - 1, 0));
  // Besides the labels, this snaps currentWeekDate to the Monday of the page being opened, which
  // the exact date comparisons in takeWeek and dayDetailTouch rely on.
  setTitleAndDayNumber(firstOffset);
  // The models are placed by their own dates, not by their role as previous, current or next. If
  // two fall in the same week, the later one in this list wins.
  for (const auto& model : {preWeekModel, currentWeekModel, nextWeekModel}) {
    if (!model || !model->dataDate) continue;
    const int64_t index = weeksFromFirstDayToDate(*model->dataDate);
    if (index >= 0 && index < numberOfPages()) weekModelArray[static_cast<size_t>(index)] = model;
  }
  KVAppStatusbar::setBarStyleWithAnimation(platform::ui::StatusBarStyle::darkContent, true);
  navLabel->setText(weekTitle(currentWeekDate));

  auto self = selfAs<KVWeekDetailVC>();
  weekDetailCollectionView->dataSource = self;
  weekDetailCollectionView->delegate = std::static_pointer_cast<platform::ui::CollectionViewDelegateFlowLayout>(self);
  weekDetailCollectionView->setPagingEnabled(true);
  weekDetailCollectionView->showsHorizontalScrollIndicator = false;
  weekDetailCollectionView->showsVerticalScrollIndicator = false;
  weekDetailCollectionView->setBounces(true);
  registerPage(*weekDetailCollectionView, KVWeekDetailCollectionCell::kIdentifier);
  // Page n starts n page widths from the left: with pages 375 points wide, page 3 sits at x 1125.
  weekDetailCollectionView->setContentOffset({pageWidth() * static_cast<double>(firstOffset), 0});
  view()->sendSubviewToBack(weekDetailCollectionView);
  // The header background first: the calendar moves it with its height.
  bottomLineView = parts::addHeaderBackground(*view(), naviContainer);
  setUpCalendar();
}

void KVWeekDetailVC::viewWillAppear(bool appearing) {
  DetailScreen::viewWillAppear(appearing);
  // A completed tap on the day button runs dayDetailTouch, which leaves the number in its pressed
  // colour; this clears it when the screen comes back.
  if (rightTimeLabel) rightTimeLabel->setTextColor(platform::ui::Color::black());
}

void KVWeekDetailVC::setUpCalendar() {
  // The calendar is handed pointers to members, so it works on the screen's live week and title
  // label. The first function builds the title of the current week, the second the month text of a
  // given date.
  auto screen = screens::dayweek::detailCalendarScreen<KVWeekDetailVC>(
      *this, &KVWeekDetailVC::currentWeekDate, &KVWeekDetailVC::navLabel,
      [](const KVWeekDetailVC& self) { return self.weekTitle(self.currentWeekDate); },
      [](const KVWeekDetailVC&, Date date) { return parts::dateText(date, "dayDetail_month"); });
  startCalendar(std::move(screen), currentWeekDate);
}

// --- pages

size_t KVWeekDetailVC::collectionViewNumberOfItemsInSection(platform::ui::CollectionView& collectionView, size_t) {
  goToFirstPageOnce(collectionView);
  return weekModelArray.size();
}

std::shared_ptr<platform::ui::CollectionViewCell> KVWeekDetailVC::collectionViewCellForItemAtIndexPath(
    platform::ui::CollectionView& collectionView, const platform::ui::IndexPath& path) {
  auto cell =
      collectionView.dequeueReusableCellWithReuseIdentifierForIndexPath(KVWeekDetailCollectionCell::kIdentifier, path);
  auto page = std::dynamic_pointer_cast<KVWeekDetailCollectionCell>(cell);
  // A cell of another class or a row beyond the slots is returned undrawn, so the array is not
  // read out of range.
  if (!page || path.row >= weekModelArray.size()) return cell;
  const auto& model = weekModelArray[path.row];
  // Set before the drawing: the rows grow their charts as they are built.
  model->setAnimated(!animated);
  // The flag is false until the first page is built, so that page's model gets true and models of
  // pages built afterwards get false.
  animated = true;
  page->weekModel = model;
  page->delegate = selfAs<KVWeekDetailVC>();
  page->drawCollectionViewCell();
  return page;
}

std::shared_ptr<KVWeekDetailCollectionCell> KVWeekDetailVC::pageAt(int64_t index) const {
  if (!weekDetailCollectionView || index < 0) return nullptr;
  return std::dynamic_pointer_cast<KVWeekDetailCollectionCell>(
      weekDetailCollectionView->cellForItemAtIndexPath({0, static_cast<size_t>(index)}));
}

void KVWeekDetailVC::scrollViewDidEndDecelerating(platform::ui::ScrollView& scrollView) {
  // The test on the view ignores scrolling in anything but the pager, and a pager without width
  // has no page to work out.
  if (&scrollView != weekDetailCollectionView.get() || pageWidth() <= 0) return;
  displayPage(shownPage(scrollView));
}

// Shows a week after a swipe or a calendar tap. The index is clamped, so a date just outside the
// range lands on the first or last page.
void KVWeekDetailVC::displayPage(int64_t index) {
  const int64_t pages = numberOfPages();
  if (pages == 0 || !weekDetailCollectionView) return;
  index = std::clamp<int64_t>(index, 0, pages - 1);
  // Comes before the rest because it moves currentWeekDate, which the calendar update below reads
  // and by which takeWeek decides whether an answer is near.
  setTitleAndDayNumber(index);
  loadWeek(index - 1);
  loadWeek(index + 1);
  loadWeek(index);
  // preOffSet holds the earliest page reached so far, so the event is logged when the user goes
  // further back than before. With 10 pages opened at index 9, moving to index 7 logs Result=3;
  // going to 8 and back to 7 logs nothing.
  if (index < preOffSet) {
    preOffSet = index;
    ZRStat::logCountEventIDLabel("WeekDetailSubtraction", base::stringWithFormat("Result=%lu", pages - index));
  }
  // After a calendar tap this is what brings the pager to the week; after a swipe it settles on
  // the exact page edge.
  weekDetailCollectionView->setContentOffset(
      {pageWidth() * static_cast<double>(index), weekDetailCollectionView->contentOffset().y});
  if (auto calendar = calendarManager()) {
    calendar->setDate(currentWeekDate);
    calendar->reload();
  }
}

void KVWeekDetailVC::loadWeek(int64_t index) {
  // A slot that already holds data, no data or a failure is not asked for again here; a failed
  // week is retried through refreshData.
  if (!placeholderAt(index)) return;
  askWeek(preWeeksFromFirst(index), false);
}

void KVWeekDetailVC::askWeek(Date monday, bool shownOnly) {
  std::weak_ptr<KVWeekDetailVC> weak = weakSelfAs<KVWeekDetailVC>();
  // The final false asks for an asynchronous answer. The model is built in the callback, but the
  // slots and pages are touched only after the hop to the main queue, and an answer arriving after
  // the screen is gone is dropped.
  KVBandDataManager::shared()->dataOnWeekWithCallbackIsSynchronous(
      monday,
      [weak, monday, shownOnly](const std::optional<base::json>& dict, int64_t type, Date date) {
        std::shared_ptr<KVWeekModel> model = KVWeekModel::initWithDicWithTypeWithDataDate(dict, type, date);
        KVLOG(base::stringWithFormat("week of %@: kind %ld", Calendar::format(monday, "yyyy-MM-dd"), model->type));
        platform::mainQueue().async([weak, model, monday, shownOnly] {
          // Passes on the Monday that was asked for, not the date in the answer, so the result
          // lands in the slot of its request.
          if (auto self = weak.lock()) self->takeWeek(model, monday, shownOnly);
        });
      },
      false);
}

void KVWeekDetailVC::takeWeek(std::shared_ptr<KVWeekModel> model, Date monday, bool shownOnly) {
  const int64_t index = weeksFromFirstDayToDate(monday);
  if (!model || index < 0 || index >= static_cast<int64_t>(weekModelArray.size())) return;
  // Stored before any test of what is shown, so an answer for a week the user has left is kept and
  // drawn when its page is next built.
  weekModelArray[static_cast<size_t>(index)] = model;
  const bool shown = monday == currentWeekDate;
  // With 15 January shown, answers for 8, 15 and 22 January redraw their pages, while one for 1
  // January is just stored. For a retry, shownOnly narrows this to 15 January.
  const bool near = shown || monday == preWeekDate(currentWeekDate) || monday == nextWeekDate(currentWeekDate);
  if (!(shownOnly ? shown : near)) return;
  if (auto page = pageAt(index)) {
    page->weekModel = model;
    page->drawCollectionViewCell();
  }
}

void KVWeekDetailVC::refreshData() {
  ZRStat::logCountEventID("WeekDetailRetry");
  const int64_t index = weeksFromFirstDayToDate(currentWeekDate);
  if (auto page = pageAt(index)) {
    // The loading model goes to the page alone; the slot keeps its old model until takeWeek
    // replaces it. That is also why askWeek is called directly: loadWeek would skip a slot that is
    // not a placeholder.
    page->weekModel =
        KVWeekModel::initWithDicWithTypeWithDataDate(std::nullopt, KVDetailModelTypeLoading, std::nullopt);
    page->drawCollectionViewCell();
  }
  askWeek(currentWeekDate, true);
}

void KVWeekDetailVC::setTitleAndDayNumber(int64_t index) {
  const Date monday = preWeeksFromFirst(index);
  int day = Calendar::components(monday).day;
  // The current week is tested first, so an account that began this week shows today and not its
  // first day. With days from 10 to 25 January 2024, page 0 shows 10, page 1 its Monday 15, and
  // page 2 shows 25.
  if (monday == weekStart(maxDate)) {
    day = Calendar::components(maxDate).day;
  } else if (index == 0) {
    day = Calendar::components(minDate).day;
  }
  if (rightTimeLabel) rightTimeLabel->setText(base::stringWithFormat("%ld", static_cast<long>(day)));
  currentWeekDate = monday;
  if (navLabel) navLabel->setText(weekTitle(monday));
}

std::string KVWeekDetailVC::weekTitle(Date monday) const {
  // Sunday is Monday plus 6 days, worked out by the calendar so it crosses month ends: 29 January
  // 2024 pairs with 4 February.
  return base::stringWithFormat("%@-%@", parts::dateText(monday, "dayDetail_monthAndDay"),
                                parts::dateText(Calendar::dateByAddingDays(monday, 6), "dayDetail_monthAndDay"));
}

// --- day button, shares, back

std::shared_ptr<const KVDayModel> KVWeekDetailVC::getDayModelWithDate(Date date) const {
  platform::Console::write(
      base::stringWithFormat("开始请求日详情的数据date:%@", Calendar::format(date, "yyyy-MM-dd HH:mm:ss")));
  return screens::dayweek::dayModelOn(date);
}

void KVWeekDetailVC::dayDetailTouch() {
  ZRStat::logCountEventID("WeekDetailDayButton");
  // Picks the day in the same order as setTitleAndDayNumber, so the day opened is the one whose
  // number the button shows. Change both together.
  Date target = currentWeekDate;
  if (currentWeekDate == weekStart(maxDate)) {
    target = maxDate;
  } else if (currentWeekDate == weekStart(minDate)) {
    target = minDate;
  }
  auto navigation = navigationController();
  std::shared_ptr<KVDayDetailVC> day;
  if (navigation) {
    const auto& stack = navigation->viewControllers();
    // Searches from the top of the stack down, so the nearest day screen is reused.
    for (auto it = stack.rbegin(); it != stack.rend() && !day; ++it)
      day = std::dynamic_pointer_cast<KVDayDetailVC>(*it);
  }
  const bool inStack = day != nullptr;
  if (!day) day = std::make_shared<KVDayDetailVC>();
  day->hidesBottomBarWhenPushed = true;
  day->setCurrentDate(target);
  day->setLeftDayModel(getDayModelWithDate(Calendar::dateByAddingDays(target, -1)));
  day->setMiddleDayModel(getDayModelWithDate(target));
  day->setRightDayModel(getDayModelWithDate(Calendar::dateByAddingDays(target, 1)));
  // Runs for a reused screen as well as a new one, after the date and its three models are set, so
  // that loading finds the new day in place.
  day->runLoadView();
  if (!navigation) return;
  navigation->setNavigationBarHidden(true, false);
  if (inStack) {
    navigation->popToViewController(day, true);
  } else {
    navigation->pushViewController(day, true);
  }
}

void KVWeekDetailVC::dayDetailButtonTouchDown() {
  rightTimeLabel->setTextColor(UIColorExtension::colorWithHEXStr(kPressedColor));
}

void KVWeekDetailVC::dayDetailButtonDrayINside() {
  // Restores the pressed colour when the finger slides back, since dragging outside had turned the
  // number black.
  rightTimeLabel->setTextColor(UIColorExtension::colorWithHEXStr(kPressedColor));
}

void KVWeekDetailVC::dayDetailButtonTouchCancel() { rightTimeLabel->setTextColor(platform::ui::Color::black()); }

void KVWeekDetailVC::share(int64_t type, const char* event) {
  ZRStat::logCountEventID(event);
  const int64_t index = weeksFromFirstDayToDate(currentWeekDate);
  auto card = std::make_shared<KVWeekShareViewController>();
  // The card receives whatever the slot holds, which can be a loading or failed model; with no
  // slot for the week it is pushed without a model.
  if (index >= 0 && index < static_cast<int64_t>(weekModelArray.size())) {
    card->setWeekModel(weekModelArray[static_cast<size_t>(index)]);
  }
  card->setType(type);
  if (auto navigation = navigationController()) navigation->pushViewController(card, true);
}

void KVWeekDetailVC::stepsShareButtonTouch() {
  share(KVWeekShareViewController::kTypeActivity, "WeekDetailActiveShare");
}

void KVWeekDetailVC::sleepShareButtonTouch() { share(KVWeekShareViewController::kTypeSleep, "WeekDetailSleepShare"); }

// --- calendar

void KVWeekDetailVC::calendarPrepareDayView(platform::ui::CalendarManager& calendar,
                                            platform::ui::CalendarDayView& dayView) {
  auto* day = dynamic_cast<KVCalendarDayView*>(&dayView);
  if (!day || !calendar_) return;
  const bool inside = calendar_->isWithinDays(dayView.date());
  screens::dayweek::DayLook look;
  // The strip shows just the current week, so days inside the account's range get the marked look
  // without a comparison of weeks.
  if (calendar.settings.weekModeEnabled) {
    look = inside ? screens::dayweek::DayLook{calendar.todayColor, true, true}
                  : screens::dayweek::DayLook{screens::dayweek::kOutsideDayColor, false, false};
  } else if (dayView.isFromAnotherMonth) {
    look = {platform::ui::Color::white(), false, false};
  } else if (!inside) {
    look = {screens::dayweek::kOutsideDayColor, false, false};
  } else {
    // Both the month and the week must match. With the week of 29 January 2024 current and January
    // on display, 29 to 31 January are marked, while 1 February fails the month test.
    const bool marked = Calendar::isSameMonth(dayView.date(), currentMonthDate) &&
                        weekStart(dayView.date()) == weekStart(currentWeekDate);
    look = {marked ? calendar.todayColor : platform::ui::Color::black(), true, marked};
  }
  screens::dayweek::applyDayLook(*day, look, KVCalendarDayProgressCache::shared()->ringProgressOnDay(dayView.date()));
}

void KVWeekDetailVC::calendarDidTouchDayView(platform::ui::CalendarManager& calendar,
                                             platform::ui::CalendarDayView& dayView) {
  // In week mode the strip already shows the chosen week, and days borrowed from a neighbouring
  // month do not react.
  if (calendar.settings.weekModeEnabled || !Calendar::isSameMonth(dayView.date(), currentMonthDate)) return;
  std::weak_ptr<KVWeekDetailVC> weak = weakSelfAs<KVWeekDetailVC>();
  // The date is copied because the delayed block runs after this call, when the day view passed by
  // reference may no longer stand for the same day.
  const Date date = dayView.date();
  platform::mainQueue().after(kTouchDelay, [weak, date] {
    if (auto self = weak.lock()) self->didTouchDate(date);
  });
}

void KVWeekDetailVC::didTouchDate(Date date) {
  if (!calendar_ || !calendar_->isWithinDays(date)) return;
  // Holds the tapped day for the moment; displayPage below replaces it with the Monday of its
  // week, so a tap on Wednesday 17 January ends with 15 January.
  currentWeekDate = date;
  // The mode is checked again because it may have changed during the delay; the event counts just
  // the taps that fold the month back into a week.
  if (!calendar_->weekMode()) {
    switchWeekMode(true);
    ZRStat::logCountEventID("WeekDetailClickMonthSelector");
  }
  displayPage(weeksFromFirstDayToDate(date));
}
