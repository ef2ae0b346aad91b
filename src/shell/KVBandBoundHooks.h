#pragma once

#include <functional>

// What the home screen runs after a band has been bound and that lives with
// the band screens, which this library cannot reach: the composition root
// fills it at start-up. Main thread.
class KVBandBoundHooks {
 public:
  // The incoming-call setting's rewrite, for a stored delay not above 0 (the
  // home screen presents the recovery prompt itself otherwise): on
  // "queue.band", writes delay 0 when the band's value differs from the store.
  static void setPhoneCallRewrite(std::function<void()> rewrite);
  static bool hasPhoneCallRewrite();
  // Runs the rewrite when one is set.
  static void rewritePhoneCallSetting();
};
