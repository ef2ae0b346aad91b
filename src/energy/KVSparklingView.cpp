/*
 * Draws a field of star layers and makes them twinkle, all from one constant table that holds each
 * star's place, scale track and opacity track. setupLayers adds a layer for each table row, then
 * sets its look and its frame; the other methods walk the same table and find the layers again by
 * id, skipping ids without a layer. At rest the stars have opacity 0, so nothing is seen until
 * addSparklingAnimationAnimation gives each layer its endless group.
 */
#include "energy/KVSparklingView.h"

#include <array>

#include "platform/graphics/ImageCatalog.h"
#include "platform/ui/Screen.h"

using platform::ui::KeyframeAnimation;
using platform::ui::LayerValue;
using platform::ui::Rect;

namespace {

// One star: its frame as fractions of the view's bounds, and its two key
// frame animations (values at key times, begin time and duration).
struct Track {
  // Paired by index with keyTimes, so both lists need the same length.
  std::vector<double> values;
  // Fractions of this track's duration, rising from 0 to 1.
  std::vector<double> keyTimes;
  // Offset in seconds from the start of the star's group, not from that of the other track.
  double begin;
  double duration;
};
// The two tracks of a star have their own timing and need not match: aLayer7 scales from 0.689 for
// 1.05 seconds and fades from 0.675 for 1.06.
struct Star {
  const char* id;
  double x, y, width, height;
  Track scale;
  Track opacity;
};

// Built on the first call and shared by reference afterwards. The row order is the order in which
// layers are added and identifiers listed. Each opacity track starts and ends at 0, so a star is
// invisible where its cycle starts over and the restart does not show as a jump; a new row should
// keep to that.
const std::array<Star, 13>& stars() {
  static const std::array<Star, 13> table = {{
      {"aLayer2",
       0.82077,
       0.34623,
       0.09565,
       0.05565,
       {{0.8, 0.8}, {0, 1}, 0.537, 1.06},
       {{0, 0.3, 0}, {0, 0.369, 1}, 0.535, 1.06}},
      {"aLayer3",
       0.37407,
       0.37406,
       0.09565,
       0.05565,
       {{1, 0.94, 0.28}, {0, 0.392, 1}, 0.846, 1.26},
       {{0, 0.32, 0}, {0, 0.397, 1}, 0.847, 1.26}},
      {"aLayer4",
       0.63895,
       0.26215,
       0.07979,
       0.04491,
       {{0.5, 0.8, 0.5}, {0, 0.496, 1}, 0.344, 0.788},
       {{0, 0.32, 0}, {0, 0.491, 1}, 0.345, 0.792}},
      {"aLayer5",
       0.54048,
       0.20187,
       0.1117,
       0.06287,
       {{0.4, 0.6, 0.4, 0.6, 0.4}, {0, 0.247, 0.509, 0.765, 1}, 0.799, 1.52},
       {{0, 0.8, 0, 0.8, 0}, {0, 0.247, 0.509, 0.762, 1}, 0.799, 1.52}},
      {"aLayer6",
       0.24504,
       0.44285,
       0.09565,
       0.05565,
       {{0.4, 0.7, 0.4, 0.7, 0.3}, {0, 0.238, 0.535, 0.795, 1}, 0.56, 1.42},
       {{0, 0.3, 0, 0.6, 0}, {0, 0.24, 0.536, 0.796, 1}, 0.558, 1.42}},
      {"aLayer7",
       0.59633,
       0.40418,
       0.09565,
       0.05565,
       {{0.8, 0.5, 0.8}, {0, 0.514, 1}, 0.689, 1.05},
       {{0, 0.8, 0}, {0, 0.524, 1}, 0.675, 1.06}},
      {"aLayer8",
       0.23446,
       0.24025,
       0.09565,
       0.05565,
       {{0.6, 0.6, 0.6}, {0, 0.426, 1}, 0.901, 1.8},
       {{0, 0.1, 0}, {0, 0.426, 1}, 0.9, 1.79}},
      {"bLayer",
       0.76338,
       0.24758,
       0.09565,
       0.05565,
       {{0.7, 1, 0.5}, {0, 0.667, 1}, 0.903, 1.61},
       {{0, 0.3, 0}, {0, 0.668, 1}, 0.902, 1.61}},
      {"bLayer2",
       0.77555,
       0.4252,
       0.08511,
       0.0479,
       {{0.8, 1, 0.8, 1, 0.8}, {0, 0.258, 0.538, 0.823, 1}, 0.772, 1.52},
       {{0, 0.06, 0.34, 0.06, 0}, {0, 0.258, 0.538, 0.823, 1}, 0.772, 1.52}},
      {"bLayer3",
       0.59633,
       0.34284,
       0.09565,
       0.05565,
       {{0.4, 0.6, 0.4, 0.4}, {0, 0.237, 0.561, 1}, 0.576, 1.25},
       {{0, 0.6, 0}, {0, 0.501, 1}, 0.575, 1.25}},
      {"bLayer4",
       0.26157,
       0.34692,
       0.09565,
       0.05565,
       {{0.8, 1, 0.8, 1, 0.8}, {0, 0.342, 0.633, 0.852, 1}, 1, 1.67},
       {{0, 0.5, 0, 0.5, 0}, {0, 0.342, 0.635, 0.852, 1}, 1, 1.67}},
      {"bLayer5",
       0.35979,
       0.18601,
       0.09565,
       0.05565,
       {{0.46, 0.7, 0.46}, {0, 0.503, 1}, 1.19, 1.18},
       {{0, 0.6, 0}, {0, 0.503, 1}, 1.19, 1.18}},
      {"bLayer6",
       0.08869,
       0.32397,
       0.09565,
       0.05565,
       {{0.8, 0.8, 0.8}, {0, 0.511, 1}, 0.81, 1.24},
       {{0, 0.2, 0}, {0, 0.511, 1}, 0.81, 1.24}},
  }};
  return table;
}

// asScale must agree with the key path: "transform" needs whole matrices, so each number becomes a
// scaling equal in x and y with z left at 1, while "opacity" takes the plain number.
std::shared_ptr<KeyframeAnimation> keyframes(const char* keyPath, const Track& track, bool asScale) {
  auto animation = KeyframeAnimation::withKeyPath(keyPath);
  for (double value : track.values) {
    animation->values.push_back(asScale ? LayerValue(platform::ui::Transform3D::scaling(value, value, 1))
                                        : LayerValue(value));
  }
  animation->keyTimes = track.keyTimes;
  animation->beginTime = track.begin;
  animation->duration = track.duration;
  return animation;
}

}  // namespace

