/*
 * Shows one measured value on a strip of equally wide bands, with boundary figures and band names
 * below. The caller sets scaleArray and the colours, then calls
 * scaleSegmentPopTypeWithResultGenderAge(), which creates the strip, marker and labels and stores
 * the value and boundaries. Positions are worked out in layoutSubviews(), which has markerFor()
 * turn the value into a band and an x. The fill call adds new views without removing earlier ones,
 * so it is meant to run once per instance.
 */
#include "screens/common/KVChartSegmentView.h"

#include <algorithm>
#include <cmath>

#include "activity/KVDayDetailMarks.h"
#include "base/Format.h"
#include "foundation/KVLogger.h"
#include "platform/graphics/AttributedString.h"
#include "platform/ui/Label.h"
#include "platform/ui/NibRegistry.h"
#include "platform/ui/Outlets.h"
#include "scale/KVScaleIndexStandard.h"
#include "scale/KVWeightUnitHelper.h"
#include "screens/common/KVScaleSegmentPopItem.h"
#include "screens/common/KVScaleSegmentView.h"
#include "ui/style/KVAppColor.h"
#include "ui/style/KVAppFonts.h"

using platform::ui::Label;
using platform::ui::Point;
using platform::ui::Rect;

namespace {

constexpr int64_t kBoneMass = 0;

// Lower limit for shrinking a band name in layoutSubviews(); from 12 points that is at most six
// steps of 0.5.
constexpr double kSmallestRowFontSize = 9;

platform::graphics::Font rowFont() { return platform::graphics::Font::fontWithNameSize("PingFang-SC-Light", 12); }

}  // namespace

// Finds the first boundary at or above the value, then interpolates inside the band that ends
// there. Take boundaries 0, 18.5, 24, 30 and width 300, so W = 100: the value 21.25 stops at i = 2
// and gives band 2 with x = 150, and 35 gives no marker. The boundaries must ascend for the first
// hit to be the right band.
std::optional<KVChartSegmentView::Marker> KVChartSegmentView::markerFor(double value,
                                                                        const std::vector<double>& boundaries,
                                                                        double width) {
  // The empty case is handled apart because size() - 1 would wrap round to a huge unsigned number.
  // A single boundary gives n = 0, and W is then 0 instead of a division by zero.
  const size_t n = boundaries.empty() ? 0 : boundaries.size() - 1;
  const double W = n > 0 ? width / static_cast<double>(n) : 0;
  for (size_t i = 0; i < boundaries.size(); ++i) {
    const double bi = boundaries[i];
    // Written as a negation so that a NaN on either side also moves on; a NaN value therefore ends
    // with no marker.
    if (!(bi >= value)) continue;
    Marker marker;
    // Bands are counted from 1, so a value at or below the first boundary still belongs to band 1.
    // A value exactly on an inner boundary belongs to the band on its left.
    marker.selectedIndex = std::max<int64_t>(1, static_cast<int64_t>(i));
    if (value == bi) {
      marker.x = static_cast<double>(i) * W;
    } else if (i == 0) {
      marker.x = 0;  // below the first boundary: as on it
    } else if (i == 1) {
      // The first band is measured from 0, not from the first boundary: with W = 100 and bi =
      // 18.5, the value 9.25 lands at x = 50. A boundary of 0 would divide by zero, so it takes
      // the band's right end.
      marker.x = bi != 0 ? W - W * (bi - value) / bi : W;
    } else {
      const double previous = boundaries[i - 1];
      // The loop passed over the previous boundary because it was below the value, and the value
      // is below bi, so the divisor is positive.
      marker.x = static_cast<double>(i - 1) * W + W * (value - previous) / (bi - previous);
    }
    return marker;
  }
  return std::nullopt;
}

KVChartSegmentView::KVChartSegmentView(const Rect& frame) : View(frame) {}

std::shared_ptr<KVChartSegmentView> KVChartSegmentView::create(const Rect& frame) {
  auto chart = std::make_shared<KVChartSegmentView>(frame);
  chart->setupView();
  return chart;
}

std::shared_ptr<platform::ui::View> KVChartSegmentView::buildLayout() {
  auto root = platform::ui::View::create();
  root->setAccessibilityIdentifier("contentView");
  auto area = platform::ui::View::create();
  area->setAccessibilityIdentifier("chartView");
  root->addSubview(area);
  auto row = platform::ui::View::create();
  row->setAccessibilityIdentifier("scaleView");
  root->addSubview(row);
  auto value = Label::create();
  value->setAccessibilityIdentifier("resultLabel");
  value->setTextAlignment(platform::ui::TextAlignment::center);
  // The value label lives in the drawing area, so the marker's x can be used for its frame
  // unconverted.
  area->addSubview(value);
  return root;
}

