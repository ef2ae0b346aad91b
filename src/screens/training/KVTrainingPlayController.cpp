#include "screens/training/KVTrainingPlayController.h"

#include <algorithm>
#include <cmath>

#include "base/Format.h"
#include "foundation/KVLogger.h"
#include "platform/Console.h"
#include "platform/Dispatch.h"
#include "platform/Reachability.h"
#include "platform/audio/Audio.h"
#include "platform/media/PlayerItem.h"
#include "platform/ui/Application.h"
#include "platform/ui/DeviceOrientation.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Outlets.h"
#include "platform/ui/Screen.h"
#include "screens/training/KVTrainingRestController.h"
#include "screens/training/KVTrainingShareController.h"
#include "screens/training/detail/TrainingViews.h"
#include "sport/KVSportAudioSession.h"
#include "training/KVTrainingCenterNetwork.h"
#include "training/KVTrainingDataManager.h"
#include "ui/style/KVAppColor.h"
#include "ui/style/KVAppFonts.h"
#include "ui/views/UIViewZRAction.h"

using platform::ui::Button;
using platform::ui::Color;
using platform::ui::Label;
using platform::ui::Rect;
using platform::ui::View;
using screens::training::detail::namedImage;
using screens::training::detail::outputVolume;
using screens::training::detail::promptVolume;
using screens::training::detail::with;
using Manager = KVTrainingPlayerItemManager;

namespace {

constexpr double kRingSide = 84;
constexpr double kBarHeight = 5;
constexpr double kSeparatorWidth = 2;
constexpr double kPanelWidth = 264;
constexpr double kPanelHeight = 88;

// Work from any thread, done on the main thread.
void onMain(std::function<void()> work) {
  if (platform::isMainThread()) {
    work();
  } else {
    platform::mainQueue().async(std::move(work));
  }
}

std::shared_ptr<Label> whiteLabel(View& parent, const char* identifier, double size) {
  auto label = Label::create();
  label->setAccessibilityIdentifier(identifier);
  label->setFont(KVAppFonts::boldSystemFontOfSize(size));
  label->setTextColor(Color::white());
  parent.addSubview(label);
  return label;
}

std::shared_ptr<Button> imageButton(View& parent, const char* identifier, const char* image) {
  auto button = Button::create(Rect::make(0, 0, 44, 44));
  button->setAccessibilityIdentifier(identifier);
  button->setImage(namedImage(image), platform::ui::ControlState::normal);
  parent.addSubview(button);
  return button;
}

base::json trainingId(const base::json& summary) {
  return summary.is_object() && summary.contains("id") ? summary["id"] : base::json();
}

// Appends the training to the unfinished list, once.
void keepUnfinished(const base::json& id) {
  auto data = KVTrainingDataManager::shareInstance();
  auto list = data->getTrainingDataKey<base::json>(KVTrainingDataManager::kUnUploadUnFinishKey)
                  .value_or(base::json::array());
  if (!list.is_array()) list = base::json::array();
  const bool kept = std::any_of(list.begin(), list.end(), [&id](const base::json& entry) {
    return KVTrainingDataManager::sameIdentifier(entry, id);
  });
  if (!kept) list.push_back(id);
  if (!data->saveTrainingDataKey(list, KVTrainingDataManager::kUnUploadUnFinishKey)) {
    KVERR("the unfinished training was not kept");
  }
}

bool failed(const KVTrainingPlayerItemManager::Item& item) {
  return item && item->status() == platform::media::PlayerItemStatus::failed;
}

}  // namespace

KVTrainingPlayController::~KVTrainingPlayController() {
  stopObservingSystem();
  if (timer) timer->invalidate();
  if (countDownTimer) countDownTimer->invalidate();
  if (videoStandIn_) videoStandIn_->invalidate();
}

// --- layout

