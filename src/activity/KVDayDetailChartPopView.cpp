/*
 * Builds a two-line bubble from two shape layers and two labels, places it over a host view and
 * optionally takes it away after a delay. The width is fixed at creation from the content text;
 * each showing then computes the frame and the arrow tip, and the paths are drawn from that tip. A
 * counter of showings ties each delayed removal to the showing that started it.
 */
#include "activity/KVDayDetailChartPopView.h"

#include "platform/Dispatch.h"
#include "platform/graphics/TextMeasurer.h"
#include "platform/ui/Label.h"
#include "platform/ui/ShapeLayer.h"
#include "ui/style/UIColorExtension.h"

namespace {

constexpr double kMargin = 5;
constexpr double kArrowHeight = 6;
// The least distance kept between the body, not the whole view, and the host's left or right side.
constexpr double kEdgeGap = 6;

std::shared_ptr<platform::ui::ShapeLayer> bubbleLayer() {
  auto layer = platform::ui::ShapeLayer::create();
  layer->setFillColor(UIColorExtension::colorWithHEXStrAlpha("FFFFFF", 0.96));
  layer->setStrokeColor(platform::ui::Color::white());
  layer->setShadowColor(UIColorExtension::colorWithHEXStrAlpha("000000", 0.36));
  layer->setShadowOffset({0, 4});
  layer->setShadowOpacity(0.5);
  layer->setShadowRadius(6);
  return layer;
}

}  // namespace

KVDayDetailChartPopView::KVDayDetailChartPopView() = default;

std::shared_ptr<KVDayDetailChartPopView> KVDayDetailChartPopView::initWithTimeWithContent(const Text& time,
                                                                                          const Text& content) {
  auto pop = std::make_shared<KVDayDetailChartPopView>();
  pop->setBackgroundColor(platform::ui::Color::clear());
  const double contentWidth = platform::graphics::TextMeasurer::installed()->lineWidth(content);
  // Both cases meet at 100 pt, where either gives 115; a content of 110 pt gives 125.
  pop->popViewWidth_ = contentWidth > kWideContent ? contentWidth + 15 : kBodyWidth;
  pop->body_ = bubbleLayer();
  pop->arrow_ = bubbleLayer();
  pop->layer()->addSublayer(pop->body_);
  pop->layer()->addSublayer(pop->arrow_);
  // The labels' layers go above the two shapes.
  for (auto* label : {&pop->timeLabel_, &pop->contentLabel_}) {
    *label = std::make_shared<platform::ui::Label>();
    (*label)->setBackgroundColor(platform::ui::Color::clear());
    pop->addSubview(*label);
  }
  pop->timeLabel_->setAttributedText(time);
  pop->contentLabel_->setAttributedText(content);
  return pop;
}

void KVDayDetailChartPopView::setFrameInViewAtPoint(const platform::ui::View& host, const platform::ui::Point& point) {
  const double w = popViewWidth_;
  const double h = kBodyHeight;
  platform::ui::Rect frame{{point.x - w / 2 - kMargin, point.y}, {w + 2 * kMargin, h + kMargin + kArrowHeight}};
  arrowPoint_ = {w / 2 + kMargin, h + kMargin + kArrowHeight};
  const double hostWidth = host.bounds().size.width;
  // With a 115-pt body and x = 30 the shift is 57.5 - 30 + 6 = 33.5: the view moves from -32.5 to
  // 1, so the body starts at 6. The tip moves back by the same 33.5, from 62.5 to 29, and 1 + 29
  // is again 30. The right side mirrors this; if both sides are too tight, the left one wins.
  if (point.x < w / 2 + kEdgeGap) {
    const double shift = w / 2 - point.x + kEdgeGap;
    frame.origin.x += shift;
    arrowPoint_.x -= shift;
  } else if (point.x > hostWidth - w / 2 - kEdgeGap) {
    const double shift = point.x - (hostWidth - w / 2 - kEdgeGap);
    frame.origin.x -= shift;
    arrowPoint_.x += shift;
  }
  setFrame(frame);
  timeLabel_->setFrame({{12, 15}, {frame.size.width - 24, 17}});
  contentLabel_->setFrame({{12, 35}, {frame.size.width - 24, 17}});
  // Must come after the tip is final, since the arrow path is built from arrowPoint_.
  drawGraph();
}

void KVDayDetailChartPopView::drawGraph() {
  const double w = popViewWidth_;
  const double h = kBodyHeight;
  body_->setPath(platform::graphics::Path::roundedRect({{kMargin, kMargin}, {w, h}}, 2));
  platform::graphics::Path arrow;
  // The arrow's base is 10 pt wide on the body's bottom edge, y = 63; the tip lies 6 pt lower, at
  // 69, the view's bottom.
  arrow.moveTo({arrowPoint_.x + 5, h + kMargin});
  arrow.lineTo(arrowPoint_);
  arrow.lineTo({arrowPoint_.x - 5, h + kMargin});
  arrow.closeSubpath();
  arrow_->setPath(std::move(arrow));
}

void KVDayDetailChartPopView::showInViewAtPointAutoHide(const std::shared_ptr<platform::ui::View>& host,
                                                        const platform::ui::Point& point, bool autoHide) {
  if (!host) return;
  const auto others = host->subviews();
  for (const auto& view : others) {
    // Skipping this bubble lets one that is already up be shown again at a new point without being
    // removed first.
    if (view.get() != this && view->isKindOfClass("KVDayDetailChartPopView")) view->removeFromSuperview();
  }
  setFrameInViewAtPoint(*host, point);
  host->addSubview(shared_from_this());
  // Counts showings without auto-hide too, so any later showing cancels a pending removal. Shown
  // at 0 s and again at 0.6 s, the first timer finds 2 instead of 1 and does nothing; the second
  // removes the bubble at 1.6 s.
  const uint64_t shown = ++shown_;
  if (!autoHide) return;
  std::weak_ptr<KVDayDetailChartPopView> weak = weakSelfAs<KVDayDetailChartPopView>();
  platform::mainQueue().after(kAutoHideSeconds, [weak, shown] {
    auto pop = weak.lock();
    if (pop && pop->shown_ == shown) pop->removeFromSuperview();
  });
}