std::shared_ptr<KVSparklingView> KVSparklingView::create(const Rect& frame) {
  auto view = std::make_shared<KVSparklingView>(frame);
  // Run once construction is complete, because virtual calls made from a base constructor would
  // not reach this class's overrides.
  view->setUp();
  return view;
}

std::vector<std::string> KVSparklingView::starIdentifiers() {
  std::vector<std::string> ids;
  for (const Star& star : stars()) ids.emplace_back(star.id);
  return ids;
}

void KVSparklingView::setupLayers() {
  // The layers have to exist first: the two calls below look them up by id and pass over those
  // they do not find.
  for (const Star& star : stars()) addNamedLayer(star.id);
  resetLayerPropertiesForLayerIdentifiers(std::nullopt);
  setupLayerFrames();
}

void KVSparklingView::resetLayerPropertiesForLayerIdentifiers(
    const std::optional<std::vector<std::string>>& identifiers) {
  auto image = platform::graphics::ImageCatalog::shared().named(kStarImage, platform::ui::Screen::main().scale());
  platform::ui::Transaction::begin();
  // Without this each property change would start the layer's implicit animation, and the reset
  // would be seen as a fade instead of taking effect at once.
  platform::ui::Transaction::setDisableActions(true);
  for (const Star& star : stars()) {
    auto found = layers.find(star.id);
    if (found == layers.end() || !includes(identifiers, star.id)) continue;
    // Alpha 0, so the layer's background paints nothing and only the image can show.
    found->second->setBackgroundColor(platform::ui::Color{0.522, 0.749, 1, 0});
    found->second->setContents(image);
    found->second->setContentsGravity(platform::ui::ContentsGravity::resizeAspect);
    // The resting value. The animation plays over it without changing it, so a star is invisible
    // again once its animation is removed.
    found->second->setOpacity(0);
  }
  platform::ui::Transaction::commit();
}

// Turns the table's fractions into points and has to run again when the bounds change. In a view
// of 375 by 667, aLayer2 lands at about x 307.8, y 230.9 with a size of 35.9 by 37.1.
void KVSparklingView::setupLayerFrames() {
  const Rect box = bounds();
  platform::ui::Transaction::begin();
  platform::ui::Transaction::setDisableActions(true);
  for (const Star& star : stars()) {
    auto found = layers.find(star.id);
    if (found == layers.end()) continue;
    found->second->setFrame(Rect::make(star.x * box.size.width, star.y * box.size.height, star.width * box.size.width,
                                       star.height * box.size.height));
  }
  platform::ui::Transaction::commit();
}

void KVSparklingView::addSparklingAnimationAnimation() {
  for (const Star& star : stars()) {
    auto found = layers.find(star.id);
    if (found == layers.end()) continue;
    auto group = groupAnimations({keyframes("transform", star.scale, true), keyframes("opacity", star.opacity, false)},
                                 platform::ui::FillMode::forwards);
    // The repeat is set on the group and not on its tracks, so scale and opacity start over
    // together and keep their offsets to each other.
    group->repeatCount = platform::ui::Animation::kForever;
    // The key is made from star and animation, so adding the group again replaces the running one
    // on that layer instead of stacking a second.
    found->second->addAnimation(group, animationKey(star.id, kAnimationId));
  }
}
