/*
 * Draws a member's weighings as six curves in one scrolling strip and shows the figures of the
 * weighing under a fixed column. configRecordsGraph copies the model, throws away the previous
 * strip, builds a new one with its charts and keeps each chart's points in pointArrays. Scrolling
 * turns the offset into a column position, looks that position up in pointArrays and uses the
 * index found to read the model's parallel series. The same index drives the dot, the line, the
 * value and band labels and the time sent to the delegate. Views made in build are kept across
 * configurations, while the strip and charts are replaced.
 */
#include "screens/weight/KVWeightHistoryCell.h"

#include <algorithm>
#include <cmath>

#include "base/Format.h"
#include "base/Localization.h"
#include "foundation/KVLogger.h"
#include "platform/graphics/ImageCatalog.h"
#include "platform/ui/NibRegistry.h"
#include "platform/ui/Screen.h"
#include "scale/KVScaleIndexStandard.h"
#include "scale/KVWeightUnitHelper.h"
#include "screens/common/KVBodyFatScaleDashedView.h"
#include "screens/common/KVBodyFatScaleWeightChartView.h"
#include "screens/weight/detail/NibCells.h"
#include "social/ZRStat.h"
#include "ui/style/KVAppColor.h"
#include "ui/style/KVAppFonts.h"
#include "ui/style/UIColorExtension.h"

using platform::graphics::AttributedString;
using platform::ui::Label;
using platform::ui::Point;
using platform::ui::Rect;
using platform::ui::View;

namespace {

// The curves from top to bottom.
struct Graph {
  const char* hex;
  const char* caption;
};
// The row number is the graph type that indexes the per-curve arrays. build() walks this table
// while filling arrays of kGraphCount entries, so the number of rows and kGraphCount must stay
// equal.
constexpr Graph kGraphs[] = {
    {"00BA8B", "profileDetail_weight"},
    {"31BB0F", "scale_rate_pop_body_fat_title"},
    {"FFB107", "scale_rate_pop_body_muscle_mass_title"},
    {"CA20E8", "scale_rate_pop_body_bone_title"},
    {"1FB1F9", "scale_rate_pop_body_water_title"},
    {"10B35E", "scale_rate_pop_body_visceral_fat_title"},
};
constexpr int64_t kWeightGraph = 0;
constexpr double kSide = 16;
constexpr double kDotSide = 2 * KVWeightHistoryCell::kPointHalf;
constexpr double kZeroGraphSide = 64;
constexpr const char* kZeroGraphImage = "weight_history_empty_graph";

// The strip and the reading column are measured from the screen's width, while captions and labels
// follow the content view's width.
double screenWidth() { return platform::ui::Screen::main().bounds().size.width; }

std::string emptyText(int64_t graphType) {
  switch (graphType) {
    case 0:
      return base::localized("weight_bmi_none");
    case 1:
      return base::localized("weight_bfr_none");
    case 2:
      return base::localized("weight_mr_none");
    case 3:
      return base::localized("weight_br_none");
    case 4:
      return base::localized("weight_wr_none");
    default:
      return base::localized("weight_vr_none");
  }
}

// The curve's values as stored (kilograms, percentages, levels).
std::vector<double> curveValues(const KVWeightModel& model, int64_t graphType) {
  // The visceral series is copied through an iterator range so that its entries are converted to
  // double like the other curves' values.
  switch (graphType) {
    case 0:
      return model.allWeightRecords;
    case 1:
      return model.allBFRRecords;
    case 2:
      return model.allMuscleRateRecords;
    case 3:
      return model.allBoneRateRecords;
    case 4:
      return model.allWaterRateRecords;
    default:
      return {model.allVisceralRateRecords.begin(), model.allVisceralRateRecords.end()};
  }
}

// Reads past the end of a series as zero. An index comes from one curve's points but is used on
// other series too, which may be shorter, and a zero then leads to the "none" state instead of an
// invalid access.
template <class T>
T at(const std::vector<T>& series, size_t index) {
  return index < series.size() ? series[index] : T{};
}

}  // namespace

