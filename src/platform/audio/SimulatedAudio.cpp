#include "platform/audio/SimulatedAudio.h"

#include <cstring>
#include <deque>

#include "platform/Dispatch.h"
#include "platform/Files.h"

namespace platform::audio {

namespace {

uint32_t readU32(const std::string& bytes, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(bytes[at + static_cast<size_t>(i)]);
  return v;
}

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

class SimulatedQueuePlayer : public QueuePlayer, public std::enable_shared_from_this<SimulatedQueuePlayer> {
 public:
  SimulatedQueuePlayer(std::weak_ptr<SimulatedAudioSystem> system, std::vector<std::string> paths)
      : system_(std::move(system)), paths_(paths.begin(), paths.end()) {}

  void play() override {
    if (playing_) return;
    auto system = system_.lock();
    if (!system) return;
    std::deque<std::string> loadable;
    for (const std::string& path : paths_) {
      const base::Result<double> duration = waveFileDuration(path);
      if (duration.ok()) {
        loadable.push_back(path);
        durations_[path] = *duration;
      } else {
        system->itemFailed(path);
      }
    }
    paths_ = std::move(loadable);
    if (paths_.empty()) return;
    playing_ = true;
    startCurrent();
  }

  void removeAllItems() override {
    paths_.clear();
    playing_ = false;
    ++generation_;
  }

  std::vector<std::string> items() const override { return {paths_.begin(), paths_.end()}; }

 private:
  void startCurrent() {
    auto system = system_.lock();
    if (!system) return;
    const std::string& path = paths_.front();
    system->itemStarted(path);
    std::weak_ptr<SimulatedQueuePlayer> weak = weak_from_this();
    const uint64_t generation = generation_;
    mainQueue().after(durations_[path], [weak, generation] {
      if (auto self = weak.lock()) self->ended(generation);
    });
  }

  void ended(uint64_t generation) {
    if (generation != generation_ || paths_.empty()) return;
    auto system = system_.lock();
    if (!system) return;
    // Observers see the ended item still in the queue, and may empty it.
    system->itemPlayedToEnd(paths_.front());
    if (generation != generation_ || paths_.empty()) return;
    paths_.pop_front();
    if (paths_.empty()) {
      playing_ = false;
      return;
    }
    startCurrent();
  }

  std::weak_ptr<SimulatedAudioSystem> system_;
  std::deque<std::string> paths_;
  std::map<std::string, double> durations_;
  bool playing_ = false;
  uint64_t generation_ = 0;  // bumped when the queue is emptied
};

}  // namespace

base::Result<double> waveFileDuration(const std::string& path) {
  const base::Result<std::string> read = Files::readFile(path);
  if (!read.ok()) return loadError(path, read.error().message);
  const std::string& bytes = *read;
  if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0) {
    return loadError(path, "not a RIFF WAVE file");
  }
  uint32_t byteRate = 0;
  std::optional<uint32_t> dataSize;
  size_t at = 12;
  while (at + 8 <= bytes.size()) {
    const std::string id = bytes.substr(at, 4);
    const uint32_t size = readU32(bytes, at + 4);
    const size_t body = at + 8;
    if (id == "fmt " && size >= 16 && body + 16 <= bytes.size()) byteRate = readU32(bytes, body + 8);
    if (id == "data") dataSize = static_cast<uint32_t>(std::min<size_t>(size, bytes.size() - body));
    at = body + size + (size % 2);
  }
  if (byteRate == 0) return loadError(path, "no format chunk with a byte rate");
  if (!dataSize) return loadError(path, "no data chunk");
  return static_cast<double>(*dataSize) / byteRate;
}

// --- session

base::Status SimulatedAudioSession::setCategory(Category category, unsigned options) {
  category_ = category;
  options_ = options;
  calls_.push_back(std::string("category ") + categoryName(category) + " " + std::to_string(options));
  return {};
}

base::Status SimulatedAudioSession::setActive(bool active, unsigned options) {
  std::string line = "active " + std::to_string(active ? 1 : 0) + " " + std::to_string(options);
  if (active && activationFailure_) {
    calls_.push_back(line + " failed");
    return *activationFailure_;
  }
  calls_.push_back(line);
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
  if (type == InterruptionType::Began) active_ = false;
  std::weak_ptr<int> alive = alive_;
  mainQueue().async([this, alive, type] {
    if (alive.expired()) return;
    const auto observers = observers_;
    for (const auto& [token, observer] : observers) {
      if (observers_.count(token) != 0) observer(type);
    }
  });
}

// --- system

std::shared_ptr<SimulatedAudioSystem> SimulatedAudioSystem::create() {
  return std::shared_ptr<SimulatedAudioSystem>(new SimulatedAudioSystem());
}

std::shared_ptr<QueuePlayer> SimulatedAudioSystem::makeQueuePlayer(const std::vector<std::string>& paths) {
  ++playersMade_;
  return std::make_shared<SimulatedQueuePlayer>(weak_from_this(), paths);
}

uint64_t SimulatedAudioSystem::addItemDidPlayToEndObserver(std::function<void(const std::string&)> observer) {
  const uint64_t token = nextToken_++;
  endObservers_[token] = std::move(observer);
  return token;
}

void SimulatedAudioSystem::removeItemDidPlayToEndObserver(uint64_t token) { endObservers_.erase(token); }

void SimulatedAudioSystem::itemPlayedToEnd(const std::string& path) {
  finished_.push_back(path);
  const auto observers = endObservers_;
  for (const auto& [token, observer] : observers) {
    if (endObservers_.count(token) != 0) observer(path);
  }
}

}  // namespace platform::audio
