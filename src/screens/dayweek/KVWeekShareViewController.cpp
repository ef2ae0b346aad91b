/*
 * Builds, connects and fills the share card of one week, for activity or sleep, and answers the
 * share bar when it asks what to share. buildLayout gives the views and constraints string
 * identifiers, connectOutlets finds them again by those strings, and outletsConnected tells
 * whether the ones needed later were found. fillCard then works in a fixed order: caption fonts,
 * histogram, title sentence, figures, and last the two-line spacing, which depends on the title
 * already set. Whatever type holds other than kTypeSleep is treated as activity. A null weekModel
 * is allowed and gives the figures of an empty model.
 */
#include "screens/dayweek/KVWeekShareViewController.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "activity/KVDettailShareText.h"
#include "activity/KVWeekHistogramView.h"
#include "activity/KVWeekModel.h"
#include "base/Calendar.h"
#include "base/Format.h"
#include "base/Localization.h"
#include "foundation/KVAPPLanguage.h"
#include "foundation/KVUserInfo.h"
#include "platform/Reachability.h"
#include "platform/ui/Button.h"
#include "platform/ui/Constraints.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Outlets.h"
#include "platform/ui/Screen.h"
#include "screens/dayweek/ShareCardScheme.h"
#include "social/ZRStat.h"
#include "ui/style/KVAppColor.h"
#include "ui/style/KVAppFonts.h"
#include "ui/style/KVDeviceHelper.h"
#include "ui/style/KVMDStyleHelper.h"

namespace {

using platform::ui::constraintOutlet;
using platform::ui::ImageView;
using platform::ui::Label;
using platform::ui::outlet;
using platform::ui::View;
using platform::ui::constraints::Attribute;
namespace constraints = platform::ui::constraints;
namespace scheme = screens::dayweek;

// The same value goes to buildCardLayout, which ends the scroll view this far above the bottom,
// and to finishCard, which makes the bar this high. If the two differed, the bar would cover part
// of the card or leave a gap under it.
constexpr double kShareBarHeight = 100;
constexpr double kCellHeight = 60;
constexpr double kFigureSize = 19;
constexpr double kMainFigureSize = 36;

// A third of the figures' cell: the caption over its figure.
scheme::FigureColumn column(const char* caption, const char* figure) {
  // The caption's 18, the gap of 2 added by addFigureColumn and the figure's 32 make 52, which
  // leaves 8 of kCellHeight for the space around them.
  return {1.0 / 3, 2, 4, caption, 18, figure, 32};
}

// Gives one entry per element: what is not a number becomes 0 instead of being dropped, so that an
// index means the same day in the steps and in the goals. [8000, null, 9000] gives 8000, 0, 9000.
// A missing value or one that is not an array gives an empty vector.
std::vector<double> valuesOf(const std::optional<base::json>& array) {
  std::vector<double> values;
  if (!array || !array->is_array()) return values;
  for (const base::json& value : *array) values.push_back(value.is_number() ? value.get<double>() : 0);
  return values;
}

// Starts from 0, so an empty array and one with only negative values both give 0. Each value is
// cut to a whole number before it is compared.
int64_t largest(const std::optional<base::json>& array) {
  int64_t most = 0;
  for (double value : valuesOf(array)) most = std::max(most, scheme::wholeNumber(value));
  return most;
}

}  // namespace

