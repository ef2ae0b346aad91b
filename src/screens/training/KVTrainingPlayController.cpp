/*
 * Runs a workout as a chain of states in trainingStatus: opening, introduction, countdown, timed
 * or counted, actionDone, then the next introduction or finished. oneAudioFinished plays through
 * the spoken queue and moves the state on up to the start of an action; timedTick or videoFinished
 * then counts it, and showRestView leaves it. Video, prompts and music have separate players. A
 * pause stops the video and prompt observers and parks the timers, and startPlayer brings them
 * back, so a new source of steps has to be handled in both and in releaseTrainingPlay.
 */
#include "screens/training/KVTrainingPlayController.h"

#include <algorithm>

#include "base/Format.h"
#include "platform/Console.h"
#include "platform/Dispatch.h"
#include "platform/audio/Audio.h"
#include "platform/media/PlayerItem.h"
#include "platform/ui/Application.h"
#include "platform/ui/DeviceOrientation.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "screens/training/KVTrainingRestController.h"
#include "screens/training/detail/TrainingViews.h"
#include "screens/training/detail/TrainingNavigation.h"
#include "sport/KVSportAudioSession.h"
#include "ui/navigation/OwnTitleBar.h"
#include "ui/views/UIViewZRAction.h"

using platform::ui::Rect;
using screens::training::detail::outputVolume;
using screens::training::detail::promptVolume;
using Manager = KVTrainingPlayerItemManager;

namespace {

// A null item counts as not failed.
bool failed(const KVTrainingPlayerItemManager::Item& item) {
  return item && item->status() == platform::media::PlayerItemStatus::failed;
}

}  // namespace

// Covers a screen that goes away without releaseTrainingPlay, which stops the same events and
// timers and leaves the pointers empty.
KVTrainingPlayController::~KVTrainingPlayController() {
  events_.stop();
  if (timer) timer->invalidate();
  if (countDownTimer) countDownTimer->invalidate();
  if (videoStandIn_) videoStandIn_->invalidate();
}

// --- layout

std::shared_ptr<platform::ui::View> KVTrainingPlayController::buildLayout() { return PlayerView::build(); }

// A layout pass can come before viewDidLoad has filled playerView_; it is then left to the base
// class.
void KVTrainingPlayController::viewDidLayoutSubviews() {
  KVBaseViewController::viewDidLayoutSubviews();
  if (playerView_) playerView_->layout(view());
}

// --- loading

platform::ui::InterfaceOrientation KVTrainingPlayController::landscapeOrientation() const {
  // The device's landscape right (4) is the interface turned left; anything
  // else is taken as landscape left (3), the interface turned right.
  return platform::ui::Orientation::deviceOrientation() == platform::ui::DeviceOrientation::landscapeRight
             ? platform::ui::InterfaceOrientation::landscapeLeft
             : platform::ui::InterfaceOrientation::landscapeRight;
}

