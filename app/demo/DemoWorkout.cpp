/*
 * Runs one guided workout on a real player screen and tells it in the story: the clips as they
 * were heard, the time taken and the finish reported to the cloud. The step writes its own small
 * media files, pushes the player into a window of its own and polls until a finish page is
 * presented. Counts and a start time taken before the push then separate this workout's clips and
 * report from earlier ones. Screens are touched only on the main queue, while the waiting is done
 * on the calling thread.
 */
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "DemoSteps.h"
#include "DemoWindow.h"
#include "base/Format.h"
#include "devcloud/DevCloud.h"
#include "devworld/Development.h"
#include "foundation/KVLogger.h"
#include "foundation/KVUserInfo.h"
#include "mediaclips/MediaClips.h"
#include "platform/Clock.h"
#include "platform/Dispatch.h"
#include "platform/Files.h"
#include "platform/Sync.h"
#include "platform/audio/SimulatedAudio.h"
#include "platform/media/Player.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NibRegistry.h"
#include "platform/ui/Window.h"
#include "screens/training/KVTrainingPlayController.h"
#include "training/KVTrainingActionModel.h"
#include "ui/navigation/OpenScreen.h"

namespace demo {
namespace {

// The demo runs on the real clock: short clips and a one-second movie keep
// the workout to about forty seconds.
constexpr double kVoiceSeconds = 0.5;
constexpr double kMovieSeconds = 1;
constexpr double kWorkoutLimitSeconds = 120;
// Goes both into the player's training data and into the report path that is watched, so the two
// stay in step.
constexpr int64_t kTrainingId = 3;
// Compared with std::string::size(), which counts bytes: a Chinese character in UTF-8 takes three
// of them, so 秒表 counts as 6.
constexpr size_t kStoryLineBytes = 138;

std::string stem(const std::string& path) { return std::filesystem::path(path).stem().string(); }

// Counted (two repetitions), timed with a rest, timed: on media of its own.
std::vector<KVTrainingActionModel> workout(const std::string& folder) {
  std::filesystem::create_directories(folder);
  mediaclips::MovieShape movie;
  movie.seconds = kMovieSeconds;
  // The target is read by keepType: 2 repetitions in the first row, 3 seconds in the other two.
  // The heading in runWorkout repeats these numbers as text and has to change with them.
  const struct {
    const char* name;
    uint64_t keepType;
    int64_t target;
    int64_t rest;
  } actions[] = {{"深蹲", 1, 2, 0}, {"开合跳", 0, 3, 3}, {"平板支撑", 0, 3, 0}};
  std::vector<KVTrainingActionModel> list;
  int n = 0;
  for (const auto& a : actions) {
    const std::string number = std::to_string(++n);
    const std::string voice = folder + "/voice" + number + ".mp3";
    const std::string video = folder + "/movie" + number + ".mp4";
    // The temporary stream closes at the end of the statement, so the file is complete before its
    // path goes into the model.
    std::ofstream(voice, std::ios::binary) << mediaclips::silentMpegAudio(kVoiceSeconds);
    std::ofstream(video, std::ios::binary) << mediaclips::movie(movie);
    list.push_back(KVTrainingActionModel::initWithTrainingData({{"actionName", a.name},
                                                                {"actionAudioPath", voice},
                                                                {"actionVideoPath", video},
                                                                {"keepType", a.keepType},
                                                                {"needRepeatCount", a.target},
                                                                {"nextRestTime", a.rest}}));
  }
  return list;
}

// The clips heard, "12.3 name", after `heading` and on lines of their own,
// each short enough for the story; a clip repeated at once ("17.8 秒表 x3",
// the stopwatch's seconds) is told once with its count.
std::vector<std::string> clipLines(const std::string& heading,
                                   const std::vector<platform::media::Player::PlayedItem>& played, size_t from,
                                   double origin) {
  // Each entry keeps the time of the first clip in its run; later repeats only raise the count.
  std::vector<std::pair<std::string, int>> clips;  // "12.3 name", times in a row
  std::string last;
  for (size_t i = from; i < played.size(); ++i) {
    // Movies and the background music are passed over without touching `last`, so a movie starting
    // between two equal clips does not split their run.
    if (played[i].hasVideo || stem(played[i].source) == "背景音乐") continue;
    const std::string name = stem(played[i].source);
    if (name == last && !clips.empty()) {
      ++clips.back().second;
      continue;
    }
    last = name;
    clips.emplace_back(base::stringWithFormat("%.1f %@", played[i].at - origin, name), 1);
  }
  std::vector<std::string> lines;
  std::string line = heading;
  for (const auto& [clip, times] : clips) {
    const std::string told = times > 1 ? clip + base::stringWithFormat(" x%d", times) : clip;
    // The 2 is for the separator. An 82-byte heading leaves room for a first clip of up to 54
    // bytes: 82 + 54 + 2 is exactly 138 and still fits.
    if (line.size() + told.size() + 2 > kStoryLineBytes) {
      lines.push_back(line + ",");
      line = " ";
    }
    // No comma follows the heading's colon or the lone blank that opens a continuation line, so a
    // heading has to end in a colon.
    line += (line.back() == ':' || line == " " ? " " : ", ") + told;
  }
  // Pushed even when no clip was heard, so the result is never empty and the caller may use
  // back().
  lines.push_back(line);
  return lines;
}

}  // namespace

// Must be called off the main thread: it blocks on main-queue work and sleeps between polls.
bool runWorkout(Stage& stage) {
  auto audio = std::dynamic_pointer_cast<platform::audio::SimulatedAudioSystem>(platform::audio::AudioSystem::device());
  const auto actions = workout(platform::Files::root() + "/demo-workout");
  const devcloud::DevCloud& cloud = stage.development.cloud();
  const std::string report =
      "/users/" + KVUserInfo::defaultUserInfo()->getUserId() + "/trainings/" + std::to_string(kTrainingId);
  const auto requests = cloud.requests();
  // Earlier reports to the same path stay in the request list, so a new one is recognised by the
  // count rising above this.
  const size_t reportsBefore =
      std::count_if(requests.begin(), requests.end(), [&](const devcloud::Request& r) { return r.path == report; });
  StepWindow steps;
  std::shared_ptr<KVTrainingPlayController> player;
  size_t playedBefore = 0;
  size_t finishBefore = 0;
  double origin = 0;
  platform::mainQueue().sync([&] {
    if (audio) finishBefore = audio->startedItems().size();
    steps.open();
    player =
        std::dynamic_pointer_cast<KVTrainingPlayController>(ui::makeScreen(KVTrainingPlayScreen::kClassName, "demo"));
    if (!player) return;
    player->setTrainingArray(actions);
    player->setTrainingDic({{"id", kTrainingId},
                            {"trainingName", "全身燃脂"},
                            {"consumption", 160},
                            {"cellNumber", "3"},
                            {"time", "300000"}});
    // Both marks are taken before the push, so clips started while the screen opens are included
    // and their times count from zero.
    playedBefore = platform::media::Player::playedItems().size();
    origin = platform::Clock::current().monotonicSeconds();
    steps.navigation->pushViewController(player, false);
  });
  if (!player) {
    stage.story.say("Workout: the player is not registered");
    return false;
  }
  platform::Event clock;  // never set: waits on the clock
  bool finished = false;
  double took = 0;
  for (double waited = 0; waited < kWorkoutLimitSeconds && !finished; waited += 0.5) {
    clock.waitFor(0.5);
    platform::mainQueue().sync([&] {
      // Any controller presented over the navigation counts as the finish page. It is looked for
      // every half second, so `took` can run about that much over.
      finished = steps.navigation->presentedViewController() != nullptr;
      took = platform::Clock::current().monotonicSeconds() - origin;
    });
  }
  // Without a finish there is no wait for a report, and the step fails below.
  const auto patch = finished ? cloud.waitForRequest(report, reportsBefore + 1) : std::nullopt;
  clock.waitFor(3);         // the finish page's clips, stopped 2 s after the first
  std::string finishClips;  // the audio system's record is the main thread's
  platform::mainQueue().sync([&] {
    // Without the simulated audio system `audio` is null and the list stays empty.
    for (size_t i = finishBefore; audio && i < audio->startedItems().size(); ++i) {
      finishClips += (finishClips.empty() ? "" : ", ") + stem(audio->startedItems()[i]);
    }
    // The finish page goes first, while the navigation that presents it still exists; close() then
    // drops the navigation and gives the key window back.
    if (auto page = steps.navigation->presentedViewController()) page->dismissViewControllerAnimated(false);
    player.reset();
    steps.close();
  });
  const auto played = platform::media::Player::playedItems();
  const std::vector<std::string> lines =
      clipLines("Workout of 3 actions (2 squats; 3 s, a rest of 3 s; 3 s), each clip at its second:", played,
                playedBefore, origin);
  // The body is matched as text, including the blank after the colon.
  const bool reported =
      patch && patch->method == "PATCH" && patch->body.find("\"isFinished\": true") != std::string::npos;
  // The last line is held back for the ending; writing i + 1 avoids subtracting from an unsigned
  // size.
  for (size_t i = 0; i + 1 < lines.size(); ++i) stage.story.say(lines[i]);
  // The end follows the last clips.
  stage.story.say(lines.back() + base::stringWithFormat(
                                     "; done in %.1f s, the finish page said %@; %@", took, finishClips,
                                     reported ? "reported finished: PATCH .../trainings/" + std::to_string(kTrainingId)
                                              : std::string("no finish report")));
  KVLogger::log("[Demo] workout report: " + (patch ? patch->body : std::string("none")));
  // The clips heard are only told; they do not decide the result.
  return finished && reported;
}

}  // namespace demo
