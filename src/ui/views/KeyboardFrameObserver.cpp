/*
 * Turns the keyboard's frame-change notices into plain calls with a frame and a duration.
 */
#include "ui/views/KeyboardFrameObserver.h"

#include <nlohmann/json.hpp>

#include "base/NotificationCenter.h"
#include "platform/ui/Keyboard.h"

namespace ui {

void observeKeyboardFrameChanges(const void* owner, KeyboardFrameHandler onChange) {
  using platform::ui::Keyboard;
  // The handler moves into the observer's closure, so it lives as long as the observation and the
  // caller need not keep it.
  base::NotificationCenter::defaultCenter().addObserver(
      owner, Keyboard::kWillChangeFrameNotification,
      [onChange = std::move(onChange)](const base::Notification& notification) {
        const auto& info = notification.userInfo();
        auto frame = Keyboard::frameInUserInfo(info, Keyboard::kFrameEndUserInfoKey);
        // A notice without an end frame is dropped before the duration is read.
        if (!frame) return;
        // The key is checked first because indexing a const JSON object by a missing key is
        // undefined.
        const double duration = info.contains(Keyboard::kAnimationDurationUserInfoKey)
                                    ? info[Keyboard::kAnimationDurationUserInfoKey].get<double>()
                                    : Keyboard::kAnimationDuration;
        onChange(*frame, duration);
      });
}

}  // namespace ui
