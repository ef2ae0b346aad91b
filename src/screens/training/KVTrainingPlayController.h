#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/Json.h"
#include "base/NotificationCenter.h"
#include "platform/media/Player.h"
#include "platform/ui/Button.h"
#include "platform/ui/DisplayLink.h"
#include "platform/ui/ElapsedTimeLabel.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "screens/training/KVCircleProgress.h"
#include "screens/training/KVLineProgress.h"
#include "screens/training/KVTrainingPlayerItemManager.h"
#include "screens/training/KVTrainingScreenInputs.h"
#include "screens/training/KVTrainingVolumeController.h"
#include "screens/training/detail/PlayerSystemEvents.h"
#include "screens/training/detail/PlayerView.h"
#include "screens/training/detail/TrainingPlayback.h"
#include "screens/training/detail/WorkoutBreaks.h"
#include "screens/training/detail/WorkoutSteps.h"
#include "training/KVTrainingActionModel.h"
#include "ui/dialogs/KVAlertView.h"
#include "ui/navigation/KVBaseViewController.h"

// The landscape workout player: the current action's video in a loop, the
// prompts one after another on one player at twice the output volume
// (opening, each action's introduction, 3-2-1-go, then the repetitions of a
// counted action as its video loops, or a tick a second of a timed action
// with the last seconds spoken), the music under it all, the action's ring
// and the workout's bar, the rest screen between actions and the finish page
// after the last.
//
// States (trainingStatus): 0 opening, 1 introduction, 2 countdown, 3 timed
// exercise, 4 counted exercise, 5 action done, 6 finished. Pauses stop the
// players, the timers' firings and the elapsed time, and leave the state as
// it is. Each step that comes a second after another (the first
// introduction, the introduction after the half-way notice, the rest screen,
// the next action or the finish) runs then if the workout plays; one that
// found it paused runs when it resumes, so a workout never sticks. A skip
// prepares another action from any state but 5 and discards the countdown.
// A prompt clip that cannot be played counts as ended at once; a counted
// action whose video cannot be played counts a repetition a second.
//
// The user pauses with the play button or a tap on the video (not while the
// quit question shows), skips with the panel's buttons, sets the music on
// the volume page (which pauses the workout but not the music, and resumes
// it when closed unless the user or an interruption had paused it), and
// quits through a question; a quit training is reported to the server, or
// kept once in the unfinished list when that fails or there is no network.
// Interruptions (their beginning and their end), headphones unplugged and
// the background pause it; audio notices, from whatever thread, act on the
// main thread. The music plays at its level times the output volume (the
// volume page's stored settings; at 0 when switched off, still playing) and
// loops. Everything else runs on the main thread: the players exist before
// the main thread uses them.
//
// Bad input: an empty list of actions pops the screen; a target below 1 is
// taken as 1, a negative rest as none, each with a console line; bar
// separators that have no room (too many actions) are left out.
// From the interface file "KVTrainingPlayController". Main thread.
//
// The controller runs the workout's states with its players and timers and
// answers the user; the player's view (detail/PlayerView) is built and shows
// what it is told, the steps a second later wait in detail/WorkoutSteps, the
// rest screen, the quit question and the finish page come from
// detail/WorkoutBreaks, and the system's notices from
// detail/PlayerSystemEvents.
class KVTrainingPlayController : public KVBaseViewController,
                                 public KVTrainingPlayScreen,
                                 public KVTrainingVolumeControllerDelegate,
                                 public KVAlertViewDelegate {
 public:
  UI_CONTROLLER_CLASS(KVTrainingPlayController, KVBaseViewController)
  using Items = KVTrainingPlayerItemManager::Items;
  using PlayerView = screens::training::detail::PlayerView;
  using Breaks = screens::training::detail::WorkoutBreaks;
  static constexpr const char* kNibName = "KVTrainingPlayController";
  static constexpr const char* kCenterClassName = Breaks::kCenterClassName;
  static constexpr const char* kQuitTitle = Breaks::kQuitTitle;
  static constexpr const char* kQuitCancel = Breaks::kQuitCancel;
  static constexpr const char* kQuitConfirm = Breaks::kQuitConfirm;
  static constexpr const char* kPlayImage = PlayerView::kPlayImage;
  static constexpr double kStepDelay = screens::training::detail::WorkoutSteps::kStepDelay;
  static constexpr double kPanelAnimation = PlayerView::kPanelAnimation;
  // Identifiers of the interface file's views.
  static constexpr const char* kVideoId = PlayerView::kVideoId;
  static constexpr const char* kTopId = PlayerView::kTopId;
  static constexpr const char* kToggleId = PlayerView::kToggleId;
  static constexpr const char* kImageId = PlayerView::kImageId;
  static constexpr const char* kPreId = PlayerView::kPreId;
  static constexpr const char* kNextId = PlayerView::kNextId;
  static constexpr const char* kPlayId = PlayerView::kPlayId;
  static constexpr const char* kNameId = PlayerView::kNameId;
  static constexpr const char* kLineLabelId = PlayerView::kLineLabelId;
  static constexpr const char* kCircleLabelId = PlayerView::kCircleLabelId;
  static constexpr const char* kTimerId = PlayerView::kTimerId;
  static constexpr const char* kLineId = PlayerView::kLineId;
  static constexpr const char* kCircleId = PlayerView::kCircleId;
  static constexpr const char* kBackId = PlayerView::kBackId;
  static constexpr const char* kVolumeId = PlayerView::kVolumeId;
  static constexpr const char* kSeparatorId = PlayerView::kSeparatorId;

  enum Status : uint64_t { opening = 0, introduction, countdown, timed, counted, actionDone, finished };

  KVTrainingPlayController() : KVBaseViewController(kNibName) {}
  ~KVTrainingPlayController() override;
  static std::shared_ptr<platform::ui::View> buildLayout();

  void setTrainingArray(const std::vector<KVTrainingActionModel>& actions) override { trainingArray = actions; }
  void setTrainingDic(const base::json& summary) override { trainingDic = summary; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void viewDidLayoutSubviews() override;

  // --- the workout
  void configActionInfoWithIndex(int64_t index);
  void playNextAudioItem();
  void oneAudioFinished();
  void startActionTraining();
  void showCountNumberWithValue(int64_t value);
  void showTrainingProgressWithCurrentTrainingCount(int64_t count);
  void showRestView();
  void doToggleAction();
  void completeTraining();
  // The bar's value after `count` of the current action, in single precision.
  static float workoutProgress(int64_t count, int64_t need, int64_t index, int64_t total);
  // The player view's, see there.
  static std::vector<double> separatorPositions(size_t actions, double length) {
    return PlayerView::separatorPositions(actions, length);
  }
  // Whether the half-way notice comes before the action at `index`.
  static bool isHalfWay(int64_t index, size_t actions);

  // --- the user and the system
  void backButtonAction();
  void volumeButtonAction();
  void togglePreVideoButtonAction();
  void toggleNextVideoButtonAction();
  void playButtonAction();
  void tapOnPlayerView();
  void pauseTraining();
  void restartTraining();
  void pausePlayer();
  void startPlayer();
  void configToggleButton();
  void setupAudioSession();
  void setupBackgroundPlayer();
  void releaseTrainingPlay();
  void manageUnFinishTrainingData();
  void saveUnFinishedTrainingData();
  void removeSavedUnFinishedTrainingData();
  void handleApplicationBecomeActive();
  void handleApplicationEnterBackground();
  void handleInterruption();
  void handleRouteChange(unsigned reason);
  void backgroundPlayFinished();

  void volumeEnableValue(bool enabled, double value) override;
  void volumeVaule(double value) override;
  void volumePopFinished() override;
  void alertViewClickedButtonAtIndex(KVAlertView& alertView, long buttonIndex) override;

  // --- inputs and state (the names are the system's)
  std::vector<KVTrainingActionModel> trainingArray;
  base::json trainingDic;
  std::weak_ptr<platform::ui::View> videoPlayerView, topView, toggleView;
  std::weak_ptr<platform::ui::ImageView> actionImageView;
  std::weak_ptr<platform::ui::Button> preButton, nextButton, playButton;
  std::weak_ptr<platform::ui::Label> actionNameLabel, lineProgressLabel, circleProgressLabel;
  std::weak_ptr<platform::ui::ElapsedTimeLabel> timerLabel;
  std::weak_ptr<KVLineProgress> lineProgress;
  std::weak_ptr<KVCircleProgress> circleProgress;
  std::vector<std::string> actionVideoPaths;
  Items currentAudioItems;
  std::shared_ptr<platform::media::Player> videoPlayer, audioPlayer, backgroundPlayer;
  std::shared_ptr<platform::ui::Timer> timer;
  int64_t currentActionIndex = 0;
  int64_t currentAudioIndex = 0;
  int64_t trainingCount = 0;
  int64_t needTrainingCount = 0;
  uint64_t trainingStatus = opening;
  uint64_t actionKeepType = 0;
  bool playing = false;
  bool showVolume = false;
  bool showAlertView = false;
  bool userControlFactor = false;
  std::shared_ptr<platform::ui::Timer> countDownTimer;

  bool isPlaying() const { return playing; }
  bool isShowVolume() const { return showVolume; }
  bool isShowAlertView() const { return showAlertView; }
  bool isUserControlFactor() const { return userControlFactor; }
  // The quit question while it shows.
  std::shared_ptr<KVAlertView> quitAlert() const { return alert_.lock(); }
  // Whether a step a second after another waits for the workout to resume.
  bool hasPendingStep() const { return steps_.hasPending(); }

 private:
  const KVTrainingActionModel& currentAction() const;
  bool isFirstAction() const;
  bool isLastAction() const;
  // The landscape orientation the screen forces: landscape left of the
  // interface when the phone is held landscape right, else landscape right.
  platform::ui::InterfaceOrientation landscapeOrientation() const;
  void setQueue(Items items);
  void playSingleClip(KVTrainingPlayerItemManager::Item clip);
  // Puts `clip` on the prompt player and plays it; a failed clip before it
  // no longer counts as ended.
  void playPrompt(KVTrainingPlayerItemManager::Item clip);
  void observePromptEnd();
  void observeVideoEnd();
  void restartVideoLoop();
  void videoFinished();
  void countDownTick();
  void timedTick();
  void startIntroduction();
  void showPlace();
  void observeSystem();
  void setMusicVolume(double level);

  // Made with the outlets in viewDidLoad.
  std::optional<PlayerView> playerView_;
  screens::training::detail::WorkoutSteps steps_;
  screens::training::detail::PlayerSystemEvents events_;
  std::shared_ptr<platform::media::PlayerLayer> playerLayer_;
  screens::training::detail::ItemEndObserver videoEnd_, promptEnd_, musicEnd_;
  // Counts a repetition a second while a counted action's video cannot play.
  std::shared_ptr<platform::ui::Timer> videoStandIn_;
  std::weak_ptr<KVAlertView> alert_;
  uint64_t promptGeneration_ = 0;  // bumped whenever the prompt player's item changes
  bool released_ = false;
};
