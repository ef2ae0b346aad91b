/*
 * Draws a ring of one or two arcs and moves it with three repeating timers: one spins or shrinks
 * it, one glides it to a stop and one fills it by percent. Pulls, ticks and progress write the
 * same angles and radius, which drawRect reads back. rotationStatus_ selects what a rotation tick
 * does and whether the second arc is drawn. Completion blocks are taken out of their members
 * before they run, so a block can start the next phase itself.
 */
#include "screens/home/KVRotationView.h"

#include <cmath>
#include <numbers>

#include "platform/Console.h"
#include "platform/Dispatch.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Path.h"
#include "screens/home/KVStatusGoalView.h"
#include "ui/style/KVDeviceHelper.h"

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kQuarterTurn = kPi / 2;
// Nothing is drawn at or below this radius.
constexpr double kSmallestDrawnRadius = 2;
constexpr double kLineWidth = 1;
constexpr double kShrinkPerTick = 2;
// Angles per point of pull, below and beyond the threshold.
constexpr double kPullTurn = 0.02;
constexpr double kPullTurnBeyond = 0.1;
// Per-tick steps of the arc's ends.
constexpr double kSlowStep = 0.1;
constexpr double kSlowStartStep = 0.13;
constexpr double kFastStep = 0.2;
constexpr double kGlideStep = 0.15;
// A leading end this close past twelve or six o'clock has reached it.
constexpr double kStopWindow = 0.15;
constexpr int kLastFillPercent = 99;

}  // namespace

// maxRadius_ is computed from rotationViewHeight_, so the header has to go on declaring the height
// first. An unscaled height of 20.48 gives 9.24; the point taken off keeps the stroke inside the
// square.
KVRotationView::KVRotationView(const Rect& frame)
    : KVRotationHUDRing(frame),
      rotationViewHeight_(KVDeviceHelper::deviceFloatWithFloat(kDesignHeight)),
      maxRadius_(rotationViewHeight_ / 2 - 1) {
  setBackgroundColor(Color::clear());
}

std::shared_ptr<KVRotationView> KVRotationView::create(const Rect& frame) {
  return std::make_shared<KVRotationView>(frame);
}

KVRotationView::~KVRotationView() {
  // The timer callbacks hold the view weakly, so it can be destroyed while timers are still
  // scheduled.
  for (const auto& timer : {rotationTimer_, finishingTimer_, fillTimer_}) {
    if (timer) timer->invalidate();
  }
  platform::Console::write("KVRotationView被释放了");
}

// --- the alpha rule

std::shared_ptr<platform::ui::Label> KVRotationView::stepTitle() const {
  auto host = controller_.lock();
  auto page = host ? host->stepGoalView() : nullptr;
  return page ? page->labelTitle() : nullptr;
}

double KVRotationView::hostRotationViewAlpha() const {
  auto host = controller_.lock();
  return host ? host->getRotationViewAlpha() : 1;
}

// The title fades twice as fast as the ring appears: at a quarter of maxRadius_ the ring's alpha
// is 0.25 and the title's 0.5, and from half the radius on the title is hidden.
void KVRotationView::setRadius(double radius) {
  radius_ = radius;
  double alpha = radius_ / maxRadius_;
  auto host = controller_.lock();
  // While the timeline is scrolled up the header animation owns the title.
  if (rotationStatus_ != kFinishing && (!host || host->tableViewContentOffsetY() <= 0)) {
    const bool scaled = isInStatusViewController_ && host;
    if (auto title = stepTitle()) {
      const double titleAlpha = (1 - 2 * alpha) * (scaled ? host->getLabelAlpha() : 1);
      title->setAlpha(titleAlpha);
      title->setHidden(titleAlpha <= 0);
    }
    // Scaled only now because the title's formula above needs the alpha that comes from the radius
    // alone.
    if (scaled) alpha *= host->getRotationViewAlpha();
  }
  setAlpha(alpha);
}

// --- configuration by the HUD

void KVRotationView::setEndAngle(double radians) {
  endAngle_ = radians;
  redraw();
}