// trainingArray has to be filled before this runs. The views and buttons are connected first, then
// the first action's data is set, then the session, the players and the display that depend on it.
void KVTrainingPlayController::viewDidLoad() {
  KVBaseViewController::viewDidLoad();
  setAllowLeftSwipe(false);
  setShouldAutorotate(true);
  setInterfaceOrientation(landscapeOrientation());
  setInterfaceOrientationMask(platform::ui::kInterfaceOrientationMaskLandscape);

  const auto& root = view();
  const screens::training::detail::PlayerOutlets outlets = PlayerView::outletsOf(root);
  videoPlayerView = outlets.video;
  topView = outlets.top;
  toggleView = outlets.toggle;
  actionImageView = outlets.still;
  preButton = outlets.pre;
  nextButton = outlets.next;
  playButton = outlets.play;
  actionNameLabel = outlets.name;
  lineProgressLabel = outlets.lineLabel;
  circleProgressLabel = outlets.circleLabel;
  timerLabel = outlets.clock;
  lineProgress = outlets.line;
  circleProgress = outlets.circle;
  playerView_.emplace(outlets);
  auto weak = weakSelfAs<KVTrainingPlayController>();
  // Lets steps_ ask for the state of play without keeping the screen alive. A screen that is gone
  // counts as not playing.
  steps_.isPlaying = [weak] {
    auto self = weak.lock();
    return self && self->playing;
  };
  screens::training::detail::connectButtons<KVTrainingPlayController>(
      root, weak,
      {
          {kBackId, &KVTrainingPlayController::backButtonAction},
          {kVolumeId, &KVTrainingPlayController::volumeButtonAction},
          {kPreId, &KVTrainingPlayController::togglePreVideoButtonAction},
          {kNextId, &KVTrainingPlayController::toggleNextVideoButtonAction},
          {kPlayId, &KVTrainingPlayController::playButtonAction},
      });
  if (auto area = videoPlayerView.lock()) {
    UIViewZRAction::zrAddTargetTapAction(*area, weak, [weak] {
      if (auto self = weak.lock()) self->tapOnPlayerView();
    });
  }

  // The code below takes front() and currentAction(), which need at least one action. This return
  // leaves the players null, and viewDidAppear does the closing.
  if (trainingArray.empty()) {
    platform::Console::write("KVTrainingPlayController: a workout without actions; the player closes");
    return;
  }
  // These checks only report. The values are corrected where they are used:
  // configActionInfoWithIndex raises the target to 1 and showRestView raises the rest to 0.
  for (size_t i = 0; i < trainingArray.size(); ++i) {
    const KVTrainingActionModel& action = trainingArray[i];
    if (action.needRepeatCount() < 1) {
      platform::Console::write(
          base::stringWithFormat("KVTrainingPlayController: action %ld has a target of %ld; 1 is used",
                                 static_cast<int64_t>(i + 1), action.needRepeatCount()));
    }
    if (action.nextRestTime() < 0) {
      platform::Console::write(
          base::stringWithFormat("KVTrainingPlayController: action %ld has a rest of %ld s; none is taken",
                                 static_cast<int64_t>(i + 1), action.nextRestTime()));
    }
  }

  playerView_->showStill(Manager::getVideoPreViewImageWithPath(trainingArray.front().actionVideoPath()));
  playing = true;
  currentAudioItems = Manager::prologueAudioItems();
  actionVideoPaths.clear();
  for (const KVTrainingActionModel& action : trainingArray) actionVideoPaths.push_back(action.actionVideoPath());
  // Sets the target and the keep type, which the ring and the progress below read.
  configActionInfoWithIndex(currentActionIndex);

  // The platform's session and players belong to the main thread: they are
  // set up here, before anything uses them.
  setupAudioSession();
  videoPlayer =
      platform::media::Player::playerWithPlayerItem(Manager::videoItemWithPath(currentAction().actionVideoPath()));
  videoPlayer->play();
  observeVideoEnd();
  playerLayer_ = platform::media::PlayerLayer::playerLayerWithPlayer(videoPlayer);
  const auto screen = platform::ui::Screen::main().bounds().size;
  // The longer side is taken as the width, so the layer is landscape even while the screen still
  // reports portrait: 375 by 667 gives 667 by 375.
  playerLayer_->setFrame(
      Rect::make(0, 0, std::max(screen.width, screen.height), std::min(screen.width, screen.height)));
  playerLayer_->setVideoGravity(platform::media::VideoGravity::resizeAspectFill);
  if (auto area = videoPlayerView.lock()) area->layer()->addSublayer(playerLayer_);

  audioPlayer = platform::media::Player::playerWithPlayerItem(currentAudioItems.front());
  audioPlayer->setVolume(promptVolume());
  audioPlayer->play();
  // The first clip is started here and not through playPrompt, so the generation is raised by
  // hand.
  ++promptGeneration_;
  observePromptEnd();
  setupBackgroundPlayer();

  const size_t separators = playerView_->prepare(trainingArray.size(), std::max(screen.width, screen.height));
  if (!lineProgress.expired() && trainingArray.size() >= 2 && separators == 0) {
    platform::Console::write(base::stringWithFormat("KVTrainingPlayController: no room on the bar to mark %ld actions",
                                                    static_cast<int64_t>(trainingArray.size())));
  }
  showPlace();
  playerView_->startClock();
  playerView_->resetRing(actionKeepType);
  configToggleButton();
  observeSystem();
  platform::ui::Orientation::forceInterfaceOrientation(landscapeOrientation());
}

void KVTrainingPlayController::viewWillAppear(bool animated) {
  KVBaseViewController::viewWillAppear(animated);
  platform::ui::Application::sharedApplication().setStatusBarHidden(true, platform::ui::StatusBarAnimation::none);
  ui::hidePlatformBar(*this);
}

void KVTrainingPlayController::viewDidAppear(bool animated) {
  KVBaseViewController::viewDidAppear(animated);
  // Closes the screen when the workout has no actions. The test for the top controller keeps it
  // from popping a different screen.
  if (!trainingArray.empty()) return;
  if (auto navigation = navigationController(); navigation && navigation->topViewController().get() == this) {
    navigation->popViewControllerAnimated(true);
  }
}

