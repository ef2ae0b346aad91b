/*
 * Imitates the phone's audio without making sound: playing an item means waiting for its duration
 * on the main queue and then reporting its end. Players report starts, failures, loops and ends to
 * the system, which keeps finished paths and tells the end observers. The session records category
 * and activation calls and sends interruptions on the main queue. Its volume and route live in a
 * mutex-guarded Shared block, whose observers are called on a separate serial queue. Timers cannot
 * be cancelled here, so players number their runs and ignore a timer from an earlier one.
 */
#include "platform/audio/SimulatedAudio.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>

#include "platform/Console.h"
#include "platform/Dispatch.h"
#include "platform/Files.h"
#include "platform/media/MediaFormats.h"
#include "platform/media/PlayerItem.h"

namespace platform::audio {

namespace {

using media::PlayerItem;
using ItemPtr = std::shared_ptr<PlayerItem>;

base::Error loadError(const std::string& path, const std::string& what) {
  return {kErrorDomain, 2, "cannot load " + path + ": " + what};
}

const char* categoryName(Category c) {
  switch (c) {
    case Category::SoloAmbient:
      return "soloAmbient";
    case Category::Ambient:
      return "ambient";
    case Category::Playback:
      return "playback";
  }
  return "?";
}

// Needs a shared_ptr owner, because its timers get their weak reference from weak_from_this().
class SimulatedQueuePlayer : public QueuePlayer, public std::enable_shared_from_this<SimulatedQueuePlayer> {
 public:
  SimulatedQueuePlayer(std::weak_ptr<SimulatedAudioSystem> system, const std::vector<ItemPtr>& items)
      : system_(std::move(system)), items_(items.begin(), items.end()) {}

  void play() override {
    // A second play() while playing must not start another timer for the same item, or its end
    // would be handled twice.
    if (playing_) return;
    auto system = system_.lock();
    if (!system) return;
    // Every item is prepared before the first one starts, so a bad item late in the queue is
    // reported at once rather than when its turn comes.
    std::deque<ItemPtr> loadable;
    for (const ItemPtr& item : items_) {
      if (item->prepareToPlay() == media::PlayerItemStatus::readyToPlay) {
        loadable.push_back(item);
      } else {
        system->itemFailed(nameOf(*item));
      }
    }
    items_ = std::move(loadable);
    // playing_ stays false when nothing could be loaded.
    if (items_.empty()) return;
    playing_ = true;
    startCurrent();
  }

  void removeAllItems() override {
    items_.clear();
    playing_ = false;
    // Makes the timer of the item that was playing stale: it carries the old number and ended()
    // ignores it.
    ++generation_;
  }

  void setVolume(float volume) override {
    // NaN needs the isfinite test, since it would pass a plain comparison with 0. The old volume
    // stays in force.
    if (!std::isfinite(volume) || volume < 0) {
      Console::write("QueuePlayer: a volume of " + std::to_string(volume) + " is refused");
      return;
    }
    volume_ = volume;
  }
  float volume() const override { return volume_; }

  std::vector<std::string> items() const override {
    std::vector<std::string> names;
    for (const ItemPtr& item : items_) names.push_back(nameOf(*item));
    return names;
  }

 private:
  // An item with an empty path is reported by its source instead.
  static const std::string& nameOf(const PlayerItem& item) { return item.path().empty() ? item.source() : item.path(); }

  void startCurrent() {
    auto system = system_.lock();
    if (!system) return;
    const ItemPtr& item = items_.front();
    // The volume is reported once per item, as it stands when the item starts.
    system->itemStarted(nameOf(*item), volume_);
    // A weak reference lets the player be released while its timer is pending; the timer then does
    // nothing.
    std::weak_ptr<SimulatedQueuePlayer> weak = weak_from_this();
    const uint64_t generation = generation_;
    mainQueue().after(item->duration(), [weak, generation] {
      if (auto self = weak.lock()) self->ended(generation);
    });
  }

