#pragma once

#include <memory>

class KVStatusGoalView;

// What the pull-to-sync ring reads of the home screen (implemented by the
// home header's pager): the alphas the header animation allows the ring
// and the step page's title, how far the timeline table is scrolled, and the
// step page whose title the ring fades against itself. Main thread.
class KVRotationViewHost {
 public:
  virtual ~KVRotationViewHost() = default;
  // Both 0..1.
  virtual double getRotationViewAlpha() const = 0;
  virtual double getLabelAlpha() const = 0;
  // The timeline table's vertical content offset (above 0: scrolled up).
  virtual double tableViewContentOffsetY() const = 0;
  // Null while there is none.
  virtual std::shared_ptr<KVStatusGoalView> stepGoalView() const = 0;
};