void KVTrainingPlayController::viewWillDisappear(bool animated) {
  KVBaseViewController::viewWillDisappear(animated);
  platform::ui::Application::sharedApplication().setStatusBarHidden(false, platform::ui::StatusBarAnimation::none);
}

// --- the workout

const KVTrainingActionModel& KVTrainingPlayController::currentAction() const {
  // An index outside the list is moved to the nearest end: with 3 actions, 3 gives the last and -1
  // the first. The list must not be empty, because the upper bound would then lie below the lower
  // one.
  const auto index = static_cast<size_t>(std::clamp<int64_t>(currentActionIndex, 0, trainingArray.size() - 1));
  return trainingArray[index];
}

// A workout of one action is both first and last, so neither skip does anything and finishing that
// action completes the workout.
bool KVTrainingPlayController::isFirstAction() const { return trainingArray.size() < 2 || currentActionIndex == 0; }

bool KVTrainingPlayController::isLastAction() const {
  return trainingArray.size() < 2 || currentActionIndex == static_cast<int64_t>(trainingArray.size()) - 1;
}

// Keeps the index, the target and the keep type in step. The target is at least 1, which the
// divisions and comparisons made with it rely on. Code that changes currentActionIndex directly
// has to get here before the other two are used.
void KVTrainingPlayController::configActionInfoWithIndex(int64_t index) {
  currentActionIndex = index;
  const KVTrainingActionModel& action = currentAction();
  needTrainingCount = std::max<int64_t>(1, action.needRepeatCount());
  actionKeepType = action.keepType();
  if (playerView_) playerView_->showActionName(action.actionName(), needTrainingCount, actionKeepType);
}

void KVTrainingPlayController::showPlace() {
  if (playerView_) playerView_->showPlace(currentActionIndex, trainingArray.size());
}

// -1 stands for "before the first clip": playNextAudioItem and countDownTick raise the index first
// and so begin with clip 0.
void KVTrainingPlayController::setQueue(Items items) {
  currentAudioItems = std::move(items);
  currentAudioIndex = -1;
}

// Past the last clip the index goes back to -1 and nothing is played; an empty queue does that on
// the first call.
void KVTrainingPlayController::playNextAudioItem() {
  ++currentAudioIndex;
  if (currentAudioIndex >= static_cast<int64_t>(currentAudioItems.size())) {
    currentAudioIndex = -1;
    return;
  }
  if (trainingStatus == countdown) showCountNumberWithValue(currentAudioIndex);
  if (!audioPlayer) return;
  playPrompt(currentAudioItems[static_cast<size_t>(currentAudioIndex)]);
  observePromptEnd();
}

void KVTrainingPlayController::observePromptEnd() {
  if (!audioPlayer) return;
  const auto item = audioPlayer->currentItem();
  auto weak = weakSelfAs<KVTrainingPlayController>();
  promptEnd_.observe(item, [weak] {
    if (auto self = weak.lock()) self->oneAudioFinished();
  });
  // A clip that cannot be played never ends: it counts as ended at once,
  // unless another clip or a pause came first.
  if (failed(item)) {
    // playPrompt raises the generation for each clip, so a call queued for a clip since replaced
    // does nothing. After a pause the observer is stopped, and that blocks it too. Going through
    // the main queue also keeps a row of unplayable clips from calling oneAudioFinished ever
    // deeper within itself.
    const uint64_t generation = promptGeneration_;
    platform::mainQueue().async([weak, generation] {
      auto self = weak.lock();
      if (self && self->promptGeneration_ == generation && self->promptEnd_.isObserving() && self->playing) {
        self->oneAudioFinished();
      }
    });
  }
}

// For clips outside the queue. The observer is stopped first, so the end of such a clip neither
// advances the queue nor changes the state. The queue and its index stay as they were.
void KVTrainingPlayController::playSingleClip(KVTrainingPlayerItemManager::Item clip) {
  if (!audioPlayer) return;
  promptEnd_.stop();
  playPrompt(std::move(clip));
}

// Does not test audioPlayer; callers have to do so. It sets no end observer either, so a caller
// that waits for the end calls observePromptEnd afterwards.
void KVTrainingPlayController::playPrompt(KVTrainingPlayerItemManager::Item clip) {
  audioPlayer->replaceCurrentItemWithPlayerItem(std::move(clip));
  ++promptGeneration_;
  audioPlayer->play();
}