std::shared_ptr<View> KVTrainingPlayController::buildLayout() {
  auto root = View::create(platform::ui::Screen::main().bounds());
  root->setBackgroundColor(Color::black());
  auto still = platform::ui::ImageView::create();
  still->setAccessibilityIdentifier(kImageId);
  still->setContentMode(platform::ui::ContentsGravity::resizeAspectFill);
  still->setClipsToBounds(true);
  root->addSubview(still);
  auto video = View::create();
  video->setAccessibilityIdentifier(kVideoId);
  video->setBackgroundColor(Color::clear());
  video->setClipsToBounds(true);
  root->addSubview(video);

  auto top = View::create();
  top->setAccessibilityIdentifier(kTopId);
  top->setBackgroundColor(Color::fromWhite(0, 0.25));
  root->addSubview(top);
  imageButton(*root, kBackId, "training_play_back");
  imageButton(*root, kVolumeId, "training_play_volume");
  auto clock = platform::ui::ElapsedTimeLabel::create();
  clock->setAccessibilityIdentifier(kTimerId);
  clock->setFont(KVAppFonts::avenirNextCondensedDemiBoldOfSize(20));
  clock->setTextColor(Color::white());
  clock->setTextAlignment(platform::ui::TextAlignment::center);
  root->addSubview(clock);

  whiteLabel(*root, kNameId, 20);
  auto step = whiteLabel(*root, kLineLabelId, 15);
  step->setTextAlignment(platform::ui::TextAlignment::right);
  auto ring = KVCircleProgress::create(Rect::make(0, 0, kRingSide, kRingSide));
  ring->setAccessibilityIdentifier(kCircleId);
  root->addSubview(ring);
  auto number = whiteLabel(*root, kCircleLabelId, 30);
  number->setFont(KVAppFonts::avenirNextCondensedDemiBoldOfSize(34));
  number->setTextAlignment(platform::ui::TextAlignment::center);
  auto bar = KVLineProgress::create(Rect::make(0, 0, platform::ui::Screen::main().bounds().size.width, kBarHeight));
  bar->setAccessibilityIdentifier(kLineId);
  root->addSubview(bar);

  auto panel = View::create(Rect::make(0, 0, kPanelWidth, kPanelHeight));
  panel->setAccessibilityIdentifier(kToggleId);
  panel->setBackgroundColor(Color::fromWhite(0, 0.55));
  panel->layer()->setCornerRadius(kPanelHeight / 2);
  panel->setHidden(true);
  root->addSubview(panel);
  imageButton(*panel, kPreId, "training_play_pre")->setFrame(Rect::make(24, 22, 44, 44));
  auto play = imageButton(*panel, kPlayId, kPlayImage);
  play->setFrame(Rect::make((kPanelWidth - 64) / 2, 12, 64, 64));
  imageButton(*panel, kNextId, "training_play_next")->setFrame(Rect::make(kPanelWidth - 68, 22, 44, 44));
  return root;
}

void KVTrainingPlayController::viewDidLayoutSubviews() {
  KVBaseViewController::viewDidLayoutSubviews();
  const auto& root = view();
  const double w = root->bounds().size.width, h = root->bounds().size.height;
  using platform::ui::outlet;
  for (const char* full : {kImageId, kVideoId}) {
    if (auto v = outlet<View>(root, full)) v->setFrame(Rect::make(0, 0, w, h));
  }
  if (auto v = outlet<View>(root, kTopId)) v->setFrame(Rect::make(0, 0, w, 52));
  if (auto v = outlet<View>(root, kBackId)) v->setFrame(Rect::make(8, 4, 44, 44));
  if (auto v = outlet<View>(root, kVolumeId)) v->setFrame(Rect::make(w - 52, 4, 44, 44));
  with<platform::ui::ElapsedTimeLabel>(timerLabel, [w](auto& v) { v.setFrame(Rect::make(w / 2 - 60, 10, 120, 32)); });
  with<Label>(actionNameLabel, [w, h](Label& v) { v.setFrame(Rect::make(20, h - 52, w - 160, 28)); });
  with<KVCircleProgress>(circleProgress, [w, h](KVCircleProgress& v) {
    v.setFrame(Rect::make(w - 20 - kRingSide, h - 36 - kRingSide, kRingSide, kRingSide));
  });
  with<Label>(circleProgressLabel, [this](Label& v) {
    if (auto ring = circleProgress.lock()) v.setFrame(ring->frame());
  });
  with<Label>(lineProgressLabel, [w, h](Label& v) { v.setFrame(Rect::make(w - 120, h - 28, 100, 20)); });
  with<KVLineProgress>(lineProgress, [w, h](KVLineProgress& v) { v.setFrame(Rect::make(0, h - kBarHeight, w, kBarHeight)); });
  with<View>(toggleView, [w, h](View& v) {
    v.setFrame(Rect::make((w - kPanelWidth) / 2, (h - kPanelHeight) / 2, kPanelWidth, kPanelHeight));
  });
}

// --- loading

platform::ui::InterfaceOrientation KVTrainingPlayController::landscapeOrientation() const {
  // The device's landscape right (4) is the interface turned left; anything
  // else is taken as landscape left (3), the interface turned right.
  return platform::ui::Orientation::deviceOrientation() == platform::ui::DeviceOrientation::landscapeRight
             ? platform::ui::InterfaceOrientation::landscapeLeft
             : platform::ui::InterfaceOrientation::landscapeRight;
}

