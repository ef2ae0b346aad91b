/*
 * Turns application and audio session notices into calls of the handlers given to `start`.
 * Application and interruption notices go through one helper that runs the handler at once on the
 * main thread and queues it from elsewhere, while route changes are queued in either case. `start`
 * keeps the tokens that `stop` needs to unregister, so the two are used in pairs: a second `start`
 * without a `stop` would overwrite the audio tokens.
 */
#include "screens/training/detail/PlayerSystemEvents.h"

#include <utility>

#include "platform/Dispatch.h"
#include "platform/audio/Audio.h"
#include "platform/ui/Application.h"

namespace screens::training::detail {

namespace {

// Work from any thread, done on the main thread.
void onMainThread(std::function<void()> work) {
  if (platform::isMainThread()) {
    work();
  } else {
    platform::mainQueue().async(std::move(work));
  }
}

}  // namespace

void PlayerSystemEvents::start(Handlers handlers) {
  auto& center = base::NotificationCenter::defaultCenter();
  applicationObservers_.push_back(
      center.addObserver(this, platform::ui::kApplicationDidBecomeActiveNotification,
                         [active = handlers.becameActive](const base::Notification&) { onMainThread(active); }));
  applicationObservers_.push_back(center.addObserver(
      this, platform::ui::kApplicationDidEnterBackgroundNotification,
      [background = handlers.enteredBackground](const base::Notification&) { onMainThread(background); }));
  auto& session = platform::audio::AudioSystem::device()->sharedSession();
  interruptionObserver_ = session.addInterruptionObserver(
      [interrupted = handlers.interrupted](platform::audio::InterruptionType) { onMainThread(interrupted); });
  // Route notices come on the session's own queue: nothing of the player is
  // touched there.
  routeObserver_ =
      session.addRouteChangeObserver([changed = handlers.routeChanged](const platform::audio::RouteChange& change) {
        // The reason is copied out as a plain number here, so the queued block holds no reference
        // to `change`.
        const auto reason = static_cast<unsigned>(change.reason);
        platform::mainQueue().async([changed, reason] { changed(reason); });
      });
}

void PlayerSystemEvents::stop() {
  auto& center = base::NotificationCenter::defaultCenter();
  for (const base::ObserverToken& token : applicationObservers_) center.removeObserver(token);
  applicationObservers_.clear();
  auto& session = platform::audio::AudioSystem::device()->sharedSession();
  // Zero stands for no registration, so `stop` can be called before `start` or twice, as happens
  // when the destructor follows an explicit call.
  if (interruptionObserver_ != 0) session.removeInterruptionObserver(interruptionObserver_);
  if (routeObserver_ != 0) session.removeRouteChangeObserver(routeObserver_);
  interruptionObserver_ = routeObserver_ = 0;
}

}  // namespace screens::training::detail