// While clips are left in the queue it plays the next one. After the last, trainingStatus decides
// what the finished queue leads to.
void KVTrainingPlayController::oneAudioFinished() {
  promptEnd_.stop();
  if (currentAudioIndex >= 0 && currentAudioIndex + 1 < static_cast<int64_t>(currentAudioItems.size())) {
    playNextAudioItem();
    return;
  }
  // With no clip marked as current, startPlayer does not take the finished clip for one whose end
  // is still to come.
  currentAudioIndex = -1;
  switch (trainingStatus) {
    // The prologue is over: the first action's introduction is queued, and its start is handed to
    // steps_, which doToggleAction drops if the user skips meanwhile.
    case opening: {
      configActionInfoWithIndex(currentActionIndex);
      const KVTrainingActionModel& action = currentAction();
      setQueue(Manager::firstActionAudioItemWithActionPathActionNeedCountActionKeepType(
          action.actionAudioPath(), needTrainingCount, actionKeepType));
      trainingStatus = introduction;
      auto weak = weakSelfAs<KVTrainingPlayController>();
      steps_.later([weak] {
        if (auto self = weak.lock()) self->playNextAudioItem();
      });
      break;
    }
    // The countdown is paced by a timer and not by the ends of its clips. The state is set before
    // fire(), since the tick run there shows its number according to the state. Without fire() the
    // first number would come a second late.
    case introduction: {
      setQueue(Manager::countDownAudioItems());
      trainingStatus = countdown;
      if (!countDownTimer) {
        auto weak = weakSelfAs<KVTrainingPlayController>();
        countDownTimer = platform::ui::Timer::scheduled(1, true, weak, [weak](platform::ui::Timer&) {
          if (auto self = weak.lock()) self->countDownTick();
        });
        countDownTimer->fire();
      }
      break;
    }
    case countdown:
      startActionTraining();
      break;
    default:
      break;
  }
}

// Successive ticks bring the index to 0, 1, 2 and 3, shown as 3, 2, 1 and Go.
void KVTrainingPlayController::countDownTick() {
  ++currentAudioIndex;
  if (currentAudioIndex >= static_cast<int64_t>(currentAudioItems.size())) return;
  showCountNumberWithValue(currentAudioIndex);
  if (!audioPlayer) return;
  playPrompt(currentAudioItems[static_cast<size_t>(currentAudioIndex)]);
  if (currentAudioIndex == 3) {
    // "go": the action starts when it has been said.
    if (countDownTimer) countDownTimer->invalidate();
    // Has to be empty before a resume can watch this last clip: startPlayer observes a queue clip
    // only when there is no countdown timer.
    countDownTimer.reset();
    observePromptEnd();
  }
}

// Reached when the last countdown clip has ended. The video goes back to its start so that
// repetitions are counted from a full pass. Keep type 0 counts seconds and 1 counts passes of the
// video.
void KVTrainingPlayController::startActionTraining() {
  trainingCount = 1;
  restartVideoLoop();
  switch (actionKeepType) {
    case 0: {
      trainingStatus = timed;
      auto weak = weakSelfAs<KVTrainingPlayController>();
      if (timer) timer->invalidate();
      timer = platform::ui::Timer::scheduled(1, true, weak, [weak](platform::ui::Timer&) {
        if (auto self = weak.lock()) self->timedTick();
      });
      // Runs the first tick now, so the display does not wait a second.
      timer->fire();
      break;
    }
    case 1:
      trainingStatus = counted;
      observeVideoEnd();  // again, now counting: a video that cannot play counts by the second
      showCountNumberWithValue(1);
      showTrainingProgressWithCurrentTrainingCount(1);
      setQueue(Manager::trainingCountItemWithCount(1));
      playNextAudioItem();
      break;
    default:
      platform::Console::write(base::stringWithFormat(
          "KVTrainingPlayController: an action of keep type %ld never starts", static_cast<int64_t>(actionKeepType)));
      break;
  }
}

// Shows the seconds left and stops one tick after zero. With a target of 10 the ticks show 9 down
// to 0 while trainingCount goes from 1 to 10; the eleventh finds 11 and ends the action.
void KVTrainingPlayController::timedTick() {
  if (trainingCount > needTrainingCount) {
    playSingleClip(Manager::trainingWhistleAudioItem());
    if (timer) timer->invalidate();
    // Emptied as well as invalidated, so that startPlayer does not try to set it going again.
    timer.reset();
    showRestView();
    return;
  }
  const int64_t left = needTrainingCount - trainingCount;
  showCountNumberWithValue(left);
  // With a target of 10, the ticks at 9 and 8 left play the tap, 7 plays its own clip, 6 and 0 are
  // silent, and 5 to 1 play the last five. A target below 7 has the tap throughout.
  if (needTrainingCount >= 7 && left <= 7) {
    if (left == 7) {
      playSingleClip(Manager::holdOn5SecondAudio());
    } else if (left >= 1 && left <= 5) {
      // 5 left takes clip 0 and 1 left takes clip 4, so the list has to hold five; at() throws
      // otherwise.
      playSingleClip(Manager::lastFiveAudioItems().at(static_cast<size_t>(5 - left)));
    }
  } else {
    playSingleClip(Manager::trainingTapAudioItem());
  }
  showTrainingProgressWithCurrentTrainingCount(trainingCount);
  ++trainingCount;
}