void KVChartSegmentView::setupView() {
  auto loaded = platform::ui::NibRegistry::shared().loadNibNamed(kNibName);
  // After a failed load the part pointers stay null. Filling the view still stores the value and
  // boundaries, but addchartViews() and layoutSubviews() stop early without a chartView.
  if (!loaded.ok()) {
    KVERR(loaded.error().message);
    return;
  }
  contentView = loaded.value();
  chartView = platform::ui::outlet<platform::ui::View>(contentView, "chartView");
  scaleView = platform::ui::outlet<platform::ui::View>(contentView, "scaleView");
  resultLabel = platform::ui::outlet<Label>(contentView, "resultLabel");
  addSubview(contentView);
  setBackgroundColor(platform::ui::Color::clear());
  kpiArray_.clear();
}

// The value is shown and compared as passed in. For bone mass the boundaries are converted below
// but the value is not, so it must already be in the unit they are converted to.
void KVChartSegmentView::scaleSegmentPopTypeWithResultGenderAge(int64_t type, double value, int64_t gender,
                                                                int64_t age) {
  auto item = KVScaleSegmentPopItem::getTypeGenderAge(type, gender, age);
  if (resultLabel) {
    platform::graphics::AttributedString text(
        base::stringWithFormat("%.1f ", value),
        {.font = KVAppFonts::systemFontOfSize(12), .foregroundColor = KVAppColor::kvDarkTextColor()});
    text.append(platform::graphics::AttributedString(
        item->unit,
        {.font = KVAppFonts::systemFontOfSize(10), .foregroundColor = KVAppColor::kvFatScalePopBottomScaleColor()}));
    resultLabel->setAttributedText(text);
  }
  result_ = value;
  // Has to be set before addchartViews(), which copies it into the strip as its number of bands.
  indexCount_ = scaleArray.empty() ? 0 : static_cast<int64_t>(scaleArray.size()) - 1;
  addchartViews();

  // The conversion works on this copy, so scaleArray keeps the caller's figures.
  kpiArray_ = scaleArray;
  if (type == kBoneMass) {
    for (double& boundary : kpiArray_) boundary = KVWeightUnitHelper::getVerifyScaleWeightWithKGWeight(boundary);
  }
  addScaleViewWithScaleArray(kpiArray_);
  addScaleViewLabelTitleWithNameArray(
      KVScaleIndexStandard::getIndexStandardItemNameWithTypeGenderAge(type, gender, age));
  setNeedsLayout();
}

// The colours are copied into the new views here, so changing the fields afterwards has no effect
// on them. The order of adding puts the line over the strip and the dot over the line.
void KVChartSegmentView::addchartViews() {
  if (!chartView) return;
  segmentView = KVScaleSegmentView::create();
  segmentView->dashLineNormalColor = dashLineNormalColor;
  segmentView->dashLineSelectedColor = dashLineSelectedColor;
  segmentView->chartNormalColor = chartNormalColor;
  segmentView->chartSelectedColor = chartSelectedColor;
  segmentView->count = indexCount_;
  segmentView->setBackgroundColor(platform::ui::Color::clear());
  chartView->addSubview(segmentView);

  lineView = platform::ui::View::create();
  lineView->setBackgroundColor(lineViewColor);
  lineView->setUserInteractionEnabled(false);
  chartView->addSubview(lineView);

  dotView = std::make_shared<KVDayDetailDotView>(Rect::make(0, 0, kDotSide, kDotSide));
  dotView->fillColor = dotFillColor;
  dotView->setBackgroundColor(platform::ui::Color::clear());
  dotView->setUserInteractionEnabled(false);
  dotView->layer()->setShadowColor(dotShadowColor);
  dotView->layer()->setShadowOffset({0, 2});
  dotView->layer()->setShadowOpacity(0.86);
  dotView->layer()->setShadowRadius(4);
  chartView->addSubview(dotView);
}

// Only the size matters in this frame, as layoutSubviews() sets the position. The label is
// returned even without a scaleView to hold it.
std::shared_ptr<Label> KVChartSegmentView::rowLabel(const std::string& text, const platform::ui::Color& color) {
  auto label = Label::create(Rect::make(0, 0, kLabelWidth, kLabelLineHeight));
  label->setTextAlignment(platform::ui::TextAlignment::center);
  label->setTextColor(color);
  label->setFont(rowFont());
  label->setText(text);
  if (scaleView) scaleView->addSubview(label);
  return label;
}

