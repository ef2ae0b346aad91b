/*
 * Runs a timed pause that ends itself or is cut short by a tap. buildLayout makes the views and
 * viewDidLoad finds them again by identifier, then prepares the players and a timer that does not
 * run yet; viewDidAppear sets it going. Each tick enters playCountDownAudio, which works on
 * countDownSecond while restTime keeps the full length. Both the tick that finds nothing left and
 * the tap lead to tapRestViewGestureRecognizerAction, where ended_ lets the ending happen once.
 * Callbacks hold the page weakly, and views are locked at each use.
 */
#include "screens/training/KVTrainingRestController.h"

#include "base/Format.h"
#include "platform/Dispatch.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Outlets.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ViewController.h"
#include "screens/training/detail/TrainingNavigation.h"
#include "ui/navigation/OwnTitleBar.h"
#include "ui/style/KVAppColor.h"
#include "ui/style/KVAppFonts.h"
#include "ui/views/UIViewZRAction.h"

using platform::ui::Color;
using platform::ui::Label;
using platform::ui::Rect;
using platform::ui::View;

namespace {

constexpr double kRingSide = 120;

// 3 gives "3" and 0 gives "Go". The first text set in viewDidLoad does not pass through here, so a
// rest of 0 starts as "0".
std::string countText(int64_t seconds) { return seconds == 0 ? "Go" : base::stringWithFormat("%ld", seconds); }

}  // namespace

// The timer's callback holds the page weakly, so the page can be destroyed while the timer is
// still set; it is invalidated here. Observers already removed in viewDidDisappear are skipped.
KVTrainingRestController::~KVTrainingRestController() {
  if (timer) timer->invalidate();
  stopObservingApplication();
}

// Static, so it knows no page: the identifiers set here are the link to the lookups in viewDidLoad
// and must stay the same in both. Views are added from back to front: video, shade, then texts and
// ring.
std::shared_ptr<View> KVTrainingRestController::buildLayout() {
  const Rect screen = platform::ui::Screen::main().bounds();
  const double w = screen.size.width, h = screen.size.height;
  auto root = View::create(screen);
  root->setBackgroundColor(Color::black());
  auto video = View::create(Rect::make(0, 0, w, h));
  video->setAccessibilityIdentifier(kVideoId);
  video->setBackgroundColor(Color::black());
  root->addSubview(video);
  // A shade over the preview for the texts.
  auto shade = View::create(Rect::make(0, 0, w, h));
  shade->setBackgroundColor(Color::fromWhite(0, 0.45));
  shade->setUserInteractionEnabled(false);
  root->addSubview(shade);
  // Placed from the middle of the screen like the ring: for h = 375 the heading covers 71.5 to
  // 99.5 and the ring starts at 127.5, a gap of 28.
  auto heading = Label::create(Rect::make(0, h / 2 - kRingSide / 2 - 56, w, 28));
  heading->setFont(KVAppFonts::boldSystemFontOfSize(20));
  heading->setTextColor(Color::white());
  heading->setTextAlignment(platform::ui::TextAlignment::center);
  heading->setText("休息");
  root->addSubview(heading);
  auto ring = KVCircleProgress::create(Rect::make((w - kRingSide) / 2, (h - kRingSide) / 2, kRingSide, kRingSide));
  ring->setAccessibilityIdentifier(kRingId);
  ring->setProgressWidth(4);
  ring->setTrackTintColor(Color::white().withAlpha(0.3));
  root->addSubview(ring);
  // Shares the ring's frame, so the number stays inside the ring if that is moved or resized here.
  auto count = Label::create(ring->frame());
  count->setAccessibilityIdentifier(kCountId);
  count->setFont(KVAppFonts::avenirNextCondensedDemiBoldOfSize(48));
  count->setTextColor(Color::white());
  count->setTextAlignment(platform::ui::TextAlignment::center);
  root->addSubview(count);
  auto name = Label::create(Rect::make(16, h / 2 + kRingSide / 2 + 24, w - 32, 24));
  name->setAccessibilityIdentifier(kNameId);
  name->setFont(KVAppFonts::systemFontOfSize(17));
  name->setTextColor(KVAppColor::kvLightWhiteTextColor());
  name->setTextAlignment(platform::ui::TextAlignment::center);
  root->addSubview(name);
  auto hint = Label::create(Rect::make(16, h - 36, w - 32, 20));
  hint->setFont(KVAppFonts::systemFontOfSize(12));
  hint->setTextColor(Color::white().withAlpha(0.6));
  hint->setTextAlignment(platform::ui::TextAlignment::center);
  hint->setText("轻点屏幕跳过休息");
  root->addSubview(hint);
  return root;
}