// Ties the observer to the item the player holds now, so it has to be called again after the item
// changes.
void KVTrainingPlayController::observeVideoEnd() {
  if (!videoPlayer) return;
  auto weak = weakSelfAs<KVTrainingPlayController>();
  const auto item = videoPlayer->currentItem();
  videoEnd_.observe(item, [weak] {
    if (auto self = weak.lock()) self->videoFinished();
  });
  // Dropped before a new one may be made, so that two cannot count the same repetition.
  if (videoStandIn_) videoStandIn_->invalidate();
  videoStandIn_.reset();
  // A video that cannot be played never ends: a counted action then counts
  // a repetition a second.
  if (failed(item) && trainingStatus == counted) {
    // Fires once. videoFinished goes on to restartVideoLoop, which comes back here and sets the
    // next one while repetitions are left.
    videoStandIn_ = platform::ui::Timer::scheduled(1, false, weak, [weak](platform::ui::Timer&) {
      if (auto self = weak.lock()) self->videoFinished();
    });
  }
}

void KVTrainingPlayController::restartVideoLoop() {
  if (!videoPlayer) return;
  videoPlayer->seekToTime(0);
  videoPlayer->play();
  observeVideoEnd();
}

// Outside the counted state this only loops the video. When counting, each end is one repetition:
// with a target of 3 the display starts at 1, two ends bring it to 2 and 3, and the third end
// makes 4 and finishes the action.
void KVTrainingPlayController::videoFinished() {
  videoEnd_.stop();
  if (videoStandIn_) videoStandIn_->invalidate();
  videoStandIn_.reset();
  if (trainingStatus == counted) {
    ++trainingCount;
    if (trainingCount > needTrainingCount) {
      playSingleClip(Manager::trainingWhistleAudioItem());
      showRestView();
      // Leaves without starting the loop again; the video stays where it is until doToggleAction
      // puts in the next item.
      return;
    }
    showCountNumberWithValue(trainingCount);
    showTrainingProgressWithCurrentTrainingCount(trainingCount);
    setQueue(Manager::trainingCountItemWithCount(trainingCount));
    playNextAudioItem();
  }
  restartVideoLoop();
}

// In the countdown the value is a clip index, so 0 gives "3", 2 gives "1" and 3 gives "Go". When
// timed or counted it is shown as it is, and in the other states it is ignored.
void KVTrainingPlayController::showCountNumberWithValue(int64_t value) {
  std::string text = "3";
  if (trainingStatus == countdown) {
    text = 3 - value == 0 ? "Go" : base::stringWithFormat("%ld", 3 - value);
  } else if (trainingStatus == timed || trainingStatus == counted) {
    text = base::stringWithFormat("%ld", value);
  }
  if (playerView_) playerView_->showCount(text);
}

// Each action owns an equal share of the bar, whatever its target. Count 5 of 10 in the second of
// 4 actions (index 1) gives 0.5 / 4 + 1 / 4 = 0.375. A target or total below 1 gives 0.
float KVTrainingPlayController::workoutProgress(int64_t count, int64_t need, int64_t index, int64_t total) {
  if (need < 1 || total < 1) return 0;
  const float perCount = (1.0f / static_cast<float>(need)) / static_cast<float>(total);
  return static_cast<float>(count) * perCount + static_cast<float>(index) / static_cast<float>(total);
}

// The index counts from 0 and is doubled to avoid a rounding division. Of 4 actions index 2
// qualifies (4 == 4); of 5 it is index 3 (6 == 5 + 1).
bool KVTrainingPlayController::isHalfWay(int64_t index, size_t actions) {
  const auto n = static_cast<int64_t>(actions);
  return 2 * index == n || 2 * index == n + 1;
}

void KVTrainingPlayController::showTrainingProgressWithCurrentTrainingCount(int64_t count) {
  const auto total = static_cast<int64_t>(trainingArray.size());
  const double part = static_cast<double>(count) / static_cast<double>(std::max<int64_t>(1, needTrainingCount));
  if (playerView_) {
    playerView_->showProgress(workoutProgress(count, needTrainingCount, currentActionIndex, total),
                              actionKeepType == 1 ? part : 1 - part);
  }
}