void KVChartSegmentView::addScaleViewWithScaleArray(const std::vector<double>& boundaries) {
  if (boundaries.size() <= 2) return;
  // The outer boundaries lie on the chart's edges and get no figure: 0, 18.5, 24, 30 yields "18.5"
  // and "24.0". Label k thus belongs to boundary k + 1, which layoutSubviews() relies on.
  for (size_t i = 1; i + 1 < boundaries.size(); ++i) {
    scaleLabels_.push_back(
        rowLabel(base::stringWithFormat("%.1f", boundaries[i]), KVAppColor::kvFatScalePopBottomScaleColor()));
  }
}

// Name j is centred under band j at layout, so the names must come in band order, one for each
// band.
void KVChartSegmentView::addScaleViewLabelTitleWithNameArray(const std::vector<std::string>& names) {
  for (const std::string& name : names) nameLabels_.push_back(rowLabel(name, KVAppColor::kvDarkTextColor()));
}

void KVChartSegmentView::calculutePointWithResultWithScaleArray(double value, const std::vector<double>& boundaries) {
  indexCount_ = boundaries.empty() ? 0 : static_cast<int64_t>(boundaries.size()) - 1;
  // Reads the drawing area's current width, so its frame must be set first, as layoutSubviews()
  // does.
  const double width = chartView ? chartView->bounds().size.width : bounds().size.width;
  indexWidth_ = indexCount_ > 0 ? width / static_cast<double>(indexCount_) : 0;
  // A value above the last boundary changes neither the band nor the marker.
  if (auto marker = markerFor(value, boundaries, width)) {
    selectedIndex_ = marker->selectedIndex;
    selectedPointX_ = marker->x;
  }
  selectedIndex_ = std::max<int64_t>(1, selectedIndex_);
  result_ = value;
}

void KVChartSegmentView::layoutSubviews() {
  View::layoutSubviews();
  const Rect b = bounds();
  const double w = b.size.width;
  // A view 120 high leaves 84 for the drawing area and 36 for the two label lines; a view lower
  // than the label row gets an area of 0, not a negative height.
  const double areaHeight = std::max(0.0, b.size.height - kLabelRowHeight);
  if (contentView) contentView->setFrame(Rect::make(0, 0, w, b.size.height));
  if (chartView) chartView->setFrame(Rect::make(0, 0, w, areaHeight));
  if (scaleView) scaleView->setFrame(Rect::make(0, areaHeight, w, kLabelRowHeight));
  if (!chartView) return;

  // Repeated at each layout because the marker's x and the band width depend on the width just
  // set.
  calculutePointWithResultWithScaleArray(result_, kpiArray_);
  if (segmentView) {
    segmentView->setFrame(Rect::make(0, kStripTop, w, std::max(0.0, areaHeight - kStripTop)));
    segmentView->selectedIndex = selectedIndex_;
    segmentView->setNeedsLayout();
  }
  if (lineView)
    lineView->setFrame(Rect::make(selectedPointX_, kMarkerTop, 0.5, std::max(0.0, areaHeight - kMarkerTop)));
  if (dotView) dotView->setCenter({selectedPointX_, kMarkerTop});

  for (size_t k = 0; k < scaleLabels_.size(); ++k) {
    // Centres each figure on the boundary between two bands: with bands 100 wide, at 100 and 200.
    scaleLabels_[k]->setCenter({static_cast<double>(k + 1) * indexWidth_, kLabelLineHeight / 2});
  }
  const double nameWidth = std::max(kLabelWidth, indexWidth_);
  for (size_t j = 0; j < nameLabels_.size(); ++j) {
    nameLabels_[j]->setFrame(Rect::make((static_cast<double>(j) + 0.5) * indexWidth_ - nameWidth / 2, kLabelLineHeight,
                                        nameWidth, kLabelLineHeight));
    // A long band name on a narrow phone takes a smaller size rather than an ellipsis.
    platform::graphics::Font font = rowFont();
    // Each layout starts again from the full size, so a name shrunk in a narrow view grows back in
    // a wider one.
    nameLabels_[j]->setFont(font);
    // Stops at the smallest size even if the name is still too wide, which also guarantees that
    // the loop ends.
    while (font.pointSize > kSmallestRowFontSize && nameLabels_[j]->sizeThatFits({0, 0}).width > nameWidth) {
      font.pointSize -= 0.5;
      nameLabels_[j]->setFont(font);
    }
  }
  if (resultLabel) {
    // Rounded up so that the frame is not a fraction narrower than the text.
    const double labelWidth = std::ceil(resultLabel->sizeThatFits({0, 0}).width);
    // Centred on the marker, so the left edge can be negative: a label 40 wide with the marker at
    // 0 starts at -20.
    resultLabelLeft_ = selectedPointX_ - labelWidth / 2;
    resultLabel->setFrame(Rect::make(resultLabelLeft_, 0, labelWidth, kResultLabelHeight));
    // The strip, line and dot were added after this label and would otherwise cover it.
    chartView->bringSubviewToFront(resultLabel);
  }
}
