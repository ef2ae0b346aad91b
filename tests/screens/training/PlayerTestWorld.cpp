/*
 * Builds a workout from generated media, pushes the real player onto a navigation stack and reads
 * back what it played on the world's clock. `open` takes two baselines just before the push, the
 * number of items played so far and the clock's reading; `heard`, `elapsed` and `at` measure from
 * them, so their results are relative to the player only once `open` has run. Taps go through the
 * world's driver and settle the screen before they return, so a check can follow a tap directly.
 */
#include "PlayerTestWorld.h"

#include <filesystem>
#include <fstream>

#include "mediaclips/MediaClips.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/media/Player.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NibRegistry.h"
#include "sport/KVSportAudioSession.h"
#include "support/ui/UiDriver.h"

namespace trainingscreens {

namespace {

std::string stem(const std::string& path) { return std::filesystem::path(path).stem().string(); }

}  // namespace

void PlayerTest::SetUp() {
  // Set before the base SetUp, which builds the world from these options; a later change would not
  // reach it.
  worldOptions.profile = platform::ui::DeviceProfile::phone4Point7Inch();
  TrainingScreenTest::SetUp();
  audio = platform::audio::SimulatedAudioSystem::create();
  platform::audio::AudioSystem::install(audio);
  KVSportAudioSession::resetActivationFlag();
  const std::string folder = platform::Files::root() + "/workout";
  std::filesystem::create_directories(folder);
  // Five numbered pairs of clips: `workout` wraps its numbering at five and relies on each of them
  // being there.
  for (int i = 1; i <= 5; ++i) {
    // The stream is a temporary, so the file is flushed and closed at the end of the statement,
    // before a player can open it.
    std::ofstream(folder + "/a" + std::to_string(i) + ".mp3", std::ios::binary)
        << mediaclips::silentMpegAudio(kVoiceSeconds);
    mediaclips::MovieShape shape;
    shape.seconds = kVideoSeconds;
    std::ofstream(folder + "/v" + std::to_string(i) + ".mp4", std::ios::binary) << mediaclips::movie(shape);
  }
}

// Takes things down from the player outwards: it is released and its references dropped while the
// world still stands, `settle` lets what they left queued run, and only then does the base destroy
// the world. The simulated audio goes last, so it is installed until all that is gone. `player` is
// null when a test never opened one.
void PlayerTest::TearDown() {
  if (player) player->releaseTrainingPlay();
  player.reset();
  navigation.reset();
  centre.reset();
  settle();
  TrainingScreenTest::TearDown();
  platform::audio::AudioSystem::install(nullptr);
  KVSportAudioSession::resetActivationFlag();
}

std::vector<KVTrainingActionModel> PlayerTest::workout(const std::vector<ActionSpec>& specs) {
  const std::string folder = platform::Files::root() + "/workout/";
  std::vector<KVTrainingActionModel> actions;
  int n = 0;
  for (const ActionSpec& spec : specs) {
    // Numbers run from 1 to 5 and start again: seven actions get 1, 2, 3, 4, 5, 1, 2. From the
    // sixth on, a clip's name alone no longer tells which action it belongs to.
    const std::string number = std::to_string(n++ % 5 + 1);
    actions.push_back(KVTrainingActionModel::initWithTrainingData({{"actionName", spec.name},
                                                                   {"actionAudioPath", folder + "a" + number + ".mp3"},
                                                                   {"actionVideoPath", folder + "v" + number + ".mp4"},
                                                                   {"keepType", spec.keepType},
                                                                   {"needRepeatCount", spec.target},
                                                                   {"nextRestTime", spec.rest}}));
  }
  return actions;
}

// A failed ASSERT here returns from `open` only, and the test that called it carries on with
// whatever `player` then holds.
void PlayerTest::open(const std::vector<ActionSpec>& specs) {
  auto made = platform::ui::ClassRegistry::shared().makeController(KVTrainingPlayScreen::kClassName);
  ASSERT_TRUE(made.ok());
  // Null when a recorder has taken the player's class name through `openedInPlaceOf`, as that is
  // no KVTrainingPlayController.
  player = std::dynamic_pointer_cast<KVTrainingPlayController>(made.value());
  ASSERT_TRUE(player);
  player->setTrainingArray(workout(specs));
  player->setTrainingDic({{"id", 7},
                          {"trainingName", "晨练"},
                          {"consumption", 120},
                          {"cellNumber", std::to_string(specs.size())},
                          {"time", "600000"}});
  centre = std::make_shared<CentreInPlace>();
  navigation = world->showInNavigation(centre);
  // A plain screen between the two makes the stack centre, plain screen, player, so going back to
  // the centre differs from popping a single screen.
  navigation->pushViewController(std::make_shared<KVBaseViewController>(), false);
  world->settle();
  // Taken after the stack below has settled and right before the push, so what played or passed
  // earlier counts for nothing.
  playedBefore = platform::media::Player::playedItems().size();
  openedAt = platform::Clock::current().monotonicSeconds();
  navigation->pushViewController(player, false);
  world->settle();
}

std::vector<Heard> PlayerTest::heard() const {
  std::vector<Heard> out;
  const auto played = platform::media::Player::playedItems();
  for (size_t i = playedBefore; i < played.size(); ++i) {
    const auto& item = played[i];
    // Videos go by their flag and the music by its file name, which leaves voice clips and bundle
    // clips in the order played.
    if (item.hasVideo || stem(item.source) == "背景音乐") continue;
    // With `openedAt` 12.0, an item played at 13.5 is reported at 1.5.
    out.push_back({item.at - openedAt, stem(item.source), item.volume});
  }
  return out;
}

std::vector<std::string> PlayerTest::heardNames() const { return heardSince(0); }

// The index counts in the filtered list of `heard`, not among all played items. With five clips
// heard, 3 gives the last two; an index past the end gives an empty list.
std::vector<std::string> PlayerTest::heardSince(size_t first) const {
  std::vector<std::string> names;
  const auto all = heard();
  for (size_t i = first; i < all.size(); ++i) names.push_back(all[i].name);
  return names;
}

double PlayerTest::clip(const std::string& name) {
  return KVTrainingPlayerItemManager::audioItemWithName(name)->duration();
}

double PlayerTest::elapsed() const { return platform::Clock::current().monotonicSeconds() - openedAt; }

// Advances only by what is left: at(10) with 4 seconds elapsed moves 6. A moment already past does
// nothing, so calls within a test go in rising order.
void PlayerTest::at(double seconds) {
  const double wait = seconds - elapsed();
  if (wait > 0) world->advance(wait);
}

std::string PlayerTest::ringLabel() const {
  auto label = player->circleProgressLabel.lock();
  return label ? label->text() : "";
}

void PlayerTest::tap(const std::shared_ptr<platform::ui::View>& view) {
  ASSERT_TRUE(world->driver().tap(view));
  world->settle();
}

void PlayerTest::pauseByTap() { tap(player->videoPlayerView.lock()); }

void PlayerTest::resumeByButton() { tap(player->playButton.lock()); }

void PlayerTest::skipNext() {
  // The skip buttons are on the panel that a pause brings up. When the player is already paused,
  // the tap on the video is left out.
  if (player->isPlaying()) pauseByTap();
  tap(player->nextButton.lock());
}

void PlayerTest::skipPrevious() {
  if (player->isPlaying()) pauseByTap();
  tap(player->preButton.lock());
}

}  // namespace trainingscreens