  void ended(uint64_t generation) {
    if (generation != generation_ || items_.empty()) return;
    auto system = system_.lock();
    if (!system) return;
    // Observers see the ended item still in the queue, and may empty it.
    system->itemPlayedToEnd(nameOf(*items_.front()));
    // Checked again because an observer may have called removeAllItems(), and pop_front on an
    // empty deque is undefined.
    if (generation != generation_ || items_.empty()) return;
    items_.pop_front();
    if (items_.empty()) {
      playing_ = false;
      return;
    }
    // Moves on under the same generation, as only emptying the queue changes it. With items A and
    // B, A's timer ends A and starts B's timer.
    startCurrent();
  }

  std::weak_ptr<SimulatedAudioSystem> system_;
  std::deque<ItemPtr> items_;
  bool playing_ = false;
  float volume_ = 1;
  uint64_t generation_ = 0;  // bumped when the queue is emptied
};

// Plays its item for its length on the clock, again and again until stopped.
class SimulatedLoopingPlayer : public LoopingPlayer, public std::enable_shared_from_this<SimulatedLoopingPlayer> {
 public:
  SimulatedLoopingPlayer(std::weak_ptr<SimulatedAudioSystem> system, std::string path)
      : system_(std::move(system)), path_(std::move(path)) {}

  void play() override {
    auto system = system_.lock();
    if (!system || playing_) return;
    auto item = PlayerItem::itemWithPath(path_);
    // A length of zero is refused as well: the loop would re-arm its timer with no delay, without
    // end.
    if (!item || item->prepareToPlay() != media::PlayerItemStatus::readyToPlay || item->duration() <= 0) {
      system->loopEvent("failed " + path_);
      return;
    }
    duration_ = item->duration();
    playing_ = true;
    loops_ = 0;
    system->loopEvent("start " + path_);
    // Each run gets its own number. Play, stop, play gives 1, 2, 3, so the first run's timer,
    // carrying 1, no longer matches and cannot add a second chain of loops.
    scheduleEnd(++generation_);
  }

  void stop() override {
    // Stopping an idle player leaves no "stop" event.
    if (!playing_) return;
    playing_ = false;
    ++generation_;
    if (auto system = system_.lock()) system->loopEvent("stop " + path_);
  }

  bool isPlaying() const override { return playing_; }

 private:
  void scheduleEnd(uint64_t generation) {
    std::weak_ptr<SimulatedLoopingPlayer> weak = weak_from_this();
    mainQueue().after(duration_, [weak, generation] {
      auto self = weak.lock();
      if (!self || generation != self->generation_) return;
      auto system = self->system_.lock();
      if (!system) return;
      // The count is raised before it is written, so the first completed pass reads "loop <path>
      // 1".
      system->loopEvent("loop " + self->path_ + " " + std::to_string(++self->loops_));
      // Re-arms with the number it was given, not the current one, so a stop in the meantime still
      // ends the chain.
      self->scheduleEnd(generation);
    });
  }

  std::weak_ptr<SimulatedAudioSystem> system_;
  std::string path_;
  double duration_ = 0;
  bool playing_ = false;
  int loops_ = 0;
  uint64_t generation_ = 0;  // bumped by each start and stop
};

}  // namespace

// Reading and parsing can each fail; both failures come back as a load error that names the path
// and carries the underlying message.
base::Result<double> waveFileDuration(const std::string& path) {
  const base::Result<std::string> read = Files::readFile(path);
  if (!read.ok()) return loadError(path, read.error().message);
  const base::Result<double> seconds = media::waveDuration(*read);
  if (!seconds.ok()) return loadError(path, seconds.error().message);
  return *seconds;
}

// --- session

struct SimulatedAudioSession::Shared {
  // State that queued notices may need after the session is gone. They hold it weakly, so a notice
  // that runs too late finds nothing and returns.
  std::shared_ptr<DispatchQueue> queue = DispatchQueue::create("audio.session");
  mutable std::mutex mutex;  // guards the members below
  float volume = 0.5f;
  RouteDescription route{{{kPortBuiltInSpeaker, "Speaker"}}};
  // Volume and route observers draw from one counter, so a token is never used in both maps. 0 is
  // not handed out first and can mark "no observer".
  uint64_t nextToken = 1;
  std::map<uint64_t, std::function<void(float)>> volumeObservers;
  std::map<uint64_t, std::function<void(const RouteChange&)>> routeObservers;

