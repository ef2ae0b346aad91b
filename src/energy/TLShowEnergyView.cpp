/*
 * Shows one image card that falls into the middle of the screen while its tilt swings out.
 * setupLayers adds the layer first, because the other methods look it up by name and return
 * quietly when it is not there. Position and rotation run as one group over the same key times.
 */
#include "energy/TLShowEnergyView.h"

#include <numbers>

#include "platform/graphics/ImageCatalog.h"
#include "platform/ui/Screen.h"

using platform::ui::KeyframeAnimation;
using platform::ui::Point;
using platform::ui::Rect;

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kTilt = kPi / 4;
constexpr double kCardWidth = 270;
constexpr double kCardHeight = 360;
// Fractions of the 0.44 s drop, about 0, 0.24, 0.32 and 0.44 s. Both animations need exactly one
// value for each.
const std::vector<double> kKeyTimes = {0, 0.545, 0.727, 1};

Rect screenBounds() { return platform::ui::Screen::main().bounds(); }

}  // namespace

std::shared_ptr<TLShowEnergyView> TLShowEnergyView::create(const Rect& frame) {
  auto view = std::make_shared<TLShowEnergyView>(frame);
  // Called after construction because virtual calls made inside a base constructor would not reach
  // this class's overrides.
  view->setUp();
  return view;
}

void TLShowEnergyView::setupProperties() {
  AnimatedLayersView::setupProperties();
  updateLayerValueForCompletedAnimation = true;
}

void TLShowEnergyView::setupLayers() {
  addNamedLayer(kCardLayer);
  resetLayerPropertiesForLayerIdentifiers(std::nullopt);
  setupLayerFrames();
}

void TLShowEnergyView::resetLayerPropertiesForLayerIdentifiers(
    const std::optional<std::vector<std::string>>& identifiers) {
  auto card = layers.find(kCardLayer);
  if (card == layers.end() || !includes(identifiers, kCardLayer)) return;
  platform::ui::Transaction::begin();
  // Without this the layer would animate each of the changes below implicitly.
  platform::ui::Transaction::setDisableActions(true);
  card->second->setBackgroundColor(platform::ui::Color::black().withAlpha(0));
  card->second->setContents(
      platform::graphics::ImageCatalog::shared().named(kCardImage, platform::ui::Screen::main().scale()));
  card->second->setValueForKeyPath("transform.rotation", kTilt);
  platform::ui::Transaction::commit();
}

void TLShowEnergyView::setupLayerFrames() {
  auto card = layers.find(kCardLayer);
  if (card == layers.end()) return;
  const Rect screen = screenBounds();
  platform::ui::Transaction::begin();
  platform::ui::Transaction::setDisableActions(true);
  // A layer's frame is not meaningful under a rotation, so the transform is cleared before the
  // frame is set and the tilt is put back afterwards.
  card->second->setTransform(platform::ui::Transform3D::identity());
  card->second->setFrame(
      Rect::make(0.18016 * screen.size.width, -0.51308 * screen.size.height, kCardWidth, kCardHeight));
  card->second->setValueForKeyPath("transform.rotation", kTilt);
  platform::ui::Transaction::commit();
}

void TLShowEnergyView::addShowEnergyAnimationAnimationCompletionBlock(CompletionBlock block) {
  // Started before the layer lookup, so the block is scheduled even when there is no card. It
  // fires 0.36 s after the drop ends.
  if (block) addCompletionTimer(kCompletionSeconds, std::move(block));
  const Rect screen = screenBounds();
  const double w = screen.size.width, h = screen.size.height;

  auto position = KeyframeAnimation::withKeyPath("position");
  // On a screen 667 points high the centre moves from -159.8 to 333.5, overshoots to 379.4 and
  // settles back at 333.5.
  position->values = {Point{0.5 * w, -0.23952 * h}, Point{0.5 * w, 0.5 * h}, Point{0.5 * w, 0.56886 * h},
                      Point{0.5 * w, 0.5 * h}};
  position->keyTimes = kKeyTimes;
  position->duration = kDropSeconds;
  position->timingFunction = platform::ui::TimingFunction{0.2, 0.006, 0.5, 0.993};

  auto rotation = KeyframeAnimation::withKeyPath("transform.rotation.z");
  // From 45 degrees to upright, then 6 degrees the other way at the moment of the overshoot, and
  // upright again.
  rotation->values = {kTilt, 0.0, -kPi / 30, 0.0};
  rotation->keyTimes = kKeyTimes;
  rotation->duration = kDropSeconds;

  auto card = layers.find(kCardLayer);
  if (card == layers.end()) return;
  card->second->addAnimation(groupAnimations({position, rotation}, platform::ui::FillMode::forwards),
                             animationKey(kCardLayer, kAnimationId));
}
