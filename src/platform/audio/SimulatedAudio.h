#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <mutex>

#include "platform/audio/Audio.h"

namespace platform {
class DispatchQueue;
}

// The audio that runs here: a session that records every change and can be
// made to fail or be interrupted, whose output volume and route the test
// sets, and queue players that play each loadable file for its length on the
// clock (see media::PlayerItem for what loads and its length). Everything
// played is recorded: what the user would have heard.
namespace platform::audio {

// The length in seconds of a WAVE file's sound, or an error naming the file
// and what is wrong with it.
base::Result<double> waveFileDuration(const std::string& path);

class SimulatedAudioSession : public AudioSession {
 public:
  SimulatedAudioSession();
  ~SimulatedAudioSession() override;
  SimulatedAudioSession(const SimulatedAudioSession&) = delete;
  SimulatedAudioSession& operator=(const SimulatedAudioSession&) = delete;

  base::Status setCategory(Category category, unsigned options) override;
  base::Status setActive(bool active, unsigned options) override;
  Category category() const override { return category_; }
  unsigned categoryOptions() const override { return options_; }
  bool isActive() const override { return active_; }
  uint64_t addInterruptionObserver(std::function<void(InterruptionType type)> observer) override;
  void removeInterruptionObserver(uint64_t token) override;
  float outputVolume() const override;
  uint64_t addOutputVolumeObserver(std::function<void(float volume)> observer) override;
  void removeOutputVolumeObserver(uint64_t token) override;
  void changeOutputVolume(float volume) override;
  RouteDescription currentRoute() const override;
  uint64_t addRouteChangeObserver(std::function<void(const RouteChange& change)> observer) override;
  void removeRouteChangeObserver(uint64_t token) override;

  // --- the phone
  // The volume buttons: as changeOutputVolume (0.5 at the start).
  void setOutputVolume(float volume) { changeOutputVolume(volume); }
  // Headphones plugged in, a speaker gone...: the route becomes `outputs`
  // and observers hear the reason (the built-in speaker at the start).
  void changeRoute(RouteChangeReason reason, std::vector<PortDescription> outputs);
  // Activations fail with `error` (nothing changes) until cleared.
  void failActivation(std::optional<base::Error> error) { activationFailure_ = std::move(error); }
  // A call coming in (Began: the session goes inactive) or ending.
  void interrupt(InterruptionType type);

  // --- what the application did, one line per call:
  // "category playback 2", "active 1 0", "active 0 1", with " failed" when it
  // did not take.
  const std::vector<std::string>& calls() const { return calls_; }
  int activations() const { return activations_; }
  size_t interruptionObservers() const { return observers_.size(); }

 private:
  Category category_ = Category::SoloAmbient;
  unsigned options_ = 0;
  bool active_ = false;
  std::optional<base::Error> activationFailure_;
  std::vector<std::string> calls_;
  int activations_ = 0;
  uint64_t nextToken_ = 1;
  std::map<uint64_t, std::function<void(InterruptionType)>> observers_;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);  // interruptions posted late find it gone

  // Volume and route, for any thread.
  struct Shared;
  std::shared_ptr<Shared> shared_;
};

class SimulatedAudioSystem : public AudioSystem, public std::enable_shared_from_this<SimulatedAudioSystem> {
 public:
  static std::shared_ptr<SimulatedAudioSystem> create();

  AudioSession& sharedSession() override { return session_; }
  SimulatedAudioSession& session() { return session_; }
  std::shared_ptr<QueuePlayer> makeQueuePlayer(const std::vector<std::string>& paths) override;
  std::shared_ptr<QueuePlayer> makeQueuePlayerWithItems(
      const std::vector<std::shared_ptr<media::PlayerItem>>& items) override;
  std::shared_ptr<LoopingPlayer> makeLoopingPlayer(const std::string& path) override;
  uint64_t addItemDidPlayToEndObserver(std::function<void(const std::string& path)> observer) override;
  void removeItemDidPlayToEndObserver(uint64_t token) override;

  // --- what was played: the path of every item as it started, of every item
  // that played to its end, and of every item that could not load.
  const std::vector<std::string>& startedItems() const { return started_; }
  const std::vector<std::string>& finishedItems() const { return finished_; }
  const std::vector<std::string>& failedItems() const { return failed_; }
  int playersMade() const { return playersMade_; }
  // What the looping players did, a line each: "start <path>", "loop <path>
  // <n>" as the n-th repetition begins, "stop <path>", "failed <path>".
  const std::vector<std::string>& loopEvents() const { return loopEvents_; }
  void loopEvent(std::string line) { loopEvents_.push_back(std::move(line)); }

  // Hears each item as it starts, with its player's volume, on the main
  // thread (a speaker that plays it); an empty function removes it.
  void setItemStartListener(std::function<void(const std::string& path, float volume)> listener) {
    startListener_ = std::move(listener);
  }

  // Used by the players.
  void itemStarted(const std::string& path, float volume = 1) {
    started_.push_back(path);
    if (startListener_) startListener_(path, volume);
  }
  void itemFailed(const std::string& path) { failed_.push_back(path); }
  void itemPlayedToEnd(const std::string& path);

 private:
  SimulatedAudioSystem() = default;

  SimulatedAudioSession session_;
  std::vector<std::string> started_;
  std::vector<std::string> finished_;
  std::vector<std::string> failed_;
  int playersMade_ = 0;
  std::vector<std::string> loopEvents_;
  uint64_t nextToken_ = 1;
  std::map<uint64_t, std::function<void(const std::string&)>> endObservers_;
  std::function<void(const std::string&, float)> startListener_;
};

}  // namespace platform::audio
