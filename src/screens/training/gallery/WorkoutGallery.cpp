// Gallery entries of the workout: the player in landscape (the countdown, a
// counted and a timed action under way, paused, the quit question), the
// rest screen at 10 s and 3 s, the volume page on and off, and the finish
// page as shown and as shared.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/Bytes.h"
#include "platform/Dispatch.h"
#include "platform/Preferences.h"
#include "platform/media/PlayerItem.h"
#include "platform/ui/DeviceOrientation.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "screens/training/KVTrainingPlayController.h"
#include "screens/training/KVTrainingRestController.h"
#include "screens/training/KVTrainingShareController.h"
#include "screens/training/KVTrainingVolumeController.h"
#include "screens/training/TrainingScreens.h"
#include "screens/training/gallery/WorkoutGallery.h"
#include "training/KVTrainingActionModel.h"
#include "training/KVTrainingDataManager.h"
#include "training/KVTrainingStatisticsModel.h"
#include "ui/Gallery.h"
#include "ui/Registrations.h"

namespace screens::training {

namespace {

using WindowPtr = std::shared_ptr<platform::ui::Window>;

// An action on the bundle's demonstration movie (12 s, with its first frame)
// and one of the bundle's clips as its voice.
KVTrainingActionModel action(const char* name, uint64_t keepType, int64_t target, int64_t rest) {
  // In the entries below, keepType 1 goes with the counted action, where the target 12 is
  // repetitions, and 0 with the timed ones, where 30 is seconds. The last action of each list has
  // a rest of 0, as nothing follows it.
  return KVTrainingActionModel::initWithTrainingData(
      {{"actionName", name},
       {"actionAudioPath", platform::media::PlayerItem::bundleResourcePath("加油吧", "mp3")},
       {"actionVideoPath", platform::media::PlayerItem::bundleResourcePath("training-demo", "mp4")},
       {"keepType", keepType},
       {"needRepeatCount", target},
       {"nextRestTime", rest}});
}

// The player over a plain screen, as the detail page pushes it; `then` acts
// on it once it plays.
std::shared_ptr<KVTrainingPlayController> player(const WindowPtr& window, std::vector<KVTrainingActionModel> actions,
                                                 std::function<void(KVTrainingPlayController&)> then = {}) {
  // The actions and the summary are set before the push, so the player has its data by the time
  // the navigation shows it.
  auto screen = std::make_shared<KVTrainingPlayController>();
  screen->setTrainingArray(actions);
  screen->setTrainingDic(
      {{"id", 3}, {"trainingName", "全身燃脂"}, {"consumption", 160}, {"cellNumber", "3"}, {"time", "300000"}});
  // A plain screen is the root, so the player has something under it in the stack, as it has when
  // a detail page pushes it.
  auto navigation = ui::showInNavigation(window, std::make_shared<platform::ui::ViewController>());
  navigation->setNavigationBarHidden(true);
  navigation->pushViewController(screen, false);
  // Called straight after the push, without waiting. A callback that needs a later moment
  // schedules it itself, as the paused and the quit entries do through afterSeconds.
  if (then) then(*screen);
  return screen;
}

// Ends what a player entry left running and turns the phone back upright.
void releasePlayers() {
  // Looks through each window whose root is a navigation controller and releases the players found
  // at any depth of its stack, so the entry need not hand its own player over.
  for (const auto& window : platform::ui::Window::windows()) {
    auto navigation = std::dynamic_pointer_cast<platform::ui::NavigationController>(window->rootViewController());
    if (!navigation) continue;
    for (const auto& screen : navigation->viewControllers()) {
      if (auto playing = std::dynamic_pointer_cast<KVTrainingPlayController>(screen)) playing->releaseTrainingPlay();
    }
  }
  // Runs even when no player was found, so the next entry starts in portrait.
  platform::ui::Orientation::forceInterfaceOrientation(platform::ui::InterfaceOrientation::portrait);
}

// Shared by the player entries, which differ in their name, state text, instants, actions and an
// optional callback. Nothing is built here: the gallery gets a build function to call when it
// shows the entry.
ui::GalleryEntry playerEntry(const char* name, const char* state, std::vector<double> instants,
                             std::vector<KVTrainingActionModel> actions,
                             std::function<void(KVTrainingPlayController&)> then = {}) {
  ui::GalleryEntry entry;
  entry.name = name;
  entry.screen = "training-player";
  entry.state = state;
  entry.instants = std::move(instants);
  // The lambda owns the actions and the callback, because it runs after this function has
  // returned. It hands player() copies, so it can build the entry more than once.
  entry.build = [actions = std::move(actions), then = std::move(then)](const WindowPtr& window) {
    return std::static_pointer_cast<void>(player(window, actions, then));
  };
  entry.tearDown = &releasePlayers;
  return entry;
}

// After `seconds`, runs `act` on the player if it is still there.
void afterSeconds(KVTrainingPlayController& screen, double seconds,
                  std::function<void(KVTrainingPlayController&)> act) {
  // A weak reference keeps the delayed call from holding the player alive; once the player is
  // gone, the call does nothing.
  std::weak_ptr<KVTrainingPlayController> weak = screen.weakSelfAs<KVTrainingPlayController>();
  platform::mainQueue().after(seconds, [weak, act = std::move(act)] {
    if (auto shown = weak.lock()) act(*shown);
  });
}

ui::GalleryEntry restEntry() {
  ui::GalleryEntry entry;
  entry.name = "training-rest";
  entry.screen = "training-rest";
  entry.state = "a rest of 13 s with 10 s and then 3 s left";
  // With a rest of 13 s, 9.5 s remain at the instant 3.5 and 2.5 s at 10.5. The half seconds put
  // each picture between two ticks, where the count reads 10 and 3, so a small delay does not
  // change it.
  entry.instants = {3.5, 10.5};
  entry.build = [](const WindowPtr& window) -> std::shared_ptr<void> {
    // The player has turned the phone when a rest comes.
    platform::ui::Orientation::forceInterfaceOrientation(platform::ui::InterfaceOrientation::landscapeRight);
    auto rest = std::make_shared<KVTrainingRestController>();
    // The fields are filled before the push, in the way WorkoutBreaks::restScreen fills them
    // before its caller shows the screen.
    rest->restTime = 13;
    rest->nextActionVideoName = "深蹲";
    rest->nextActionVideoPath = platform::media::PlayerItem::bundleResourcePath("training-demo", "mp4");
    auto navigation = ui::showInNavigation(window, std::make_shared<platform::ui::ViewController>());
    navigation->pushViewController(rest, false);
    return rest;
  };
  // The build turned the phone to landscape by itself, so this entry must turn it back;
  // releasePlayers is not used here.
  entry.tearDown = [] {
    platform::ui::Orientation::forceInterfaceOrientation(platform::ui::InterfaceOrientation::portrait);
  };
  return entry;
}

// The page takes its state from the standard preferences, so the entry differs only in the value
// stored under the enable key.
ui::GalleryEntry volumeEntry(const char* name, const char* state, bool on) {
  ui::GalleryEntry entry;
  entry.name = name;
  entry.screen = "training-volume";
  entry.state = state;
  entry.build = [on](const WindowPtr& window) -> std::shared_ptr<void> {
    // Written before the page is made, so the wanted state is in place whenever the page first
    // reads it.
    platform::Preferences& standard = platform::Preferences::standard();
    (void)standard.setObjectsForKeys({{KVTrainingVolumeController::kSettingKey, true},
                                      {KVTrainingVolumeController::kEnableKey, on},
                                      {KVTrainingVolumeController::kVolumeKey, 0.4}});
    auto page = std::make_shared<KVTrainingVolumeController>();
    (void)ui::showInNavigation(window, page);
    return page;
  };
  entry.tearDown = [] {
    platform::Preferences& standard = platform::Preferences::standard();
    // Removes the same three keys the build wrote, so the forced volume settings do not reach the
    // entries after it.
    for (const char* key : {KVTrainingVolumeController::kSettingKey, KVTrainingVolumeController::kEnableKey,
                            KVTrainingVolumeController::kVolumeKey}) {
      (void)standard.removeObjectForKey(key);
    }
  };
  return entry;
}

// Lays the page's share picture over the window, as the share shows it.
void coverWithSharePicture(const std::shared_ptr<KVTrainingShareController>& page, const WindowPtr& window) {
  // The picture is asked for through a callback that may run after the page has gone; a weak
  // reference lets it answer with no picture then, and does not keep the page alive.
  std::weak_ptr<KVTrainingShareController> weakPage = page;
  ui::coverWithPicture(window, [weakPage]() -> std::optional<base::Bytes> {
    auto shown = weakPage.lock();
    if (!shown) return std::nullopt;
    return shown->kvShareButtonViewContentImageWithImageData();
  });
}

// Both finish entries build the same page with the same data; `shared` only adds the share picture
// on top.
ui::GalleryEntry finishEntry(const char* name, const char* state, bool shared) {
  ui::GalleryEntry entry;
  entry.name = name;
  entry.screen = "training-finish";
  entry.state = state;
  entry.opensOnDataWorld = true;
  entry.instants = {3};
  entry.build = [shared](const WindowPtr& window) -> std::shared_ptr<void> {
    // The total so far is set here: an earlier finish page of the run reported its training and fetched a new one.
    KVTrainingStatisticsModel before;
    // Stored before the page exists, so the total it starts from is 1200 whatever the entries
    // before it left behind.
    before.accumulationConsumption = 1200;
    (void)KVTrainingDataManager::shareInstance()->saveTrainingDataKey(before, KVTrainingDataManager::kStatisticsKey);
    auto page = std::make_shared<KVTrainingShareController>();
    page->trainingDic = {
        {"id", 3}, {"trainingName", "全身燃脂"}, {"consumption", 160}, {"cellNumber", "8"}, {"time", "290000"}};
    auto root = std::make_shared<platform::ui::ViewController>();
    // The root goes into the window first, since the finish page is presented over it, as
    // showFinish presents it over the player.
    window->setRootViewController(root);
    root->presentViewController(page, false);
    // Comes after the presentation, so the picture lies over a window that already shows the page.
    if (shared) coverWithSharePicture(page, window);
    return page;
  };
  return entry;
}

}  // namespace

// Registers the entries one by one: the result of each add goes through keep(), and status() gives
// the caller one result for the whole chain. Here the instants are matched to the action lists, so
// a change to an action's target or rest can move what a picture shows.
base::Status addWorkoutGalleryEntries(ui::Gallery& gallery) {
  // Opens with a timed action, so the countdown, timed, paused and quit entries can all use this
  // list.
  const std::vector<KVTrainingActionModel> workout = {action("开合跳", 0, 30, 15), action("深蹲", 1, 12, 15),
                                                      action("平板支撑", 0, 30, 0)};
  // Puts the counted action first, so its second repetition comes without sitting through a timed
  // action and a rest.
  const std::vector<KVTrainingActionModel> counted = {action("深蹲", 1, 12, 15), action("开合跳", 0, 30, 0)};
  return ui::Registrations()
      .keep(
          gallery.add(playerEntry("training-player-countdown", "the countdown before the first action", {7}, workout)))
      .keep(
          gallery.add(playerEntry("training-player-counted", "a counted action, its second repetition", {22}, counted)))
      .keep(gallery.add(playerEntry("training-player-timed", "a timed action with 21 s left", {17.5}, workout)))
      .keep(gallery.add(playerEntry("training-player-paused", "paused by a tap: the panel", {14}, workout,
                                    [](KVTrainingPlayController& screen) {
                                      // The tap comes at 12 s and the picture at 14 s, which
                                      // leaves the panel 2 s to appear.
                                      afterSeconds(screen, 12,
                                                   [](KVTrainingPlayController& s) { s.tapOnPlayerView(); });
                                    })))
      .keep(gallery.add(playerEntry("training-player-quit", "the quit question", {4}, workout,
                                    [](KVTrainingPlayController& screen) {
                                      // The back button is pressed at 3 s, a second before the
                                      // picture at 4 s, so the question is up by then.
                                      afterSeconds(screen, 3,
                                                   [](KVTrainingPlayController& s) { s.backButtonAction(); });
                                    })))
      .keep(gallery.add(restEntry()))
      .keep(gallery.add(volumeEntry("training-volume-on", "the music on at 0.4", true)))
      .keep(gallery.add(volumeEntry("training-volume-off", "the music off: the slider disabled", false)))
      .keep(gallery.add(finishEntry("training-finish", "as shown", false)))
      .keep(gallery.add(finishEntry("training-finish-shared", "the shared picture with its QR code", true)))
      .status();
}

}  // namespace screens::training