void KVRotationView::setStrokeColor(const Color& color) {
  strokeColor_ = color;
  redraw();
}

// --- operations

void KVRotationView::appearing(double distance) {
  // In these two states the timers or the reported percentage own the angles, and a pull must not
  // overwrite them.
  if (rotationStatus_ == kSpinning || rotationStatus_ == kProgress) {
    redraw();
    return;
  }
  const double threshold = syncOffsetY_;
  if (distance <= threshold) {
    // A threshold of 0 (never set) would divide by it: no pull is shown then.
    const double f = threshold > 0 ? distance / threshold : 0;
    // With a threshold of 60 and a pull of 30, f is 0.5: half the radius, a start angle of 0.6 and
    // an arc of 1.27 rad.
    setRadius(f * maxRadius_);
    startAngle_ = kPullTurn * distance;
    endAngle_ = startAngle_ + f * kLongestArc;
  } else {
    setRadius(maxRadius_);
    // The first term is the angle reached at the threshold, so the ring turns on without a jump.
    // With a threshold of 60, a pull of 70 gives 1.2 + 1.0 = 2.2.
    startAngle_ = kPullTurn * threshold + kPullTurnBeyond * (distance - threshold);
    endAngle_ = startAngle_ + kLongestArc;
  }
  redraw();
}

void KVRotationView::startRotate() {
  // The radius has to be set before the timer starts, because a rotation tick that finds it at 0
  // parks the timer and goes idle. The angles are kept, so the spin carries on from where the pull
  // left them.
  setRadius(maxRadius_);
  rotationStatus_ = kSpinning;
  resumeRotationTimerAtOnce();
  redraw();
}

// 25 percent ends the arc at 1.57 rad, and 0 percent draws nothing as both ends coincide. The
// radius is left alone, so the arc shows only if a pull or spin has already raised it above 2.
void KVRotationView::setProgress(double percent) {
  progress_ = percent;
  startAngle_ = 0;
  endAngle_ = percent / 100 * 2 * kPi;
  rotationStatus_ = kProgress;
  redraw();
}

// Calling this again during a glide replaces the earlier block without running it.
void KVRotationView::prepareForProgress(bool increasing, Completion block) {
  parkRotationTimer();
  rotationStatus_ = kFinishing;
  increasing_ = increasing;
  fadeTicks_ = 0;
  finishingBlock_ = std::move(block);
  if (finishingTimer_) finishingTimer_->invalidate();
  auto weak = weakSelfAs<KVRotationView>();
  finishingTimer_ = platform::ui::Timer::scheduled(kTick, true, weak, [weak](platform::ui::Timer&) {
    if (auto self = weak.lock()) self->finishingTick();
  });
}

void KVRotationView::animateToProgress(double /*target*/, Completion block) {
  // The glide's fade leaves the ring partly transparent, so its alpha is restored before the fill
  // begins.
  setAlpha(hostRotationViewAlpha());
  startAngle_ = endAngle_ = 0;
  rotationStatus_ = kProgress;
  redraw();
  fillPercent_ = 0;
  fillBlock_ = std::move(block);
  if (fillTimer_) fillTimer_->invalidate();
  auto weak = weakSelfAs<KVRotationView>();
  fillTimer_ = platform::ui::Timer::scheduled(kFillTick, true, weak, [weak](platform::ui::Timer&) {
    if (auto self = weak.lock()) self->fillTick();
  });
}

void KVRotationView::closeWithBlockIsSuccess(Completion block, bool success) {
  rotationStatus_ = kClosing;
  closedBlock_ = std::move(block);
  if (!success) {
    // The status stays kClosing here, which makes each rotation tick shrink the ring until its
    // radius is used up.
    resumeRotationTimerAtOnce();
    return;
  }
  // Left at kClosing, a rotation timer that is still running would shrink the ring behind the
  // check mark.
  rotationStatus_ = kIdle;
  if (!pathAnimationView_) {
    pathAnimationView_ = KVPathAnimationView::create(Rect::make(0, 0, rotationViewHeight_, rotationViewHeight_));
    pathAnimationView_->setDelegate(weakSelfAs<KVRotationView>());
    addSubview(pathAnimationView_);
  }
  pathAnimationView_->pathLayer()->setPath(pathAnimationView_->bezierPath());
  pathAnimationView_->startAnimation();
}