// Static, so it knows neither the type nor the week: both cards start from this layout, with the
// activity card's spacing, and fillCard adapts it.
std::shared_ptr<View> KVWeekShareViewController::buildLayout() {
  scheme::CardLayout card = scheme::buildCardLayout(
      {"headImageBGViewConstraint", "QRImageView", "QRRemindTitileLabel", true, 40, 42, 20, 19, 30}, kShareBarHeight);
  const auto& content = card.contentView;

  // This label and the one under it trade roles by type. On the activity card this one shows the
  // step figure and the lower one its caption; on the sleep card this one shows the caption and
  // the lower one the average. Both are therefore 40 high.
  auto number = scheme::captionLabel("titileNumLabel", 13);
  content->addSubview(number);
  constraints::pinSides(content, number, 20);
  constraints::fix(*content, number, Attribute::height, 40);
  constraints::relate(*content, number, Attribute::top, card.separator, Attribute::bottom, 31, 1,
                      "titleViewConstraint");
  auto under = scheme::captionLabel("titleContentLabel", 13);
  // This text remains on the activity card unless fillFigures finds the network unreachable; the
  // sleep card always replaces it.
  under->setText(base::localized("weekShare_weekSteps"));
  content->addSubview(under);
  constraints::pinSides(content, under, 20);
  constraints::fix(*content, under, Attribute::height, 40);
  // The negative offset makes the two 40-high boxes overlap by 9, which brings the centred texts
  // inside them closer together.
  constraints::relate(*content, under, Attribute::top, number, Attribute::bottom, -9, 1, "stepsLabelTopConstraint");

  auto cell = View::create();
  cell->setAccessibilityIdentifier("cellView");
  content->addSubview(cell);
  constraints::pinSides(content, cell);
  constraints::fix(*content, cell, Attribute::height, kCellHeight);
  constraints::relate(*content, cell, Attribute::top, under, Attribute::bottom, 12, 1, "cellViewConstraint");
  // Each column is handed on as the left neighbour of the next one; the first has none and is
  // pinned to the edge of the cell.
  auto left = scheme::addFigureColumn(cell, nullptr, column("leftTitleLabel", "leftContentLabel"));
  auto middle = scheme::addFigureColumn(cell, left, column("middelTitleLabel", "middleContentLabel"));
  scheme::addFigureColumn(cell, middle, column("rightTitleLabel", "rightContentLabel"));

  auto histogram = scheme::addHistogramView(content, kHistogramHeight);
  constraints::relate(*content, histogram, Attribute::top, cell, Attribute::bottom, -4, 1, "histogramVIewConstraint");

  auto bar = KVShareButton::initWithFrame({{0, 0}, {card.root->bounds().size.width, kShareBarHeight}});
  bar->setAccessibilityIdentifier("shareBottomView");
  scheme::finishCard(card.root, bar, kShareBarHeight);
  return card.root;
}

// The strings must match the identifiers given in buildLayout letter for letter, odd spellings
// included. The constraints found here are the ones whose constants are changed later to move the
// card's parts.
void KVWeekShareViewController::connectOutlets() {
  const auto& root = view();
  QRImageView = outlet<ImageView>(root, "QRImageView");
  titileNumLabel = outlet<Label>(root, "titileNumLabel");
  titleContentLabel = outlet<Label>(root, "titleContentLabel");
  leftTitleLabel = outlet<Label>(root, "leftTitleLabel");
  leftContentLabel = outlet<Label>(root, "leftContentLabel");
  middelTitleLabel = outlet<Label>(root, "middelTitleLabel");
  middleContentLabel = outlet<Label>(root, "middleContentLabel");
  rightTitleLabel = outlet<Label>(root, "rightTitleLabel");
  rightContentLabel = outlet<Label>(root, "rightContentLabel");
  QRRemindTitileLabel = outlet<Label>(root, "QRRemindTitileLabel");
  shareBottomView = outlet<KVShareButton>(root, "shareBottomView");
  headImageBGViewConstraint = constraintOutlet(*root, "headImageBGViewConstraint");
  titleViewConstraint = constraintOutlet(*root, "titleViewConstraint");
  stepsLabelTopConstraint = constraintOutlet(*root, "stepsLabelTopConstraint");
}

// The week's titles move the frame's constraints: they must all be there.
bool KVWeekShareViewController::outletsConnected() const {
  // fillCard and its helpers dereference these without a test of their own, so an outlet newly
  // used there belongs in this list too. Some of them are not looked up in connectOutlets above
  // but belong to the card base.
  return QRImageView && secondTitleLabel && titileNumLabel && titleContentLabel && leftTitleLabel && leftContentLabel &&
         middelTitleLabel && middleContentLabel && rightTitleLabel && rightContentLabel && QRRemindTitileLabel &&
         shareBottomView && headImageBGViewConstraint && HeadImageViewConstraint && userNameLabelConstraint &&
         firstLabelConstraint && seperateViewConstraint && titleViewConstraint && cellViewConstraint &&
         histogramVIewConstraint && stepsLabelTopConstraint;
}