// The state is set first because actionDone makes both skip buttons do nothing until the next
// action begins.
void KVTrainingPlayController::showRestView() {
  trainingStatus = actionDone;
  auto weak = weakSelfAs<KVTrainingPlayController>();
  if (isLastAction()) {
    steps_.later([weak] {
      if (auto self = weak.lock()) self->completeTraining();
    });
    return;
  }
  // The rest belongs to the action just done, so it is read before the index moves on. The rest
  // screen then receives the coming action. needTrainingCount and actionKeepType still hold the
  // old action's values until doToggleAction runs.
  const int64_t rest = std::max<int64_t>(0, currentAction().nextRestTime());
  ++currentActionIndex;
  if (rest == 0) {
    steps_.later([weak] {
      if (auto self = weak.lock()) self->doToggleAction();
    });
    return;
  }
  auto restScreen = Breaks::restScreen(rest, currentAction(), [weak] {
    if (auto self = weak.lock()) self->doToggleAction();
  });
  steps_.later([weak, restScreen] {
    auto self = weak.lock();
    if (!self) return;
    if (auto navigation = self->navigationController()) navigation->pushViewController(restScreen, true);
  });
}

// Begins the action at currentActionIndex, which the caller has already changed, after a rest or a
// skip. It pauses first because restartTraining returns at once while playing is true. A skip made
// during a pause therefore sets the workout going again.
void KVTrainingPlayController::doToggleAction() {
  // A rest screen's callback or a late step can arrive after the players have been let go.
  if (released_) return;
  if (playerView_) playerView_->showStill(Manager::getVideoPreViewImageWithPath(currentAction().actionVideoPath()));
  pausePlayer();
  if (timer) timer->invalidate();
  timer.reset();
  // A countdown in progress belongs to the action left behind.
  if (countDownTimer) countDownTimer->invalidate();
  countDownTimer.reset();
  steps_.drop();

  // Makes the end of the spoken introduction lead to the countdown.
  trainingStatus = introduction;
  configActionInfoWithIndex(currentActionIndex);
  if (videoPlayer) {
    videoPlayer->replaceCurrentItemWithPlayerItem(Manager::videoItemWithPath(currentAction().actionVideoPath()));
    videoPlayer->seekToTime(0);
  }
  // Comes after configActionInfoWithIndex, so that a count of 0 is drawn against the new target
  // and ring direction.
  showTrainingProgressWithCurrentTrainingCount(0);
  if (playerView_) {
    playerView_->resetRing(actionKeepType);
    playerView_->showCount("3");
  }
  showPlace();
  configToggleButton();

  // The half-way clip is played outside the queue and its end is not observed, so the introduction
  // is handed to steps_ instead of following from it.
  if (isHalfWay(currentActionIndex, trainingArray.size())) {
    playSingleClip(Manager::halfTrainingAudio());
    auto weak = weakSelfAs<KVTrainingPlayController>();
    steps_.later([weak] {
      if (auto self = weak.lock()) self->startIntroduction();
    });
  } else {
    startIntroduction();
  }
  // Comes after the introduction is queued, so that startPlayer finds the current clip in the
  // queue and watches for its end.
  restartTraining();
  userControlFactor = false;
}

void KVTrainingPlayController::startIntroduction() {
  const KVTrainingActionModel& action = currentAction();
  setQueue(isLastAction() ? Manager::lastActionAudioItemWithActionPathActionNeedCountActionKeepType(
                                action.actionAudioPath(), needTrainingCount, actionKeepType)
                          : Manager::nextActionAudioItemWithActionPathActionNeedCountActionKeepType(
                                action.actionAudioPath(), needTrainingCount, actionKeepType));
  playNextAudioItem();
}

// The players, timers and observers are released before the finish page is shown, so none of them
// acts beneath it.
void KVTrainingPlayController::completeTraining() {
  trainingStatus = finished;
  platform::ui::Orientation::forceInterfaceOrientation(platform::ui::InterfaceOrientation::portrait);
  releaseTrainingPlay();
  Breaks::showFinish(*this, trainingDic);
  removeSavedUnFinishedTrainingData();
}

// --- the user and the system

void KVTrainingPlayController::pausePlayer() {
  playing = false;
  if (videoPlayer) videoPlayer->pause();
  if (audioPlayer) audioPlayer->pause();
  videoEnd_.stop();
  promptEnd_.stop();
  if (videoStandIn_) videoStandIn_->invalidate();
  videoStandIn_.reset();
  if (timer) timer->setFireDate(platform::ui::Timer::kDistantFuture);
  if (countDownTimer) countDownTimer->setFireDate(platform::ui::Timer::kDistantFuture);
}

