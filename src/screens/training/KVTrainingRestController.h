#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/NotificationCenter.h"
#include "platform/media/Player.h"
#include "platform/ui/DisplayLink.h"
#include "platform/ui/Label.h"
#include "screens/training/KVCircleProgress.h"
#include "screens/training/KVTrainingPlayerItemManager.h"
#include "screens/training/detail/TrainingPlayback.h"
#include "ui/navigation/KVBaseViewController.h"

// The landscape rest between two actions: the next action's video looping
// as a preview under "下一个动作：<name>", "休息一下吧" at the start, and the
// rest counted down second by second on a label and an emptying ring.
//
// The label reads the rest time when the page loads and, from the moment it
// has appeared, R − 1 at once, then one less each second down to "Go"; with
// more than 5 s of rest the numbers 5 to 1 are spoken and "休息结束" at
// "Go". One second after the tick that found nothing left (R + 1 s after
// appearing; 1 s after the first tick for a rest of 0 or less) the rest
// ends, as a tap on the page ends it at once: the players stop, the
// completion runs and the page pops, once whichever comes first. In the
// background the countdown and the ring hold; becoming active ticks at once
// and restarts the ring. From the interface file "KVTrainingRestController".
// Main thread.
class KVTrainingRestController : public KVBaseViewController {
 public:
  UI_CONTROLLER_CLASS(KVTrainingRestController, KVBaseViewController)
  static constexpr const char* kNibName = "KVTrainingRestController";
  static constexpr const char* kVideoId = "rest.video";
  static constexpr const char* kNameId = "rest.name";
  static constexpr const char* kCountId = "rest.count";
  static constexpr const char* kRingId = "rest.ring";

  KVTrainingRestController() : KVBaseViewController(kNibName) {}
  ~KVTrainingRestController() override;
  static std::shared_ptr<platform::ui::View> buildLayout();

  // Inputs, set before the push.
  int64_t restTime = 0;
  std::string nextActionVideoName;
  std::string nextActionVideoPath;
  std::function<void()> dismissBlock;
  void restViewDismissCompletion(std::function<void()> completion) { dismissBlock = std::move(completion); }

  void tapRestViewGestureRecognizerAction();
  void playCountDownAudio();

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void viewDidDisappear(bool animated) override;
  void viewDidLayoutSubviews() override;

  std::weak_ptr<platform::ui::Label> videoNameLabel, countLabel;
  std::weak_ptr<platform::ui::View> videoPlayerView;
  std::weak_ptr<KVCircleProgress> circleProgressView;
  KVTrainingPlayerItemManager::Items lastFiveAudios;
  std::shared_ptr<platform::media::Player> videoPlayer, audioPlayer;
  std::shared_ptr<platform::ui::Timer> timer;
  int64_t countDownSecond = 0;

 private:
  void playClip(KVTrainingPlayerItemManager::Item clip);
  void enterBackground();
  void becomeActive();
  void stopObservingApplication();

  std::shared_ptr<platform::media::PlayerLayer> playerLayer_;
  screens::training::detail::ItemEndObserver videoEnd_;
  std::optional<base::ObserverToken> activeObserver_, backgroundObserver_;
  bool ended_ = false;
};