// The finished flag is ignored, so an interrupted stroke also leads to the fade and the closing
// block. setRadius may have hidden the title; it is shown again at alpha 0 so that it can fade in
// while the ring fades out.
void KVRotationView::pathAnimationViewAnimationDidStopFinished(KVPathAnimationView&, platform::ui::Animation&, bool) {
  auto title = stepTitle();
  if (title) {
    title->setHidden(false);
    title->setAlpha(0);
  }
  auto host = controller_.lock();
  const double titleAlpha = host ? host->getLabelAlpha() : 1;
  auto weak = weakSelfAs<KVRotationView>();
  platform::ui::View::animate(
      kFadeOutDuration,
      [this, title, titleAlpha] {
        setAlpha(0);
        if (title) title->setAlpha(titleAlpha);
      },
      [weak](bool) {
        // The view may be gone by the time the fade ends; the closing block is then not run.
        auto self = weak.lock();
        if (!self) return;
        if (self->pathAnimationView_) self->pathAnimationView_->pathLayer()->setPath({});
        // Equal angles make drawRect draw nothing, although the radius keeps its value.
        self->startAngle_ = self->endAngle_ = 0;
        self->redraw();
        self->runClosedBlock();
      });
}

// --- timers

void KVRotationView::parkRotationTimer() {
  if (!rotationTimer_) return;
  rotationTimer_->invalidate();
  rotationTimer_ = nullptr;
}

// As a timer whose fire date lies in the past: a tick in this turn of the
// main loop, then one every 0.02 s.
void KVRotationView::resumeRotationTimerAtOnce() {
  // Stops the previous timer first, so that two of them cannot advance the angles together.
  parkRotationTimer();
  auto weak = weakSelfAs<KVRotationView>();
  auto timer = platform::ui::Timer::scheduled(kTick, true, weak, [weak](platform::ui::Timer&) {
    if (auto self = weak.lock()) self->rotationTick();
  });
  rotationTimer_ = timer;
  platform::mainQueue().async([weak, timer] {
    auto self = weak.lock();
    // The captured timer is tested, not the member: if the ring was parked or restarted in
    // between, that timer is invalid and this early tick is dropped.
    if (self && timer->isValid()) self->rotationTick();
  });
}

void KVRotationView::runClosedBlock() {
  Completion block = std::move(closedBlock_);
  // A moved-from std::function has an unspecified state, so it is cleared explicitly; doing so
  // before the call keeps a block that the callee installs.
  closedBlock_ = nullptr;
  if (block) block();
}

void KVRotationView::rotationTick() {
  if (radius_ <= 0) {
    // Parking and going idle come before the block, so a spin started by the block is not undone
    // here.
    parkRotationTimer();
    rotationStatus_ = kIdle;
    runClosedBlock();
    redraw();
    return;
  }
  if (rotationStatus_ == kClosing) {
    // From 9.24 the radius goes 7.24, 5.24, 3.24, 1.24, -0.76; the sixth tick then finds it at or
    // below 0 and ends the close.
    setRadius(radius_ - kShrinkPerTick);
  } else if (rotationStatus_ == kSpinning) {
    spinTick();
    return;
  }
  redraw();
}

// Both ends move forward at different speeds, so the arc grows and shrinks while it turns. From
// 0.3 rad, ten slow ticks add 0.03 each and reach 0.6, then twenty fast ones add 0.1 each and
// reach 2.6. The next tick exceeds kLongestArc and only reverses the direction, leaving the angles
// alone.
void KVRotationView::spinTick() {
  const double length = endAngle_ - startAngle_;
  if (increasing_) {
    if (length >= kLongestArc) {
      increasing_ = false;
      slowStart_ = kSlowStartTicks;
      return;
    }
    startAngle_ += kSlowStep;
    if (slowStart_ > 0) {
      endAngle_ += kSlowStartStep;
      --slowStart_;
    } else {
      endAngle_ += kFastStep;
    }
  } else {
    if (length <= kStubArc) {
      increasing_ = true;
      slowStart_ = kSlowStartTicks;
      return;
    }
    if (slowStart_ > 0) {
      startAngle_ += kSlowStartStep;
      --slowStart_;
    } else {
      startAngle_ += kFastStep;
    }
    endAngle_ += kSlowStep;
  }
  redraw();
}

