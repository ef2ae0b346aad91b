/*
 * Checks the clip lists the item manager builds for spoken numbers, action introductions, fixed
 * phrases, and a movie's preview picture. The table tests reduce each list to plain clip names
 * with names() and compare them in order, so they need no playback. The TrainingClipsTest cases go
 * on to the media itself: they compare the bundle with the generated clips, look for load errors,
 * play a missing clip and take a picture from a movie. The manager is called through static
 * functions alone, so no manager object passes between cases.
 */
#include "screens/training/KVTrainingPlayerItemManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mediaclips/MediaClips.h"
#include "platform/Dispatch.h"
#include "platform/Files.h"
#include "platform/graphics/Image.h"
#include "platform/media/Player.h"
#include "platform/media/PlayerItem.h"
#include "support/TestSupport.h"

namespace {

using M = KVTrainingPlayerItemManager;
using Names = std::vector<std::string>;

// The bundle clips' names, or the whole path of any other item.
Names names(const M::Items& items) {
  const std::string folder = platform::Files::bundleResourceDirectory() + "/media/";
  Names out;
  for (const auto& item : items) {
    std::string path = item->path();
    // The size test comes first so that the suffix can be cut without running past the start, and
    // it demands at least one character between folder and extension. A bundle path ending in
    // /media/10-1.mp3 becomes "10-1"; an .mp4 or a downloaded file keeps its whole path.
    if (path.rfind(folder, 0) == 0 && path.size() > folder.size() + 4 && path.substr(path.size() - 4) == ".mp3") {
      path = path.substr(folder.size(), path.size() - folder.size() - 4);
    }
    out.push_back(path);
  }
  return out;
}

TEST(KVTrainingPlayerItemManagerTest, NumbersWithAClipOfTheirOwn) {
  struct Case {
    int64_t value;
    bool own;
  };
  // Single digits and round tens have a clip of their own. 11, 15 and 105 do not: the next test
  // shows them joined from two clips.
  const Case cases[] = {{0, true},   {7, true},   {10, true},  {20, true},  {90, true},  {11, false},
                        {15, false}, {99, false}, {100, true}, {110, true}, {105, false}};
  for (const Case& c : cases) EXPECT_EQ(M::isAudioNameValueKindOfInteger(c.value), c.own) << c.value;
}

TEST(KVTrainingPlayerItemManagerTest, CountsAndTargetsAreSpokenFromNumberClips) {
  struct Case {
    int64_t value;
    Names count;   // as a repetition count
    Names target;  // as an introduction's target
  };
  // A "-1" clip stands for a round number that goes on, so 115 as a count is "110-1" then "5". A
  // target splits off the hundreds first: 115 becomes "1", "百", "1", "10-1", "5". The ten gains a
  // leading "1" only after a hundred, as 10 and 110 show, and 1000 is read as ten hundreds.
  const Case cases[] = {
      {7, {"7"}, {"7"}},
      {10, {"10"}, {"10"}},
      {11, {"10-1", "1"}, {"10-1", "1"}},
      {15, {"10-1", "5"}, {"10-1", "5"}},
      {21, {"20-1", "1"}, {"20-1", "1"}},
      {35, {"30-1", "5"}, {"30-1", "5"}},
      {100, {"100"}, {"1", "百"}},
      {110, {"110"}, {"1", "百", "1", "10"}},
      {115, {"110-1", "5"}, {"1", "百", "1", "10-1", "5"}},
      {125, {"120-1", "5"}, {"1", "百", "20-1", "5"}},
      {150, {"150"}, {"1", "百", "50"}},
      {200, {"200"}, {"2", "百"}},
      // No sequence of its own: the units follow the hundred.
      {105, {"100-1", "5"}, {"1", "百", "5"}},
      {1000, {"1000"}, {"10", "百"}},
  };
  for (const Case& c : cases) {
    // The count function returns player items, which names() must reduce first, while
    // targetClipNames already returns names.
    EXPECT_EQ(names(M::trainingCountItemWithCount(c.value)), c.count) << c.value;
    EXPECT_EQ(M::targetClipNames(c.value), c.target) << c.value;
  }
}

TEST(KVTrainingPlayerItemManagerTest, IntroductionsAndNamedListsAreTheirClipsInOrder) {
  // This path lies outside the bundle folder, so names() leaves it whole and it can be told apart
  // from the bundle clips.
  const std::string voice = "/downloads/squat.mp3";
  struct Case {
    const char* name;
    M::Items items;
    Names clips;
  };
  // The last argument picks the unit: 1 ends the list with "次", 0 with "秒". The number between
  // uses the target form, so 100 s is "1", "百" and not the single clip "100".
  const Case cases[] = {
      {"next counted action of 15",
       M::nextActionAudioItemWithActionPathActionNeedCountActionKeepType(voice, 15, 1),
       {"下一个动作", voice, "10-1", "5", "次"}},
      {"first timed action of 30 s",
       M::firstActionAudioItemWithActionPathActionNeedCountActionKeepType(voice, 30, 0),
       {"第一个动作", voice, "30", "秒"}},
      {"last timed action of 100 s",
       M::lastActionAudioItemWithActionPathActionNeedCountActionKeepType(voice, 100, 0),
       {"最后一个动作", voice, "1", "百", "秒"}},
      {"prologue", M::prologueAudioItems(), {"让我们开始今天的训练", "加油吧"}},
      {"count-down", M::countDownAudioItems(), {"3", "2", "1", "go"}},
      {"last five", M::lastFiveAudioItems(), {"5", "4", "3", "2", "1"}},
      {"complete", M::trainingCompleteAudioItems(), {"恭喜你", "完成训练", "好样的"}},
      {"single clips",
       {M::backgroundAudioItems(), M::trainingTapAudioItem(), M::trainingWhistleAudioItem(), M::takeRestAudioItem(),
        M::halfTrainingAudio(), M::holdOn5SecondAudio(), M::stopRestAudio()},
       {"背景音乐", "秒表", "哨子", "休息一下吧", "本次训练过半", "再坚持5秒", "休息结束"}},
  };
  for (const Case& c : cases) EXPECT_EQ(names(c.items), c.clips) << c.name;
  // These paths are compared directly because the folder and extension matter here: a video name
  // gains both, a file URL loses its scheme, and a plain path stays as given.
  EXPECT_EQ(M::videoItemWithName("squat")->path(), platform::Files::bundleResourceDirectory() + "/media/squat.mp4");
  EXPECT_EQ(M::audioItemWithUrl("file:///x/a.mp3")->path(), "/x/a.mp3");
  EXPECT_EQ(M::videoItemWithPath("/x/b.mp4")->path(), "/x/b.mp4");
}

class TrainingClipsTest : public tarlin::test::TempHome {};

TEST_F(TrainingClipsTest, EveryClipTheRulesNameIsInTheBundleAndIsTheGeneratorsOutput) {
  for (const mediaclips::Clip& clip : mediaclips::bundleMedia()) {
    const base::Result<std::string> carried =
        platform::Files::readFile(platform::Files::bundleResourceDirectory() + "/media/" + clip.fileName);
    // Stops here on a failed read, since the next line dereferences the result.
    ASSERT_TRUE(carried.ok()) << clip.fileName;
    // Comparing inside EXPECT_TRUE keeps the raw clip bytes out of a failure message.
    EXPECT_TRUE(*carried == clip.bytes) << clip.fileName << " differs from make-media-clips' output";
  }
  std::vector<M::Items> lists = {M::prologueAudioItems(),
                                 M::countDownAudioItems(),
                                 M::lastFiveAudioItems(),
                                 M::trainingCompleteAudioItems(),
                                 {M::backgroundAudioItems(), M::trainingTapAudioItem(), M::trainingWhistleAudioItem(),
                                  M::takeRestAudioItem(), M::halfTrainingAudio(), M::holdOn5SecondAudio(),
                                  M::stopRestAudio(), M::audioItemWithName("次"), M::audioItemWithName("秒")}};
  for (int64_t n = 1; n < 1000; ++n) {
    // Counts join the load check only below 100, while introductions, which build hundreds from
    // smaller clips, are checked up to 999.
    if (n < 100) lists.push_back(M::trainingCountItemWithCount(n));
    M::Items intro = M::nextActionAudioItemWithActionPathActionNeedCountActionKeepType("", n, 1);
    // Skips the opening phrase and the voice item, whose path is empty here and could not load.
    // For 15 this leaves "10-1", "5" and "次".
    lists.push_back(M::Items(intro.begin() + 2, intro.end()));
  }
  for (const M::Items& items : lists) {
    for (const auto& item : items) EXPECT_FALSE(item->loadError()) << item->path();
  }
  EXPECT_NEAR(M::backgroundAudioItems()->duration(), 30, 0.05);
}

TEST_F(TrainingClipsTest, AMissingClipStillGivesItsItemWhichFailsWhenPlayed) {
  // Counts of 100 or more have no clips: the list is made all the same.
  const M::Items items = M::trainingCountItemWithCount(250);
  // Must hold before items[0] is used below.
  ASSERT_EQ(items.size(), 1u);
  auto player = platform::media::Player::playerWithPlayerItem(items[0]);
  player->play();
  EXPECT_EQ(items[0]->status(), platform::media::PlayerItemStatus::failed);
  // Lets time pass, so that a failed item that still moved the playing position would be noticed.
  platform::runFor(10);
  EXPECT_EQ(player->currentTime(), 0);
  // A voice clip that was never downloaded, the same.
  EXPECT_EQ(M::firstActionAudioItemWithActionPathActionNeedCountActionKeepType(home() + "/none.mp3", 12, 1).size(), 5u);
}

TEST_F(TrainingClipsTest, ThePreviewIsTheVideosFirstFrameTurned) {
  const std::string movie = platform::Files::bundleResourceDirectory() + "/media/training-demo.mp4";
  const auto preview = M::getVideoPreViewImageWithPath(movie);
  ASSERT_NE(preview, nullptr);
  EXPECT_EQ(preview->orientation(), platform::graphics::Image::Orientation::right);
  // The size is expected to be that of the turned picture, taller than it is wide.
  EXPECT_GT(preview->size().height, preview->size().width);
  EXPECT_EQ(M::getVideoPreViewImageWithPath(home() + "/none.mp4"), nullptr);
  // An existing file without a video picture gives null just like a missing one, so callers have
  // one failure result to handle.
  EXPECT_EQ(M::getVideoPreViewImageWithPath(platform::Files::bundleResourceDirectory() + "/media/go.mp3"), nullptr);
}

}  // namespace
