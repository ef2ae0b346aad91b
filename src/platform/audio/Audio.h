#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/Error.h"
#include "base/Result.h"

namespace platform::media {
class PlayerItem;
}

// The phone's audio: the shared audio session (category, activation,
// interruptions, output volume and route) and queue players of audio files.
//
// Contract: main thread only, but for the volume and route members, which
// any thread may call. Interruption observers are called on the main queue,
// volume and route observers on the session's own serial queue
// ("audio.session"); never on the caller's stack. A failed category change
// or activation changes nothing and says why.
namespace platform::audio {

inline constexpr const char* kErrorDomain = "platform.audio";

enum class Category { SoloAmbient, Ambient, Playback };
// Category options, numbered as the platform numbers them.
inline constexpr unsigned kMixWithOthers = 1;
inline constexpr unsigned kDuckOthers = 2;
// Deactivation option: other audio may resume.
inline constexpr unsigned kNotifyOthersOnDeactivation = 1;

enum class InterruptionType : unsigned { Ended = 0, Began = 1 };

// Why the route changed, numbered as the platform numbers them.
enum class RouteChangeReason : unsigned {
  Unknown = 0,
  NewDeviceAvailable = 1,
  OldDeviceUnavailable = 2,
  CategoryChange = 3,
  Override = 4,
  WakeFromSleep = 6,
  NoSuitableRouteForCategory = 7,
  RouteConfigurationChange = 8,
};

// Port types of outputs.
inline constexpr const char* kPortBuiltInReceiver = "Receiver";
inline constexpr const char* kPortBuiltInSpeaker = "Speaker";
inline constexpr const char* kPortHeadphones = "Headphones";
inline constexpr const char* kPortBluetoothA2DP = "BluetoothA2DPOutput";

struct PortDescription {
  std::string portType;
  std::string portName;
  bool operator==(const PortDescription&) const = default;
};

struct RouteDescription {
  std::vector<PortDescription> outputs;
  bool operator==(const RouteDescription&) const = default;
};

// One route-change notice: why, the outputs before and the outputs now.
struct RouteChange {
  RouteChangeReason reason = RouteChangeReason::Unknown;
  RouteDescription previousRoute;
  RouteDescription currentRoute;
};

class AudioSession {
 public:
  virtual ~AudioSession();
  virtual base::Status setCategory(Category category, unsigned options) = 0;
  virtual base::Status setActive(bool active, unsigned options) = 0;
  virtual Category category() const = 0;
  virtual unsigned categoryOptions() const = 0;
  virtual bool isActive() const = 0;
  // The interruption notification; the token removes the observer.
  virtual uint64_t addInterruptionObserver(std::function<void(InterruptionType type)> observer) = 0;
  virtual void removeInterruptionObserver(uint64_t token) = 0;

  // The system's output volume, 0 to 1, and its changes.
  virtual float outputVolume() const = 0;
  virtual uint64_t addOutputVolumeObserver(std::function<void(float volume)> observer) = 0;
  virtual void removeOutputVolumeObserver(uint64_t token) = 0;
  // What the system's own volume controls do (the volume view's slider):
  // sets the output volume, held to 0..1; observers hear a change.
  virtual void changeOutputVolume(float volume) = 0;
  // The outputs sound goes to now, and the notice of each change.
  virtual RouteDescription currentRoute() const = 0;
  virtual uint64_t addRouteChangeObserver(std::function<void(const RouteChange& change)> observer) = 0;
  virtual void removeRouteChangeObserver(uint64_t token) = 0;
};

// Plays its items one after the other from play() on. An item that cannot be
// loaded (see media::PlayerItem: a missing file, neither WAVE, MPEG audio nor
// a movie) is dropped from the queue when playing starts. When an item has played to its end, the audio system's end
// notification is posted while the item is still first in the queue; the
// queue then moves on.
class QueuePlayer {
 public:
  virtual ~QueuePlayer();
  virtual void play() = 0;
  virtual void removeAllItems() = 0;
  // Loudness of what it plays, 0 and up (1 at the start); a negative or
  // non-finite volume is refused with a console line.
  virtual void setVolume(float volume) = 0;
  virtual float volume() const = 0;
  // The paths of the items still queued, the playing one first.
  virtual std::vector<std::string> items() const = 0;
};

// Plays one file over and over from play() until stop(): each time it has
// played to its end it starts again. A file that cannot be loaded plays
// nothing (isPlaying stays false).
class LoopingPlayer {
 public:
  virtual ~LoopingPlayer();
  virtual void play() = 0;
  virtual void stop() = 0;
  virtual bool isPlaying() const = 0;
};

class AudioSystem {
 public:
  virtual ~AudioSystem();
  virtual AudioSession& sharedSession() = 0;
  // A queue of the files at `paths`, in order.
  virtual std::shared_ptr<QueuePlayer> makeQueuePlayer(const std::vector<std::string>& paths) = 0;
  // A queue of the items, in order; each loads as PlayerItem says.
  virtual std::shared_ptr<QueuePlayer> makeQueuePlayerWithItems(
      const std::vector<std::shared_ptr<media::PlayerItem>>& items) = 0;
  virtual std::shared_ptr<LoopingPlayer> makeLoopingPlayer(const std::string& path) = 0;
  // The notification that an item (of any player) played to its end.
  virtual uint64_t addItemDidPlayToEndObserver(std::function<void(const std::string& path)> observer) = 0;
  virtual void removeItemDidPlayToEndObserver(uint64_t token) = 0;