int64_t KVWeightHistoryCell::kpiTypeWithGraphType(int64_t graphType) {
  // The weight curve maps to BMI because its band is judged from the BMI of the weighing, not from
  // the weight itself.
  constexpr int64_t kTypes[kGraphCount] = {BodyIndexItemTypeBMI,  BodyIndexItemTypeBodyfat, BodyIndexItemTypeMuscle,
                                           BodyIndexItemTypeBone, BodyIndexItemTypeWater,   BodyIndexItemTypeVisceral};
  return graphType >= 0 && graphType < kGraphCount ? kTypes[graphType] : 0;
}

AttributedString KVWeightHistoryCell::kpiLabelAttributedWithContentUnit(const std::string& content,
                                                                        const std::string& unit) {
  AttributedString text(content, {.font = KVAppFonts::avenirNextCondensedDemiBoldOfSize(45),
                                  .foregroundColor = KVAppColor::kvDarkTextColor()});
  // The blank is added even when the unit is empty, as it is for visceral fat.
  text.append(AttributedString(base::stringWithFormat(" %@", unit),
                               {.font = platform::graphics::Font::fontWithNameSize("PingFang-SC-Light", 12),
                                .foregroundColor = KVAppColor::kvLightGrayTextColor()}));
  return text;
}

// Wraps the cell in a plain holder as its first subview; fromNib asks takeCell for index 0 of what
// was loaded.
std::shared_ptr<View> KVWeightHistoryCell::buildLayout() {
  auto holder = View::create();
  holder->addSubview(make<KVWeightHistoryCell>());
  return holder;
}

std::shared_ptr<KVWeightHistoryCell> KVWeightHistoryCell::fromNib() {
  auto loaded = platform::ui::NibRegistry::shared().loadNibNamed(kNibName);
  // A failed load is logged and returned as null, so callers need a fallback cell.
  if (!loaded.ok()) {
    KVERR(loaded.error().message);
    return nullptr;
  }
  return screens::weight::detail::takeCell<KVWeightHistoryCell>(*loaded.value(), 0);
}

// Creates the permanent views without placing most of them; layoutSubviews gives the frames. The
// order of adding matters, since later siblings lie on top of earlier ones.
void KVWeightHistoryCell::build() {
  TableViewCell::build();
  setSelectionStyle(platform::ui::TableViewCellSelectionStyle::none);
  setBackgroundColor(platform::ui::Color::white());
  auto& root = contentView();
  size_t g = 0;
  for (const Graph& graph : kGraphs) {
    captions_[g] = Label::create();
    captions_[g]->setFont(KVAppFonts::systemFontOfSize(14));
    captions_[g]->setTextColor(KVAppColor::kvLightGrayTextColor());
    captions_[g]->setText(base::localized(graph.caption));
    root->addSubview(captions_[g]);

    contentLabels[g] = Label::create();
    contentLabels[g]->setAccessibilityIdentifier(base::stringWithFormat("history.content.%zu", g));
    root->addSubview(contentLabels[g]);
    stateLabels[g] = Label::create();
    stateLabels[g]->setFont(KVAppFonts::systemFontOfSize(13));
    stateLabels[g]->setTextColor(KVAppColor::kvLightGrayTextColor());
    stateLabels[g]->setTextAlignment(platform::ui::TextAlignment::right);
    stateLabels[g]->setAccessibilityIdentifier(base::stringWithFormat("history.state.%zu", g));
    root->addSubview(stateLabels[g]);

    zeroViews[g] = View::create();
    // The opaque white background is what hides the value label, which has the same frame and lies
    // beneath. Showing the empty state therefore needs no clearing of the number.
    zeroViews[g]->setBackgroundColor(platform::ui::Color::white());
    zeroViews[g]->setHidden(true);
    zeroViews[g]->setAccessibilityIdentifier(base::stringWithFormat("history.zero.%zu", g));
    zeroLabels[g] = Label::create();
    zeroLabels[g]->setFont(KVAppFonts::systemFontOfSize(15));
    zeroLabels[g]->setTextColor(KVAppColor::kvDisabledLightGrayTextColor());
    zeroViews[g]->addSubview(zeroLabels[g]);
    root->addSubview(zeroViews[g]);

    zeroGraphs[g] = platform::ui::ImageView::create();
    zeroGraphs[g]->setImage(
        platform::graphics::ImageCatalog::shared().named(kZeroGraphImage, platform::ui::Screen::main().scale()));
    zeroGraphs[g]->setHidden(true);
    root->addSubview(zeroGraphs[g]);

    overlays_[g] = View::create();
    // The overlays end up in front of the scrolling strip, so they must let touches through or
    // drags that start on a curve would never reach it.
    overlays_[g]->setUserInteractionEnabled(false);
    lines[g] = View::create();
    lines[g]->setBackgroundColor(UIColorExtension::colorWithHEXStrAlpha(graph.hex, 0.64));
    overlays_[g]->addSubview(lines[g]);
    pointViews[g] = View::create(Rect::make(0, 0, kDotSide, kDotSide));
    // A radius of half the side turns the 15-point square into a circle.
    pointViews[g]->layer()->setCornerRadius(kPointHalf);
    pointViews[g]->setBackgroundColor(UIColorExtension::colorWithHEXStr(graph.hex));
    pointViews[g]->setAccessibilityIdentifier(base::stringWithFormat("history.point.%zu", g));
    overlays_[g]->addSubview(pointViews[g]);
    root->addSubview(overlays_[g]);
    ++g;
  }
  dashView = KVBodyFatScaleDashedView::create();
  root->addSubview(dashView);
}

