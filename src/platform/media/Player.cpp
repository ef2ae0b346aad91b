/*
 * Keeps a player's time by arithmetic instead of ticking: a position, the clock reading at which
 * it held, and a rate. Changes of item, rate or position end in schedule(), which records a start
 * from zero and queues one delayed call for the item's end on the main queue. Starts go into a
 * process-wide record behind a mutex, while the rest of the player's state has no lock. Layers are
 * held weakly and are handed a still frame of the item when they join and when it is replaced.
 */
#include "platform/media/Player.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <mutex>

#include "base/NotificationCenter.h"
#include "base/SharedInstance.h"
#include "platform/Clock.h"
#include "platform/Console.h"
#include "platform/Dispatch.h"
#include "platform/media/AssetImageGenerator.h"

namespace platform::media {

namespace {

double now() { return Clock::current().monotonicSeconds(); }

struct PlayedRecord {
  std::mutex mutex;  // guards items and listener
  std::vector<Player::PlayedItem> items;
  std::function<void(const Player::PlayedItem&)> listener;
};

PlayedRecord& played() {
  // The record is emptied in place and never deleted, so references to it stay valid after a
  // reset.
  static auto* record = base::withResetHook(new PlayedRecord, [] {
    std::lock_guard lock(played().mutex);
    played().items.clear();
    played().listener = nullptr;
  });
  return *record;
}

}  // namespace

std::vector<Player::PlayedItem> Player::playedItems() {
  std::lock_guard lock(played().mutex);
  return played().items;
}

void Player::setStartListener(std::function<void(const PlayedItem& item)> listener) {
  std::lock_guard lock(played().mutex);
  played().listener = std::move(listener);
}

std::shared_ptr<Player> Player::playerWithPlayerItem(std::shared_ptr<PlayerItem> item) {
  // The constructor is private, out of reach of make_shared; shared ownership is needed because
  // schedule() calls weak_from_this().
  return std::shared_ptr<Player>(new Player(std::move(item)));
}

void Player::replaceCurrentItemWithPlayerItem(std::shared_ptr<PlayerItem> item) {
  ++generation_;
  item_ = std::move(item);
  position_ = 0;
  startRecorded_ = false;
  anchor_ = now();
  schedule();
  showInLayers();
}

void Player::setRate(double rate) {
  if (!std::isfinite(rate) || rate < 0) {
    Console::write("Player: a rate of " + std::to_string(rate) + " is refused");
    return;
  }
  // Time already played must be folded in at the old rate. From position 2, 3 s at rate 1 gives 5,
  // and 2 s more at rate 2 gives 9; without the fold the new rate would cover all 5 s and give 12.
  settle();
  rate_ = rate;
  schedule();
}

double Player::currentTime() const {
  if (!item_ || item_->status() != PlayerItemStatus::readyToPlay) return position_;
  return std::min(item_->duration(), position_ + (now() - anchor_) * rate_);
}

void Player::seekToTime(double seconds) {
  if (!std::isfinite(seconds)) {
    Console::write("Player: a seek to " + std::to_string(seconds) + " s is refused");
    return;
  }
  const double length = item_ ? item_->duration() : 0;
  position_ = std::clamp(seconds, 0.0, length);
  // Playing from zero again counts as a new start, so schedule() may record it once more.
  if (position_ == 0) startRecorded_ = false;
  anchor_ = now();
  schedule();
}

void Player::setVolume(double volume) {
  if (!std::isfinite(volume) || volume < 0) {
    Console::write("Player: a volume of " + std::to_string(volume) + " is refused");
    return;
  }
  volume_ = volume;
}

void Player::addLayer(const std::shared_ptr<PlayerLayer>& layer) {
  std::erase_if(layers_, [](const auto& weak) { return weak.expired(); });
  layers_.push_back(layer);
  layer->showItem(item_);
}

// Folds the time played so far into the position.
void Player::settle() {
  position_ = currentTime();
  anchor_ = now();
}

void Player::schedule() {
  // Taken before the early returns, so that even a pause or a missing item makes the pending end
  // call stale.
  const uint64_t generation = ++generation_;
  if (rate_ <= 0 || !item_) return;
  if (item_->prepareToPlay() != PlayerItemStatus::readyToPlay) return;
  // A resume at 3 s is no start, and the flag keeps a pause and play still at zero from being
  // recorded twice.
  if (position_ == 0 && !startRecorded_) {
    startRecorded_ = true;
    const PlayedItem start{now(), item_->source(), volume_, item_->hasVideo()};
    std::function<void(const PlayedItem&)> listener;
    {
      std::lock_guard lock(played().mutex);
      played().items.push_back(start);
      listener = played().listener;
    }
    // Called on a copy after the lock is released, since a listener that calls playedItems() would
    // otherwise deadlock on the mutex.
    if (listener) listener(start);
  }
  const double left = item_->duration() - position_;
  if (left <= 0) return;
  std::weak_ptr<Player> weak = weak_from_this();
  // Clock seconds, not item seconds: at position 4 of a 10 s item, rate 2 leaves 6 / 2 = 3 s. The
  // weak pointer lets the player go away before then.
  mainQueue().after(left / rate_, [weak, generation] {
    if (auto self = weak.lock()) self->ended(generation);
  });
}

void Player::ended(uint64_t generation) {
  // Only the latest schedule() may end the item; a matching number also means item_ is the
  // non-null one it was queued for.
  if (generation != generation_) return;
  position_ = item_->duration();
  anchor_ = now();
  rate_ = 0;
  base::NotificationCenter::defaultCenter().postNotificationNameObject(kPlayerItemDidPlayToEndTimeNotification, item_);
}

void Player::showInLayers() {
  for (const auto& weak : layers_) {
    if (auto layer = weak.lock()) layer->showItem(item_);
  }
}

// --- layer

std::shared_ptr<PlayerLayer> PlayerLayer::playerLayerWithPlayer(const std::shared_ptr<Player>& player) {
  auto layer = std::make_shared<PlayerLayer>();
  layer->setContentsGravity(ui::ContentsGravity::resizeAspect);
  if (player) {
    layer->player_ = player;
    player->addLayer(layer);
  }
  return layer;
}

void PlayerLayer::setVideoGravity(VideoGravity gravity) {
  gravity_ = gravity;
  setContentsGravity(contentsGravityOf(gravity));
}

void PlayerLayer::showItem(const std::shared_ptr<PlayerItem>& item) {
  std::shared_ptr<const graphics::Image> frame;
  if (item && item->hasVideo()) {
    AssetImageGenerator generator(item);
    generator.appliesPreferredTrackTransform = true;
    if (base::Result<graphics::Image> still = generator.copyImageAtTime(0); still.ok()) {
      frame = std::make_shared<const graphics::Image>(std::move(still).value());
    }
  }
  // A null frame clears the old picture, and isReadyForDisplay() then turns false.
  setContents(std::move(frame));
}

}  // namespace platform::media
