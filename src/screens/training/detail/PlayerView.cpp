/*
 * Builds the player's view tree, lays it out and writes the state of the workout into it. `build`
 * names the views by identifier, `outletsOf` looks the same identifiers up, and a PlayerView made
 * from those outlets does the rest. The caller has to keep the root alive, since the outlets are
 * weak and an update to a vanished view is skipped. Frames come from `layout`, which is to be run
 * again when the root's size changes. `prepare` puts the separators at fixed places, so it needs
 * the bar's final width.
 */
#include "screens/training/detail/PlayerView.h"

#include <algorithm>

#include "base/Format.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Button.h"
#include "platform/ui/ElapsedTimeLabel.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Outlets.h"
#include "platform/ui/Screen.h"
#include "screens/training/KVCircleProgress.h"
#include "screens/training/KVLineProgress.h"
#include "screens/training/detail/TrainingViews.h"
#include "ui/style/KVAppFonts.h"

namespace screens::training::detail {

namespace {

using platform::ui::Button;
using platform::ui::Color;
using platform::ui::Label;
using platform::ui::Rect;
using platform::ui::View;

constexpr double kRingSide = 84;
// Shared by the bar and its separators, so that a separator spans the bar's full height.
constexpr double kBarHeight = 5;
constexpr double kSeparatorWidth = 2;
constexpr double kPanelWidth = 264;
constexpr double kPanelHeight = 88;

std::shared_ptr<Label> playerLabel(View& parent, const char* identifier, double size) {
  auto label = Label::create();
  label->setAccessibilityIdentifier(identifier);
  label->setFont(KVAppFonts::boldSystemFontOfSize(size));
  label->setTextColor(Color::white());
  parent.addSubview(label);
  return label;
}

std::shared_ptr<Button> playerButton(View& parent, const char* identifier, const char* image) {
  auto button = Button::create(Rect::make(0, 0, 44, 44));
  button->setAccessibilityIdentifier(identifier);
  button->setImage(namedImage(image), platform::ui::ControlState::normal);
  parent.addSubview(button);
  return button;
}

}  // namespace

std::shared_ptr<View> PlayerView::build() {
  // Subviews are added from back to front: still, video, top band, controls, and the pause panel
  // last so that it covers the rest.
  auto root = View::create(platform::ui::Screen::main().bounds());
  root->setBackgroundColor(Color::black());
  auto still = platform::ui::ImageView::create();
  still->setAccessibilityIdentifier(kImageId);
  still->setContentMode(platform::ui::ContentsGravity::resizeAspectFill);
  still->setClipsToBounds(true);
  root->addSubview(still);
  auto video = View::create();
  video->setAccessibilityIdentifier(kVideoId);
  // A clear background lets the still behind show wherever the video view draws nothing.
  video->setBackgroundColor(Color::clear());
  video->setClipsToBounds(true);
  root->addSubview(video);

  auto top = View::create();
  top->setAccessibilityIdentifier(kTopId);
  top->setBackgroundColor(Color::fromWhite(0, 0.25));
  root->addSubview(top);
  // These two are children of the root and not of the top band, so `layout` places them in root
  // coordinates.
  playerButton(*root, kBackId, "training_play_back");
  playerButton(*root, kVolumeId, "training_play_volume");
  auto clock = platform::ui::ElapsedTimeLabel::create();
  clock->setAccessibilityIdentifier(kTimerId);
  clock->setFont(KVAppFonts::avenirNextCondensedDemiBoldOfSize(20));
  clock->setTextColor(Color::white());
  clock->setTextAlignment(platform::ui::TextAlignment::center);
  root->addSubview(clock);

  playerLabel(*root, kNameId, 20);
  auto step = playerLabel(*root, kLineLabelId, 15);
  step->setTextAlignment(platform::ui::TextAlignment::right);
  auto ring = KVCircleProgress::create(Rect::make(0, 0, kRingSide, kRingSide));
  ring->setAccessibilityIdentifier(kCircleId);
  root->addSubview(ring);
  auto number = playerLabel(*root, kCircleLabelId, 30);
  number->setFont(KVAppFonts::avenirNextCondensedDemiBoldOfSize(34));
  number->setTextAlignment(platform::ui::TextAlignment::center);
  auto bar = KVLineProgress::create(Rect::make(0, 0, platform::ui::Screen::main().bounds().size.width, kBarHeight));
  bar->setAccessibilityIdentifier(kLineId);
  root->addSubview(bar);

  auto panel = View::create(Rect::make(0, 0, kPanelWidth, kPanelHeight));
  panel->setAccessibilityIdentifier(kToggleId);
  panel->setBackgroundColor(Color::fromWhite(0, 0.55));
  // Half the height, 44 points, rounds both ends into half circles.
  panel->layer()->setCornerRadius(kPanelHeight / 2);
  panel->setHidden(true);
  root->addSubview(panel);
  // The three buttons sit inside the panel, so they hide with it and their frames are in its
  // coordinates. In 264 by 88 points they start at x 24, 100 and 196, which leaves 24 points at
  // either side, and they are centred vertically: (88 - 44) / 2 = 22 for the skip buttons and (88
  // - 64) / 2 = 12 for play.
  playerButton(*panel, kPreId, "training_play_pre")->setFrame(Rect::make(24, 22, 44, 44));
  auto play = playerButton(*panel, kPlayId, kPlayImage);
  play->setFrame(Rect::make((kPanelWidth - 64) / 2, 12, 64, 64));
  playerButton(*panel, kNextId, "training_play_next")->setFrame(Rect::make(kPanelWidth - 68, 22, 44, 44));
  return root;
}

PlayerOutlets PlayerView::outletsOf(const std::shared_ptr<View>& root) {
  using platform::ui::outlet;
  PlayerOutlets found;
  found.video = outlet<View>(root, kVideoId);
  found.top = outlet<View>(root, kTopId);
  found.toggle = outlet<View>(root, kToggleId);
  found.still = outlet<platform::ui::ImageView>(root, kImageId);
  found.pre = outlet<Button>(root, kPreId);
  found.next = outlet<Button>(root, kNextId);
  found.play = outlet<Button>(root, kPlayId);
  found.name = outlet<Label>(root, kNameId);
  found.lineLabel = outlet<Label>(root, kLineLabelId);
  found.circleLabel = outlet<Label>(root, kCircleLabelId);
  found.clock = outlet<platform::ui::ElapsedTimeLabel>(root, kTimerId);
  found.line = outlet<KVLineProgress>(root, kLineId);
  found.circle = outlet<KVCircleProgress>(root, kCircleId);
  return found;
}

// Works from the root's current size. At 800 by 400 the ring lands at x 696, y 280 (800 - 20 - 84
// and 400 - 36 - 84) and ends at y 364; the step label starts below it at y 372 and the bar at y
// 395. The name ends at x 660, short of the step label at x 680.
void PlayerView::layout(const std::shared_ptr<View>& root) const {
  const double w = root->bounds().size.width, h = root->bounds().size.height;
  const auto& shared = root;
  using platform::ui::outlet;
  for (const char* full : {kImageId, kVideoId}) {
    if (auto v = outlet<View>(shared, full)) v->setFrame(Rect::make(0, 0, w, h));
  }
  if (auto v = outlet<View>(shared, kTopId)) v->setFrame(Rect::make(0, 0, w, 52));
  if (auto v = outlet<View>(shared, kBackId)) v->setFrame(Rect::make(8, 4, 44, 44));
  if (auto v = outlet<View>(shared, kVolumeId)) v->setFrame(Rect::make(w - 52, 4, 44, 44));
  with<platform::ui::ElapsedTimeLabel>(outlets_.clock,
                                       [w](auto& v) { v.setFrame(Rect::make(w / 2 - 60, 10, 120, 32)); });
  with<Label>(outlets_.name, [w, h](Label& v) { v.setFrame(Rect::make(20, h - 52, w - 160, 28)); });
  with<KVCircleProgress>(outlets_.circle, [w, h](KVCircleProgress& v) {
    v.setFrame(Rect::make(w - 20 - kRingSide, h - 36 - kRingSide, kRingSide, kRingSide));
  });
  // Copies the ring's frame so that the number is centred on it, which is why the ring has to be
  // placed first.
  with<Label>(outlets_.circleLabel, [this](Label& v) {
    if (auto ring = outlets_.circle.lock()) v.setFrame(ring->frame());
  });
  with<Label>(outlets_.lineLabel, [w, h](Label& v) { v.setFrame(Rect::make(w - 120, h - 28, 100, 20)); });
  with<KVLineProgress>(outlets_.line,
                       [w, h](KVLineProgress& v) { v.setFrame(Rect::make(0, h - kBarHeight, w, kBarHeight)); });
  with<View>(outlets_.toggle, [w, h](View& v) {
    v.setFrame(Rect::make((w - kPanelWidth) / 2, (h - kPanelHeight) / 2, kPanelWidth, kPanelHeight));
  });
}

// Takes the separators' total width off the bar and shares the rest equally. For 4 actions on 806
// points a segment is (806 - 6) / 4 = 200 wide and the separators start at 200, 402 and 604; the
// last segment then ends at 806.
std::vector<double> PlayerView::separatorPositions(size_t actions, double length) {
  std::vector<double> positions;
  if (actions < 2) return positions;
  const double n = static_cast<double>(actions);
  const double segment = (length - kSeparatorWidth * (n - 1)) / n;
  // Segments under one point are too thin to tell apart: 5 actions on 10 points give 0.4, so no
  // separators. Written as a negation, the test also turns away a NaN length.
  if (!(segment >= 1)) return positions;
  for (size_t i = 0; i + 1 < actions; ++i)
    positions.push_back(segment + static_cast<double>(i) * (segment + kSeparatorWidth));
  return positions;
}

// Call it once per view, since a further call would add a second set of separators on top of the
// first. `barLength` should be the width that `layout` gives the bar. The result is the size of
// `separators_`, so a first call returns 0 when the bar is gone or nothing fits.
size_t PlayerView::prepare(size_t actions, double barLength) {
  with<KVCircleProgress>(outlets_.circle, [](KVCircleProgress& ring) {
    ring.setProgressWidth(3);
    ring.setTrackTintColor(Color::white().withAlpha(0.6));
  });
  if (auto bar = outlets_.line.lock()) {
    for (double x : separatorPositions(actions, barLength)) {
      auto separator = View::create(Rect::make(x, 0, kSeparatorWidth, kBarHeight));
      separator->setAccessibilityIdentifier(kSeparatorId);
      separator->setBackgroundColor(Color::white());
      bar->addSubview(separator);
      separators_.push_back(separator);
    }
  }
  return separators_.size();
}

void PlayerView::showStill(std::shared_ptr<const platform::graphics::Image> image) const {
  with<platform::ui::ImageView>(outlets_.still, [&image](platform::ui::ImageView& v) { v.setImage(image); });
}

void PlayerView::showActionName(const std::string& name, int64_t count, uint64_t keepType) const {
  with<Label>(outlets_.name, [&](Label& v) {
    v.setText(
        base::stringWithFormat("%@ %@ %@", name, base::stringWithFormat("%ld", count), keepType == 1 ? "次" : "秒"));
  });
}

void PlayerView::showCount(const std::string& text) const {
  with<Label>(outlets_.circleLabel, [&text](Label& v) { v.setText(text); });
}

void PlayerView::showProgress(float bar, double ring) const {
  with<KVLineProgress>(outlets_.line, [bar](KVLineProgress& v) { v.setProgressAnimated(bar, false); });
  with<KVCircleProgress>(outlets_.circle, [ring](KVCircleProgress& v) { v.setProgressAnimated(ring, false); });
}

void PlayerView::resetRing(uint64_t keepType) const {
  with<KVCircleProgress>(
      outlets_.circle, [keepType](KVCircleProgress& ring) { ring.setProgressAnimated(keepType == 1 ? 0 : 1, false); });
}

// `index` counts from 0: index 2 of 8 shows "3/8".
void PlayerView::showPlace(int64_t index, size_t total) const {
  with<Label>(outlets_.lineLabel, [index, total](Label& v) {
    v.setText(base::stringWithFormat("%@/%@", base::stringWithFormat("%ld", index + 1),
                                     base::stringWithFormat("%ld", static_cast<int64_t>(total))));
  });
}

void PlayerView::showPanel(bool shown) const {
  // The animation block gets a weak copy of the outlet and not `this`, so it needs neither this
  // object nor the view to outlive the call.
  std::weak_ptr<View> toggle = outlets_.toggle;
  View::animate(kPanelAnimation, [toggle, shown] { with<View>(toggle, [shown](View& v) { v.setHidden(!shown); }); });
  // The number changes outside the animation block, and through alpha, so its text and frame can
  // still be updated while it is out of sight.
  with<Label>(outlets_.circleLabel, [shown](Label& v) { v.setAlpha(shown ? 0 : 1); });
  with<Button>(outlets_.play, [shown](Button& v) {
    v.setImage(shown ? namedImage(kPlayImage) : nullptr, platform::ui::ControlState::normal);
  });
}

void PlayerView::showSkipButtons(bool first, bool last) const {
  with<Button>(outlets_.pre, [first](Button& v) {
    v.setEnabled(!first);
    v.setHidden(first);
  });
  with<Button>(outlets_.next, [last](Button& v) {
    v.setEnabled(!last);
    v.setHidden(last);
  });
}

void PlayerView::startClock() const {
  with<platform::ui::ElapsedTimeLabel>(outlets_.clock, [](platform::ui::ElapsedTimeLabel& v) { v.start(); });
}

void PlayerView::pauseClock() const {
  with<platform::ui::ElapsedTimeLabel>(outlets_.clock, [](platform::ui::ElapsedTimeLabel& v) { v.pause(); });
}

// Pausing comes first so that the clock is not left running from its reset value.
void PlayerView::stopClock() const {
  with<platform::ui::ElapsedTimeLabel>(outlets_.clock, [](platform::ui::ElapsedTimeLabel& v) {
    v.pause();
    v.reset();
  });
}

}  // namespace screens::training::detail
