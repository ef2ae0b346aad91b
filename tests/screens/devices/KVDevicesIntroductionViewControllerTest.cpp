/*
 * Opens the band's introduction screen in a navigation stack and checks its first row, how often
 * that row is measured and the way to the product page. SetUp leaves each test with the screen
 * settled and analytics running. The row test reads the measure counter of the table's height
 * cache, while the button test follows a tap to the web page that lands on top of the same stack.
 */
#include "screens/devices/KVDevicesIntroductionViewController.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/Localization.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "support/ui/ScreenWorld.h"
#include "ui/lists/CellHeightCache.h"
#include "web/KVWebViewController.h"
#include "web/WebScreens.h"
#include "DevicesTestSupport.h"

namespace {

using Introduction = KVDevicesIntroductionViewController;
using tarlin::test::ScreenWorld;
using tarlin::test::UiQuery;

class KVDevicesIntroductionViewControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    devices::test::registerDevicesScreensAlone();
    // Needed because the product page is a web screen. A failed ASSERT in SetUp also keeps the
    // test body from running.
    ASSERT_TRUE(web::registerWebScreens().ok());
    devices::test::startAnalytics();
    screen = std::make_shared<Introduction>();
    navigation = world.showInNavigation(screen);
    world.settle();
  }
  void TearDown() override {
    // Takes the screens off the window and lets a second pass, so that work due in that time runs
    // while the world and the screens' owners still exist.
    world.keyWindow()->setRootViewController(nullptr);
    world.advance(1);
  }
  // Null when the table has no cell for the row or the cell is of another class, so a test must
  // check the result before using it.
  std::shared_ptr<KVDevicesIntroductionCell> cell() const {
    return std::dynamic_pointer_cast<KVDevicesIntroductionCell>(screen->tableView->cellForRowAtIndexPath({0, 0}));
  }

  ScreenWorld world;
  std::shared_ptr<Introduction> screen;
  std::shared_ptr<platform::ui::NavigationController> navigation;
};

// One row of the band, as tall as its texts, measured once.
TEST_F(KVDevicesIntroductionViewControllerTest, TheBandsRowIsMeasuredFromItsTextsOnce) {
  auto row = cell();
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->titleLabel->text(), base::localized("mydevice_zentrix_band"));
  EXPECT_EQ(row->contentLabel->attributedText()->string(), base::localized("mydeice_instruction_zentrix"));
  EXPECT_EQ(row->bigIconImageView->image()->name(), "discovery_default");
  EXPECT_FALSE(UiQuery::isShown(*row->bottomButtonView));
  EXPECT_EQ(row->selectionStyle(), platform::ui::TableViewCellSelectionStyle::none);
  EXPECT_EQ(row->index, 0);
  const double width = screen->tableView->bounds().size.width;
  // The height must equal the cell's own answer for the table's width, which ties it to the texts;
  // the next check makes sure the row reaches below the end of the content.
  EXPECT_EQ(row->frame().size.height, row->sizeThatFits({width, 0}).height);
  EXPECT_GT(row->frame().size.height, row->contentLabel->frame().maxY());
  EXPECT_EQ(screen->tableView->contentInset().top, -36);

  auto& cache = ui::CellHeightCache::of(*screen->tableView);
  // The counter is compared with itself, so the test does not depend on how many measurements the
  // first load takes. If that was 1, a mere layout pass must leave it at 1 and a reload must bring
  // it to 2.
  const uint64_t measured = cache.measureCount();
  screen->tableView->setNeedsLayout();
  screen->tableView->layoutIfNeeded();
  world.settle();
  EXPECT_EQ(cache.measureCount(), measured) << "kept while the data stays";
  screen->tableView->reloadData();
  world.settle();
  EXPECT_EQ(cache.measureCount(), 2 * measured) << "a reload may bring other texts: measured again";
}

// The bottom button (and the row's own, for row 0) opens the product page
// titled with the band's name.
TEST_F(KVDevicesIntroductionViewControllerTest, TheButtonOpensTheBandsProductPage) {
  // Set through the class when SetUp has already built the screen, so the address has to be the
  // one in force at the tap.
  Introduction::setProductPageAddress("http://127.0.0.1:9/web/shop/zentrix-band");
  EXPECT_TRUE(UiQuery::isShown(*screen->bottomButton));
  const size_t before = devices::test::events().size();
  ASSERT_TRUE(world.driver().tap(screen->bottomButton));
  world.advance(1);
  // The cast gives null if the introduction is still on top, so the check below also proves that a
  // page was opened.
  auto page = std::dynamic_pointer_cast<KVWebViewController>(navigation->topViewController());
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->titleText(), base::localized("mydevice_zentrix_band"));
  EXPECT_EQ(page->urlString(), "http://127.0.0.1:9/web/shop/zentrix-band");
  EXPECT_EQ(devices::test::events(before), std::vector<std::string>{"DeviceInfoMore Device=Zentrix"});
  // Returns to the introduction, so that the calls below start from a known top screen.
  navigation->popViewControllerAnimated(false);
  world.settle();

  // The row's handler is called directly, since the row keeps its bottomButtonView hidden. Row 1
  // goes first: had it opened a page, the introduction would no longer be on top.
  screen->konwButtonClicked(1);
  world.advance(1);
  EXPECT_EQ(navigation->topViewController(), screen) << "only row 0's button";
  screen->konwButtonClicked(0);
  world.advance(1);
  EXPECT_NE(std::dynamic_pointer_cast<KVWebViewController>(navigation->topViewController()), nullptr);
}

}  // namespace
