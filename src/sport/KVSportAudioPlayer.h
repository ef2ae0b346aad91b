#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/audio/Audio.h"

class KVSportAudioPlayer;

// Told on the main thread.
class KVSportPlayerProtocol {
 public:
  virtual ~KVSportPlayerProtocol();
  virtual void kvSportPlayerDidStartPlay(KVSportAudioPlayer& player) = 0;
  virtual void kvSportPlayerDidFinishPlay(KVSportAudioPlayer& player) = 0;
};

// Plays a list of clip files as one queue and reports its start and end. Idle
// (no queue player) or playing (a queue player with items); a new list while
// playing replaces the queue player. Main thread only.
class KVSportAudioPlayer {
 public:
  // On the phone's audio unless another system is given.
  explicit KVSportAudioPlayer(std::shared_ptr<platform::audio::AudioSystem> audio = nullptr);
  ~KVSportAudioPlayer();
  KVSportAudioPlayer(const KVSportAudioPlayer&) = delete;
  KVSportAudioPlayer& operator=(const KVSportAudioPlayer&) = delete;

  void setDelegate(std::weak_ptr<KVSportPlayerProtocol> delegate) { delegate_ = std::move(delegate); }

  // One item per path, in order; replaces the queue player, plays it, watches
  // the end of every item and reports the start (even for an empty list,
  // whose end is never reported).
  void playWithAudioFilePaths(const std::vector<std::string>& paths);
  // The end of an item: when it is the last one of the queue, stop.
  void playerItemDidPlayToEndTimeNotification();
  // Nothing when not playing; otherwise empties and drops the queue player,
  // stops watching and reports the end.
  void stop();
  bool isPlaying() const;
  platform::audio::QueuePlayer* queuePlayer() const { return queuePlayer_.get(); }

 private:
  void stopObserving();

  std::shared_ptr<platform::audio::AudioSystem> audio_;
  std::weak_ptr<KVSportPlayerProtocol> delegate_;
  std::shared_ptr<platform::audio::QueuePlayer> queuePlayer_;
  std::optional<uint64_t> endObserver_;
  // Observers hold it weakly, so a player that is gone hears nothing.
  std::shared_ptr<KVSportAudioPlayer*> self_ = std::make_shared<KVSportAudioPlayer*>(this);
};
