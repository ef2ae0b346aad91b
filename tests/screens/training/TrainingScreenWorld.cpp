/*
 * Gives each test a signed-in cloud, a screen world with the training screens registered and a
 * network on Wi-Fi, and can put recorders in place of the screens that get opened. The cloud comes
 * up before the world and goes down after it. `settle` is the common way to let queued work and
 * timed fades finish, and both the network change and the teardown end up in it.
 */
#include "TrainingScreenWorld.h"

#include "platform/Dispatch.h"
#include "platform/Reachability.h"
#include "platform/ui/NibRegistry.h"
#include "screens/training/TrainingScreens.h"
#include "ui/hud/ZRProgressHUD.h"

namespace trainingscreens {

namespace {

// Each call of the maker builds a new recorder, so two openings of one screen never share what
// they were given.
template <class T>
platform::ui::ClassRegistry::Maker recorder() {
  return [] { return std::static_pointer_cast<platform::ui::ViewController>(std::make_shared<T>()); };
}

}  // namespace

void TrainingScreenTest::SetUp() {
  TrainingCloudTest::SetUp();
  world.emplace(worldOptions);
  ASSERT_TRUE(screens::training::registerTrainingScreens().ok());
  network(platform::Reachability::kStatusReachableViaWiFi);
}

void TrainingScreenTest::TearDown() {
  // The progress HUD is a shared object that outlives the world, so it is cleared while there is
  // still a world to settle it in.
  ZRProgressHUD::sharedView()->clearAll();
  settle();
  world.reset();
  TrainingCloudTest::TearDown();
}

void TrainingScreenTest::openedInPlaceOf(const std::vector<std::string>& classNames) {
  auto& classes = platform::ui::ClassRegistry::shared();
  for (const std::string& name : classNames) {
    platform::ui::ClassRegistry::Maker maker;
    if (name == KVTrainingDetailScreen::kClassName) maker = recorder<OpenedDetail>();
    if (name == KVHotTopicsScreen::kClassName) maker = recorder<OpenedTopic>();
    if (name == KVMyTrainingScreen::kClassName) maker = recorder<OpenedMyTrainings>();
    if (name == KVTrainingPlayScreen::kClassName) maker = recorder<OpenedPlayer>();
    if (name == KVTrainingMovementScreen::kClassName) maker = recorder<OpenedMovement>();
    // Names without a typed recorder get a plain one that only answers the name. The name is
    // captured by value because the maker outlives the loop.
    if (!maker) {
      maker = [name] {
        return std::static_pointer_cast<platform::ui::ViewController>(std::make_shared<OpenedScreen>(name));
      };
    }
    // Replacing and registering are separate calls, so the registry is asked first which one
    // applies.
    ASSERT_TRUE((classes.hasClass(name) ? classes.replaceClass(name, maker) : classes.registerClass(name, maker)).ok())
        << name;
  }
}

void TrainingScreenTest::network(int status) {
  auto& reachability = platform::Reachability::sharedManager();
  reachability.setStatus(status);
  reachability.startMonitoring();
  settle();
}

void TrainingScreenTest::settle() {
  platform::runUntilIdle();
  // Without a world only the dispatch queue is drained.
  if (!world) return;
  world->settle();
  // The progress HUD fades out over a quarter of a second.
  world->advance(0.5);
}

std::string TrainingScreenTest::hudText() {
  auto hud = ZRProgressHUD::sharedView();
  const auto& label = hud->existingStatusLabel();
  // The label can exist while the HUD is off screen, so the superview decides whether its text
  // counts.
  if (!label || !hud->superview()) return "";
  return label->text();
}

}  // namespace trainingscreens
