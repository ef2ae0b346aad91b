/*
 * Drives a page control in a test window through taps, direct settings and rendered pixels. The
 * fixture puts a two-page control on a grey background and records the page at each value-changed
 * event, so the tests can tell a tap from a change made in code. Positions for the pixel checks
 * come from the control's own dot rectangles, converted to the window and then to image pixels.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/Console.h"
#include "platform/graphics/Image.h"
#include "platform/ui/PageControl.h"
#include "support/ui/UiDriver.h"
#include "support/ui/UiWorld.h"

namespace {

using namespace platform::ui;
using platform::graphics::Rgba;
using tarlin::test::UiDriver;
using tarlin::test::UiWorld;

// `driver` is built from the window of `world`, so `world` must stay declared before it.
struct Fixture {
  UiWorld world;
  UiDriver driver{world.keyWindow()};
  std::shared_ptr<PageControl> pages = PageControl::create(Rect::make(100, 200, 175, PageControl::kHeight));
  std::vector<long> changes;

  Fixture() {
    // White 0.2 is 51 of 255, the background value that the pixel checks reckon with.
    world.keyWindow()->setBackgroundColor(Color::fromWhite(0.2));
    pages->setNumberOfPages(2);
    pages->addAction([this](Control& c) { changes.push_back(static_cast<PageControl&>(c).currentPage()); },
                     kValueChanged);
    world.keyWindow()->addSubview(pages);
    world.settle();
  }
};

TEST(PageControlTest, TapsEitherSideOfTheMiddleTurnOnePage) {
  Fixture f;
  ASSERT_TRUE(f.driver.stepPage(f.pages, true));
  EXPECT_EQ(f.pages->currentPage(), 1);
  f.driver.stepPage(f.pages, true);
  EXPECT_EQ(f.pages->currentPage(), 1) << "no page after the last";
  f.driver.stepPage(f.pages, false);
  f.driver.stepPage(f.pages, false);
  EXPECT_EQ(f.pages->currentPage(), 0);
  // Four steps give two events: 0 to 1, refused at the end, 1 to 0, refused at the start.
  EXPECT_EQ(f.changes, (std::vector<long>{1, 0})) << "a tap that turns no page sends nothing";
  f.pages->setCurrentPage(1);
  EXPECT_EQ(f.changes.size(), 2u) << "set in code: no event";
}

TEST(PageControlTest, PagesAndCountsOutOfRangeAreRefused) {
  // -2 marks a value to leave alone, which keeps -1 free to be tried as a real negative value.
  struct Step {
    const char* name;
    long pages;  // -2: leave the count
    long page;   // -2: leave the page
    long keptPages, keptPage;
    int consoleLines;
  };
  // The steps share one control, so each row starts from what the row before kept. "Fewer pages"
  // begins with 3 pages at page 1, and a count of 1 pulls the page back to 0 without a console
  // line.
  const std::vector<Step> steps = {
      {"page 1 of 3", 3, 1, 3, 1, 0},
      {"a page beyond the count", -2, 3, 3, 1, 1},
      {"a negative page", -2, -1, 3, 1, 1},
      {"a negative count", -1, -2, 3, 1, 1},
      {"fewer pages: the last", 1, -2, 1, 0, 0},
      {"no pages: page 0 stays", 0, 0, 0, 0, 0},
  };
  Fixture f;
  for (const auto& s : steps) {
    // A fresh capture for each step counts that step's lines alone; a refused value writes one.
    auto console = platform::Console::capture();
    if (s.pages != -2) f.pages->setNumberOfPages(s.pages);
    if (s.page != -2) f.pages->setCurrentPage(s.page);
    EXPECT_EQ(f.pages->numberOfPages(), s.keptPages) << s.name;
    EXPECT_EQ(f.pages->currentPage(), s.keptPage) << s.name;
    EXPECT_EQ(static_cast<int>(console.lines().size()), s.consoleLines) << s.name << ": " << console.text();
  }
}

TEST(PageControlTest, DrawsItsDotsScaledAndFadedAsSet) {
  Fixture f;
  f.pages->setCurrentPage(1);
  auto image = f.driver.render();
  UiDriver::keepRendering(image, "page-control-page-1");
  const auto centre = [&](long page) {
    const Rect dot = f.pages->rectForPage(page);
    const Point p = f.pages->convertPointToView({dot.midX(), dot.midY()}, nullptr);
    return image.pixel(int(p.x * image.scale()), int(p.y * image.scale()));
  };
  EXPECT_EQ(centre(1), (Rgba{255, 255, 255, 255})) << "the current page's dot";
  const Rgba other = centre(0);
  // Brighter than the background's 51 but short of 255: the dot is drawn, but not at full
  // strength.
  EXPECT_GT(other.r, 51);
  EXPECT_LT(other.r, 255) << "the other dot is faint";
  EXPECT_EQ(f.pages->rectForPage(0).size.width, PageControl::kDotSize);
  EXPECT_EQ(f.pages->rectForPage(1).minX() - f.pages->rectForPage(0).minX(), PageControl::kDotPitch);

  // As the home header does: scaled down and half faded.
  f.pages->setTransform(platform::graphics::AffineTransform::scaling(0.8, 0.8));
  f.pages->setAlpha(0.5);
  image = f.driver.render();
  UiDriver::keepRendering(image, "page-control-scaled");
  // The rectangle is in the control's own coordinates; the conversion below is what brings in the
  // scaling.
  const Rect dot = f.pages->rectForPage(1);
  const Point p = f.pages->convertPointToView({dot.midX(), dot.midY()}, nullptr);
  // Half of 255 plus half of 51 is 153.
  EXPECT_EQ(image.pixel(int(p.x * image.scale()), int(p.y * image.scale())).r, 153) << "white at half over 0.2";
  // Page 1 lies right of the middle, so both offsets are positive and the scaled one is 0.8 of the
  // other.
  EXPECT_LT(p.x - f.pages->center().x, dot.midX() - f.pages->bounds().midX()) << "nearer the middle when scaled";
  f.driver.stepPage(f.pages, false);
  EXPECT_EQ(f.pages->currentPage(), 0) << "taps still land through the transform";
}

}  // namespace