// Places the fixed views from the current width. Dots and vertical lines are left out on purpose:
// their positions depend on the points and are set by setLastPoint and by scrolling.
void KVWeightHistoryCell::layoutSubviews() {
  TableViewCell::layoutSubviews();
  const double C = contentView()->bounds().size.width;
  const double S = screenWidth();
  for (int g = 0; g < kGraphCount; ++g) {
    const double top = kSectionHeight * g;
    captions_[g]->setFrame(Rect::make(kSide, top + 14, C / 2 - kSide, 20));
    stateLabels[g]->setFrame(Rect::make(C / 2, top + 14, C / 2 - kSide, 20));
    contentLabels[g]->setFrame(Rect::make(kSide, top + 38, C - 2 * kSide, 60));
    zeroViews[g]->setFrame(Rect::make(kSide, top + 38, C - 2 * kSide, 60));
    zeroLabels[g]->setFrame(Rect::make(0, 0, C - 2 * kSide, 60));
    // Curve areas end exactly at the bottom of their section: for g = 1 the top is 121 + 221 = 342
    // and the bottom 442, which is 2 * 221.
    const double curveTop = kCurveTop + top;
    zeroGraphs[g]->setFrame(Rect::make((C - kZeroGraphSide) / 2, curveTop + (kCurveHeight - kZeroGraphSide) / 2,
                                       kZeroGraphSide, kZeroGraphSide));
    // As wide as the screen, not the content view, because the dot's x is counted from the
    // screen's width.
    overlays_[g]->setFrame(Rect::make(0, curveTop, S, kCurveHeight));
  }
  // The goal line sits where the weight chart starts its goal line.
  dashView->setFrame(Rect::make(0, kCurveTop + 29 + 29 * 0.5 - KVBodyFatScaleWeightChartView::kDashViewHeight / 2, C,
                                KVBodyFatScaleWeightChartView::kDashViewHeight));
}

void KVWeightHistoryCell::configRecordsGraph(const KVWeightModel& model) {
  // A copy is kept because later scroll callbacks read the series long after this call has
  // returned.
  weightModel = model;
  // The table reuses cells, so points and strip of the previous configuration go first. Removing
  // the strip also takes its curve containers and charts off the screen.
  for (auto& points : pointArrays) points.clear();
  if (curveScrollView) curveScrollView->removeFromSuperview();
  curveScrollView.reset();
  // Without weighings no strip is built, so there is nothing to scroll and the delegate hears no
  // time.
  if (model.allWeightRecords.empty()) {
    for (int64_t g = 0; g < kGraphCount; ++g) showKPIZeroViewWityKpiTypeEnable(g, true);
    showKPIZeroGraphView();
    for (const auto& overlay : overlays_) overlay->setHidden(true);
    dashView->setHidden(true);
    return;
  }
  // Just the pictures are hidden here. The per-index empty states depend on the weighing being
  // read and are dealt with when the labels are filled.
  for (const auto& picture : zeroGraphs) picture->setHidden(true);
  for (const auto& overlay : overlays_) overlay->setHidden(false);
  dashView->setHidden(false);
  setNeedsLayout();
  // Forces the overlays into their frames now, before dots and lines are positioned inside them.
  layoutIfNeeded();
  // The next four calls depend on their order. The strip supplies the containers for the charts,
  // the charts supply the points, the direct scroll call reads those points to fill the labels
  // without waiting for a drag, and setLastPoint then puts dots and lines in their starting
  // frames.
  setScrollGraphView();
  setupGraphViewsWithModel();
  scrollViewDidScroll(*curveScrollView);
  setLastPoint();
}

