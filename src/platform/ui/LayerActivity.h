#pragma once

#include <cstdint>

namespace platform::ui {

class Layer;

// What a display that shows the windows needs to know to redraw; main
// thread only.
//
// Whether an animation attached to `layer` itself (keyed or not) has not
// stopped yet: one that ended but stays attached (not removed on
// completion) no longer counts.
bool layerHasRunningAnimation(const Layer& layer);
// How many times the layout and display passes have run in this process.
uint64_t passesRun();

// A motion that is no layer animation but ends by itself: a view stepping
// its own content to rest on the clock (a wheel spinning down, a list
// gliding). Held while it runs, so a display waiting for the screen to
// settle waits for it too; dropping it ends the motion.
class Motion {
 public:
  Motion();
  ~Motion();
  Motion(const Motion&) = delete;
  Motion& operator=(const Motion&) = delete;
};
// How many motions run now.
int motionsRunning();

// A change that comes by itself on a timer while nothing moves meanwhile: a
// message that goes after a while. Held from the moment the change is
// certain until it has come, so a display waiting for the screen to settle
// waits for it too; unlike a motion it asks for no frames. Made on the main
// thread; it may be dropped on any.
class PendingChange {
 public:
  PendingChange();
  ~PendingChange();
  PendingChange(const PendingChange&) = delete;
  PendingChange& operator=(const PendingChange&) = delete;
};
// How many changes are pending now.
int pendingChanges();

}  // namespace platform::ui