  // The phone's audio: the installed system, else a SimulatedAudioSystem for
  // the process. Tests install their own (null goes back to a fresh one).
  static std::shared_ptr<AudioSystem> device();
  static void install(std::shared_ptr<AudioSystem> system);
};

// Forwarding bases: a test overrides just the call it breaks.
class ForwardingAudioSession : public AudioSession {
 public:
  explicit ForwardingAudioSession(AudioSession& target) : target_(target) {}
  base::Status setCategory(Category category, unsigned options) override {
    return target_.setCategory(category, options);
  }
  base::Status setActive(bool active, unsigned options) override { return target_.setActive(active, options); }
  Category category() const override { return target_.category(); }
  unsigned categoryOptions() const override { return target_.categoryOptions(); }
  bool isActive() const override { return target_.isActive(); }
  uint64_t addInterruptionObserver(std::function<void(InterruptionType type)> observer) override {
    return target_.addInterruptionObserver(std::move(observer));
  }
  void removeInterruptionObserver(uint64_t token) override { target_.removeInterruptionObserver(token); }
  float outputVolume() const override { return target_.outputVolume(); }
  uint64_t addOutputVolumeObserver(std::function<void(float volume)> observer) override {
    return target_.addOutputVolumeObserver(std::move(observer));
  }
  void removeOutputVolumeObserver(uint64_t token) override { target_.removeOutputVolumeObserver(token); }
  void changeOutputVolume(float volume) override { target_.changeOutputVolume(volume); }
  RouteDescription currentRoute() const override { return target_.currentRoute(); }
  uint64_t addRouteChangeObserver(std::function<void(const RouteChange& change)> observer) override {
    return target_.addRouteChangeObserver(std::move(observer));
  }
  void removeRouteChangeObserver(uint64_t token) override { target_.removeRouteChangeObserver(token); }

 protected:
  AudioSession& target_;
};

class ForwardingAudioSystem : public AudioSystem {
 public:
  explicit ForwardingAudioSystem(std::shared_ptr<AudioSystem> target) : target_(std::move(target)) {}
  AudioSession& sharedSession() override { return target_->sharedSession(); }
  std::shared_ptr<QueuePlayer> makeQueuePlayer(const std::vector<std::string>& paths) override {
    return target_->makeQueuePlayer(paths);
  }
  std::shared_ptr<QueuePlayer> makeQueuePlayerWithItems(
      const std::vector<std::shared_ptr<media::PlayerItem>>& items) override {
    return target_->makeQueuePlayerWithItems(items);
  }
  std::shared_ptr<LoopingPlayer> makeLoopingPlayer(const std::string& path) override {
    return target_->makeLoopingPlayer(path);
  }
  uint64_t addItemDidPlayToEndObserver(std::function<void(const std::string& path)> observer) override {
    return target_->addItemDidPlayToEndObserver(std::move(observer));
  }
  void removeItemDidPlayToEndObserver(uint64_t token) override { target_->removeItemDidPlayToEndObserver(token); }

 protected:
  std::shared_ptr<AudioSystem> target_;
};

}  // namespace platform::audio
