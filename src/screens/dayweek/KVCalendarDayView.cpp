/*
 * Draws a calendar day: a number with a selection background, a dot and a goal ring. The ring is
 * made of two shape layers whose paths are rebuilt when the progress or line width is set. The day
 * creates its parts once in create(), places them on each layout and renews its number on reload.
 */
#include "screens/dayweek/KVCalendarDayView.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "base/Calendar.h"
#include "base/Format.h"
#include "platform/graphics/Path.h"
#include "platform/ui/Label.h"
#include "platform/ui/ShapeLayer.h"
#include "ui/style/KVAppFonts.h"
#include "ui/style/UIColorExtension.h"

namespace {

using platform::ui::Color;
using platform::ui::View;

constexpr const char* kRingColor = "F86D39";

}  // namespace

// --- ring

KVCalendarCircleView::KVCalendarCircleView(const platform::ui::Rect& frame)
    : View(frame), track_(platform::ui::ShapeLayer::create()), arc_(platform::ui::ShapeLayer::create()) {
  setUserInteractionEnabled(false);
  for (const auto& layer : {track_, arc_}) {
    layer->setFillColor(std::nullopt);
    // The track is added first so that the arc lies over it.
    this->layer()->addSublayer(layer);
  }
  arc_->setLineCap(platform::graphics::LineCap::square);
  // Also draws both paths for the first time.
  setProgressWidth(kProgressWidth);
  setTrackColor(Color::fromWhite(0, 0.12));
  setProgressColor(UIColorExtension::colorWithHEXStr(kRingColor));
}

void KVCalendarCircleView::setProgress(float progress) {
  progress_ = progress;
  drawProgress();
}

// Redraws track and arc together, so it is the call to make after setFrameWidth, which only stores
// the diameter. setProgress would renew the arc alone and leave the track at its old size.
void KVCalendarCircleView::setProgressWidth(double width) {
  progressWidth_ = width;
  track_->setLineWidth(width);
  arc_->setLineWidth(width);
  drawTrack();
  drawProgress();
}

void KVCalendarCircleView::setTrackColor(const Color& color) { track_->setStrokeColor(color); }

void KVCalendarCircleView::setProgressColor(const Color& color) { arc_->setStrokeColor(color); }

void KVCalendarCircleView::drawTrack() {
  // Half the line width lies outside the radius, so it is taken off to keep the stroke within the
  // frame: (23 - 1) / 2 = 11, and the line reaches 11.5.
  const double radius = (frameWidth_ - progressWidth_) / 2;
  platform::graphics::Path circle;
  circle.addArc({frameWidth_ / 2, frameWidth_ / 2}, radius, 0, 2 * std::numbers::pi, true);
  track_->setPath(std::move(circle));
}

void KVCalendarCircleView::drawProgress() {
  const double radius = (frameWidth_ - progressWidth_) / 2;
  const double share = std::isnan(progress_) ? 0 : std::clamp(static_cast<double>(progress_), 0.0, 1.0);
  platform::graphics::Path arc;
  // At 0 the path stays empty, and setting it still removes the arc drawn before.
  if (share > 0) {
    const double top = -std::numbers::pi / 2;
    // A share of 0.25 runs from -90 to 0 degrees, from the top to the right-hand side.
    arc.addArc({frameWidth_ / 2, frameWidth_ / 2}, radius, top, top + share * 2 * std::numbers::pi, true);
  }
  arc_->setPath(std::move(arc));
}

// --- day

std::shared_ptr<KVCalendarDayView> KVCalendarDayView::create() {
  // The parts are made here and not in a constructor; layout and reload use them without a null
  // check, so a day has to come from create().
  auto day = std::make_shared<KVCalendarDayView>();
  day->bgcircleView = View::create({{0, 0}, {kSelectionSide, kSelectionSide}});
  day->bgcircleView->setBackgroundColor(Color{51.0 / 256, 179.0 / 256, 236.0 / 256, 0.5});
  day->bgcircleView->setHidden(true);
  day->bgcircleView->layer()->setCornerRadius(kSelectionSide / 2);
  day->dotView = View::create();
  // The same colour as kRingColor, written in decimal; change both together.
  day->dotView->setBackgroundColor(Color{248.0 / 255, 109.0 / 255, 57.0 / 255, 1});
  day->dotView->setHidden(true);
  day->textLabel = platform::ui::Label::create();
  day->textLabel->setTextColor(Color::black());
  day->textLabel->setTextAlignment(platform::ui::TextAlignment::center);
  day->textLabel->setFont(KVAppFonts::systemFontOfSize(12));
  day->circleView =
      KVCalendarCircleView::create({{0, 0}, {KVCalendarCircleView::kFrameWidth, KVCalendarCircleView::kFrameWidth}});
  // The order is the stacking order, from the background up to the ring. The list's type is
  // spelled out because the parts have different classes.
  for (const std::shared_ptr<View>& part :
       std::initializer_list<std::shared_ptr<View>>{day->bgcircleView, day->dotView, day->textLabel, day->circleView}) {
    part->setUserInteractionEnabled(false);
    day->addSubview(part);
  }
  return day;
}

void KVCalendarDayView::layoutSubviews() {
  CalendarDayView::layoutSubviews();
  const platform::ui::Size size = bounds().size;
  const platform::ui::Point middle{size.width / 2, size.height / 2};
  textLabel->setFrame(bounds());
  bgcircleView->setFrame(
      {{middle.x - kSelectionSide / 2, middle.y - kSelectionSide / 2}, {kSelectionSide, kSelectionSide}});
  // A cell of 45 x 45 gives a dot of 5, centred at 22.5 + 12.5 + 5 = 40 from the top.
  const double dot = std::round(dotRatio * std::min(size.width, size.height));
  dotView->setFrame({{0, 0}, {dot, dot}});
  // Comes after setFrame, which puts the dot at the origin and would undo the centring.
  dotView->setCenter({middle.x, middle.y + 2.5 * dot + 5});
  dotView->layer()->setCornerRadius(dot / 2);
  const double ring = KVCalendarCircleView::kFrameWidth;
  circleView->setFrame({{middle.x - ring / 2, middle.y - ring / 2}, {ring, ring}});
}

void KVCalendarDayView::reload() {
  // The formatter's two-digit day, or the plain number below 10.
  const std::string twoDigits = base::Calendar::format(date(), "dd");
  const int number = base::Calendar::components(date()).day;
  // The 7th shows as "7" and not "07"; the 12th shows as "12".
  textLabel->setText(number > 9 ? twoDigits : base::stringWithFormat("%d", number));
  // Called last, so the number is already set when the base class goes on with the reload.
  CalendarDayView::reload();
}
