#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/audio/Audio.h"
#include "sport/KVSportAudioPlayer.h"
#include "sport/KVSportVoiceFilePathTool.h"

// Speaks the run's prompts from recorded clips: the start, pause, resume and
// stop announcements and, after each kilometre, the distance, the time spent
// and the last kilometre's time, with praise when it was fast. Around each
// prompt the audio session ducks other audio, then mixes again (or, after the
// stop prompt, is released). Main thread only; lists reach the player on the
// main queue.
class KVSportVoiceService : public KVSportPlayerProtocol, public std::enable_shared_from_this<KVSportVoiceService> {
 public:
  enum Status : uint64_t { kStart = 0, kPause = 1, kResume = 2, kStop = 3 };

  // The shared service, made once; resetSharedInstance drops it (tests).
  static std::shared_ptr<KVSportVoiceService> shareInstance();
  static void resetSharedInstance();
  // A service on the given audio system and clip resources (the phone's and
  // the application's when none).
  static std::shared_ptr<KVSportVoiceService> create(std::shared_ptr<platform::audio::AudioSystem> audio = nullptr,
                                                     std::optional<std::string> resourcePath = std::nullopt);

  // A new path tool on that bundle.
  void setupVoiceBundleName(const std::string& bundleName);
  // 0 start, 1 pause, 2 resume, 3 stop; another value plays an empty list.
  void playStatus(uint64_t status);
  // Completed, the kilometres, time spent, the total time; when the last
  // kilometre took time, "last kilometre" and its time, and praise when it
  // was not above the great pace. The cadence is not spoken.
  void playKilometersTotalTimeCostCurrentStepLastKilometerTimeCostGreatPace(int64_t kilometers, int64_t totalTimeCost,
                                                                            int64_t currentStep,
                                                                            int64_t lastKilometerTimeCost,
                                                                            int64_t greatPace);
  void playSoundWithFilePaths(std::vector<std::string> paths);

  void kvSportPlayerDidStartPlay(KVSportAudioPlayer& player) override;
  void kvSportPlayerDidFinishPlay(KVSportAudioPlayer& player) override;
  void audioSessionInterruptionNotification(platform::audio::InterruptionType type);

  uint64_t status() const { return status_; }
  KVSportAudioPlayer& queuePlayer() { return *queuePlayer_; }
  KVSportVoiceFilePathTool& pathTool() { return pathTool_; }

 private:
  KVSportVoiceService(std::shared_ptr<platform::audio::AudioSystem> audio, std::optional<std::string> resourcePath);

  std::shared_ptr<platform::audio::AudioSystem> audio_;
  std::optional<std::string> resourcePath_;
  uint64_t status_ = kStart;
  std::unique_ptr<KVSportAudioPlayer> queuePlayer_;
  KVSportVoiceFilePathTool pathTool_;
  std::optional<uint64_t> interruptionObserver_;
};
