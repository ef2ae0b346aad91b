#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/media/PlayerItem.h"
#include "platform/media/VideoGravity.h"
#include "platform/ui/Layer.h"

namespace platform::media {

class PlayerLayer;

// Plays one item at a time on the clock. A positive rate plays: the time
// moves with the clock times the rate, and at the item's end the player
// pauses (rate 0) and kPlayerItemDidPlayToEndTimeNotification names the item.
// Starting an item that does not load fails it (PlayerItem::status): its
// time stays where it is and it never ends. Every item a player starts from
// its beginning (a new item played, or played again after a seek to zero) is
// recorded for the process: what was heard and seen, and when. Main thread
// only, but for playedItems.
class Player : public std::enable_shared_from_this<Player> {
 public:
  // One start of an item from its beginning: the clock's monotonic seconds,
  // the item's source (PlayerItem::source) and the player's volume then.
  struct PlayedItem {
    double at = 0;
    std::string source;
    double volume = 0;
    bool hasVideo = false;
  };
  // Every start since the process began (or the last reset of shared state), in order. Any thread.
  static std::vector<PlayedItem> playedItems();
  // Hears each start as it is recorded, on the main thread (a speaker that
  // plays it); an empty function removes it.
  static void setStartListener(std::function<void(const PlayedItem& item)> listener);

  static std::shared_ptr<Player> playerWithPlayerItem(std::shared_ptr<PlayerItem> item);
  Player(const Player&) = delete;
  Player& operator=(const Player&) = delete;

  const std::shared_ptr<PlayerItem>& currentItem() const { return item_; }
  // The new item (or none) from its start, at the current rate.
  void replaceCurrentItemWithPlayerItem(std::shared_ptr<PlayerItem> item);

  void play() { setRate(1); }
  void pause() { setRate(0); }
  double rate() const { return rate_; }
  // A rate that is negative or not finite is refused with a console line.
  void setRate(double rate);
  // Seconds into the current item.
  double currentTime() const;
  // Held to the item's length; playing goes on from there.
  void seekToTime(double seconds);
  double volume() const { return volume_; }
  // Not negative: a negative or non-finite volume is refused with a console line.
  void setVolume(double volume);

  // Used by PlayerLayer.
  void addLayer(const std::shared_ptr<PlayerLayer>& layer);

 private:
  explicit Player(std::shared_ptr<PlayerItem> item) : item_(std::move(item)) {}
  void settle();
  void schedule();
  void ended(uint64_t generation);
  void showInLayers();

  std::shared_ptr<PlayerItem> item_;
  double rate_ = 0;
  double volume_ = 1;
  double position_ = 0;
  double anchor_ = 0;  // monotonic seconds at which position_ held
  uint64_t generation_ = 0;
  bool startRecorded_ = false;  // the current item's start from zero is in the record
  std::vector<std::weak_ptr<PlayerLayer>> layers_;
};

// Shows its player's current movie: the first frame (see
// AssetImageGenerator), turned as the movie asks; nothing for sound or an
// item without a frame. Main thread only.
class PlayerLayer : public ui::Layer {
 public:
  const char* className() const override { return "PlayerLayer"; }
  static std::shared_ptr<PlayerLayer> playerLayerWithPlayer(const std::shared_ptr<Player>& player);

  std::shared_ptr<Player> player() const { return player_.lock(); }
  VideoGravity videoGravity() const { return gravity_; }
  void setVideoGravity(VideoGravity gravity);
  bool isReadyForDisplay() const { return contents() != nullptr; }

  // Called by the player when its item changes.
  void showItem(const std::shared_ptr<PlayerItem>& item);

 private:
  std::weak_ptr<Player> player_;
  VideoGravity gravity_ = VideoGravity::resizeAspect;
};

}  // namespace platform::media