  // Calls each observer of `observers` still registered when its turn
  // comes, on the session's queue.
  template <class Observers, class Value>
  static void tell(const std::weak_ptr<Shared>& weak, Observers Shared::*observers, Value value) {
    auto self = weak.lock();
    if (!self) return;
    self->queue->async([weak, observers, value] {
      auto shared = weak.lock();
      if (!shared) return;
      // The observers are copied and later called without the mutex, so an observer may add or
      // remove observers or read the volume without deadlocking. One added during this round waits
      // for the next notice.
      Observers now;
      {
        std::lock_guard lock(shared->mutex);
        now = shared.get()->*observers;
      }
      for (const auto& [token, observer] : now) {
        bool registered;
        {
          // Looked up again before each call, since an earlier observer or another thread may have
          // removed this one after the copy was made.
          std::lock_guard lock(shared->mutex);
          registered = (shared.get()->*observers).count(token) != 0;
        }
        if (registered) observer(value);
      }
    });
  }
};

SimulatedAudioSession::SimulatedAudioSession() : shared_(std::make_shared<Shared>()) {}
SimulatedAudioSession::~SimulatedAudioSession() = default;

float SimulatedAudioSession::outputVolume() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->volume;
}

uint64_t SimulatedAudioSession::addOutputVolumeObserver(std::function<void(float)> observer) {
  std::lock_guard lock(shared_->mutex);
  const uint64_t token = shared_->nextToken++;
  shared_->volumeObservers[token] = std::move(observer);
  return token;
}

void SimulatedAudioSession::removeOutputVolumeObserver(uint64_t token) {
  std::lock_guard lock(shared_->mutex);
  shared_->volumeObservers.erase(token);
}

void SimulatedAudioSession::changeOutputVolume(float volume) {
  // 1.7 becomes 1 and -0.2 becomes 0. NaN and both infinities become 0, so even positive infinity
  // mutes rather than giving full volume.
  const float held = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 0.0f;
  {
    std::lock_guard lock(shared_->mutex);
    // Compared after clamping: a request for 1.7 at volume 1 changes nothing and sends no notice.
    if (held == shared_->volume) return;
    shared_->volume = held;
  }
  Shared::tell(std::weak_ptr<Shared>(shared_), &Shared::volumeObservers, held);
}

RouteDescription SimulatedAudioSession::currentRoute() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->route;
}

uint64_t SimulatedAudioSession::addRouteChangeObserver(std::function<void(const RouteChange&)> observer) {
  std::lock_guard lock(shared_->mutex);
  const uint64_t token = shared_->nextToken++;
  shared_->routeObservers[token] = std::move(observer);
  return token;
}

void SimulatedAudioSession::removeRouteChangeObserver(uint64_t token) {
  std::lock_guard lock(shared_->mutex);
  shared_->routeObservers.erase(token);
}

void SimulatedAudioSession::changeRoute(RouteChangeReason reason, std::vector<PortDescription> outputs) {
  RouteChange change;
  change.reason = reason;
  {
    std::lock_guard lock(shared_->mutex);
    // Both routes are taken under one lock, so no other change can slip between the "before" and
    // "now" of a notice. Unlike the volume, a route equal to the old one is still announced.
    change.previousRoute = shared_->route;
    shared_->route.outputs = std::move(outputs);
    change.currentRoute = shared_->route;
  }
  Shared::tell(std::weak_ptr<Shared>(shared_), &Shared::routeObservers, change);
}

base::Status SimulatedAudioSession::setCategory(Category category, unsigned options) {
  category_ = category;
  options_ = options;
  // Playback with kDuckOthers is recorded as "category playback 2".
  calls_.push_back(std::string("category ") + categoryName(category) + " " + std::to_string(options));
  return {};
}