void KVTrainingRestController::viewDidLoad() {
  KVBaseViewController::viewDidLoad();
  setAllowLeftSwipe(false);
  setShouldAutorotate(true);
  setInterfaceOrientationMask(platform::ui::kInterfaceOrientationMaskLandscape);
  const auto& root = view();
  videoNameLabel = platform::ui::outlet<Label>(root, kNameId);
  countLabel = platform::ui::outlet<Label>(root, kCountId);
  videoPlayerView = platform::ui::outlet<View>(root, kVideoId);
  circleProgressView = platform::ui::outlet<KVCircleProgress>(root, kRingId);
  // The tap action and the timer are held by objects the page owns, so a strong capture would keep
  // the page alive in a cycle.
  auto weak = weakSelfAs<KVTrainingRestController>();
  UIViewZRAction::zrAddTargetTapAction(*root, weak, [weak] {
    if (auto self = weak.lock()) self->tapRestViewGestureRecognizerAction();
  });

  lastFiveAudios = KVTrainingPlayerItemManager::lastFiveAudioItems();
  if (auto label = videoNameLabel.lock()) label->setText(base::stringWithFormat("下一个动作：%@", nextActionVideoName));
  if (auto label = countLabel.lock()) label->setText(base::stringWithFormat("%ld", restTime));
  // The ticks count this copy down. restTime must stay unchanged, because it later decides whether
  // numbers are spoken and how long the ring runs.
  countDownSecond = restTime;

  videoPlayer = platform::media::Player::playerWithPlayerItem(
      KVTrainingPlayerItemManager::videoItemWithPath(nextActionVideoPath));
  videoPlayer->play();
  audioPlayer = platform::media::Player::playerWithPlayerItem(KVTrainingPlayerItemManager::takeRestAudioItem());
  audioPlayer->setVolume(screens::training::detail::promptVolume());
  audioPlayer->play();
  // The ring starts full, without animation; viewDidAppear starts its emptying.
  if (auto ring = circleProgressView.lock()) ring->setProgressAnimated(1, false);
  // Repeats each second, but gets no run loop until viewDidAppear, so the count does not start
  // during the push.
  timer = platform::ui::Timer::timerWithTimeInterval(1, true, weak, [weak](platform::ui::Timer&) {
    if (auto self = weak.lock()) self->playCountDownAudio();
  });

  auto& center = base::NotificationCenter::defaultCenter();
  activeObserver_ = center.addObserver(this, platform::ui::kApplicationDidBecomeActiveNotification,
                                       [weak](const base::Notification&) {
                                         if (auto self = weak.lock()) self->becomeActive();
                                       });
  backgroundObserver_ = center.addObserver(this, platform::ui::kApplicationDidEnterBackgroundNotification,
                                           [weak](const base::Notification&) {
                                             if (auto self = weak.lock()) self->enterBackground();
                                           });
}

void KVTrainingRestController::viewWillAppear(bool animated) {
  KVBaseViewController::viewWillAppear(animated);
  platform::ui::Application::sharedApplication().setStatusBarHidden(true, platform::ui::StatusBarAnimation::none);
  ui::hidePlatformBar(*this);
  // The playerLayer_ check keeps a repeated call from laying a second layer over the first.
  if (auto area = videoPlayerView.lock(); area && videoPlayer && !playerLayer_) {
    playerLayer_ = platform::media::PlayerLayer::playerLayerWithPlayer(videoPlayer);
    playerLayer_->setVideoGravity(platform::media::VideoGravity::resizeAspectFill);
    playerLayer_->setMasksToBounds(true);
    playerLayer_->setFrame(Rect::make(0, 0, area->frame().size.width, area->frame().size.height));
    area->layer()->addSublayer(playerLayer_);
  }
  if (videoPlayer) {
    // Held weakly so that the end callback is not one more owner of the player after videoPlayer
    // is reset.
    std::weak_ptr<platform::media::Player> player = videoPlayer;
    videoEnd_.observe(videoPlayer->currentItem(), [player] {
      if (auto loop = player.lock()) {
        loop->seekToTime(0);
        loop->play();
      }
    });
  }
}

void KVTrainingRestController::viewDidLayoutSubviews() {
  KVBaseViewController::viewDidLayoutSubviews();
  // A layer does not follow the size of its view by itself, so it is fitted again after each
  // layout, such as a rotation.
  if (auto area = videoPlayerView.lock(); area && playerLayer_) {
    playerLayer_->setFrame(Rect::make(0, 0, area->frame().size.width, area->frame().size.height));
  }
}

