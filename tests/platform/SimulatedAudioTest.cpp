/*
 * Plays sound files on a simulated audio system and checks their lengths, the order and time of
 * their ends, and the events that observers get. The tests write small WAVE files into a temporary
 * home, whose length follows from the byte count and rate, and then run the virtual clock instead
 * of waiting. The audio system keeps lists of started, finished and failed items and of loop
 * events, and the checks read those.
 */
#include "platform/audio/SimulatedAudio.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "platform/Dispatch.h"
#include "platform/Files.h"
#include "support/TestSupport.h"

namespace {

using namespace platform::audio;

// A WAVE file of `bytes` sound bytes at `byteRate`, with an odd-sized chunk
// before the data to check the padding.
std::string wave(uint32_t byteRate, uint32_t bytes, bool withData = true) {
  // RIFF numbers are stored low byte first.
  auto u32 = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
  auto u16 = [](uint16_t v) { return std::string{char(v), char(v >> 8)}; };
  // One channel of 8-bit samples, so a sample is one byte and the sample rate equals the byte
  // rate. The 16 bytes are format, channels, both rates, block size and bits.
  std::string fmt = u16(1) + u16(1) + u32(byteRate) + u32(byteRate) + u16(1) + u16(8);
  // The LIST chunk gives its size as 3, but a zero byte follows to reach an even length. A reader
  // that does not skip it looks for the data chunk one byte too early.
  std::string body = "WAVE" + std::string("fmt ") + u32(static_cast<uint32_t>(fmt.size())) + fmt + "LIST" + u32(3) +
                     "abc" + std::string(1, '\0');
  if (withData) body += "data" + u32(bytes) + std::string(bytes, '\x80');
  return "RIFF" + u32(static_cast<uint32_t>(body.size())) + body;
}

class SimulatedAudioTest : public tarlin::test::TempHome {
 protected:
  std::string file(const std::string& name, const std::string& contents) {
    const std::string path = home() + "/" + name;
    EXPECT_TRUE(platform::Files::writeFileAtomically(path, contents).ok());
    return path;
  }
  std::shared_ptr<SimulatedAudioSystem> audio_ = SimulatedAudioSystem::create();
};

TEST_F(SimulatedAudioTest, AWaveFileLastsItsDataOverItsByteRate) {
  const base::Result<double> d = waveFileDuration(file("a.wav", wave(4000, 1000)));
  ASSERT_TRUE(d.ok()) << d.error().message;
  EXPECT_DOUBLE_EQ(*d, 0.25);
  struct Case {
    std::string contents;
    const char* says;
  };
  // The last case cuts the file after 20 bytes, right behind the name and size of the format
  // chunk, so none of its 16 bytes are left.
  const Case bad[] = {
      {"ID3 mp3 bytes", "not a RIFF WAVE file"},
      {wave(4000, 10, false), "no data chunk"},
      {wave(0, 10), "no format chunk with a byte rate"},
      {wave(4000, 10).substr(0, 20), "no format chunk"},
  };
  for (const Case& c : bad) {
    const base::Result<double> r = waveFileDuration(file("b.wav", c.contents));
    ASSERT_FALSE(r.ok());
    EXPECT_NE(r.error().message.find(c.says), std::string::npos) << r.error().message;
  }
  EXPECT_FALSE(waveFileDuration(home() + "/none.wav").ok());
}

TEST_F(SimulatedAudioTest, AQueuePlaysEachItemForItsLengthAndPostsItsEndWhileFirst) {
  const std::string a = file("a.wav", wave(1000, 500));
  const std::string b = file("b.wav", wave(1000, 1500));
  auto player = audio_->makeQueuePlayer({a, home() + "/missing.wav", b});
  // The length is noted inside the observer: 2 at the first end shows that the item is still in
  // the queue when its end is posted. The ends fall at 0.5 and 0.5 + 1.5 = 2.0 seconds, so the
  // missing file takes no time.
  std::vector<std::pair<double, size_t>> ends;  // when, queue length seen
  tarlin::test::VirtualStopwatch watch;
  audio_->addItemDidPlayToEndObserver([&](const std::string&) {
    ends.push_back({watch.elapsed(), player->items().size()});
  });
  player->play();
  EXPECT_EQ(player->items(), (std::vector<std::string>{a, b}));
  platform::runFor(5);
  EXPECT_EQ(ends, (std::vector<std::pair<double, size_t>>{{0.5, 2}, {2.0, 1}}));
  EXPECT_TRUE(player->items().empty());
  EXPECT_EQ(audio_->finishedItems(), (std::vector<std::string>{a, b}));
  EXPECT_EQ(audio_->failedItems(), (std::vector<std::string>{home() + "/missing.wav"}));

  EXPECT_EQ(player->volume(), 1);
  player->setVolume(1.5f);
  player->setVolume(-1);
  player->setVolume(std::nanf(""));
  EXPECT_EQ(player->volume(), 1.5f) << "a volume above 1 is taken, a negative or NaN one refused";
}

TEST_F(SimulatedAudioTest, EmptyingAQueueEndsItsSoundAndInterruptionsReachObservers) {
  const std::string a = file("a.wav", wave(1000, 500));
  auto player = audio_->makeQueuePlayer({a, a});
  player->play();
  // 0.2 of the first item's 0.5 seconds: it has started but not finished, and after the emptying
  // neither item may report an end.
  platform::runFor(0.2);
  player->removeAllItems();
  platform::runFor(5);
  EXPECT_TRUE(audio_->finishedItems().empty());
  EXPECT_EQ(audio_->startedItems().size(), 1u);

  std::vector<InterruptionType> seen;
  SimulatedAudioSession& session = audio_->session();
  ASSERT_TRUE(session.setActive(true, 0).ok());
  const uint64_t token = session.addInterruptionObserver([&](InterruptionType t) { seen.push_back(t); });
  session.interrupt(InterruptionType::Began);
  EXPECT_FALSE(session.isActive());
  EXPECT_TRUE(seen.empty()) << "delivered later, on the main queue";
  platform::runUntilIdle();
  // Removed before the second interruption, so Ended does not reach the list.
  session.removeInterruptionObserver(token);
  session.interrupt(InterruptionType::Ended);
  platform::runUntilIdle();
  EXPECT_EQ(seen, (std::vector<InterruptionType>{InterruptionType::Began}));
}

TEST_F(SimulatedAudioTest, ALoopingPlayerRepeatsItsSoundUntilStopped) {
  const std::string silence = file("silence.wav", wave(1000, 2000));  // 2 s
  auto player = audio_->makeLoopingPlayer(silence);
  player->play();
  player->play();  // already playing: nothing new
  EXPECT_TRUE(player->isPlaying());
  // A sound of 2 seconds starts again at 2 and at 4, which gives two loop events in 5 seconds. The
  // second play and the second stop add none.
  platform::runFor(5);
  player->stop();
  player->stop();
  EXPECT_FALSE(player->isPlaying());
  platform::runFor(10);
  EXPECT_EQ(audio_->loopEvents(), (std::vector<std::string>{"start " + silence, "loop " + silence + " 1",
                                                            "loop " + silence + " 2", "stop " + silence}));

  auto missing = audio_->makeLoopingPlayer(home() + "/missing.wav");
  // A file that cannot be played leaves the player stopped and is noted as a failed event.
  missing->play();
  EXPECT_FALSE(missing->isPlaying());
  EXPECT_EQ(audio_->loopEvents().back(), "failed " + home() + "/missing.wav");
}

}  // namespace
