/*
 * Checks how a page's progress bar moves in a single tick, for two styles, while loading and after
 * it. Each case sets up a new page and bar, makes one call and compares progress and visibility.
 */
#include "ui/views/PageLoadProgress.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/ProgressView.h"
#include "support/ui/UiWorld.h"

namespace {

using ui::PageProgressStyle;

// The part of a page that moves the bar; no screen owns its timer.
class Page : public ui::PageLoadProgress {
 public:
  using PageLoadProgress::PageLoadProgress;

 protected:
  // An empty owner is enough because the test calls the tick itself and starts no timer.
  std::weak_ptr<void> progressOwner() override { return {}; }
};

constexpr PageProgressStyle kHolding{};
// This style brings a hidden bar back while loading, and hides it one tick after it reaches 1.
constexpr PageProgressStyle kPassing{.showWhileLoading = true, .stopAtHold = false, .hideOnReaching = false};

TEST(PageLoadProgressTest, OneTickMovesTheBarAsTheStyleSays) {
  struct Case {
    const char* name;
    PageProgressStyle style;
    bool finished;
    double before;
    bool hiddenBefore;
    double after;
    bool hiddenAfter;
  };
  // A tick adds 0.05 while loading and 0.1 once finished. From 0.92 the sum is 0.97, which the
  // holding style cuts to 0.95. The passing style only checks before adding, so it keeps 0.97 but
  // doesn't move from 0.95.
  const std::vector<Case> cases = {
      {"loading climbs a step", kHolding, false, 0.5, false, 0.55, false},
      {"loading stops at the hold", kHolding, false, 0.92, false, 0.95, false},
      {"loading may pass the hold by a part of a step", kPassing, false, 0.92, false, 0.97, false},
      {"loading waits at the hold", kPassing, false, 0.95, false, 0.95, false},
      {"loading leaves a hidden bar hidden", kHolding, false, 0.5, true, 0.55, true},
      {"loading shows a hidden bar again", kPassing, false, 0.5, true, 0.55, false},
      {"finished climbs faster", kHolding, true, 0.5, false, 0.6, false},
      {"the tick reaching 1 hides the bar", kHolding, true, 0.95, false, 1, true},
      {"the tick reaching 1 leaves the bar for the next", kPassing, true, 0.95, false, 1, false},
      {"the tick after 1 hides the bar", kPassing, true, 1, false, 1, true},
  };
  tarlin::test::UiWorld world;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Page page(c.style);
    auto bar = platform::ui::ProgressView::create(platform::ui::Rect::make(0, 64, 320, 2));
    bar->setProgress(c.before);
    bar->setHidden(c.hiddenBefore);
    page.loadProgressView = bar;
    page.didFinishLoad = c.finished;
    page.calculateProgressView();
    EXPECT_NEAR(bar->progress(), c.after, 1e-9);
    EXPECT_EQ(bar->isHidden(), c.hiddenAfter);
  }
}

}  // namespace