// The week and the type must be set before this runs: the setters only store their values and do
// not refresh the card. A second call would add another histogram on top of the first.
void KVWeekShareViewController::fillCard() {
  prepareCard();
  setupLabelFont();

  const bool sleep = type == kTypeSleep;
  const double width = platform::ui::Screen::main().bounds().size.width;
  auto week = KVWeekHistogramView::initWithFrameAndModelArrayHistogramViewType(
      {{10, 0}, {width - 20, kHistogramHeight}},
      weekModel ? valuesOf(sleep ? weekModel->weekSleepArray : weekModel->weekStepsArray) : std::vector<double>{},
      type);
  // Activity keeps the layout's -9. With a two-line title setTwoLineConstraint changes that to -7
  // as well, so both types then end with the same value.
  stepsLabelTopConstraint->setConstant(sleep ? -7 : -9);
  week->showWeekHisViewWithAnimated(false);
  week->setUserInteractionEnabled(false);
  if (week->maxHeightImageView) week->maxHeightImageView->setHidden(false);
  histogramView->addSubview(week);
  constraints::pin(histogramView, week, Attribute::left, 10);
  constraints::pin(histogramView, week, Attribute::right, -4);
  constraints::pin(histogramView, week, Attribute::top);
  constraints::pin(histogramView, week, Attribute::bottom);

  // The week runs Monday to Sunday.
  const base::Date first = weekModel && weekModel->dataDate ? *weekModel->dataDate : base::Date{};
  const base::Date monday = base::Calendar::startOfWeek(first);
  const base::Date last = base::Calendar::dateByAddingDays(monday, 6);
  setTitleLabel();
  fillFigures(first, last);

  showQRCode(*QRImageView);
  // A single space is what setTitleLabel writes when there is no second line, so exactly that text
  // is the marker tested here. The test has to come after setTitleLabel, and a change of the
  // marker has to be made in both places.
  if (secondTitleLabel->text() != " ") setTwoLineConstraint();
  // The bar was made in the static buildLayout, where there is no controller yet, so it is tied to
  // this one here. The kvShareButtonViewContent methods below are its delegate calls.
  shareBottomView->delegate =
      std::static_pointer_cast<KVShareButtonViewContentProtocol>(selfAs<KVWeekShareViewController>());
  shareBottomView->viewController = selfAs<KVWeekShareViewController>();
}

void KVWeekShareViewController::fillFigures(base::Date first, base::Date last) {
  const std::string nickname = KVUserInfo::defaultUserInfo()->getUserNickName();
  // Both cards use this one table string. Activity fills it with the nickname and four numbers for
  // month and day; sleep gives it the nickname alone and adds the two dates as formatted by
  // dateToDateString.
  const std::string format = base::localized("weekShare_userNameAndDateSleep", "Localizable");
  const auto localized = [](const char* key) { return base::localized(key, "Localizable"); };
  auto number = [](double value) { return scheme::wholeNumber(value); };
  // Stands in for a missing week. It must live in the same scope as the reference below, which
  // binds to it directly without a copy.
  const KVWeekModel empty;
  const KVWeekModel& model = weekModel ? *weekModel : empty;
  if (type == kTypeSleep) {
    userNameAndTimeLabel->setText(base::stringWithFormat("%@ %@-%@", scheme::formatTableText(format, nickname),
                                                         dateToDateString(first), dateToDateString(last)));
    titileNumLabel->setFont(KVAppFonts::systemFontOfSize(13));
    titileNumLabel->setText(localized("weekDetail_daySleep"));
    scheme::showFigure(*titleContentLabel, KVMDStyleHelper::dayTimeCountAttributedStringWithMinutesFontNum(
                                               number(model.averageSleepTime), kMainFigureSize));
    leftTitleLabel->setText(localized("weekShare_longSleep"));
    scheme::showFigure(*leftContentLabel,
                       KVMDStyleHelper::dayTimeCountAttributedStringWithMinutesFontNum(getMaxSleep(), kFigureSize));
    middelTitleLabel->setText(localized("weekDetail_lateSleepTime"));
    scheme::showFigure(*middleContentLabel,
                       dayTimePointAttributedStringWithMinutesFontNum(number(model.lastSleepTime), kFigureSize));
    rightTitleLabel->setText(localized("weekDetail_earlySleepTime"));
    scheme::showFigure(*rightContentLabel,
                       dayTimePointAttributedStringWithMinutesFontNum(number(model.earlyWakeTime), kFigureSize));
    // Everything after this return belongs to the activity card.
    return;
  }
  const base::DateComponents from = base::Calendar::components(first);
  const base::DateComponents to = base::Calendar::components(last);
  userNameAndTimeLabel->setText(scheme::formatTableText(format, nickname, from.month, from.day, to.month, to.day));
  scheme::showFigure(*titileNumLabel, KVMDStyleHelper::dayStepCountAttributedStringWithStepsFontNum(
                                          number(model.weekStepsNum), kMainFigureSize));
  titleContentLabel->setFont(KVAppFonts::systemFontOfSize(13));
  // With the network there is no weekly rank to show: the layout's text stays.
  if (!platform::Reachability::sharedManager().isReachable()) {
    titleContentLabel->setText(base::stringWithFormat(localized("weekDetail_beyondUsers"), "-"));
  }
  leftTitleLabel->setText(localized("weekDetail_maxSteps"));
  scheme::showFigure(*leftContentLabel,
                     KVMDStyleHelper::dayStepCountAttributedStringWithStepsFontNum(getMaxSteps(), kFigureSize));
  middelTitleLabel->setText(localized("weekShare_targetDays"));
  scheme::showFigure(*middleContentLabel, targetDaysAttributedStringWithDaysFontNum(getTargetDays(), kFigureSize));
  rightTitleLabel->setText(localized("weekShare_weekDistance"));
  scheme::showFigure(*rightContentLabel, KVMDStyleHelper::dayDistanceAttributedStringWithMinutesFontNum(
                                             number(model.weekDistanceNum), kFigureSize));
}

