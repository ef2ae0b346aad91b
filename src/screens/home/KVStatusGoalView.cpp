/*
 * Shows one goal page of the home header: a title, a large count, its unit and a target line in a
 * container pinned near the bottom. Setting a value stores it with its target, picks fonts by the
 * value's magnitude, works out the progress and asks the container for a new layout. While the
 * progress is animated, the count's text is computed from the stored value, target and progress,
 * so these must be set before the animation asks for it.
 */
#include "screens/home/KVStatusGoalView.h"

#include "base/Format.h"
#include "base/Localization.h"
#include "platform/ui/Constraints.h"
#include "platform/ui/Screen.h"
#include "screens/home/detail/GoalPageLayout.h"
#include "ui/style/KVAppFonts.h"
#include "ui/style/KVDeviceHelper.h"

namespace {

using platform::ui::Label;
using platform::ui::Rect;
using platform::ui::View;
using Attribute = platform::ui::LayoutConstraint::Attribute;
namespace constraints = platform::ui::constraints;

constexpr const char* kContainer = "viewContainer";
constexpr const char* kCount = "labelCount";
constexpr const char* kUnit = "labelUnit";
constexpr const char* kTarget = "labelTarget";
constexpr const char* kTitle = "labelTitle";
constexpr double kContainerHeight = 150;

// Counts and units on the narrow phone, by magnitude (below 10,000, below
// 100,000, above).
struct Sizes {
  double count;
  double unit;
};
constexpr Sizes kNarrowSteps[] = {{58, 12}, {48, 10}, {42, 10}};
constexpr Sizes kNarrowCalories[] = {{58, 14}, {48, 10}, {38, 10}};
// For other screen widths only the count's size changes; the unit keeps the font it has.
constexpr double kWideCounts[] = {72, 58, 52};

// The result indexes the three-entry size tables, so it must stay within 0 to 2. 9,999 gives 0,
// 10,000 gives 1 and 100,000 gives 2; negative values fall under 0.
int magnitude(int64_t value) {
  if (value < 10000) return 0;
  return value < 100000 ? 1 : 2;
}

// The type can be chosen so that the count can be a GoalCountLabel while the others stay plain
// labels.
template <class T = Label>
std::shared_ptr<T> label(const char* identifier) {
  auto made = std::make_shared<T>();
  made->setAccessibilityIdentifier(identifier);
  made->setTextColor(platform::ui::Color::white());
  made->setTextAlignment(platform::ui::TextAlignment::center);
  return made;
}

}  // namespace

std::shared_ptr<View> KVStatusGoalView::buildLayout() {
  auto page = std::make_shared<KVStatusGoalView>();
  page->setBackgroundColor(platform::ui::Color::clear());
  auto container = std::make_shared<screens::home::detail::GoalPageContainer>();
  container->setAccessibilityIdentifier(kContainer);
  page->addSubview(container);
  constraints::pinSides(page, container);
  constraints::fix(*page, container, Attribute::height, kContainerHeight);
  // Kept in the page because setViewBottomDistance changes its constant later.
  auto bottom = constraints::pin(page, container, Attribute::bottom);
  std::shared_ptr<Label> title = label(kTitle), count = label<screens::home::detail::GoalCountLabel>(kCount),
                         unit = label(kUnit), target = label(kTarget);
  for (const auto& view : {title, count, unit, target}) container->addSubview(view);
  // Being subviews is not enough: the container also gets each label by its role, for its own
  // layout.
  container->title = title;
  container->count = count;
  container->unit = unit;
  container->target = target;
  page->viewContainer_ = container;
  page->viewBottomConstraint_ = bottom;
  page->labelTitle_ = title;
  page->labelCount_ = count;
  page->labelUnit_ = unit;
  page->labelTarget_ = target;
  // Called last, since it reaches the labels and the bottom constraint through the members
  // assigned just above.
  page->awakeFromNib();
  return page;
}

// Sets the starting fonts and a count of "0"; the first setValues replaces the count's font by one
// fitting the value.
void KVStatusGoalView::awakeFromNib() {
  if (auto unit = labelUnit()) unit->setFont(KVAppFonts::systemFontOfSize(14));
  if (auto target = labelTarget()) target->setFont(KVAppFonts::systemFontOfSize(14));
  if (auto title = labelTitle()) title->setFont(KVAppFonts::systemFontOfSize(16));
  if (auto count = labelCount()) {
    count->setFont(KVAppFonts::avenirNextCondensedDemiBoldOfSize(62));
    count->setText("0");
  }
  setViewBottomDistance(KVDeviceHelper::deviceFloatWithFloat(kDesignBottomDistance));
}

