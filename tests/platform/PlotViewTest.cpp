/*
 * Checks when a plot view drops the detail pop-up it shows: a second pop-up replaces the first at
 * once, while a redraw takes away the current one and leaves ordinary subviews attached.
 */
#include "platform/ui/PlotView.h"

#include <gtest/gtest.h>

#include "support/ui/UiWorld.h"

namespace {

using platform::ui::PlotView;
using platform::ui::View;

TEST(PlotViewTest, ARedrawRemovesTheDetailPopUpAndOnlyItsOwn) {
  tarlin::test::UiWorld world;
  auto plot = std::make_shared<PlotView>(platform::ui::Rect{{0, 0}, {200, 100}});
  world.keyWindow()->addSubview(plot);
  world.settle();
  EXPECT_EQ(plot->lineWidth(), 1);
  auto other = View::create({{0, 0}, {10, 10}});
  plot->addSubview(other);
  auto first = View::create({{10, 10}, {40, 20}});
  plot->showDetailPopup(first);
  auto second = View::create({{20, 10}, {40, 20}});
  plot->showDetailPopup(second);
  EXPECT_FALSE(first->superview()) << "one detail at a time";
  EXPECT_EQ(second->superview(), plot);
  world.settle();
  EXPECT_EQ(second->superview(), plot) << "no redraw asked yet";

  // Counted once the view has settled, so the one extra draw below can only come from the colour
  // change.
  const int draws = plot->displayCount();
  plot->setStrokeColor(platform::ui::Color::white());
  world.settle();
  EXPECT_EQ(plot->displayCount(), draws + 1);
  EXPECT_FALSE(second->superview());
  EXPECT_FALSE(plot->detailPopup());
  EXPECT_EQ(other->superview(), plot) << "other subviews stay";
}

}  // namespace
