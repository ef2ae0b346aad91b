/*
 * Reads the session volume for prompts and watches for the end of one media item at a time through
 * the notification centre.
 */
#include "screens/training/detail/TrainingPlayback.h"

#include <any>

#include "platform/audio/Audio.h"
#include "platform/media/PlayerItem.h"

namespace screens::training::detail {

double outputVolume() { return platform::audio::AudioSystem::device()->sharedSession().outputVolume(); }

double promptVolume() { return 2 * outputVolume(); }

void ItemEndObserver::observe(const std::shared_ptr<platform::media::PlayerItem>& item, std::function<void()> ended) {
  // Dropping the old registration first means that a null item just ends the observation.
  stop();
  if (!item) return;
  std::weak_ptr<platform::media::PlayerItem> watched = item;
  token_ = base::NotificationCenter::defaultCenter().addObserver(
      this, platform::media::kPlayerItemDidPlayToEndTimeNotification,
      [watched, ended = std::move(ended)](const base::Notification& notification) {
        const auto* item = std::any_cast<std::shared_ptr<platform::media::PlayerItem>>(&notification.object());
        // The notification is posted for items of other players too, so its object is compared
        // with the watched item.
        if (item && *item == watched.lock() && ended) ended();
      });
}

void ItemEndObserver::stop() {
  if (token_) base::NotificationCenter::defaultCenter().removeObserver(*token_);
  token_.reset();
}

}  // namespace screens::training::detail
