/*
 * Builds, places and refills the pieces of a day card through free functions that keep no state:
 * each works on the views it is given, and those that make a view for later use hand it back.
 * Views are built first with a provisional frame or none, and the layout functions place them once
 * the card's width is known. A curve or tip is not updated in place but replaced by a new view, so
 * the caller must store the returned pointer.
 */
#include "screens/dayweek/detail/DayCardParts.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "activity/KVDayDetailCurveGraphView.h"
#include "activity/KVDayDetailHelper.h"
#include "activity/KVDayDetailPanels.h"
#include "activity/KVDayDetailTipsView.h"
#include "base/Localization.h"
#include "platform/graphics/ImageCatalog.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableViewCell.h"
#include "screens/dayweek/detail/DetailViews.h"
#include "ui/style/KVAppColor.h"
#include "ui/style/KVAppFonts.h"
#include "ui/style/UIColorExtension.h"

namespace screens::dayweek::cards {

namespace {

using platform::ui::Label;
using platform::ui::View;

// The curve's tint reaches its bottom edge: the axis goes under it.
constexpr double kCurveHeight = 150;
constexpr double kAxisHeight = 20;
// The title and the unit also give up this width, so that neither runs under the badge.
constexpr double kBadgeSide = 44;
// addAxis hands back no pointer, so layoutCurve finds the axis again by this identifier.
constexpr const char* kAxisId = "coordinateAxisView";

}  // namespace

std::string text(const char* key) { return base::localized(key, "Localizable"); }

Header buildHeader(View& parent, const char* title, const char* unit, const char* number, const char* sentence) {
  Header header;
  header.container = makeView("headerViewContainer");
  parent.addSubview(header.container);
  const platform::ui::Color dark = KVAppColor::kvDarkTextColor();
  header.title = makeLabel(title, KVAppFonts::systemFontOfSize(15), dark);
  header.number = makeLabel(number, KVAppFonts::avenirNextCondensedDemiBoldOfSize(45), dark);
  header.unit = makeLabel(unit, KVAppFonts::systemFontOfSize(13), dark);
  header.sentence = makeLabel(sentence, KVAppFonts::systemFontOfSize(14), dark);
  header.badge = platform::ui::ImageView::create();
  header.badge->setAccessibilityIdentifier("achieveGoalImageView");
  header.badge->setImage(
      platform::graphics::ImageCatalog::shared().named(kGoalBadge, platform::ui::Screen::main().scale()));
  // Hidden until showGoal learns that the goal was reached.
  header.badge->setHidden(true);
  for (const std::shared_ptr<View>& view : std::initializer_list<std::shared_ptr<View>>{
           header.title, header.number, header.unit, header.sentence, header.badge}) {
    header.container->addSubview(view);
  }
  return header;
}

void layoutHeader(double width, View& container, Label& title, Label& number, Label& unit, Label& sentence,
                  platform::ui::ImageView& badge) {
  container.setFrame({{0, 0}, {width, kHeaderHeight}});
  title.setFrame({{16, 20}, {width - 32 - kBadgeSide, 20}});
  // The number gets the width its text needs, up to half the card, and the unit follows 4 points
  // after it. At width 320 a number needing 200 is held to 160; the unit then starts at 180 and is
  // 80 wide, ending at 260, exactly where the badge begins.
  const double numberWidth = std::min(number.sizeThatFits({width, 54}).width, width / 2);
  number.setFrame({{16, 42}, {numberWidth, 54}});
  unit.setFrame({{20 + numberWidth, 66}, {width - 36 - numberWidth - kBadgeSide, 20}});
  sentence.setFrame({{16, 96}, {width - 32, 20}});
  badge.setFrame({{width - 16 - kBadgeSide, 20}, {kBadgeSide, kBadgeSide}});
}

std::shared_ptr<KVDayDetailLineView> addGrid(View& parent, const char* identifier) {
  // The width and height here are provisional; layoutCurve sets the frame that counts.
  auto grid = KVDayDetailLineView::initWithFrame({{0, 0}, {screenWidth(), 114}});
  grid->setAccessibilityIdentifier(identifier);
  grid->setUserInteractionEnabled(false);
  parent.addSubview(grid);
  return grid;
}

// This first curve has no data. drawCurve later puts another in its place, taking over its frame
// and identifier.
std::shared_ptr<KVDayDetailCurveGraphView> addCurve(View& parent) {
  auto curve = KVDayDetailCurveGraphView::initWithFrame({{0, 0}, {screenWidth(), kCurveHeight}});
  curve->setAccessibilityIdentifier("curveGraphView");
  parent.addSubview(curve);
  return curve;
}

void addAxis(View& parent) {
  auto axis = KVDayDetailCoordinateAxisView::initWithFrame({{0, 0}, {screenWidth(), kAxisHeight}});
  axis->setAccessibilityIdentifier(kAxisId);
  axis->setUserInteractionEnabled(false);
  // Hours and labels pair up by index, and the loop runs over the labels, so both arrays must keep
  // the same length and order. The fourth label, axisNextLabel, gets 18:00.
  const char* hours[] = {"0:00", "6:00", "12:00", "18:00", "24:00"};
  const std::shared_ptr<Label> labels[] = {axis->axisFirstLabel, axis->axisSecondLabel, axis->axisThirdLabel,
                                           axis->axisNextLabel, axis->axisLastLabel};
  for (size_t i = 0; i < std::size(labels); ++i) {
    if (labels[i]) labels[i]->setText(hours[i]);
  }
  parent.addSubview(axis);
}

void layoutCurve(double width, double top, KVDayDetailCurveGraphView& curve, KVDayDetailLineView& grid) {
  curve.setFrame({{0, top}, {width, kCurveHeight}});
  // The grid spans the curve's drawing area, from its top line to its baseline.
  grid.setFrame({{0, top + KVDayDetailCurveGraphView::kDrawLineBaseHeight},
                 {width, KVDayDetailCurveGraphView::kDrawLineContainerHeight}});
  // The axis is looked for among the curve's siblings, so both must share a parent; a curve
  // without one leaves the axis where it was. With `top` at 126 the curve ends at 276 and the axis
  // takes 276 to 296.
  if (auto parent = curve.superview()) {
    for (const auto& view : parent->subviews()) {
      if (view->accessibilityIdentifier() == kAxisId) view->setFrame({{0, top + kCurveHeight}, {width, kAxisHeight}});
    }
  }
}

std::shared_ptr<View> addTipsContainer(View& parent) {
  auto container = makeView("tipsViewContainer");
  parent.addSubview(container);
  return container;
}

void layoutTips(double width, double top, View& container, double height) {
  // A negative height would give an invalid frame, so it becomes 0.
  container.setFrame({{0, top}, {width, std::max(height, 0.0)}});
}

std::shared_ptr<Label> addEmptyLabel(View& card, const char* identifier) {
  auto label = makeLabel(identifier, KVAppFonts::systemFontOfSize(14), KVAppColor::kvLightGrayTextColor(),
                         platform::ui::TextAlignment::center);
  label->setNumberOfLines(0);
  // In a cell the label belongs in the content view, whose bounds CurveCard::layoutEmptyText uses
  // as the label's frame.
  if (auto cell = dynamic_cast<platform::ui::TableViewCell*>(&card)) {
    cell->contentView()->addSubview(label);
  } else {
    card.addSubview(label);
  }
  return label;
}

// Not a number, infinity and -3 all give 0, while 812.4 passes unchanged: rounding is left to the
// caller's format.
double shownNumber(double value) { return std::isfinite(value) && value > 0 ? value : 0; }

// Title and badge are written in both cases, so a card filled again after a reached goal loses its
// badge.
void showGoal(Label& title, platform::ui::ImageView& badge, bool reached, const std::string& reachedTitle,
              const std::string& plainTitle) {
  title.setText(reached ? reachedTitle : plainTitle);
  badge.setHidden(!reached);
}

std::shared_ptr<KVDayDetailCurveGraphView> drawCurve(const std::shared_ptr<KVDayDetailCurveGraphView>& old,
                                                     const base::json& entries, bool calories) {
  // `old` must not be null; CurveCard::drawEntries tests it before calling.
  auto curve = KVDayDetailCurveGraphView::initWithFrame(old->frame());
  curve->setAccessibilityIdentifier(old->accessibilityIdentifier());
  curve->isConsumeType = calories;
  curve->dataArray = entries;
  for (const auto& value : KVDayDetailHelper::kvDayDetailCurveDatasWithType(entries, calories)) {
    // A value that is no number counts as 0 instead of being skipped, so later points keep their
    // place: 5, null, 7 becomes 5, 0, 7.
    curve->usePointsArray.push_back(value.is_number() ? value.get<double>() : 0.0);
  }
  // Called after the type, entries and points are set, since nothing feeds the curve afterwards.
  curve->addDrawViews();
  if (auto parent = old->superview()) {
    // The new curve goes in while the old one still marks the position in the stack; removing the
    // old one first would lose that reference. Without a superview the new curve is returned
    // unattached.
    parent->insertSubviewAbove(curve, old);
    old->removeFromSuperview();
  }
  return curve;
}

std::shared_ptr<KVDayDetailTipsView> replaceTip(View& container, const std::shared_ptr<KVDayDetailTipsView>& old,
                                                const std::optional<KVDayDetailSuggestion>& suggestion,
                                                const char* icon, std::optional<std::string> titleColor, double width,
                                                double height) {
  // Removal comes before the test, so a missing or incomplete suggestion also clears the earlier
  // tip.
  if (old) old->removeFromSuperview();
  if (!suggestion || !suggestion->title || !suggestion->content) return nullptr;
  auto tip = KVDayDetailTipsView::initWithFrameWithTipsInfo({{0, 0}, {width, height}},
                                                            {{KVDayDetailTipsView::kImageKey, icon},
                                                             {KVDayDetailTipsView::kTitleKey, *suggestion->title},
                                                             {KVDayDetailTipsView::kContentKey, *suggestion->content}});
  if (titleColor && tip->tipTitleLabel && tip->tipTitleLabel->attributedText()) {
    // The label's text is copied, coloured over its whole length and set back, because changing
    // the copy alone would not reach the label.
    platform::graphics::AttributedString title = *tip->tipTitleLabel->attributedText();
    (void)title.addAttributes({.foregroundColor = UIColorExtension::colorWithHEXStr(*titleColor)}, {0, title.length()});
    tip->tipTitleLabel->setAttributedText(std::move(title));
  }
  container.addSubview(tip);
  return tip;
}

}  // namespace screens::dayweek::cards