void KVTrainingRestController::viewDidAppear(bool animated) {
  KVBaseViewController::viewDidAppear(animated);
  // A rest that has ended or run out must not start again if the page appears once more.
  if (ended_ || !timer || !timer->isValid()) return;
  // A fire date of now makes the first tick come at once instead of after a full interval.
  timer->setFireDate(platform::ui::currentMediaTime());
  timer->addToMainRunLoop();
  if (auto ring = circleProgressView.lock()) {
    ring->setTotalTime(static_cast<double>(restTime));
    ring->setType(1);
    ring->startAnimation();
  }
}

void KVTrainingRestController::viewWillDisappear(bool animated) {
  KVBaseViewController::viewWillDisappear(animated);
  platform::ui::Application::sharedApplication().setStatusBarHidden(false, platform::ui::StatusBarAnimation::none);
}

void KVTrainingRestController::viewDidDisappear(bool animated) {
  KVBaseViewController::viewDidDisappear(animated);
  // Stopped before the pause, so that reaching the end cannot rewind and restart the video. After
  // a finished rest the player is already null, hence the check.
  videoEnd_.stop();
  if (videoPlayer) videoPlayer->pause();
  videoPlayer.reset();
  stopObservingApplication();
}

// One player serves all the clips, so a new clip cuts off the one still playing. After the rest
// has ended there is no player and the call does nothing.
void KVTrainingRestController::playClip(KVTrainingPlayerItemManager::Item clip) {
  if (!audioPlayer) return;
  audioPlayer->replaceCurrentItemWithPlayerItem(std::move(clip));
  audioPlayer->play();
}

// One tick. For a rest of 7 the first leaves 6 and is silent, the next leaves 5 and plays clip 0,
// and so on to 1 left with clip 4; then 0 left shows "Go" with the closing clip. The tick after
// that finds s = 0 and ends the count. lastFiveAudios must hold five clips, as at() checks the
// index.
void KVTrainingRestController::playCountDownAudio() {
  const int64_t s = countDownSecond;
  countDownSecond = s - 1;
  if (s > 0) {
    const int64_t left = s - 1;
    if (auto label = countLabel.lock()) label->setText(countText(left));
    // Tests the full length, not what is left: a rest of 5 s or less has neither numbers nor
    // closing clip.
    if (restTime > 5 && left <= 5) {
      playClip(left > 0 ? lastFiveAudios.at(static_cast<size_t>(5 - left))
                        : KVTrainingPlayerItemManager::stopRestAudio());
    }
    return;
  }
  auto weak = weakSelfAs<KVTrainingRestController>();
  // A tap during this second ends the rest first; the delayed call then returns at ended_.
  platform::mainQueue().after(1, [weak] {
    if (auto self = weak.lock()) self->tapRestViewGestureRecognizerAction();
  });
  if (auto ring = circleProgressView.lock()) ring->setProgress(0);
  // Without this the repeating timer would queue another ending each second.
  if (timer) timer->invalidate();
  timer.reset();
}

void KVTrainingRestController::tapRestViewGestureRecognizerAction() {
  if (ended_) return;
  // Set before the completion and the pop, so that a call coming back in from either returns at
  // once.
  ended_ = true;
  if (timer) timer->invalidate();
  timer.reset();
  videoEnd_.stop();
  if (videoPlayer) videoPlayer->pause();
  if (audioPlayer) audioPlayer->pause();
  videoPlayer.reset();
  audioPlayer.reset();
  // Held through the pop, which releases the page.
  auto keep = selfAs<KVTrainingRestController>();
  // Runs a copy, so the completion may replace or clear dismissBlock while it runs. It is called
  // before the pop.
  if (std::function<void()> completion = dismissBlock) completion();
  screens::training::detail::popBack(*this);
}

void KVTrainingRestController::enterBackground() {
  // Put off rather than invalidated, since an invalidated timer cannot be started again;
  // countDownSecond keeps its value meanwhile.
  if (timer) timer->setFireDate(platform::ui::Timer::kDistantFuture);
  if (auto ring = circleProgressView.lock()) ring->pauseAnimation();
}

void KVTrainingRestController::becomeActive() {
  // If this comes before the page has appeared, viewDidAppear sets the fire date again.
  if (timer) timer->setFireDate(platform::ui::currentMediaTime());
  if (auto ring = circleProgressView.lock()) ring->startAnimation();
}

// Clearing the tokens makes a second call harmless: both viewDidDisappear and the destructor come
// here.
void KVTrainingRestController::stopObservingApplication() {
  auto& center = base::NotificationCenter::defaultCenter();
  if (activeObserver_) center.removeObserver(*activeObserver_);
  if (backgroundObserver_) center.removeObserver(*backgroundObserver_);
  activeObserver_.reset();
  backgroundObserver_.reset();
}