// The captions shrink from the layout's 12 to 11 only on a 3.5 or 4 inch screen and only when the
// language code is not 0. Such a screen is 320 points wide, so a third of it leaves a caption less
// than 107 points.
void KVWeekShareViewController::setupLabelFont() {
  const bool small = KVDeviceHelper::deviceHas3Point5InchScreen() || KVDeviceHelper::deviceHas4InchScreen();
  if (KVAPPLanguage::getCurrentAppLanguage() == 0 || !small) return;
  for (const auto& caption : {leftTitleLabel, middelTitleLabel, rightTitleLabel}) {
    if (caption) caption->setFont(KVAppFonts::systemFontOfSize(11));
  }
}

// Writes the title lines and, when there is no sentence, also moves the top of the card. It has to
// run before fillCard looks at secondTitleLabel.
void KVWeekShareViewController::setTitleLabel() {
  const KVWeekModel empty;
  const KVWeekModel& model = weekModel ? *weekModel : empty;
  std::string sentence = type == kTypeSleep
                             ? KVDettailShareText::shareText().getWeekSleepTextWithAverageSleepNumFirstWakeLastSleep(
                                   scheme::wholeNumber(model.averageSleepTime),
                                   scheme::wholeNumber(model.earlyWakeTime), scheme::wholeNumber(model.lastSleepTime))
                             : KVDettailShareText::shareText().getWeekStepsTextWithGoalDays(getTargetDays());
  if (!KVAPPLanguage::isSimplifiedChinese()) {
    // A name without a title.
    sentence.clear();
    // These settings last because the cleared sentence leaves the second line at its single space,
    // so fillCard does not go on to setTwoLineConstraint, which would overwrite all four
    // constants.
    userNameAndTimeLabel->setFont(KVAppFonts::systemFontOfSize(18));
    // The ring is 60 wide and the avatar 56, so the avatar's top must be 2 more than the ring's to
    // leave an even rim: 46 and 48 here, 32 and 34 in setTwoLineConstraint. Change them in pairs.
    headImageBGViewConstraint->setConstant(46);
    HeadImageViewConstraint->setConstant(48);
    firstLabelConstraint->setConstant(1);
    userNameLabelConstraint->setConstant(16);
  }
  // Only the first "&" splits, and it is dropped itself: "a&b&c" gives "a" and "b&c". With "a&"
  // the second line is empty, which is not the single space, so the card still takes the two-line
  // spacing.
  const size_t split = sentence.find('&');
  if (split == std::string::npos) {
    firstTitleLabel->setText(sentence);
    secondTitleLabel->setText(" ");
  } else {
    firstTitleLabel->setText(sentence.substr(0, split));
    secondTitleLabel->setText(sentence.substr(split + 1));
  }
}

