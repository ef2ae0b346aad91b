/*
 * Shows a spinning ring for a countdown and then uncovers a round button that starts the run.
 * setUpViewsWithImage must come before start or stop, which use the subviews without checking
 * them. start drives eachSecond through a repeating timer; the last tick calls stop, which swaps
 * ring for button, and then tells the delegate. A tap on the button reaches the delegate through
 * goRun.
 */
#include "screens/run/KVRunButtonIndicator.h"

#include <numbers>

#include "platform/ui/Animation.h"
#include "screens/run/detail/RunLook.h"

using platform::ui::Color;
using platform::ui::Rect;
using screens::run::detail::rgb;

KVRunButtonIndicator::~KVRunButtonIndicator() {
  if (timer) timer->invalidate();
}

// Creates each part only if it is missing, so a second call keeps the first ring image and adds no
// duplicates. The order counts: the button copies the ring's frame and the disc copies the
// button's.
void KVRunButtonIndicator::setUpViewsWithImage(std::shared_ptr<const platform::graphics::Image> ring) {
  setBackgroundColor(Color::clear());
  const Rect box{{0, 0}, bounds().size};
  if (!loadingImgView) {
    loadingImgView = platform::ui::ImageView::create(box);
    loadingImgView->setImage(std::move(ring));
    loadingImgView->setAccessibilityIdentifier(kRingId);
    addSubview(loadingImgView);
  }
  const std::string title = screens::run::detail::runText("run_home_btn_startRun");
  if (!label) {
    label = platform::ui::Label::create(Rect::make(20, 61, 103, 21));
    label->setTextAlignment(platform::ui::TextAlignment::center);
    label->setFont(platform::ui::Font::systemFontOfSize(21));
    label->setTextColor(Color::fromWhite(0, 0.36));
    label->setText(title);
    label->setAccessibilityIdentifier(kLabelId);
    addSubview(label);
  }
  if (!button) {
    button = platform::ui::Button::create(loadingImgView->frame());
    const platform::ui::Size size = button->bounds().size;
    button->setBackgroundImage(screens::run::detail::imageWithColor(rgb(248, 94, 50), size),
                               platform::ui::ControlState::normal);
    button->setBackgroundImage(screens::run::detail::imageWithColor(rgb(210, 78, 31), size),
                               platform::ui::ControlState::highlighted);
    button->setTitle(title, platform::ui::ControlState::normal);
    button->titleLabel()->setFont(platform::ui::Font::systemFontOfSize(21));
    button->titleLabel()->setTextAlignment(platform::ui::TextAlignment::center);
    button->setTitleColor(Color::white(), platform::ui::ControlState::normal);
    button->layer()->setMasksToBounds(true);
    // Half the width rounds a square frame to a circle: 140 by 140 gets a radius of 70.
    button->layer()->setCornerRadius(size.width / 2);
    button->setHidden(true);
    button->setAccessibilityIdentifier(kButtonId);
    // shared_from_this requires that a shared_ptr already owns the indicator. The weak pointer
    // keeps the button's action from holding its own parent alive.
    std::weak_ptr<KVRunButtonIndicator> weak = std::static_pointer_cast<KVRunButtonIndicator>(shared_from_this());
    button->addAction([weak] {
      if (auto self = weak.lock()) self->goRun();
    });
    addSubview(button);
  }
  if (!whiteRoundView) {
    whiteRoundView = platform::ui::View::create(button->frame());
    whiteRoundView->setBackgroundColor(Color::white());
    whiteRoundView->layer()->setCornerRadius(button->frame().size.width / 2);
    whiteRoundView->setHidden(true);
    // The disc lies above the button, so it must let touches through while it shrinks.
    whiteRoundView->setUserInteractionEnabled(false);
    whiteRoundView->setAccessibilityIdentifier(kDiscId);
    addSubview(whiteRoundView);
  }
}

// Can be called during a countdown: the old timer is stopped first, so two timers never count at
// once, and the count starts afresh.
void KVRunButtonIndicator::start() {
  if (timer) timer->invalidate();
  isInAnimating_ = true;
  button->setHidden(true);
  loadingImgView->setHidden(false);
  label->setHidden(false);
  secondsCountDown = kSeconds;
  std::weak_ptr<KVRunButtonIndicator> weak = std::static_pointer_cast<KVRunButtonIndicator>(shared_from_this());
  timer = platform::ui::Timer::scheduled(1, true, weak, [weak](platform::ui::Timer&) {
    if (auto self = weak.lock()) self->eachSecond();
  });
  // One full turn a second without end. The key lets stop remove the animation.
  auto spin = platform::ui::BasicAnimation::withKeyPath("transform.rotation.z");
  spin->toValue = 2 * std::numbers::pi;
  spin->duration = 1;
  spin->repeatCount = platform::ui::Animation::kForever;
  loadingImgView->layer()->addAnimation(spin, kRotationKey);
}

// Ends the countdown early or on time and doesn't tell the delegate itself; only eachSecond does
// that.
void KVRunButtonIndicator::stop() {
  if (timer) timer->invalidate();
  loadingImgView->layer()->removeAnimationForKey(kRotationKey);
  isInAnimating_ = false;
  button->setHidden(false);
  loadingImgView->setHidden(true);
  label->setHidden(true);
  zoomOutAndAnimationDuration(whiteRoundView, kRevealDuration);
}

// With a count of 3 the ticks leave 2, 1 and 0, and the third one ends it. stop runs first, so the
// delegate finds the button already shown.
void KVRunButtonIndicator::eachSecond() {
  secondsCountDown -= 1;
  if (secondsCountDown > 0) return;
  stop();
  if (auto told = delegate.lock()) told->runButtonStopAnimating();
}

void KVRunButtonIndicator::goRun() {
  if (auto told = delegate.lock()) told->goRunBtnClicked();
}

void KVRunButtonIndicator::zoomOutAndAnimationDuration(const std::shared_ptr<platform::ui::View>& view,
                                                       double duration) {
  if (!view) return;
  view->setHidden(false);
  // An earlier run leaves the view at a hundredth of its size, so it is reset before shrinking
  // again.
  view->setTransform(platform::graphics::AffineTransform::identity());
  std::weak_ptr<platform::ui::View> weak = view;
  // The disc starts by covering the button and shrinks towards its centre, uncovering the button
  // from the edge inwards. It is hidden at the end because a scale of 0.01 still leaves a dot.
  platform::ui::View::animate(
      duration, [&] { view->setTransform(platform::graphics::AffineTransform::scaling(0.01, 0.01)); },
      [weak](bool) {
        if (auto shown = weak.lock()) shown->setHidden(true);
      });
}