// Needs a stored model with at least one weighing and a cell that already has its size. With a
// screen and cell 376 wide, d is (376 - 16) / 9 = 40, so ten weighings give a content width of 376
// + 400 = 776.
void KVWeightHistoryCell::setScrollGraphView() {
  const double S = screenWidth();
  const double d = pointDistance(bounds().size.width);
  const double height = bounds().size.height;
  const double n = static_cast<double>(weightModel->allWeightRecords.size());
  curveScrollView = platform::ui::ScrollView::create(Rect::make(0, 0, S, height));
  curveScrollView->setAccessibilityIdentifier("history.strip");
  curveScrollView->setBackgroundColor(platform::ui::Color::clear());
  curveScrollView->showsHorizontalScrollIndicator = false;
  // Set before the strip is moved to its end. A callback caused by that move would find
  // pointArrays still empty and change no dot or label.
  curveScrollView->delegate = selfAs<KVWeightHistoryCell>();
  const double contentWidth = S + d * n;
  // A content height of 10 is far below the strip's own height, so there is nothing to scroll
  // vertically.
  curveScrollView->setContentSize({contentWidth, 10});
  // Shows the last screen width of the content, where the newest weighing is. In the example above
  // the offset becomes 400, without animation.
  curveScrollView->scrollRectToVisible(Rect::make(contentWidth - S, 0, S, height), false);
  contentView()->addSubview(curveScrollView);
  for (int g = 0; g < kGraphCount; ++g) {
    // Top and height equal those of the overlay for the same curve, so a point's y can be used
    // unchanged for the dot.
    cureViews[g] = View::create(Rect::make(0, kCurveTop + kSectionHeight * g, contentWidth, kCurveHeight));
    curveScrollView->addSubview(cureViews[g]);
  }
  // The dots, their lines and the goal line stay over the scrolling curves.
  for (const auto& overlay : overlays_) contentView()->bringSubviewToFront(overlay);
  contentView()->bringSubviewToFront(dashView);
}

void KVWeightHistoryCell::setupGraphViewsWithModel() {
  for (int64_t g = 0; g < kGraphCount; ++g) configWeightGraphViewWithTypeDataModel(g, *weightModel);
}

void KVWeightHistoryCell::configWeightGraphViewWithTypeDataModel(int64_t graphType, const KVWeightModel& model) {
  const Graph& graph = kGraphs[graphType];
  auto chart = KVBodyFatScaleWeightChartView::create(cureViews[graphType]->bounds());
  chart->lineSpaceTopHeight = 29;
  chart->lineSpaceHeight = 29;
  chart->marginWidth = kColumnInset;
  // Must be the same spacing that setScrollGraphView used for the content width, or the points
  // would not fit the strip.
  chart->pointDistanceWidth = pointDistance(bounds().size.width);
  chart->setDataArray(curveValues(model, graphType));
  chart->setFillColor(UIColorExtension::colorWithHEXStrAlpha(graph.hex, 0.24));
  chart->setLineColor(UIColorExtension::colorWithHEXStrAlpha(graph.hex, 1));
  pointViews[graphType]->setBackgroundColor(UIColorExtension::colorWithHEXStrAlpha(graph.hex, 1));
  lines[graphType]->setBackgroundColor(UIColorExtension::colorWithHEXStrAlpha(graph.hex, 0.64));
  // Taken once the data and spacing are set; the column lookup works on this copy and does not ask
  // the chart again.
  pointArrays[graphType] = chart->pointsArray();
  charts[graphType] = chart;
  cureViews[graphType]->addSubview(chart);
  // The goal line belongs to the weight curve alone. The goal goes through the same unit
  // conversion as the weight label, so the two can be compared.
  if (graphType == kWeightGraph) {
    dashView->setContentText(
        base::stringWithFormat("%.1f%@", KVWeightUnitHelper::getVerifyScaleWeightWithKGWeight(model.weightGoal),
                               KVWeightUnitHelper::getWeightUnitString()));
    dashView->setLineColor(UIColorExtension::colorWithHEXStrAlpha("00BA8B", 0.64));
  }
}