void KVWeekShareViewController::setTwoLineConstraint() {
  const bool sleep = type == kTypeSleep;
  headImageBGViewConstraint->setConstant(32);
  HeadImageViewConstraint->setConstant(34);
  userNameLabelConstraint->setConstant(20);
  firstLabelConstraint->setConstant(19);
  // Measured from the bottom of the first line, not the second. The second line takes 2 of gap and
  // 24 of height, so 31 of the 57 remain under it.
  seperateViewConstraint->setConstant(57);
  titleViewConstraint->setConstant(31);
  if (sleep) titleViewConstraint->setConstant(39);
  cellViewConstraint->setConstant(5);
  if (sleep) cellViewConstraint->setConstant(-4);
  histogramVIewConstraint->setConstant(-11);
  if (!sleep) stepsLabelTopConstraint->setConstant(-7);
}

int64_t KVWeekShareViewController::getMaxSteps() const { return weekModel ? largest(weekModel->weekStepsArray) : 0; }

int64_t KVWeekShareViewController::getMaxSleep() const { return weekModel ? largest(weekModel->weekSleepArray) : 0; }

// Pairs steps and goals by position and stops at the shorter array, so a day without a goal entry
// does not count. Steps 8000, 5000, 9000 against goals 8000, 6000, 0 give 1: the first day reaches
// its goal, the second falls short and the third has none.
int64_t KVWeekShareViewController::getTargetDays() const {
  if (!weekModel) return 0;
  const std::vector<double> steps = valuesOf(weekModel->weekStepsArray);
  const std::vector<double> goals = valuesOf(weekModel->weekGoalsArray);
  int64_t days = 0;
  for (size_t i = 0; i < steps.size() && i < goals.size(); ++i) {
    const int64_t goal = scheme::wholeNumber(goals[i]);
    // Both sides are whole numbers, so 7999.9 steps count as 7999 and miss a goal of 8000.
    if (goal != 0 && scheme::wholeNumber(steps[i]) >= goal) ++days;
  }
  return days;
}

// Forwards to KVWeekDetailTabModel, so a change of the time format there also changes the two
// times on the sleep card.
KVWeekShareViewController::Text KVWeekShareViewController::dayTimePointAttributedStringWithMinutesFontNum(
    int64_t minutes, int64_t fontNum) {
  return KVWeekDetailTabModel::dayTimePointAttributedStringWithMinutesFontNum(minutes, fontNum);
}

// Joins three runs with their own attributes: the number in the size asked for, a space, and the
// localized unit in the fixed small size of unitText.
KVWeekShareViewController::Text KVWeekShareViewController::targetDaysAttributedStringWithDaysFontNum(int64_t days,
                                                                                                     int64_t fontNum) {
  Text text = scheme::numberText(base::stringWithFormat("%ld", days), static_cast<double>(fontNum));
  text.append(spaceAttributedString());
  text.append(scheme::unitText(base::localized("weekShare_day", "Localizable")));
  return text;
}

std::string KVWeekShareViewController::dateToDateString(base::Date date) {
  return base::Calendar::format(date, base::localized("dayDetail_monthAndDay", "Localizable"),
                                base::DateLocale::Default);
}

std::string KVWeekShareViewController::shareEvent() const {
  return type == kTypeSleep ? "WeekDetailSleepShareWidget" : "WeekDetailActivityShareWidget";
}

std::string KVWeekShareViewController::kvShareButtonViewContentShareImageWithTitle() { return scheme::shareTitle(); }

std::string KVWeekShareViewController::kvShareButtonViewContentImageWithWebpageUrl() {
  return scheme::shareWebAddress();
}

// The optional is passed on as it comes from the card base, so an empty one reaches the share bar.
std::optional<base::Bytes> KVWeekShareViewController::kvShareButtonViewContentImageWithImageData() {
  return cardPicture();
}

// The label is tested because it is null until connectOutlets has run.
void KVWeekShareViewController::kvShareButtonViewContentQRRemindTitle(const std::string& title) {
  if (QRRemindTitileLabel) QRRemindTitileLabel->setText(title);
}

// The event is counted for each reported state, so a share that reports two states counts twice.
// The scene is logged only with the started state, once per start.
void KVWeekShareViewController::kvShareButtonViewContentSharedStatusWithshareScene(int64_t state, uint64_t scene) {
  ZRStat::logCountEventID(shareEvent());
  if (state == ZRSocialEventStateStarted) ZRStat::logShareActionWithScene(shareEvent(), scene);
}