void KVTrainingPlayController::startPlayer() {
  playing = true;
  if (videoPlayer) videoPlayer->play();
  if (audioPlayer) audioPlayer->play();
  // True when the player holds the queue's current clip. A single clip such as the whistle fails
  // the comparison, so its end will not advance the queue. During a countdown the timer sets the
  // pace, and the clip is not observed either.
  const bool queueClip = currentAudioIndex >= 0 && currentAudioIndex < static_cast<int64_t>(currentAudioItems.size()) &&
                         audioPlayer &&
                         audioPlayer->currentItem() == currentAudioItems[static_cast<size_t>(currentAudioIndex)];
  if (queueClip && !countDownTimer) observePromptEnd();
  observeVideoEnd();
  // A fire date of now brings the next tick at once; the rest of the interrupted second is not
  // waited for.
  if (timer) timer->setFireDate(platform::ui::currentMediaTime());
  if (countDownTimer) countDownTimer->setFireDate(platform::ui::currentMediaTime());
}

void KVTrainingPlayController::pauseTraining() {
  // Several events may ask for a pause one after another; the later ones find playing false and
  // change nothing.
  if (!playing) return;
  // With the volume page open the music goes on, so that a change of level can be heard.
  if (!showVolume && backgroundPlayer) backgroundPlayer->pause();
  pausePlayer();
  if (playerView_) {
    playerView_->pauseClock();
    playerView_->showPanel(true);
  }
}

void KVTrainingPlayController::restartTraining() {
  if (playing) return;
  if (!showVolume && backgroundPlayer && KVTrainingVolumeController::storedMusic().on) backgroundPlayer->play();
  startPlayer();
  if (playerView_) {
    playerView_->startClock();
    playerView_->showPanel(false);
  }
  // Comes after startPlayer has set playing, which steps_ can read through isPlaying.
  steps_.resume();
}

// userControlFactor marks a pause the user asked for. volumePopFinished reads it and then leaves
// the workout paused.
void KVTrainingPlayController::playButtonAction() {
  if (playing) {
    pauseTraining();
    userControlFactor = true;
  } else {
    restartTraining();
    userControlFactor = false;
  }
}

void KVTrainingPlayController::tapOnPlayerView() {
  if (!showAlertView) playButtonAction();
}

void KVTrainingPlayController::togglePreVideoButtonAction() {
  // In actionDone showRestView may already have raised the index, so a skip now would move it
  // twice.
  if (trainingStatus == actionDone || isFirstAction()) return;
  --currentActionIndex;
  doToggleAction();
}

void KVTrainingPlayController::toggleNextVideoButtonAction() {
  if (trainingStatus == actionDone || isLastAction()) return;
  ++currentActionIndex;
  doToggleAction();
}

void KVTrainingPlayController::configToggleButton() {
  if (playerView_) playerView_->showSkipButtons(isFirstAction(), isLastAction());
}

void KVTrainingPlayController::volumeButtonAction() {
  // Set before pauseTraining, which would otherwise stop the music as well.
  showVolume = true;
  pauseTraining();
  auto page = std::make_shared<KVTrainingVolumeController>();
  if (auto navigation = navigationController()) navigation->pushViewController(page, true);
  page->delegate = selfAs<KVTrainingPlayController>();
}

// The level is a share of the output volume: 0.5 at an output of 0.8 gives 0.4.
void KVTrainingPlayController::setMusicVolume(double level) {
  if (backgroundPlayer) backgroundPlayer->setVolume(outputVolume() * level);
}

void KVTrainingPlayController::volumeEnableValue(bool enabled, double value) {
  if (!backgroundPlayer) return;
  if (enabled) {
    backgroundPlayer->play();
    setMusicVolume(value);
  } else {
    backgroundPlayer->pause();
  }
}

void KVTrainingPlayController::volumeVaule(double value) { setMusicVolume(value); }

void KVTrainingPlayController::volumePopFinished() {
  // Cleared before the restart, so that restartTraining takes charge of the music again.
  showVolume = false;
  if (!userControlFactor) restartTraining();
}

void KVTrainingPlayController::setupBackgroundPlayer() {
  backgroundPlayer = platform::media::Player::playerWithPlayerItem(Manager::backgroundAudioItems());
  const KVTrainingVolumeController::Music music = KVTrainingVolumeController::storedMusic();
  // Music that is switched off still starts here, at volume 0. volumeEnableValue gives it a level
  // when it is switched on.
  const float volume = music.on ? music.level * static_cast<float>(outputVolume()) : 0.0f;
  backgroundPlayer->setVolume(volume);
  backgroundPlayer->play();
  auto weak = weakSelfAs<KVTrainingPlayController>();
  // pausePlayer leaves this observer in place, unlike the other two; releaseTrainingPlay stops it.
  musicEnd_.observe(backgroundPlayer->currentItem(), [weak] {
    if (auto self = weak.lock()) self->backgroundPlayFinished();
  });
}

