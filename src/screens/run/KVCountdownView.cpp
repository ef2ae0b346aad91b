/*
 * Runs the countdown as a chain of animations and delayed calls. begainAnimationWithNum() brings a
 * number in, its completion schedules endAnimation(), and the completion of that lowers
 * countdownNum and either schedules the next number or calls finish(). The callbacks hold the view
 * weakly, so the chain lapses once the view is gone. Resigning active goes straight to finish().
 */
#include "screens/run/KVCountdownView.h"

#include "base/Format.h"
#include "base/NotificationCenter.h"
#include "platform/Dispatch.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "platform/ui/VisualEffectView.h"

using platform::ui::Rect;

std::shared_ptr<KVCountdownView> KVCountdownView::create(const Rect& frame) {
  auto view = std::make_shared<KVCountdownView>(frame);
  // build() needs shared_from_this(), which throws until a shared_ptr owns the view.
  view->build();
  return view;
}

// The observer is registered under the raw address, so it must be removed before that address goes
// stale.
KVCountdownView::~KVCountdownView() { base::NotificationCenter::defaultCenter().removeObserver(this); }

std::weak_ptr<KVCountdownView> KVCountdownView::weakSelf() {
  return std::static_pointer_cast<KVCountdownView>(shared_from_this());
}

void KVCountdownView::build() {
  const Rect box = bounds();
  addSubview(platform::ui::VisualEffectView::create(
      platform::ui::BlurEffect::effectWithStyle(platform::ui::BlurEffectStyle::extraLight), box));
  countdownLabel = platform::ui::Label::create(
      Rect::make(box.size.width / 2 - kLabelSide / 2, box.size.height / 2 - kLabelSide / 2, kLabelSide, kLabelSide));
  countdownLabel->setFont(platform::ui::Font::fontWithNameSize(kFontName, kLabelSide));
  countdownLabel->setTextAlignment(platform::ui::TextAlignment::center);
  countdownLabel->setAccessibilityIdentifier(kLabelId);
  addSubview(countdownLabel);
  std::weak_ptr<KVCountdownView> weak = weakSelf();
  base::NotificationCenter::defaultCenter().addObserver(this, platform::ui::kApplicationWillResignActiveNotification,
                                                        [weak](const base::Notification&) {
                                                          // The application's notices are posted on the main thread.
                                                          if (auto self = weak.lock())
                                                            self->applicationWillResignActiveNotification();
                                                        });
}

void KVCountdownView::countDownFrom(long number) {
  countdownNum = number;
  begainAnimationWithNum(number);
}

void KVCountdownView::begainAnimationWithNum(long number) {
  countdownLabel->setText(base::stringWithFormat("%ld", number));
  const double screenHeight = platform::ui::Screen::main().bounds().size.height;
  Rect frame = countdownLabel->frame();
  // On a screen 667 high the 153-point label rests at (667 - 153) / 2 = 257 and starts at 257 - 17
  // = 240. Both come from the screen and not from the label's last position, so the falls of
  // earlier numbers do not add up.
  const double centred = (screenHeight - frame.size.height) / 2;
  frame.origin.y = centred - kDrop;
  countdownLabel->setFrame(frame);
  // The starting position and alpha are set outside the animation, which then runs from them.
  countdownLabel->setAlpha(0);
  frame.origin.y = centred;
  std::weak_ptr<KVCountdownView> weak = weakSelf();
  View::animate(
      kStepDuration,
      [&] {
        countdownLabel->setAlpha(1);
        countdownLabel->setFrame(frame);
      },
      [weak](bool finished) {
        if (!finished) return;
        platform::mainQueue().after(kHold, [weak] {
          if (auto self = weak.lock()) self->endAnimation();
        });
      });
}

void KVCountdownView::endAnimation() {
  Rect frame = countdownLabel->frame();
  frame.origin.y += kFall;
  std::weak_ptr<KVCountdownView> weak = weakSelf();
  View::animate(
      kStepDuration,
      [&] {
        countdownLabel->setAlpha(0);
        countdownLabel->setFrame(frame);
      },
      [weak](bool finished) {
        auto self = weak.lock();
        if (!self || !finished) return;
        self->countdownNum -= 1;
        // The test follows the decrement: from 3 the view shows 3, 2 and 1, and finishes when 1
        // becomes 0.
        if (self->countdownNum < 1) return self->finish();
        platform::mainQueue().after(kGap, [weak] {
          if (auto again = weak.lock()) again->begainAnimationWithNum(again->countdownNum);
        });
      });
}

void KVCountdownView::finish() {
  // The delegate or the parent may drop the last strong reference to the view, so this one keeps
  // it alive until the function returns.
  auto keep = shared_from_this();
  if (auto told = delegate.lock()) told->countdownViewDidFinished();
  removeFromSuperview();
}

void KVCountdownView::applicationWillResignActiveNotification() { finish(); }