void KVWeightHistoryCell::scrollViewDidScroll(platform::ui::ScrollView& scrollView) {
  // Recorded on every call, the one during configuration included.
  ZRStat::logCountEventID("WeightSwipeChart");
  const double x = scrollView.contentOffset().x;
  // A bounce past the left end is ignored and the last reading stays. The upper limit is the
  // content width, not the resting offset at the right end, so a bounce on that side still runs
  // the lookup.
  if (x < 0 || x > scrollView.contentSize().width) return;
  for (int64_t g = 0; g < kGraphCount; ++g) resetpositionWithTypeScrollOffsetX(g, x);
}

void KVWeightHistoryCell::resetpositionWithTypeScrollOffsetX(int64_t graphType, double offsetX) {
  const double S = screenWidth();
  // The column in content coordinates: with S = 376 and an offset of 400 it lies at 760.
  const double column = S + offsetX - kColumnInset;
  const auto& points = pointArrays[graphType];
  // The points run right to left, d apart: at most one lies in the window,
  // found without walking a long history.
  const double d = points.size() > 1 ? points[0].x - points[1].x : 0;
  size_t first = 0;
  if (d > 0) {
    // Works out how many points lie right of the window and starts one step early, so rounding
    // cannot skip the match. With the newest point at 760, d = 40 and the column at 600, (760 -
    // 607.5) / 40 is 3.81, which gives 3 - 1 = 2; points 2 and 3 are passed over and point 4, at
    // 600, matches.
    const double steps = std::floor((points[0].x - (column + kPointHalf)) / d) - 1;
    // Testing the sign first keeps a negative count out of the unsigned conversion; the cap makes
    // the loop end at once when the count exceeds the history.
    first = steps > 0 ? std::min(points.size(), static_cast<size_t>(steps)) : 0;
  }
  for (size_t i = first; i < points.size(); ++i) {
    const Point p = points[i];
    // x falls as the index grows, so points right of the window are skipped and the first one left
    // of it ends the search. Between two points nothing matches and the last reading stays.
    if (p.x > column + kPointHalf) continue;
    if (p.x < column - kPointHalf) break;
    auto dot = pointViews[graphType];
    auto line = lines[graphType];
    // The block captures locals by reference, so it relies on animate running it before returning.
    View::animate(kMoveDuration, [&] {
      dot->setCenter({S - kColumnInset, p.y});
      const double top = p.y + dot->frame().size.height / 2;
      // Runs from the dot's lower edge to the bottom of the curve area: y = 40 gives a top of 47.5
      // and a height of 52.5. Below y = 92.5 the height would turn negative and is held at 0. The
      // x is kept as setLastPoint set it.
      line->setFrame(Rect::make(line->frame().origin.x, top, 1, std::max(0.0, kCurveHeight - top)));
    });
    // Repeats on each callback while a point stays in the window, so labels and delegate can get
    // the same weighing many times.
    configWeightContentLabelStateForLabelGraphTypeDataArrayAtIndex(graphType, i);
  }
}