void KVTrainingPlayController::backgroundPlayFinished() {
  if (!backgroundPlayer) return;
  backgroundPlayer->seekToTime(0);
  backgroundPlayer->play();
}

// Runs again whenever the application becomes active, because entering the background deactivates
// the session.
void KVTrainingPlayController::setupAudioSession() {
  KVSportAudioSession::mixWithOthersMusic();
  KVSportAudioSession::duckOtherMusic();
  KVSportAudioSession::activeAudioSession();
}

void KVTrainingPlayController::observeSystem() {
  auto weak = weakSelfAs<KVTrainingPlayController>();
  // The handlers are told apart by position: active, background, interruption, route change.
  events_.start({
      [weak] {
        if (auto self = weak.lock()) self->handleApplicationBecomeActive();
      },
      [weak] {
        if (auto self = weak.lock()) self->handleApplicationEnterBackground();
      },
      [weak] {
        if (auto self = weak.lock()) self->handleInterruption();
      },
      [weak](unsigned reason) {
        if (auto self = weak.lock()) self->handleRouteChange(reason);
      },
  });
}

void KVTrainingPlayController::handleApplicationEnterBackground() {
  // The players are paused before the session they play through is given up.
  pauseTraining();
  KVSportAudioSession::deactiveAudioSession();
}

// The workout itself stays paused until the user resumes it; only the music under an open volume
// page is started.
void KVTrainingPlayController::handleApplicationBecomeActive() {
  setupAudioSession();
  if (showVolume && backgroundPlayer) backgroundPlayer->play();
}

void KVTrainingPlayController::handleInterruption() {
  // Counts as a pause by the user, so that closing the volume page does not resume the workout.
  userControlFactor = true;
  pauseTraining();
}

void KVTrainingPlayController::handleRouteChange(unsigned reason) {
  // This reason means that the output in use has gone, for instance unplugged headphones; playing
  // on would move the sound to the speaker.
  if (reason == static_cast<unsigned>(platform::audio::RouteChangeReason::OldDeviceUnavailable)) pauseTraining();
}

void KVTrainingPlayController::backButtonAction() {
  pauseTraining();
  alert_ = Breaks::askToQuit(view(), selfAs<KVTrainingPlayController>());
  // While the question is open, tapOnPlayerView ignores taps, which would otherwise resume the
  // workout behind it.
  showAlertView = true;
}

void KVTrainingPlayController::alertViewClickedButtonAtIndex(KVAlertView& /*alertView*/, long buttonIndex) {
  showAlertView = false;
  // Button 1 quits; another index resumes the workout.
  if (buttonIndex != 1) {
    restartTraining();
    return;
  }
  // Held through the pop, which releases the screen.
  auto keep = selfAs<KVTrainingPlayController>();
  screens::training::detail::popBack(*this);
  platform::ui::Orientation::forceInterfaceOrientation(platform::ui::InterfaceOrientation::portrait);
  KVSportAudioSession::deactiveAudioSession();
  manageUnFinishTrainingData();
  releaseTrainingPlay();
}

void KVTrainingPlayController::manageUnFinishTrainingData() { Breaks::reportQuit(trainingDic); }

void KVTrainingPlayController::saveUnFinishedTrainingData() { Breaks::keepUnfinished(trainingDic); }

void KVTrainingPlayController::removeSavedUnFinishedTrainingData() { Breaks::forgetUnfinished(trainingDic); }

// Used for both a finished and an abandoned workout. Each pointer is tested and then emptied, so a
// second call finds nothing left to stop.
void KVTrainingPlayController::releaseTrainingPlay() {
  released_ = true;
  playing = false;
  steps_.stop();
  musicEnd_.stop();
  videoEnd_.stop();
  promptEnd_.stop();
  events_.stop();
  if (timer) timer->invalidate();
  timer.reset();
  if (countDownTimer) countDownTimer->invalidate();
  countDownTimer.reset();
  if (videoStandIn_) videoStandIn_->invalidate();
  videoStandIn_.reset();
  for (auto* player : {&videoPlayer, &audioPlayer, &backgroundPlayer}) {
    // Paused before the pointer is dropped, because another owner, such as the player layer, may
    // keep the player alive and playing.
    if (*player) (*player)->pause();
    player->reset();
  }
  if (playerView_) playerView_->stopClock();
}
