#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/Result.h"

namespace desktop {

// The phone's speaker on the desktop: SDL's audio output (the dummy driver
// under SDL_AUDIODRIVER=dummy, as in tests). play() converts a WAVE file to
// the device's format at the volume given and queues it after what is still
// playing; anything SDL cannot read as a WAVE (the synthetic MPEG sounds) is
// skipped, false. listenToStandIns() plays what the audio and media stand-ins
// start (the run's voice prompts, the workout's clips), so a person hears
// what their records say was played. Main thread; one at a time.
class AudioOutput {
 public:
  static constexpr const char* kErrorDomain = "desktop.audio";

  // An error with SDL's words when there is no audio output.
  static base::Result<std::unique_ptr<AudioOutput>> open();
  ~AudioOutput();
  AudioOutput(const AudioOutput&) = delete;
  AudioOutput& operator=(const AudioOutput&) = delete;

  bool play(const std::string& path, float volume = 1);
  // The files queued so far, in order, and their bytes in the device's format.
  const std::vector<std::string>& played() const { return played_; }
  uint64_t queuedBytes() const { return queuedBytes_; }
  // The stand-ins' starts come here until the output goes.
  void listenToStandIns();

 private:
  struct Device;
  AudioOutput();
  std::unique_ptr<Device> device_;
  std::vector<std::string> played_;
  uint64_t queuedBytes_ = 0;
  bool listening_ = false;
};

}  // namespace desktop
