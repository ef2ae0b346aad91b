/*
 * Checks how a spoken number becomes a list of audio clip files. A number is first split into clip
 * names, one per decimal place with the unit last, and the names are then turned into paths inside
 * a voice bundle. The first test looks at the splitting alone; the later ones build a tool over
 * the default or a temporary bundle and compare its paths, mostly cut back to clip names, with
 * what should be heard.
 */
#include "sport/KVSportVoiceFilePathTool.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/Console.h"
#include "platform/Files.h"
#include "support/TestSupport.h"

namespace {

using Names = std::vector<std::string>;

// The clip names of paths: the file names without folder and extension.
Names stems(const std::vector<std::string>& paths) {
  Names names;
  // An .mp3 and a .wav of the same clip give the same name here, so the expectations do not depend
  // on which format the bundle holds.
  for (const std::string& p : paths) names.push_back(std::filesystem::path(p).stem().string());
  return names;
}

TEST(VoiceClipNamesTest, NumbersAreReadOneClipPerPlaceWithZerosBetween) {
  struct Case {
    int64_t number;
    std::optional<std::string> suffix;
    Names clips;
  };
  // Empty places between spoken digits give one "0" however many there are, and trailing ones give
  // none: 1001 reads 1000, 0, 1, while 1100 reads 1000, 100. More than one thousand is read as a
  // count before "1000", so 12003 starts with 12, 1000. A clip that joins number and unit, such as
  // 7_km, replaces both parts. 0 with km and -5 with second leave only the unit.
  const Case cases[] = {
      {7, "km", {"7_km"}},
      {10, "km", {"10_km"}},
      {11, "km", {"10", "1", "km"}},
      {21, "km", {"20", "1", "km"}},
      {0, "km", {"km"}},
      {100, "km", {"100", "km"}},
      {11, "minute", {"11", "minute"}},
      {0, std::nullopt, {"0"}},
      {59, "second", {"50", "9", "second"}},
      {105, "minute", {"100", "0", "5", "minute"}},
      {120, "minute", {"100", "20", "minute"}},
      {999, std::nullopt, {"900", "90", "9"}},
      {1000, std::nullopt, {"1000"}},
      {1001, std::nullopt, {"1000", "0", "1"}},
      {1010, "minute", {"1000", "0", "10", "minute"}},
      {1100, std::nullopt, {"1000", "100"}},
      {1204, "minute", {"1000", "200", "0", "4", "minute"}},
      {1999, std::nullopt, {"1000", "900", "90", "9"}},
      {2500, std::nullopt, {"2", "1000", "500"}},
      {12003, std::nullopt, {"12", "1000", "0", "3"}},
      {-5, "second", {"second"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KVSportVoiceFilePathTool::clipNamesForNumber(c.number, c.suffix), c.clips) << c.number;
  }
}

class KVSportVoiceFilePathToolTest : public tarlin::test::TempHome {};

TEST_F(KVSportVoiceFilePathToolTest, DurationsAndDistancesBecomeClipPaths) {
  struct Case {
    int64_t seconds;
    Names clips;
  };
  // Parts that are zero are left out: 3600 gives only the hour, and 0 gives an empty list. 3725 is
  // 1 x 3600 + 2 x 60 + 5.
  const Case durations[] = {
      {59, {"50", "9", "second"}},
      {3725, {"1", "hour", "2", "minute", "5", "second"}},
      {7322, {"2", "hour", "2", "minute", "2", "second"}},
      {1000, {"16", "minute", "40", "second"}},
      {3600, {"1", "hour"}},
      {60, {"1", "minute"}},
      {0, {}},
  };
  KVSportVoiceFilePathTool tool;
  for (const Case& c : durations)
    EXPECT_EQ(stems(tool.timeAudioFilePathsBySplitTimeNumber(c.seconds)), c.clips) << c.seconds;
  EXPECT_EQ(stems(tool.distanceAudioFilePathsBySplitDistanceNumber(11)), (Names{"10", "1", "km"}));
  EXPECT_EQ(stems(tool.stopAudioPaths()), (Names{"run_stop", "remember_stretch_to_relax_muscles"}));
  EXPECT_EQ(stems(tool.startAudioPaths()), (Names{"run_start"}));
  EXPECT_EQ(stems(tool.pauseAudioPaths()), (Names{"run_pause"}));
  EXPECT_EQ(stems(tool.resumeAudioPaths()), (Names{"run_resume"}));
  EXPECT_EQ(stems({tool.youHaveCompletedAudioPath(), tool.timeSpentAudioPath(), tool.lastKilometerSpentAudioPath(),
                   tool.greatAudioPath()}),
            (Names{"you_have_completed", "time_spent", "last_km_spent", "great"}));
}

TEST_F(KVSportVoiceFilePathToolTest, TheDefaultBundleHoldsAClipForEveryNameItComposes) {
  KVSportVoiceFilePathTool tool(std::nullopt);
  EXPECT_EQ(tool.bundleName(), "voiceResources");
  EXPECT_EQ(tool.relativeFilePath(), platform::Files::bundleResourceDirectory() + "/voiceResources.bundle");
  std::vector<std::string> paths = tool.stopAudioPaths();
  // Steps of 7 reach every last digit, since 7 and 10 share no factor, and cover numbers of one to
  // four places without trying all 2000.
  for (int64_t n = 0; n < 2000; n += 7) {
    for (const auto& p : tool.audioFilePathsBySplitIntegerNumberSuffix(n, std::string("second"))) paths.push_back(p);
    for (const auto& p : tool.distanceAudioFilePathsBySplitDistanceNumber(n)) paths.push_back(p);
  }
  for (const std::string& p : paths) EXPECT_TRUE(std::filesystem::exists(p)) << p;
}

TEST_F(KVSportVoiceFilePathToolTest, AnMp3IsPreferredAndAWavPathIsGivenUnchecked) {
  const std::string bundle = home() + "/prompts.bundle";
  ASSERT_TRUE(platform::Files::writeFileAtomically(bundle + "/run_start.mp3", "mp3").ok());
  ASSERT_TRUE(platform::Files::writeFileAtomically(bundle + "/run_stop.wav", "wav").ok());
  KVSportVoiceFilePathTool tool(std::string("prompts"), home());
  EXPECT_EQ(tool.filePathWithName("run_start"), bundle + "/run_start.mp3");
  EXPECT_EQ(tool.filePathWithName("run_stop"), bundle + "/run_stop.wav");
  // Neither format of this clip exists, yet a .wav path comes back, so a caller has to cope with a
  // path that leads nowhere.
  EXPECT_EQ(tool.filePathWithName("great"), bundle + "/great.wav");
}

TEST_F(KVSportVoiceFilePathToolTest, NumbersWithoutTheirOwnClipSayOnTheConsoleThatTheyAreComposed) {
  KVSportVoiceFilePathTool tool;
  platform::ConsoleCapture console = platform::Console::capture();
  EXPECT_EQ(stems(tool.audioFilePathsBySplitIntegerNumberSuffix(105, std::string("minute"))),
            (Names{"100", "0", "5", "minute"}));
  EXPECT_EQ(stems(tool.distanceAudioFilePathsBySplitDistanceNumber(11)), (Names{"10", "1", "km"}));
  // 20 has a clip of its own and adds no line, so the console holds one line for 105 and one for
  // 11.
  EXPECT_EQ(stems(tool.audioFilePathsBySplitIntegerNumberSuffix(20, std::string("minute"))), (Names{"20", "minute"}));
  EXPECT_EQ(console.lines(), (std::vector<std::string>{
                                 "not found base audio file name :105 , you should joint by yourself",
                                 "not found base kilometer audio file name :11 , you should joint by yourself",
                             }));
}

}  // namespace
