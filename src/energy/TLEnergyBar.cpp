/*
 * Shows an amount of energy as a number inside a ring and works that amount out.
 * updateEnergyBarValue reads today's activity from the installed source and the amounts already
 * exchanged from TLEnergyCenter, converts the difference, clamps it and passes it to showValue,
 * which sets the kept value, the text and the ring's end together. Layout only shapes the ring and
 * never touches the value.
 */
#include "energy/TLEnergyBar.h"

#include <algorithm>
#include <numbers>

#include "base/Format.h"
#include "base/SharedInstance.h"
#include "energy/KVEnergyConvertion.h"
#include "energy/TLEnergyActivitySource.h"
#include "energy/TLEnergyCenter.h"
#include "platform/graphics/Path.h"
#include "ui/style/KVAppFonts.h"

using platform::ui::Color;
using platform::ui::Rect;

namespace {

constexpr double kPi = std::numbers::pi;
const Color kTrackColor = Color::white().withAlpha(0.1);
const Color kValueColor{234 / 255.0, 100 / 255.0, 32 / 255.0, 1};
const Color kLabelColor = Color::white().withAlpha(0.54);
constexpr double kLabelFontSize = 15.5;

base::SharedInstance<TLEnergyBar>& slot() {
  static auto* instance = new base::SharedInstance<TLEnergyBar>([] {
    auto bar = std::make_shared<TLEnergyBar>();
    bar->initialize();
    return bar;
  });
  return *instance;
}

}  // namespace

// Only creates the parts. They get their colours and are attached in initialize, which a bar made
// outside shareInstance still needs.
TLEnergyBar::TLEnergyBar(const Rect& frame)
    : View(frame),
      progressLayer(platform::ui::ShapeLayer::create()),
      backgroundLayer(platform::ui::ShapeLayer::create()),
      label(platform::ui::Label::create()) {}

std::shared_ptr<TLEnergyBar> TLEnergyBar::shareInstance() { return slot().get(); }

uint64_t TLEnergyBar::currentValue() { return shareInstance()->shownValue(); }

void TLEnergyBar::initialize() {
  setBackgroundColor(bgColor);
  backgroundLayer->setStrokeColor(kTrackColor);
  backgroundLayer->setFillColor(std::nullopt);
  backgroundLayer->setLineWidth(progressWidth);
  backgroundLayer->setLineCap(platform::graphics::LineCap::square);
  progressLayer->setStrokeColor(kValueColor);
  progressLayer->setFillColor(std::nullopt);
  progressLayer->setLineWidth(progressWidth);
  progressLayer->setLineCap(platform::graphics::LineCap::round);
  progressLayer->setStrokeStart(0);
  progressLayer->setStrokeEnd(0);
  // The parent checks keep a repeated call from attaching a part twice. The track goes in first so
  // that the value ring is drawn over it.
  if (backgroundLayer->superlayer() != layer()) layer()->addSublayer(backgroundLayer);
  if (progressLayer->superlayer() != layer()) layer()->addSublayer(progressLayer);
  label->setTextColor(kLabelColor);
  label->setFont(KVAppFonts::systemFontOfSize(kLabelFontSize));
  label->setTextAlignment(platform::ui::TextAlignment::center);
  if (label->superview().get() != this) addSubview(label);
  setNeedsLayout();
}

void TLEnergyBar::layoutSubviews() {
  View::layoutSubviews();
  const Rect box = bounds();
  layer()->setCornerRadius(box.size.height / 2);
  // A stroke lies half on each side of its path, hence half the width. A height of 44 gives 22 -
  // 2.5 - 1.5 = 18, and the stroke's outer edge at 19.5 is 2.5 from the view's edge.
  const double radius = box.size.height / 2 - lineWith - progressWidth / 2;
  platform::graphics::Path ring;
  // One full turn from the top, so the stroke's end is a fraction of the circle counted from
  // there. An empty box would give a radius of -4, which is raised to 0.
  ring.addArc({box.midX(), box.midY()}, std::max(radius, 0.0), -kPi / 2, 3 * kPi / 2, true);
  // The rings follow the view at once; only a new value moves the ring's end.
  platform::ui::Transaction::begin();
  platform::ui::Transaction::setDisableActions(true);
  backgroundLayer->setFrame(box);
  progressLayer->setFrame(box);
  platform::ui::Transaction::commit();
  backgroundLayer->setPath(ring);
  progressLayer->setPath(ring);
  label->setFrame(box);
}

void TLEnergyBar::updateEnergyBarValue() {
  std::shared_ptr<TLEnergyActivitySource> source = TLEnergyActivitySource::installed();
  auto center = TLEnergyCenter::shareInstance();
  const int64_t steps = source ? source->stepsToday() : 0;
  const int64_t distance = source ? source->rundistenceToday() : 0;
  const int64_t energy = KVEnergyConvertion::convertEnergyWithCurrentStepsBaseStepsCurrentDistanceBaseDistance(
      steps, static_cast<int64_t>(center->step()), static_cast<double>(distance), center->runDistance());
  // Negative results are raised to 0 before the cast; as an unsigned number -1 would be huge and
  // come out as a full ring.
  shareInstance()->showValue(std::min<uint64_t>(static_cast<uint64_t>(std::max<int64_t>(energy, 0)), kMaxValue));
}

void TLEnergyBar::showValue(uint64_t value) {
  currentValue_ = value;
  label->setText(base::stringWithFormat("%ld", static_cast<long>(value)));
  // Cast first, as whole-number division would give 0 for all values below the maximum: 35 of 70
  // is half a ring.
  progressLayer->setStrokeEnd(static_cast<double>(value) / static_cast<double>(kMaxValue));
}