void KVTrainingPlayController::viewDidLoad() {
  KVBaseViewController::viewDidLoad();
  setAllowLeftSwipe(false);
  setShouldAutorotate(true);
  setInterfaceOrientation(landscapeOrientation());
  setInterfaceOrientationMask(platform::ui::kInterfaceOrientationMaskLandscape);

  const auto& root = view();
  using platform::ui::outlet;
  videoPlayerView = outlet<View>(root, kVideoId);
  topView = outlet<View>(root, kTopId);
  toggleView = outlet<View>(root, kToggleId);
  actionImageView = outlet<platform::ui::ImageView>(root, kImageId);
  preButton = outlet<Button>(root, kPreId);
  nextButton = outlet<Button>(root, kNextId);
  playButton = outlet<Button>(root, kPlayId);
  actionNameLabel = outlet<Label>(root, kNameId);
  lineProgressLabel = outlet<Label>(root, kLineLabelId);
  circleProgressLabel = outlet<Label>(root, kCircleLabelId);
  timerLabel = outlet<platform::ui::ElapsedTimeLabel>(root, kTimerId);
  lineProgress = outlet<KVLineProgress>(root, kLineId);
  circleProgress = outlet<KVCircleProgress>(root, kCircleId);
  auto weak = weakSelfAs<KVTrainingPlayController>();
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

  if (trainingArray.empty()) {
    platform::Console::write("KVTrainingPlayController: a workout without actions; the player closes");
    return;
  }
  for (size_t i = 0; i < trainingArray.size(); ++i) {
    const KVTrainingActionModel& action = trainingArray[i];
    if (action.needRepeatCount() < 1) {
      platform::Console::write(base::stringWithFormat(
          "KVTrainingPlayController: action %ld has a target of %ld; 1 is used", static_cast<int64_t>(i + 1),
          action.needRepeatCount()));
    }
    if (action.nextRestTime() < 0) {
      platform::Console::write(base::stringWithFormat(
          "KVTrainingPlayController: action %ld has a rest of %ld s; none is taken", static_cast<int64_t>(i + 1),
          action.nextRestTime()));
    }
  }

  with<platform::ui::ImageView>(actionImageView, [this](platform::ui::ImageView& v) {
    v.setImage(Manager::getVideoPreViewImageWithPath(trainingArray.front().actionVideoPath()));
  });
  playing = true;
  currentAudioItems = Manager::prologueAudioItems();
  actionVideoPaths.clear();
  for (const KVTrainingActionModel& action : trainingArray) actionVideoPaths.push_back(action.actionVideoPath());
  configActionInfoWithIndex(currentActionIndex);

  // The platform's session and players belong to the main thread: they are
  // set up here, before anything uses them.
  setupAudioSession();
  videoPlayer = platform::media::Player::playerWithPlayerItem(
      Manager::videoItemWithPath(currentAction().actionVideoPath()));
  videoPlayer->play();
  observeVideoEnd();
  playerLayer_ = platform::media::PlayerLayer::playerLayerWithPlayer(videoPlayer);
  const auto screen = platform::ui::Screen::main().bounds().size;
  playerLayer_->setFrame(Rect::make(0, 0, std::max(screen.width, screen.height), std::min(screen.width, screen.height)));
  playerLayer_->setVideoGravity(platform::media::VideoGravity::resizeAspectFill);
  if (auto area = videoPlayerView.lock()) area->layer()->addSublayer(playerLayer_);

  audioPlayer = platform::media::Player::playerWithPlayerItem(currentAudioItems.front());
  audioPlayer->setVolume(promptVolume());
  audioPlayer->play();
  ++promptGeneration_;
  observePromptEnd();
  setupBackgroundPlayer();

  with<KVCircleProgress>(circleProgress, [](KVCircleProgress& ring) {
    ring.setProgressWidth(3);
    ring.setTrackTintColor(Color::white().withAlpha(0.6));
  });
  if (auto bar = lineProgress.lock()) {
    const double length = std::max(screen.width, screen.height);
    for (double x : separatorPositions(trainingArray.size(), length)) {
      auto separator = View::create(Rect::make(x, 0, kSeparatorWidth, kBarHeight));
      separator->setAccessibilityIdentifier(kSeparatorId);
      separator->setBackgroundColor(Color::white());
      bar->addSubview(separator);
      separators_.push_back(separator);
    }
    if (trainingArray.size() >= 2 && separators_.empty()) {
      platform::Console::write(base::stringWithFormat(
          "KVTrainingPlayController: no room on the bar to mark %ld actions", static_cast<int64_t>(trainingArray.size())));
    }
  }
  with<Label>(lineProgressLabel, [this](Label& v) {
    v.setText(base::stringWithFormat("%d/%d", static_cast<int>(currentActionIndex + 1),
                                     static_cast<int>(trainingArray.size())));
  });
  with<platform::ui::ElapsedTimeLabel>(timerLabel, [](platform::ui::ElapsedTimeLabel& v) { v.start(); });
  resetRing();
  configToggleButton();
  observeSystem();
  platform::ui::Orientation::forceInterfaceOrientation(landscapeOrientation());
}

