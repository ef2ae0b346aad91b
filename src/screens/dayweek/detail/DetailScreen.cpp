/*
 * Joins a paged screen to its calendar: it looks up the outlets by identifier, fixes the range of
 * days, converts between scroll offsets and page numbers, and passes calendar events on to
 * calendar_. The outlets have to be connected before the calendar's Screen is built, because
 * detailCalendarScreen copies their pointers, while the dates are read afresh through callbacks.
 * Until startCalendar has run, calendar_ is null and the calendar calls do nothing or answer false
 * or null.
 */
#include "screens/dayweek/detail/DetailScreen.h"

#include <cmath>
#include <string>
#include <utility>

#include "base/Calendar.h"
#include "platform/Clock.h"
#include "platform/ui/Button.h"
#include "platform/ui/Constraints.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NibRegistry.h"
#include "platform/ui/Outlets.h"
#include "platform/ui/Screen.h"
#include "platform/ui/calendar/CalendarContentView.h"
#include "screens/dayweek/detail/DetailScreenParts.h"
#include "ui/navigation/KVAppStatusbar.h"
#include "ui/navigation/KVNavigationBarView.h"
#include "ui/navigation/OwnTitleBar.h"

namespace screens::dayweek {

namespace parts = screenparts;

DetailPagerLayout::DetailPagerLayout(double heightCut) {
  const platform::ui::Size screen = platform::ui::Screen::main().bounds().size;
  itemSize = {screen.width, screen.height - heightCut};
  scrollDirection = platform::ui::CollectionViewScrollDirection::horizontal;
  // With no spacing, page n starts at exactly n screen widths, which shownPage and
  // goToFirstPageOnce count on; any gap would shift later pages further and further.
  minimumLineSpacing = 0;
  minimumInteritemSpacing = 0;
}

// openMonthEvent_ keeps the pointer and not a copy of the text, so the string has to outlive the
// screen, as a literal does.
DetailScreen::DetailScreen(const char* nibName, const char* openMonthEvent)
    : KVBaseViewController(nibName), openMonthEvent_(openMonthEvent) {}

DetailScreen::~DetailScreen() = default;

void DetailScreen::viewWillAppear(bool animated) {
  KVBaseViewController::viewWillAppear(animated);
  ui::hidePlatformBar(*this, animated);
  KVAppStatusbar::setBarStyleWithAnimation(platform::ui::StatusBarStyle::darkContent, animated);
  KVAppStatusbar::setBarShowWithAnimation(platform::ui::StatusBarAnimation::slide);
}

void DetailScreen::connectCalendarOutlets() {
  using platform::ui::outlet;
  const auto& root = view();
  naviContainer = outlet<platform::ui::View>(root, "naviContainer");
  calendarContentView = outlet<platform::ui::CalendarContentView>(root, "calendarContentView");
  calendarContentViewHeight = platform::ui::constraintOutlet(*root, "calendarContentViewHeight");
  calendarBtn = outlet<HighlightImageView>(root, "calendarBtn");
  std::weak_ptr<DetailScreen> weak = weakSelfAs<DetailScreen>();
  // Called through the member pointer, backTouch still dispatches virtually, so a subclass's
  // override is the one that runs. The weak pointer keeps the view's action from holding the
  // screen that owns the view.
  parts::connectAction(root, "backButton", weak, &DetailScreen::backTouch);
  parts::connectTap(calendarBtn, weak, &DetailScreen::calendarBtnClicked);
}

bool DetailScreen::calendarOutletsConnected() const {
  return naviContainer && calendarContentView && calendarContentViewHeight && calendarBtn;
}

void DetailScreen::takeAccountDays() {
  // maxDate comes first because accountFirstDay limits its answer to it, which keeps minDate at or
  // before maxDate.
  maxDate = base::Calendar::startOfDay(platform::Clock::current().now());
  minDate = parts::accountFirstDay(maxDate);
}

void DetailScreen::startCalendar(DetailCalendar::Screen screen, base::Date date) {
  // calendar_ is assigned before setUp runs, so a delegate call made during the set-up already
  // reaches the calendar.
  calendar_ = std::make_unique<DetailCalendar>();
  calendar_->setUp(std::move(screen), date);
}

double DetailScreen::pageWidth() const { return platform::ui::Screen::main().bounds().size.width; }

int64_t DetailScreen::shownPage(const platform::ui::ScrollView& pager) const {
  // Truncation keeps the left page until the next one is fully reached: at width 390 an offset of
  // 975 is 2.5 pages and gives 2. A pull of less than a page before the start, such as -100, gives
  // 0.
  return static_cast<int64_t>(std::trunc(pager.contentOffset().x / pageWidth()));
}

void DetailScreen::goToFirstPageOnce(platform::ui::CollectionView& pager) {
  if (isFixOffset) return;
  // The flag is set before the offset moves, so a callback caused by the move cannot enter here
  // again. firstOffset has to be final by then: with 3 and a width of 390 the pager goes to 1170,
  // and later changes to firstOffset are ignored.
  isFixOffset = true;
  pager.setContentOffset({pageWidth() * static_cast<double>(firstOffset), 0});
}

void DetailScreen::registerPage(platform::ui::CollectionView& pager, const char* identifier) {
  pager.registerCellForReuseIdentifier(identifier, [identifier](const std::string&) {
    // The cast also gives null when the file's root is not a collection cell, so that case ends in
    // the plain cell too. The lambda holds the identifier as a pointer, which has to stay valid as
    // long as the registration.
    auto page = std::dynamic_pointer_cast<platform::ui::CollectionViewCell>(
        platform::ui::NibRegistry::shared().loadNibNamed(identifier).valueOr(nullptr));
    return page ? page : platform::ui::CollectionViewCell::make<platform::ui::CollectionViewCell>();
  });
}

void DetailScreen::backTouch() {
  if (auto navigation = navigationController()) navigation->popToRootViewControllerAnimated(true);
}

// --- calendar

std::shared_ptr<platform::ui::CalendarManager> DetailScreen::calendarManager() const {
  return calendar_ ? calendar_->manager() : nullptr;
}

std::shared_ptr<platform::ui::Button> DetailScreen::calendarMaskView() const {
  return calendar_ ? calendar_->mask() : nullptr;
}

void DetailScreen::calendarBtnClicked() {
  if (calendar_) calendar_->buttonTouched(openMonthEvent_);
}

// Passing false marks a close without a pick, so a month that was only browsed to still moves the
// screen to that month.
void DetailScreen::calendarMaskBtnClicked() { switchWeekMode(false); }

void DetailScreen::switchWeekMode(bool picked) {
  if (calendar_) calendar_->switchWeekMode(picked);
}

void DetailScreen::resizeCalendarContentView() {
  if (calendar_) calendar_->resizeCalendarContentView();
}

bool DetailScreen::dateIsNearMinDate(base::Date date) const { return calendar_ && calendar_->dateIsNearMinDate(date); }

void DetailScreen::calendarDidLoadPage(platform::ui::CalendarManager&) {
  if (calendar_) calendar_->calendarDidLoadPage();
}

bool DetailScreen::calendarCanDisplayPageWithDate(platform::ui::CalendarManager&, base::Date date) {
  return calendar_ && calendar_->canDisplayPageWithDate(date);
}

}  // namespace screens::dayweek
