#pragma once

#include <cstdint>
#include <limits>
#include <optional>

namespace desktop {

// When a touch happened, in media time. The window handles input when it
// polls, and on a loaded machine several of the display server's events
// wait for one poll: stamped when handled, a drag held still before its
// lift would seem to have moved just before it, and a wheel would fling.
// The display server stamps each event when it came (milliseconds, wrapping
// at 32 bits): within one press, touches keep the server's spacing from the
// press's own touch, never later than their handling nor earlier than the
// touch before. Without the server's time (another video driver) a touch is
// stamped when it is handled.
class TouchClock {
 public:
  // The touch's time; `handledAt` the media time now, `begins` for the
  // touch that begins a press.
  double stamp(std::optional<uint32_t> serverMilliseconds, double handledAt, bool begins);

 private:
  std::optional<uint32_t> pressServer_;
  double pressAt_ = 0;
  double last_ = -std::numeric_limits<double>::infinity();
};

}  // namespace desktop