void KVStatusGoalView::configAsStepGoal() {
  if (auto title = labelTitle()) title->setText(base::localized("status_steps_title"));
  if (auto unit = labelUnit()) unit->setText(base::localized("public_step"));
  relayOut();
}

void KVStatusGoalView::configAsConsumeGoal() {
  if (auto title = labelTitle()) title->setText(base::localized("status_burn_title"));
  if (auto unit = labelUnit()) unit->setText(base::localized("unit_calorie"));
  relayOut();
}

void KVStatusGoalView::setStepsTargetSteps(int64_t steps, int64_t targetSteps) {
  setValues(Kind::steps, steps, targetSteps);
}

void KVStatusGoalView::setCalorieTargetCalorie(int64_t calorie, int64_t targetCalorie) {
  setValues(Kind::calories, calorie, targetCalorie);
}

void KVStatusGoalView::setValues(Kind kind, int64_t current, int64_t target) {
  currentValue_ = current;
  targetValue_ = target;
  // Fonts and texts are changed before relayOut, because the labels' places depend on their new
  // sizes.
  setFontsForValue(kind, current);
  const std::string unitText = base::localized(kind == Kind::steps ? "public_step" : "unit_calorie");
  if (auto line = labelTarget()) {
    line->setText(
        base::stringWithFormat("%@ %d %@", base::localized("home_target"), static_cast<int>(target), unitText));
  }
  // A goal of 0 (or a broken negative one) would make the progress infinite
  // or NaN, which the circle and the count cannot show: it counts as none.
  progress_ = target > 0 ? static_cast<float>(current) / static_cast<float>(target) : 0.0F;
  relayOut();
}

void KVStatusGoalView::setFontsForValue(Kind kind, int64_t value) {
  const int index = magnitude(value);
  auto count = labelCount();
  auto unit = labelUnit();
  // 12,345 steps have index 1: on the narrow screen the count gets 48 and the unit 10, on other
  // widths the count gets 58.
  if (platform::ui::Screen::main().bounds().size.width == kNarrowScreenWidth) {
    const Sizes sizes = kind == Kind::steps ? kNarrowSteps[index] : kNarrowCalories[index];
    if (count) count->setFont(KVAppFonts::avenirNextCondensedDemiBoldOfSize(sizes.count));
    if (unit) unit->setFont(KVAppFonts::systemFontOfSize(sizes.unit));
  } else if (count) {
    count->setFont(KVAppFonts::avenirNextCondensedDemiBoldOfSize(kWideCounts[index]));
  }
}

void KVStatusGoalView::setViewBottomDistance(double points) {
  // A distance upwards from the page's bottom is a negative constant: 20 points become -20.
  // viewBottomDistance turns the sign back.
  if (auto bottom = viewBottomConstraint()) bottom->setConstant(-points);
}

double KVStatusGoalView::viewBottomDistance() const {
  auto bottom = viewBottomConstraint();
  return bottom ? -bottom->constant() : 0;
}

void KVStatusGoalView::relayOut() {
  if (auto container = viewContainer()) container->setNeedsLayout();
}

// With 5,000 of 8,000 the final progress is 0.625; on the way there, 0.3 past the start gives
// "2400".
std::string KVStatusGoalView::countTextForRealTimeProgress(double realTimeProgress) const {
  const double counted = realTimeProgress * static_cast<double>(targetValue_);
  const std::string exact = base::stringWithFormat("%ld", static_cast<long>(currentValue_));
  // At the final progress the stored value is shown itself, not a product with rounding in it. It
  // also covers a target of 0: progress is 0, and a current value of 500 still reads "500".
  if (realTimeProgress == static_cast<double>(progress_)) return exact;
  // Early in the animation the count stays at "0", unless the product already exceeds the value.
  // With 10 of 8,000, a progress of 0.01 would count 80, so "10" is shown.
  if (realTimeProgress <= kCountStartProgress) return counted > static_cast<double>(currentValue_) ? exact : "0";
  return base::stringWithFormat("%.0f", static_cast<double>(static_cast<float>(counted)));
}