void KVTrainingPlayController::viewWillAppear(bool animated) {
  KVBaseViewController::viewWillAppear(animated);
  platform::ui::Application::sharedApplication().setStatusBarHidden(true, platform::ui::StatusBarAnimation::none);
  if (auto navigation = navigationController()) navigation->setNavigationBarHidden(true);
}

void KVTrainingPlayController::viewDidAppear(bool animated) {
  KVBaseViewController::viewDidAppear(animated);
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
  const auto index = static_cast<size_t>(std::clamp<int64_t>(currentActionIndex, 0, trainingArray.size() - 1));
  return trainingArray[index];
}

bool KVTrainingPlayController::isFirstAction() const { return trainingArray.size() < 2 || currentActionIndex == 0; }

bool KVTrainingPlayController::isLastAction() const {
  return trainingArray.size() < 2 || currentActionIndex == static_cast<int64_t>(trainingArray.size()) - 1;
}

void KVTrainingPlayController::configActionInfoWithIndex(int64_t index) {
  currentActionIndex = index;
  const KVTrainingActionModel& action = currentAction();
  needTrainingCount = std::max<int64_t>(1, action.needRepeatCount());
  actionKeepType = action.keepType();
  with<Label>(actionNameLabel, [&action, this](Label& v) {
    v.setText(base::stringWithFormat("%@ %@ %@", action.actionName(), base::stringWithFormat("%ld", needTrainingCount),
                                     actionKeepType == 1 ? "次" : "秒"));
  });
}

void KVTrainingPlayController::setQueue(Items items) {
  currentAudioItems = std::move(items);
  currentAudioIndex = -1;
}

void KVTrainingPlayController::playNextAudioItem() {
  ++currentAudioIndex;
  if (currentAudioIndex >= static_cast<int64_t>(currentAudioItems.size())) {
    currentAudioIndex = -1;
    return;
  }
  if (trainingStatus == countdown) showCountNumberWithValue(currentAudioIndex);
  if (!audioPlayer) return;
  audioPlayer->replaceCurrentItemWithPlayerItem(currentAudioItems[static_cast<size_t>(currentAudioIndex)]);
  ++promptGeneration_;
  audioPlayer->play();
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
    const uint64_t generation = promptGeneration_;
    platform::mainQueue().async([weak, generation] {
      auto self = weak.lock();
      if (self && self->promptGeneration_ == generation && self->promptEnd_.isObserving() && self->playing) {
        self->oneAudioFinished();
      }
    });
  }
}

void KVTrainingPlayController::playSingleClip(KVTrainingPlayerItemManager::Item clip) {
  if (!audioPlayer) return;
  promptEnd_.stop();
  audioPlayer->replaceCurrentItemWithPlayerItem(std::move(clip));
  ++promptGeneration_;
  audioPlayer->play();
}

void KVTrainingPlayController::oneAudioFinished() {
  promptEnd_.stop();
  if (currentAudioIndex >= 0 && currentAudioIndex + 1 < static_cast<int64_t>(currentAudioItems.size())) {
    playNextAudioItem();
    return;
  }
  currentAudioIndex = -1;
  switch (trainingStatus) {
    case opening: {
      configActionInfoWithIndex(currentActionIndex);
      const KVTrainingActionModel& action = currentAction();
      setQueue(Manager::firstActionAudioItemWithActionPathActionNeedCountActionKeepType(
          action.actionAudioPath(), needTrainingCount, actionKeepType));
      trainingStatus = introduction;
      auto weak = weakSelfAs<KVTrainingPlayController>();
      later([weak] {
        if (auto self = weak.lock()) self->playNextAudioItem();
      });
      break;
    }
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

void KVTrainingPlayController::countDownTick() {
  ++currentAudioIndex;
  if (currentAudioIndex >= static_cast<int64_t>(currentAudioItems.size())) return;
  showCountNumberWithValue(currentAudioIndex);
  if (!audioPlayer) return;
  audioPlayer->replaceCurrentItemWithPlayerItem(currentAudioItems[static_cast<size_t>(currentAudioIndex)]);
  ++promptGeneration_;
  audioPlayer->play();
  if (currentAudioIndex == 3) {
    // "go": the action starts when it has been said.
    if (countDownTimer) countDownTimer->invalidate();
    countDownTimer.reset();
    observePromptEnd();
  }
}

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
      platform::Console::write(base::stringWithFormat("KVTrainingPlayController: an action of keep type %ld never starts",
                                                      static_cast<int64_t>(actionKeepType)));
      break;
  }
}

