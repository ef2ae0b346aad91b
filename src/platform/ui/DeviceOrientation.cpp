/*
 * Keeps one process-wide record of how the phone is held and which interface orientations were
 * forced, behind a mutex. A change of the held orientation is stored under the lock and announced
 * later from the main queue. Forcing the interface goes further: it records the request, installs
 * a turned device profile, lets the windows follow from the old bounds to the new, and ends in the
 * same path as a turn of the phone.
 */
#include "platform/ui/DeviceOrientation.h"

#include <mutex>

#include "base/NotificationCenter.h"
#include "base/SharedInstance.h"
#include "platform/Dispatch.h"
#include "platform/ui/Window.h"

namespace platform::ui {

namespace {

struct State {
  std::mutex mutex;  // guards the members below
  DeviceOrientation device = DeviceOrientation::portrait;
  std::vector<InterfaceOrientation> forced;
};

State& state() {
  // Made on first use and never deleted, so the mutex outlives static destruction at exit.
  static State* made = base::withResetHook(new State, [] { Orientation::reset(); });
  return *made;
}

DeviceOrientation deviceOrientationFor(InterfaceOrientation orientation) {
  switch (orientation) {
    case InterfaceOrientation::portrait:
      return DeviceOrientation::portrait;
    case InterfaceOrientation::portraitUpsideDown:
      return DeviceOrientation::portraitUpsideDown;
    // The interface turned left is the phone turned right, and back.
    case InterfaceOrientation::landscapeLeft:
      return DeviceOrientation::landscapeRight;
    case InterfaceOrientation::landscapeRight:
      return DeviceOrientation::landscapeLeft;
    case InterfaceOrientation::unknown:
      break;
  }
  return DeviceOrientation::unknown;
}

}  // namespace

DeviceOrientation Orientation::deviceOrientation() {
  std::lock_guard lock(state().mutex);
  return state().device;
}

void Orientation::setDeviceOrientation(DeviceOrientation orientation) {
  {
    std::lock_guard lock(state().mutex);
    // Setting the same orientation again posts nothing.
    if (state().device == orientation) return;
    state().device = orientation;
  }
  mainQueue().async(
      [] { base::NotificationCenter::defaultCenter().postNotificationName(kDeviceOrientationDidChangeNotification); });
}

void Orientation::forceInterfaceOrientation(InterfaceOrientation orientation) {
  {
    std::lock_guard lock(state().mutex);
    state().forced.push_back(orientation);
  }
  // Must be read before the install below; afterwards the old bounds are gone and the windows
  // could not tell what they had covered.
  const graphics::Rect former = DeviceProfile::current().screenBounds();
  DeviceProfile::install(DeviceProfile::current().withOrientation(orientation));
  const graphics::Rect now = DeviceProfile::current().screenBounds();
  // The windows turn with the screen, on the main thread.
  if (isMainThread()) {
    Window::screenBoundsChanged(former, now);
  } else {
    mainQueue().async([former, now] { Window::screenBoundsChanged(former, now); });
  }
  // Comes last, so the windows have turned, or their turn is queued, before the notification is
  // queued.
  setDeviceOrientation(deviceOrientationFor(orientation));
}

std::vector<InterfaceOrientation> Orientation::forcedInterfaceOrientations() {
  std::lock_guard lock(state().mutex);
  return state().forced;
}

void Orientation::reset() {
  std::lock_guard lock(state().mutex);
  state().device = DeviceOrientation::portrait;
  state().forced.clear();
}

}  // namespace platform::ui
