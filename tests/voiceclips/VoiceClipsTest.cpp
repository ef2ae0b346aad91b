#include "voiceclips/VoiceClips.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "platform/Files.h"
#include "support/TestSupport.h"

namespace voiceclips {
namespace {

// What a person hears of a 16-bit mono PCM WAVE: its length and loudness.
struct Heard {
  bool wave = false;
  double seconds = 0;
  double rms = 0;  // of the samples, 0 to 1
};

uint32_t le32(const std::string& b, size_t at) {
  return uint8_t(b[at]) | uint8_t(b[at + 1]) << 8 | uint8_t(b[at + 2]) << 16 | uint32_t(uint8_t(b[at + 3])) << 24;
}

Heard listen(const std::string& bytes) {
  Heard heard;
  if (bytes.size() < 44 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0) return heard;
  const uint32_t rate = le32(bytes, 24);
  const uint16_t bits = uint8_t(bytes[34]) | uint8_t(bytes[35]) << 8;
  if (bytes.compare(36, 4, "data") != 0 || bits != 16 || rate == 0) return heard;
  const size_t samples = std::min<size_t>(le32(bytes, 40), bytes.size() - 44) / 2;
  double sum = 0;
  for (size_t i = 0; i < samples; ++i) {
    const int16_t s = int16_t(uint8_t(bytes[44 + 2 * i]) | uint8_t(bytes[45 + 2 * i]) << 8);
    sum += (s / 32768.0) * (s / 32768.0);
  }
  heard.wave = true;
  heard.seconds = double(samples) / rate;
  heard.rms = samples ? std::sqrt(sum / double(samples)) : 0;
  return heard;
}

std::string bundled(const Prompt& prompt) {
  return platform::Files::readFile(platform::Files::bundleResourceDirectory() + "/" + prompt.file).valueOr("");
}

TEST(VoiceClipsTest, EveryPromptIsSpeechInTheBundle) {
  std::set<std::string> files;
  for (const Prompt& prompt : prompts()) {
    SCOPED_TRACE(prompt.file);
    EXPECT_TRUE(files.insert(prompt.file).second) << "twice";
    const Heard heard = listen(bundled(prompt));
    ASSERT_TRUE(heard.wave) << "no 16-bit WAVE: run make-voice-clips resources";
    EXPECT_GT(heard.seconds, 0.15) << "a word at least";
    EXPECT_LT(heard.seconds, 6);
    EXPECT_GT(heard.rms, 0.02) << "silence, not speech";
  }
  // The run's bundle and the training's spoken clips, not its sounds.
  EXPECT_TRUE(files.count("voiceResources.bundle/run_start.wav"));
  EXPECT_TRUE(files.count("voiceResources.bundle/1000.wav"));
  EXPECT_TRUE(files.count("media/让我们开始今天的训练.mp3"));
  EXPECT_FALSE(files.count("media/哨子.mp3"));
}

// A clip spoken again is the same bytes: the build makes the same bundle on
// every machine with the same espeak-ng.
TEST(VoiceClipsTest, SpeakingAPromptAgainGivesTheBundledBytes) {
  const std::string folder = platform::Files::tmpDirectory();
  for (const size_t index : {size_t{0}, prompts().size() - 1}) {
    const Prompt& prompt = prompts()[index];
    const std::string path = folder + "/again.wav";
    ASSERT_TRUE(speak(prompt, path).ok()) << prompt.file;
    EXPECT_TRUE(platform::Files::readFile(path).valueOr("") == bundled(prompt)) << prompt.file;
  }
  const base::Status refused = speak({"x.wav", "", "cmn"}, folder + "/x.wav");
  EXPECT_FALSE(refused.ok()) << "no words, no clip";
}

// The build speaks into the repository's resources on every build, with a
// record of what it spoke: a clip deleted or cut short since is made again,
// the same bytes, and the record then names every clip.
TEST(VoiceClipsTest, TheBuildMakesAgainAClipDeletedOrCutShort) {
  const std::filesystem::path folder = std::filesystem::path(platform::Files::tmpDirectory()) / "spoken";
  std::filesystem::remove_all(folder);
  const std::string record = (folder / "record").string();
  ASSERT_TRUE(speakAll(folder.string(), record).ok());
  const Prompt& deleted = prompts().front();
  const Prompt& cut = prompts().back();
  std::filesystem::remove(folder / deleted.file);
  std::filesystem::resize_file(folder / cut.file, 100);
  ASSERT_TRUE(speakAll(folder.string(), record).ok());
  for (const Prompt* prompt : {&deleted, &cut}) {
    EXPECT_TRUE(platform::Files::readFile((folder / prompt->file).string()).valueOr("") == bundled(*prompt))
        << prompt->file;
  }
  std::ifstream in(record);
  size_t lines = 0;
  for (std::string line; std::getline(in, line);) ++lines;
  EXPECT_EQ(lines, prompts().size());
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace voiceclips