void KVTrainingPlayController::timedTick() {
  if (trainingCount > needTrainingCount) {
    playSingleClip(Manager::trainingWhistleAudioItem());
    if (timer) timer->invalidate();
    timer.reset();
    showRestView();
    return;
  }
  const int64_t left = needTrainingCount - trainingCount;
  showCountNumberWithValue(left);
  if (needTrainingCount >= 7 && left <= 7) {
    if (left == 7) {
      playSingleClip(Manager::holdOn5SecondAudio());
    } else if (left >= 1 && left <= 5) {
      playSingleClip(Manager::lastFiveAudioItems().at(static_cast<size_t>(5 - left)));
    }
  } else {
    playSingleClip(Manager::trainingTapAudioItem());
  }
  showTrainingProgressWithCurrentTrainingCount(trainingCount);
  ++trainingCount;
}

void KVTrainingPlayController::observeVideoEnd() {
  if (!videoPlayer) return;
  auto weak = weakSelfAs<KVTrainingPlayController>();
  const auto item = videoPlayer->currentItem();
  videoEnd_.observe(item, [weak] {
    if (auto self = weak.lock()) self->videoFinished();
  });
  if (videoStandIn_) videoStandIn_->invalidate();
  videoStandIn_.reset();
  // A video that cannot be played never ends: a counted action then counts
  // a repetition a second.
  if (failed(item) && trainingStatus == counted) {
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

void KVTrainingPlayController::videoFinished() {
  videoEnd_.stop();
  if (videoStandIn_) videoStandIn_->invalidate();
  videoStandIn_.reset();
  if (trainingStatus == counted) {
    ++trainingCount;
    if (trainingCount > needTrainingCount) {
      playSingleClip(Manager::trainingWhistleAudioItem());
      showRestView();
      return;
    }
    showCountNumberWithValue(trainingCount);
    showTrainingProgressWithCurrentTrainingCount(trainingCount);
    setQueue(Manager::trainingCountItemWithCount(trainingCount));
    playNextAudioItem();
  }
  restartVideoLoop();
}

void KVTrainingPlayController::showCountNumberWithValue(int64_t value) {
  std::string text = "3";
  if (trainingStatus == countdown) {
    text = 3 - value == 0 ? "Go" : base::stringWithFormat("%ld", 3 - value);
  } else if (trainingStatus == timed || trainingStatus == counted) {
    text = base::stringWithFormat("%ld", value);
  }
  with<Label>(circleProgressLabel, [&text](Label& v) { v.setText(text); });
}

float KVTrainingPlayController::workoutProgress(int64_t count, int64_t need, int64_t index, int64_t total) {
  if (need < 1 || total < 1) return 0;
  const float perCount = (1.0f / static_cast<float>(need)) / static_cast<float>(total);
  return static_cast<float>(count) * perCount + static_cast<float>(index) / static_cast<float>(total);
}

std::vector<double> KVTrainingPlayController::separatorPositions(size_t actions, double length) {
  std::vector<double> positions;
  if (actions < 2) return positions;
  const double n = static_cast<double>(actions);
  const double segment = (length - kSeparatorWidth * (n - 1)) / n;
  if (!(segment >= 1)) return positions;
  for (size_t i = 0; i + 1 < actions; ++i) positions.push_back(segment + static_cast<double>(i) * (segment + kSeparatorWidth));
  return positions;
}

bool KVTrainingPlayController::isHalfWay(int64_t index, size_t actions) {
  const auto n = static_cast<int64_t>(actions);
  return 2 * index == n || 2 * index == n + 1;
}

void KVTrainingPlayController::showTrainingProgressWithCurrentTrainingCount(int64_t count) {
  const auto total = static_cast<int64_t>(trainingArray.size());
  with<KVLineProgress>(lineProgress, [&](KVLineProgress& bar) {
    bar.setProgressAnimated(workoutProgress(count, needTrainingCount, currentActionIndex, total), false);
  });
  const double part = static_cast<double>(count) / static_cast<double>(std::max<int64_t>(1, needTrainingCount));
  with<KVCircleProgress>(circleProgress, [&](KVCircleProgress& ring) {
    ring.setProgressAnimated(actionKeepType == 1 ? part : 1 - part, false);
  });
}

void KVTrainingPlayController::resetRing() {
  with<KVCircleProgress>(circleProgress,
                         [this](KVCircleProgress& ring) { ring.setProgressAnimated(actionKeepType == 1 ? 0 : 1, false); });
}

void KVTrainingPlayController::showRestView() {
  trainingStatus = actionDone;
  auto weak = weakSelfAs<KVTrainingPlayController>();
  if (isLastAction()) {
    later([weak] {
      if (auto self = weak.lock()) self->completeTraining();
    });
    return;
  }
  const int64_t rest = std::max<int64_t>(0, currentAction().nextRestTime());
  ++currentActionIndex;
  if (rest == 0) {
    later([weak] {
      if (auto self = weak.lock()) self->doToggleAction();
    });
    return;
  }
  auto restScreen = std::make_shared<KVTrainingRestController>();
  restScreen->restTime = rest;
  restScreen->nextActionVideoName = currentAction().actionName();
  restScreen->nextActionVideoPath = currentAction().actionVideoPath();
  restScreen->restViewDismissCompletion([weak] {
    if (auto self = weak.lock()) self->doToggleAction();
  });
  later([weak, restScreen] {
    auto self = weak.lock();
    if (!self) return;
    if (auto navigation = self->navigationController()) navigation->pushViewController(restScreen, true);
  });
}

void KVTrainingPlayController::doToggleAction() {
  if (released_) return;
  with<platform::ui::ImageView>(actionImageView, [this](platform::ui::ImageView& v) {
    v.setImage(Manager::getVideoPreViewImageWithPath(currentAction().actionVideoPath()));
  });
  pausePlayer();
  if (timer) timer->invalidate();
  timer.reset();
  // A countdown in progress belongs to the action left behind.
  if (countDownTimer) countDownTimer->invalidate();
  countDownTimer.reset();
  ++stepGeneration_;
  pendingStep_ = nullptr;

  trainingStatus = introduction;
  configActionInfoWithIndex(currentActionIndex);
  if (videoPlayer) {
    videoPlayer->replaceCurrentItemWithPlayerItem(Manager::videoItemWithPath(currentAction().actionVideoPath()));
    videoPlayer->seekToTime(0);
  }
  showTrainingProgressWithCurrentTrainingCount(0);
  resetRing();
  with<Label>(lineProgressLabel, [this](Label& v) {
    v.setText(base::stringWithFormat("%@/%@", base::stringWithFormat("%ld", currentActionIndex + 1),
                                     base::stringWithFormat("%ld", static_cast<int64_t>(trainingArray.size()))));
  });
  with<Label>(circleProgressLabel, [](Label& v) { v.setText("3"); });
  configToggleButton();

  if (isHalfWay(currentActionIndex, trainingArray.size())) {
    playSingleClip(Manager::halfTrainingAudio());
    auto weak = weakSelfAs<KVTrainingPlayController>();
    later([weak] {
      if (auto self = weak.lock()) self->startIntroduction();
    });
  } else {
    startIntroduction();
  }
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

void KVTrainingPlayController::later(std::function<void()> step) {
  auto weak = weakSelfAs<KVTrainingPlayController>();
  const uint64_t generation = stepGeneration_;
  platform::mainQueue().after(kStepDelay, [weak, generation, step = std::move(step)] {
    auto self = weak.lock();
    if (!self || self->released_ || self->stepGeneration_ != generation) return;
    if (self->playing) {
      step();
    } else {
      // Paused within the second: the step waits for the resume.
      self->pendingStep_ = step;
    }
  });
}

void KVTrainingPlayController::completeTraining() {
  trainingStatus = finished;
  platform::ui::Orientation::forceInterfaceOrientation(platform::ui::InterfaceOrientation::portrait);
  releaseTrainingPlay();
  auto share = std::make_shared<KVTrainingShareController>();
  share->trainingDic = trainingDic;
  std::weak_ptr<platform::ui::NavigationController> navigation = navigationController();
  presentViewController(share, true, [navigation] {
    auto stack = navigation.lock();
    if (!stack) return;
    for (const auto& screen : stack->viewControllers()) {
      if (screen->isKindOfClass(kCenterClassName)) {
        stack->popToViewController(screen, true);
        return;
      }
    }
  });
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
  const bool queueClip = currentAudioIndex >= 0 && currentAudioIndex < static_cast<int64_t>(currentAudioItems.size()) &&
                         audioPlayer &&
                         audioPlayer->currentItem() == currentAudioItems[static_cast<size_t>(currentAudioIndex)];
  if (queueClip && !countDownTimer) observePromptEnd();
  observeVideoEnd();
  if (timer) timer->setFireDate(platform::ui::currentMediaTime());
  if (countDownTimer) countDownTimer->setFireDate(platform::ui::currentMediaTime());
}

void KVTrainingPlayController::pauseTraining() {
  if (!playing) return;
  if (!showVolume && backgroundPlayer) backgroundPlayer->pause();
  pausePlayer();
  with<platform::ui::ElapsedTimeLabel>(timerLabel, [](platform::ui::ElapsedTimeLabel& v) { v.pause(); });
  showPanel(true);
}

void KVTrainingPlayController::restartTraining() {
  if (playing) return;
  if (!showVolume && backgroundPlayer && KVTrainingVolumeController::storedMusic().on) backgroundPlayer->play();
  startPlayer();
  with<platform::ui::ElapsedTimeLabel>(timerLabel, [](platform::ui::ElapsedTimeLabel& v) { v.start(); });
  showPanel(false);
  if (std::function<void()> step = std::exchange(pendingStep_, nullptr)) step();
}

void KVTrainingPlayController::showPanel(bool shown) {
  platform::ui::View::animate(kPanelAnimation, [this, shown] {
    with<View>(toggleView, [shown](View& v) { v.setHidden(!shown); });
  });
  with<Label>(circleProgressLabel, [shown](Label& v) { v.setAlpha(shown ? 0 : 1); });
  with<Button>(playButton, [shown](Button& v) {
    v.setImage(shown ? namedImage(kPlayImage) : nullptr, platform::ui::ControlState::normal);
  });
}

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
  const bool first = isFirstAction(), last = isLastAction();
  with<Button>(preButton, [first](Button& v) {
    v.setEnabled(!first);
    v.setHidden(first);
  });
  with<Button>(nextButton, [last](Button& v) {
    v.setEnabled(!last);
    v.setHidden(last);
  });
}

void KVTrainingPlayController::volumeButtonAction() {
  showVolume = true;
  pauseTraining();
  auto page = std::make_shared<KVTrainingVolumeController>();
  if (auto navigation = navigationController()) navigation->pushViewController(page, true);
  page->delegate = std::static_pointer_cast<KVTrainingVolumeControllerDelegate>(selfAs<KVTrainingPlayController>());
}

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
  showVolume = false;
  if (!userControlFactor) restartTraining();
}

void KVTrainingPlayController::setupBackgroundPlayer() {
  backgroundPlayer = platform::media::Player::playerWithPlayerItem(Manager::backgroundAudioItems());
  const KVTrainingVolumeController::Music music = KVTrainingVolumeController::storedMusic();
  const float volume = music.on ? music.level * static_cast<float>(outputVolume()) : 0.0f;
  backgroundPlayer->setVolume(volume);
  backgroundPlayer->play();
  auto weak = weakSelfAs<KVTrainingPlayController>();
  musicEnd_.observe(backgroundPlayer->currentItem(), [weak] {
    if (auto self = weak.lock()) self->backgroundPlayFinished();
  });
}

void KVTrainingPlayController::backgroundPlayFinished() {
  if (!backgroundPlayer) return;
  backgroundPlayer->seekToTime(0);
  backgroundPlayer->play();
}

void KVTrainingPlayController::setupAudioSession() {
  KVSportAudioSession::mixWithOthersMusic();
  KVSportAudioSession::duckOtherMusic();
  KVSportAudioSession::activeAudioSession();
}

void KVTrainingPlayController::observeSystem() {
  auto weak = weakSelfAs<KVTrainingPlayController>();
  auto& center = base::NotificationCenter::defaultCenter();
  applicationObservers_.push_back(center.addObserver(this, platform::ui::kApplicationDidBecomeActiveNotification,
                                                     [weak](const base::Notification&) {
                                                       onMain([weak] {
                                                         if (auto self = weak.lock()) self->handleApplicationBecomeActive();
                                                       });
                                                     }));
  applicationObservers_.push_back(center.addObserver(this, platform::ui::kApplicationDidEnterBackgroundNotification,
                                                     [weak](const base::Notification&) {
                                                       onMain([weak] {
                                                         if (auto self = weak.lock()) self->handleApplicationEnterBackground();
                                                       });
                                                     }));
  auto& session = platform::audio::AudioSystem::device()->sharedSession();
  interruptionObserver_ = session.addInterruptionObserver([weak](platform::audio::InterruptionType) {
    onMain([weak] {
      if (auto self = weak.lock()) self->handleInterruption();
    });
  });
  // Route notices come on the session's own queue: nothing of the screen is
  // touched there.
  routeObserver_ = session.addRouteChangeObserver([weak](const platform::audio::RouteChange& change) {
    const auto reason = static_cast<unsigned>(change.reason);
    platform::mainQueue().async([weak, reason] {
      if (auto self = weak.lock()) self->handleRouteChange(reason);
    });
  });
}

void KVTrainingPlayController::stopObservingSystem() {
  auto& center = base::NotificationCenter::defaultCenter();
  for (const base::ObserverToken& token : applicationObservers_) center.removeObserver(token);
  applicationObservers_.clear();
  auto& session = platform::audio::AudioSystem::device()->sharedSession();
  if (interruptionObserver_ != 0) session.removeInterruptionObserver(interruptionObserver_);
  if (routeObserver_ != 0) session.removeRouteChangeObserver(routeObserver_);
  interruptionObserver_ = routeObserver_ = 0;
}

void KVTrainingPlayController::handleApplicationEnterBackground() {
  pauseTraining();
  KVSportAudioSession::deactiveAudioSession();
}

void KVTrainingPlayController::handleApplicationBecomeActive() {
  setupAudioSession();
  if (showVolume && backgroundPlayer) backgroundPlayer->play();
}

void KVTrainingPlayController::handleInterruption() {
  userControlFactor = true;
  pauseTraining();
}

void KVTrainingPlayController::handleRouteChange(unsigned reason) {
  if (reason == static_cast<unsigned>(platform::audio::RouteChangeReason::OldDeviceUnavailable)) pauseTraining();
}

void KVTrainingPlayController::backButtonAction() {
  pauseTraining();
  auto alert = KVAlertView::initWithTitleMessageDelegateCancelButtonTitleOtherButtonTitles(
      kQuitTitle, "", std::static_pointer_cast<KVAlertViewDelegate>(selfAs<KVTrainingPlayController>()), kQuitCancel,
      {kQuitConfirm});
  // Over the whole screen: inside the video's view the panel and the top bar
  // would cover it.
  alert->showInView(view());
  alert_ = alert;
  showAlertView = true;
}

void KVTrainingPlayController::alertViewClickedButtonAtIndex(KVAlertView& /*alertView*/, long buttonIndex) {
  showAlertView = false;
  if (buttonIndex != 1) {
    restartTraining();
    return;
  }
  // Held through the pop, which releases the screen.
  auto keep = selfAs<KVTrainingPlayController>();
  if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
  platform::ui::Orientation::forceInterfaceOrientation(platform::ui::InterfaceOrientation::portrait);
  KVSportAudioSession::deactiveAudioSession();
  manageUnFinishTrainingData();
  releaseTrainingPlay();
}

void KVTrainingPlayController::manageUnFinishTrainingData() {
  if (!platform::Reachability::sharedManager().isReachable()) {
    saveUnFinishedTrainingData();
    return;
  }
  const base::json id = trainingId(trainingDic);
  // The report outlives the screen: it keeps what it needs.
  (void)KVTrainingCenterNetwork::defaultNetWorkTask()->saveUserTrainigsTrainingIdIsFinishedCompeletion(
      id, false, [id](const base::json& /*reply*/, const std::optional<base::Error>& error) {
        if (error) {
          keepUnfinished(id);
        } else {
          KVTrainingDataManager::shareInstance()->removeSavedTrainingDataTrainingIdKey(
              id, KVTrainingDataManager::kUnUploadUnFinishKey);
        }
      });
}

void KVTrainingPlayController::saveUnFinishedTrainingData() { keepUnfinished(trainingId(trainingDic)); }

void KVTrainingPlayController::removeSavedUnFinishedTrainingData() {
  KVTrainingDataManager::shareInstance()->removeSavedTrainingDataTrainingIdKey(
      trainingId(trainingDic), KVTrainingDataManager::kUnUploadUnFinishKey);
}

void KVTrainingPlayController::releaseTrainingPlay() {
  released_ = true;
  playing = false;
  ++stepGeneration_;
  pendingStep_ = nullptr;
  musicEnd_.stop();
  videoEnd_.stop();
  promptEnd_.stop();
  stopObservingSystem();
  if (timer) timer->invalidate();
  timer.reset();
  if (countDownTimer) countDownTimer->invalidate();
  countDownTimer.reset();
  if (videoStandIn_) videoStandIn_->invalidate();
  videoStandIn_.reset();
  for (auto* player : {&videoPlayer, &audioPlayer, &backgroundPlayer}) {
    if (*player) (*player)->pause();
    player->reset();
  }
  with<platform::ui::ElapsedTimeLabel>(timerLabel, [](platform::ui::ElapsedTimeLabel& v) {
    v.pause();
    v.reset();
  });
}
