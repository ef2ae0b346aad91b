/*
 * Builds the top bar and calendar view in code and supplies the first selectable day, the header
 * background and localized date text. The identifiers set here are the names the screens later
 * look their outlets up by, so the two sides have to change together. The bar's items are placed
 * by fixed frames, while the calendar is held by constraints because its height changes when the
 * month opens. addHeaderBackground needs a root that already contains the top bar, since it
 * inserts the background beneath it.
 */
#include "screens/dayweek/detail/DetailScreenParts.h"

#include <algorithm>

#include "base/Calendar.h"
#include "base/Localization.h"
#include "foundation/KVUserInfo.h"
#include "platform/graphics/ImageCatalog.h"
#include "platform/ui/Button.h"
#include "platform/ui/Constraints.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/Screen.h"
#include "platform/ui/calendar/CalendarContentView.h"
#include "screens/dayweek/detail/DetailCalendar.h"
#include "screens/dayweek/detail/DetailViews.h"
#include "ui/navigation/KVNavigationBarView.h"
#include "ui/style/KVAppColor.h"
#include "ui/style/KVAppFonts.h"

namespace screens::dayweek::screenparts {

namespace {

using platform::ui::Button;
using platform::ui::View;

// On a 320-point screen the day title ends at 188 and the calendar button at 214, clear of the
// share button at 232. The week's wider title would push the calendar button's end to 250, over
// that share button.
constexpr double kTitleWidth = 140;
// The week's title holds two dates ("12月14日-12月20日"); its bar has room
// for them, with only the day button on the right.
constexpr double kWeekTitleWidth = 176;

std::shared_ptr<const platform::graphics::Image> image(const char* name) {
  return platform::graphics::ImageCatalog::shared().named(name, platform::ui::Screen::main().scale());
}

std::shared_ptr<Button> iconButton(const char* identifier, const char* icon, const platform::ui::Rect& frame) {
  auto button = Button::create(frame);
  button->setAccessibilityIdentifier(identifier);
  button->setImage(image(icon), platform::ui::ControlState::normal);
  // Insets of 11 leave a 22-point icon inside a 44-point frame, so the touch area stays larger
  // than the picture. The back button replaces them with 7 for a 30-point icon.
  button->setContentEdgeInsets({11, 11, 11, 11});
  return button;
}

}  // namespace

Header buildHeader(bool dayScreen) {
  const platform::ui::Size screen = platform::ui::Screen::main().bounds().size;
  const double w = screen.width;
  Header header;
  header.root = View::create({{0, 0}, screen});
  header.root->setBackgroundColor(platform::ui::Color::white());
  auto bar = makeView("naviContainer");
  bar->setFrame({{0, 0}, {w, kBarHeight}});
  header.root->addSubview(bar);

  auto back = iconButton("backButton", "daydetail_back_icon", {{0, 20}, {44, 44}});
  back->setContentEdgeInsets({7, 7, 7, 7});
  bar->addSubview(back);
  auto title = makeLabel(dayScreen ? "dateNavLabel" : "navLabel", KVAppFonts::boldSystemFontOfSize(17),
                         KVAppColor::kvDarkTextColor());
  const double titleWidth = dayScreen ? kTitleWidth : kWeekTitleWidth;
  title->setFrame({{48, 20}, {titleWidth, 44}});
  bar->addSubview(title);
  // The button follows the title by 4 points, at x 192 on the day screen and 228 on the week
  // screen. Its y of 31 centres it on the title: 31 + 11 and 20 + 22 both give 42.
  auto calendarButton = std::make_shared<HighlightImageView>(platform::ui::Rect{{48 + titleWidth + 4, 31}, {22, 22}});
  calendarButton->setAccessibilityIdentifier("calendarBtn");
  calendarButton->normalImage = image("daydetail_calendar_icon");
  calendarButton->highlightedImage = image("daydetail_calendar_icon_highlighted");
  // The two images are plain fields and assigning them runs no code, so the state is set after
  // both are in place.
  calendarButton->setHighlighted(false);
  // This is an image view and not a Button, so touches are turned on explicitly for the tap that
  // connectTap attaches.
  calendarButton->setUserInteractionEnabled(true);
  bar->addSubview(calendarButton);
  if (dayScreen) {
    bar->addSubview(iconButton("shareButton", "daydetail_share_icon", {{w - 88, 20}, {44, 44}}));
    bar->addSubview(iconButton("weekButton", "daydetail_week_icon", {{w - 44, 20}, {44, 44}}));
  } else {
    auto day = Button::create({{w - 52, 27}, {30, 30}});
    day->setAccessibilityIdentifier("dayButton");
    day->layer()->setBorderWidth(1.5);
    day->layer()->setBorderColor(KVAppColor::kvDarkTextColor());
    day->layer()->setCornerRadius(4);
    auto number = makeLabel("rightTimeLabel", KVAppFonts::boldSystemFontOfSize(13), platform::ui::Color::black(),
                            platform::ui::TextAlignment::center);
    number->setFrame({{0, 0}, {30, 30}});
    day->addSubview(number);
    bar->addSubview(day);
  }

  // The bar's 80 points and the week strip's 70 add up to 150, the height where the pager begins.
  auto calendar = platform::ui::CalendarContentView::create({{0, kBarHeight}, {w, DetailCalendar::kWeekHeight}});
  calendar->setAccessibilityIdentifier("calendarContentView");
  // The month unfolds over the pages: it hides them.
  calendar->setBackgroundColor(platform::ui::Color::white());
  header.root->addSubview(calendar);
  namespace constraints = platform::ui::constraints;
  using Attribute = constraints::Attribute;
  constraints::pin(header.root, calendar, Attribute::top, kBarHeight);
  constraints::pinSides(header.root, calendar);
  // The height constraint carries an identifier so that the screen can find it and hand it to
  // DetailCalendar; the frame above gives only the starting size.
  constraints::fix(*header.root, calendar, Attribute::height, DetailCalendar::kWeekHeight, "calendarContentViewHeight");
  return header;
}

base::Date accountFirstDay(base::Date today) {
  const auto created = static_cast<double>(KVUserInfo::defaultUserInfo()->getUserCreateTime());
  // The creation time is cut to its day before the comparison, so an account made at 18:30 counts
  // from that day's start. `today` is returned as given when it is the earlier one, so it has to
  // be a start of day already.
  return std::min(base::Calendar::startOfDay(base::Date{created}), today);
}

std::shared_ptr<KVNavigationBarView> addHeaderBackground(View& root, const std::shared_ptr<View>& naviContainer) {
  const platform::ui::Screen& screen = platform::ui::Screen::main();
  // The extra 1 / scale is one physical pixel: at scale 3 the height is 150.33 points, which
  // leaves the hairline just under the 150-point header.
  auto background = KVNavigationBarView::create({{0, 0}, {screen.bounds().size.width, 150 + 1 / screen.scale()}});
  background->setAccessibilityIdentifier("bottomLineView");
  background->setBackgroundColor(platform::ui::Color::clear());
  // The background spans the whole header area, so it is kept from taking touches there.
  background->setUserInteractionEnabled(false);
  root.insertSubviewBelow(background, naviContainer);
  return background;
}

std::string dateText(base::Date date, const char* patternKey) {
  // The pattern comes from the string table, so the order of day and month can differ by language
  // without a change in the callers.
  return base::Calendar::format(date, base::localized(patternKey, "Localizable"), base::DateLocale::Default);
}

}  // namespace screens::dayweek::screenparts
