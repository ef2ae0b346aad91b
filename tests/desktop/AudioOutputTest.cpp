#include "desktop/AudioOutput.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/Dispatch.h"
#include "platform/Files.h"
#include "platform/audio/SimulatedAudio.h"
#include "platform/media/Player.h"
#include "platform/media/PlayerItem.h"
#include "support/TestSupport.h"

namespace desktop {
namespace {

class AudioOutputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    platform::audio::AudioSystem::install(system_);
  }
  void TearDown() override { platform::audio::AudioSystem::install(nullptr); }

  static std::string bundled(const std::string& file) {
    return platform::Files::bundleResourceDirectory() + "/" + file;
  }

  std::shared_ptr<platform::audio::SimulatedAudioSystem> system_ = platform::audio::SimulatedAudioSystem::create();
};

// The stand-ins' record says what played; the speaker got the same spoken
// clips, in their order and in the device's format. The training's silent
// MPEG sound is recorded as played but is nothing a speaker can read.
TEST_F(AudioOutputTest, WhatTheStandInsStartIsQueuedOnTheSpeakerInOrder) {
  auto opened = AudioOutput::open();
  ASSERT_TRUE(opened.ok()) << opened.error().message;
  AudioOutput& output = *opened.value();
  output.listenToStandIns();
  const std::string start = bundled("voiceResources.bundle/run_start.wav");
  const std::string km = bundled("voiceResources.bundle/1_km.wav");
  const std::string whistle = bundled("media/哨子.mp3");
  auto queue = system_->makeQueuePlayer({start, whistle, km});
  queue->play();
  platform::runFor(20);
  EXPECT_EQ(system_->startedItems(), (std::vector<std::string>{start, whistle, km}));
  EXPECT_EQ(output.played(), (std::vector<std::string>{start, km}));
  // Two clips of more than half a second each, 16-bit mono at 44.1 kHz or more.
  EXPECT_GT(output.queuedBytes(), uint64_t{2 * 44100});

  auto player = platform::media::Player::playerWithPlayerItem(
      platform::media::PlayerItem::itemWithPath(bundled("media/加油吧.mp3")));
  player->play();
  platform::runUntilIdle();
  ASSERT_EQ(output.played().size(), 3u);
  EXPECT_EQ(output.played().back(), bundled("media/加油吧.mp3")) << "a WAVE under the training's name plays";
  EXPECT_FALSE(output.play(bundled("media/背景音乐.mp3"))) << "no WAVE";
}

TEST_F(AudioOutputTest, OneOutputAtATimeAndTheStandInsForgetAGoneOne) {
  auto first = AudioOutput::open();
  ASSERT_TRUE(first.ok());
  EXPECT_FALSE(AudioOutput::open().ok());
  first.value()->listenToStandIns();
  first = base::Error{"test", 0, "closed"};
  auto queue = system_->makeQueuePlayer({bundled("voiceResources.bundle/great.wav")});
  queue->play();
  platform::runFor(5);  // no speaker to call
  EXPECT_EQ(system_->startedItems().size(), 1u);
  EXPECT_TRUE(AudioOutput::open().ok()) << "open again";
}

}  // namespace
}  // namespace desktop