// Runs in phases: an arc still increasing grows to kLongestArc, then shrinks to a stub, and the
// stub rolls on until its leading end enters the stop window. From there it glides and fades for
// about half a turn, 21 steps of 0.15 making 3.15 rad, and stops when the window comes round
// again.
void KVRotationView::finishingTick() {
  const double length = endAngle_ - startAngle_;
  if (increasing_ && length >= kLongestArc) {
    increasing_ = false;
    return;
  }
  if (increasing_) {
    startAngle_ += kSlowStep;
    endAngle_ += kFastStep;
  } else if (length > kStubArc) {
    startAngle_ += kFastStep;
    endAngle_ += kSlowStep;
  } else {
    // How far the leading end is past twelve or six o'clock.
    const double past = endAngle_ - std::trunc(endAngle_ / kPi) * kPi;
    // An end angle of 6.38 is 0.10 past two half turns and counts as arrived. Neither the rolling
    // step of 0.1 nor the glide step of 0.15 exceeds the window, so it is not stepped over.
    if (past <= kStopWindow && ended_) {
      finishingTimer_->invalidate();
      // Cleared before the block runs, so a timer the block starts is not lost. The status remains
      // kFinishing until a later call changes it.
      finishingTimer_ = nullptr;
      ended_ = false;
      Completion block = std::move(finishingBlock_);
      finishingBlock_ = nullptr;
      if (block) block();
    } else if (past <= kStopWindow) {
      startAngle_ += kGlideStep;
      endAngle_ += kGlideStep;
      ended_ = true;
    } else if (ended_) {
      ++fadeTicks_;
      // Sets the alpha directly and keeps the radius for the fill that may follow. After 20 ticks
      // it is 1 - 20/35, about 0.43 of the host's value.
      setAlpha((1 - static_cast<double>(fadeTicks_) / kFadeTicks) * hostRotationViewAlpha());
      startAngle_ += kGlideStep;
      endAngle_ += kGlideStep;
    } else {
      startAngle_ += kSlowStep;
      endAngle_ += kSlowStep;
    }
  }
  redraw();
}

void KVRotationView::fillTick() {
  setProgress(fillPercent_);
  // The first tick shows 0 and the hundredth 99, which is not incremented and falls through to the
  // end.
  if (fillPercent_ < kLastFillPercent) {
    ++fillPercent_;
    return;
  }
  fillTimer_->invalidate();
  fillTimer_ = nullptr;
  Completion block = std::move(fillBlock_);
  fillBlock_ = nullptr;
  if (block) block();
}

// --- drawing

void KVRotationView::drawRect(platform::graphics::GraphicsContext& context, const Rect&) {
  if (radius_ <= kSmallestDrawnRadius) return;
  // An empty arc is no arc: round caps would stroke it as a dot.
  if (endAngle_ == startAngle_) return;
  // The centre comes from the design height, not from the bounds, so the drawing does not follow a
  // different frame size.
  const platform::ui::Point centre{rotationViewHeight_ / 2, rotationViewHeight_ / 2};
  context.setLineWidth(kLineWidth);
  context.setLineCap(platform::graphics::LineCap::round);
  context.setStrokeColor(strokeColor_);
  const auto stroke = [&](double turn) {
    platform::graphics::Path arc;
    // Path angles count from three o'clock; taking off a quarter turn puts angle 0 at twelve.
    arc.addArc(centre, radius_, startAngle_ + turn - kQuarterTurn, endAngle_ + turn - kQuarterTurn, true);
    context.strokePath(arc);
  };
  stroke(0);
  // The second arc lies half a turn on. In the progress state it would make 25 percent look like
  // two quarters.
  if (rotationStatus_ != kProgress) stroke(kPi);
}
