/*
 * Turns server timestamps into media times that never step backwards, measured from an anchor
 * taken at the press.
 */
#include "desktop/TouchClock.h"

#include <algorithm>

namespace desktop {

double TouchClock::stamp(std::optional<uint32_t> serverMilliseconds, double handledAt, bool begins) {
  double at = handledAt;
  if (!serverMilliseconds) {
    // Drops the anchor, so the next server stamp sets a new one even mid-press.
    pressServer_.reset();
  } else if (begins || !pressServer_) {
    pressServer_ = serverMilliseconds;
    pressAt_ = handledAt;
  } else {
    // From 4294967290 to 4 gives 10 ms.
    const uint32_t since = *serverMilliseconds - *pressServer_;  // wraps as the server's clock does
    at = std::min(handledAt, pressAt_ + since / 1000.0);
  }
  at = std::max(at, last_);
  last_ = at;
  return at;
}

}  // namespace desktop