base::Status SimulatedAudioSession::setActive(bool active, unsigned options) {
  std::string line = "active " + std::to_string(active ? 1 : 0) + " " + std::to_string(options);
  // The prepared failure applies to activation only; deactivating still succeeds. The failed
  // attempt is recorded, and active_ keeps its value.
  if (active && activationFailure_) {
    calls_.push_back(line + " failed");
    return *activationFailure_;
  }
  calls_.push_back(line);
  // Counts changes from inactive to active, so activating an active session adds a call line but
  // no activation.
  if (active && !active_) ++activations_;
  active_ = active;
  return {};
}

uint64_t SimulatedAudioSession::addInterruptionObserver(std::function<void(InterruptionType)> observer) {
  const uint64_t token = nextToken_++;
  observers_[token] = std::move(observer);
  return token;
}

void SimulatedAudioSession::removeInterruptionObserver(uint64_t token) { observers_.erase(token); }

void SimulatedAudioSession::interrupt(InterruptionType type) {
  // The session is inactive at once, before any observer hears of it. Ended does not activate it
  // again; that takes a setActive() call.
  if (type == InterruptionType::Began) active_ = false;
  // The queued block uses a plain this, so it first checks this marker, which expires with the
  // session.
  std::weak_ptr<int> alive = alive_;
  mainQueue().async([this, alive, type] {
    if (alive.expired()) return;
    // Iterating over a copy lets observers add or remove entries, themselves included, during the
    // round. The lookup below skips those removed before their turn.
    const auto observers = observers_;
    for (const auto& [token, observer] : observers) {
      if (observers_.count(token) != 0) observer(type);
    }
  });
}

// --- system

std::shared_ptr<SimulatedAudioSystem> SimulatedAudioSystem::create() {
  // A shared_ptr must own the system, because the players it makes receive weak_from_this().
  return std::shared_ptr<SimulatedAudioSystem>(new SimulatedAudioSystem());
}

std::shared_ptr<QueuePlayer> SimulatedAudioSystem::makeQueuePlayer(const std::vector<std::string>& paths) {
  std::vector<ItemPtr> items;
  for (const std::string& path : paths) items.push_back(PlayerItem::itemWithPath(path));
  // The count of players made is raised in the call below, so it must not be raised here too.
  return makeQueuePlayerWithItems(items);
}

std::shared_ptr<QueuePlayer> SimulatedAudioSystem::makeQueuePlayerWithItems(const std::vector<ItemPtr>& items) {
  ++playersMade_;
  std::vector<ItemPtr> present;
  for (const ItemPtr& item : items) {
    // Null items are left out here because the player dereferences each item without a check.
    if (item) present.push_back(item);
  }
  return std::make_shared<SimulatedQueuePlayer>(weak_from_this(), present);
}

std::shared_ptr<LoopingPlayer> SimulatedAudioSystem::makeLoopingPlayer(const std::string& path) {
  ++playersMade_;
  // The file is not touched yet; a bad path shows only when play() loads it.
  return std::make_shared<SimulatedLoopingPlayer>(weak_from_this(), path);
}

uint64_t SimulatedAudioSystem::addItemDidPlayToEndObserver(std::function<void(const std::string&)> observer) {
  const uint64_t token = nextToken_++;
  endObservers_[token] = std::move(observer);
  return token;
}

void SimulatedAudioSystem::removeItemDidPlayToEndObserver(uint64_t token) { endObservers_.erase(token); }

void SimulatedAudioSystem::itemPlayedToEnd(const std::string& path) {
  // Recorded before the observers run, so the finished list already contains this item when they
  // are called.
  finished_.push_back(path);
  // Runs directly inside the player's end timer, not queued: the player advances only after the
  // observers return. The copy allows them to change the registrations meanwhile.
  const auto observers = endObservers_;
  for (const auto& [token, observer] : observers) {
    if (endObservers_.count(token) != 0) observer(path);
  }
}

}  // namespace platform::audio