void KVWeightHistoryCell::configWeightContentLabelStateForLabelGraphTypeDataArrayAtIndex(int64_t graphType,
                                                                                         size_t index) {
  if (!weightModel) return;
  const KVWeightModel& model = *weightModel;
  auto inUnit = [](double kg) { return KVWeightUnitHelper::getVerifyScaleWeightWithKGWeight(kg); };
  const std::string unitName = KVWeightUnitHelper::getWeightUnitString();
  // shown is the number printed and value the one that picks the band. They differ for weight,
  // which prints the weight but is judged by BMI, and for bone mass, which is converted for
  // display but judged as stored.
  double shown = 0, value = 0;
  std::string unit;
  switch (graphType) {
    case 0:
      shown = inUnit(at(model.allWeightRecords, index)), unit = unitName, value = at(model.allBMIRecords, index);
      break;
    case 1:
      shown = value = at(model.allBFRRecords, index), unit = "%";
      break;
    case 2:
      shown = value = at(model.allMuscleRateRecords, index), unit = "%";
      break;
    case 3:
      value = at(model.allBoneRateRecords, index), shown = inUnit(value), unit = unitName;
      break;
    case 4:
      shown = value = at(model.allWaterRateRecords, index), unit = "%";
      break;
    default:
      shown = value = static_cast<double>(at(model.allVisceralRateRecords, index));
      break;
  }
  contentLabels[graphType]->setAttributedText(
      kpiLabelAttributedWithContentUnit(base::stringWithFormat("%.1f", shown), unit));
  // A value that is not above 0 (or not a number) has no band.
  if (!(value > 0)) {
    // A weight can be known without a BMI, so its number stays visible and just the band text says
    // there is none. The other curves cover their number with the empty state.
    if (graphType == kWeightGraph) {
      stateLabels[graphType]->setText(base::localized("weight_bmi_none"));
    } else {
      showKPIZeroViewWityKpiTypeEnable(graphType, true);
    }
  } else {
    showKPIZeroViewWityKpiTypeEnable(graphType, false);
    // The weight passed along is the stored one in kilograms, whatever unit the labels use.
    const std::string band = kpiStateWithMemberGenderMemberAgeMemberWeightKpiTypeKpiValue(
        model.memberGender, model.memberAge, at(model.allWeightRecords, index), kpiTypeWithGraphType(graphType), value);
    stateLabels[graphType]->setText(graphType == kWeightGraph ? base::stringWithFormat("BMI%.1f %@", value, band)
                                                              : band);
  }
  // The delegate is held weakly and may be gone. A weighing without an entry in the time series is
  // shown but not reported.
  if (auto listener = delegate.lock()) {
    if (index < model.allCreateTime.size()) listener->createTimeForCurrentWeightRecord(model.allCreateTime[index]);
  }
}

std::string KVWeightHistoryCell::kpiStateWithMemberGenderMemberAgeMemberWeightKpiTypeKpiValue(
    int64_t memberGender, int64_t memberAge, double memberWeight, int64_t kpiType, double kpiValue) {
  // A value for which the standard has no title gives an empty band, not an error.
  return KVScaleIndexStandard::getIndexStandardTitleWithGenderAgeWeightItemTypeNumber(memberGender, memberAge,
                                                                                      memberWeight, kpiType, kpiValue)
      .value_or("");
}

void KVWeightHistoryCell::showKPIZeroViewWityKpiTypeEnable(int64_t graphType, bool enable) {
  if (graphType < 0 || graphType >= kGraphCount) return;
  zeroViews[graphType]->setHidden(!enable);
  // The text is set when hiding as well, so it is in place whenever the view is next shown.
  zeroLabels[graphType]->setText(emptyText(graphType));
}

void KVWeightHistoryCell::showKPIZeroGraphView() {
  for (const auto& picture : zeroGraphs) picture->setHidden(false);
}

// Sets the starting frames without animation from the first point of each curve, the newest one.
// This is also where the lines get their x, which scrolling then leaves alone.
void KVWeightHistoryCell::setLastPoint() {
  const double S = screenWidth();
  for (int g = 0; g < kGraphCount; ++g) {
    if (pointArrays[g].empty()) continue;
    // Written here and not while scrolling, so it keeps the newest point's position.
    pointViewTopConstants[g] = pointArrays[g].front().y - kPointHalf;
    pointViews[g]->setFrame(Rect::make(S - kColumnInset - kPointHalf, pointViewTopConstants[g], kDotSide, kDotSide));
    const double top = pointArrays[g].front().y + kPointHalf;
    // Half a point left of the column, so the line, one point wide, is centred under the dot.
    lines[g]->setFrame(Rect::make(S - kColumnInset - 0.5, top, 1, std::max(0.0, kCurveHeight - top)));
  }
}
