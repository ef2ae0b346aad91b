#pragma once

#include <memory>
#include <string>

namespace platform::audio {
class LoopingPlayer;
}

namespace shell {

// Keeps the application running in the background by playing a silent
// sound in a loop (kLoopSeconds long, written to the tmp folder on first
// use) on a playback audio session that mixes with other audio. Main thread.
class DeepSleepPreventer {
 public:
  static constexpr double kLoopSeconds = 10;
  static constexpr const char* kSoundFileName = "deep-sleep-preventer-silence.wav";

  // Starts the loop; false (nothing playing) when the sound cannot be
  // written or the session refuses.
  bool start();
  void stop();
  bool isPlaying() const;

  // The silent sound: 8-bit mono at 8 kHz, as a WAVE file.
  static std::string silentWave(double seconds);

 private:
  std::shared_ptr<platform::audio::LoopingPlayer> player_;
};

}  // namespace shell
