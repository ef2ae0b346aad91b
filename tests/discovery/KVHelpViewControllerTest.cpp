/*
 * Opens the help page in a simulated screen and checks its row heights, what each view kind shows,
 * the buy button and the way back. Tests that need a page get it from open(), which sets the kind,
 * shows the page in a navigation controller and lets the layout settle. The same fixture keeps
 * that controller, so a test can tap a button, advance the clock past the transition and then look
 * at the stack.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "discovery/DiscoveryPages.h"
#include "discovery/KVDiscoveryDataManager.h"
#include "discovery/KVHelpTableViewCell.h"
#include "discovery/KVHelpViewController.h"
#include "foundation/KVUserInfo.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "support/TestSupport.h"
#include "support/ui/ScreenWorld.h"
#include "ui/navigation/KVNavigationBarView.h"
#include "ui/views/KVDrawnViews.h"
#include "web/KVWebViewController.h"
#include "web/WebScreens.h"

namespace {

using namespace platform::ui;
using tarlin::test::ScreenWorld;
using Page = KVHelpViewController;
using Cell = KVHelpTableViewCell;

// The help page as the bind error screens open it, in a world of fixed text
// metrics (a 16-point character is 8 points wide, a line 19.2 high) where
// every string key answers itself.
class KVHelpViewControllerTest : public tarlin::test::TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    world = std::make_unique<ScreenWorld>(ScreenWorld::Options{.fixedMetrics = true});
    ASSERT_TRUE(discovery::registerDiscoveryPages().ok());
    // The buy button leads to a KVWebViewController, so the web screens are registered beside the
    // discovery pages.
    ASSERT_TRUE(web::registerWebScreens().ok());
  }
  void TearDown() override {
    // Teardown runs in reverse of SetUp: the world is destroyed while the base fixture is still in
    // place.
    world.reset();
    TempHome::TearDown();
  }

  std::shared_ptr<Page> open(uint64_t kind) {
    auto page = std::make_shared<Page>();
    // The kind is set before the page goes on screen, and the layout settles before the page is
    // returned, so tests read finished views.
    page->setViewType(kind);
    navigation = world->showInNavigation(page);
    world->settle();
    return page;
  }

  std::unique_ptr<ScreenWorld> world;
  // Belongs to the latest open(); a further call in the same test replaces it.
  std::shared_ptr<NavigationController> navigation;
};

TEST_F(KVHelpViewControllerTest, RowHeightsAreTheBasePlusTheMeasuredExplanation) {
  // 375 - 16 = 359 points hold 44 characters of 8 points.
  struct Case {
    const char* name;
    KVHelpCellModel model;
    double height;
  };
  // The base is 204 points with a picture and 78 without. The explanation adds its lines at 19.2
  // points, rounded up to whole points: 19.2 gives 20, 38.4 gives 39 and 57.6 gives 58. 45
  // characters need 360 points, one more than the 359 available, and so wrap to a second line. An
  // empty explanation adds nothing, just like a missing one.
  const Case cases[] = {
      {"picture, no explanation", KVHelpCellModel::initWithMainInfoDetailInfoHelpImageName("t", std::nullopt, "p"),
       204},
      {"no picture, no explanation",
       KVHelpCellModel::initWithMainInfoDetailInfoHelpImageName("t", std::nullopt, std::nullopt), 78},
      {"picture, one line", KVHelpCellModel::initWithMainInfoDetailInfoHelpImageName("t", std::string(44, 'x'), "p"),
       204 + 20},
      {"no picture, two lines",
       KVHelpCellModel::initWithMainInfoDetailInfoHelpImageName("t", std::string(45, 'x'), std::nullopt), 78 + 39},
      {"picture, three lines",
       KVHelpCellModel::initWithMainInfoDetailInfoHelpImageName("t", std::string(100, 'x'), "p"), 204 + 58},
      {"empty explanation", KVHelpCellModel::initWithMainInfoDetailInfoHelpImageName("t", "", "p"), 204},
  };
  for (const Case& c : cases) EXPECT_EQ(Cell::heightForModel(c.model), c.height) << c.name;
}

TEST_F(KVHelpViewControllerTest, EachKindSetsItsTitleEntriesBarGradientAndTable) {
  struct Case {
    uint64_t kind;
    const char* title;
    std::vector<std::string> entries;
    bool barShown;
    bool gradientShown;
    double tableTop;
    double insetTop;
  };
  // Kind 1 alone hides the bar, so its table starts at 0 with no inset; the others start at 64 and
  // pull their content up by 18. Kinds 0 and 2 hide the gradient. Kind 7 has no entries: its table
  // is empty, and bar and gradient are both visible.
  const Case cases[] = {
      {0,
       "band_connectHelp",
       {"band_isPower", "band_anyPhone_haveBind_band", "band_reOpen_blueTooth", "band_reOpen_phone"},
       true,
       false,
       64,
       -18},
      {1,
       "help_steps",
       {"help_steps_whatIsSF", "help_steps_whatIsImprove", "help_steps_target", "help_steps_connect"},
       false,
       true,
       0,
       0},
      {2,
       "scale_adding_help",
       {"scale_help_is_near", "scale_help_is_power", "scale_help_is_install_right", "scale_help_reOpen_blueTooth",
        "scale_help_reOpen_phone"},
       true,
       false,
       64,
       -18},
      {7, "help_title", {}, true, true, 64, -18},
  };
  for (const Case& c : cases) {
    auto page = open(c.kind);
    // The page gives out its views as weak pointers, so they are locked here while the local page
    // pointer is still held.
    auto table = page->tableView.lock();
    ASSERT_TRUE(table) << c.kind;
    EXPECT_EQ(page->labelNavigationTitle.lock()->text(), c.title) << c.kind;
    std::vector<std::string> titles;
    for (const auto& model : page->cellModels()) titles.push_back(model.mainInfo);
    EXPECT_EQ(titles, c.entries) << c.kind;
    EXPECT_EQ(table->numberOfRowsInSection(0), c.entries.size()) << c.kind;
    EXPECT_EQ(!page->navigationbarView.lock()->isHidden(), c.barShown) << c.kind;
    EXPECT_EQ(!page->bottomGradientView.lock()->isHidden(), c.gradientShown) << c.kind;
    EXPECT_EQ(table->frame().origin.y, c.tableTop) << c.kind;
    EXPECT_EQ(table->contentInset().top, c.insetTop) << c.kind;
    // The scroll indicators must carry the same inset as the content, or they would run over a
    // different stretch than the rows.
    EXPECT_EQ(table->scrollIndicatorInsets.top, c.insetTop) << c.kind;
    EXPECT_EQ(page->buyBandBtn.lock()->titleForState(ControlState::normal), "btn_buyBand") << c.kind;
    EXPECT_FALSE(page->buyBandBtn.lock()->isHidden()) << c.kind;
  }
}

TEST_F(KVHelpViewControllerTest, RowsShowTheirEntryAndTheFourthStepFrequencyRowHasNoPicture) {
  auto page = open(1);
  auto table = page->tableView.lock();
  auto first = std::dynamic_pointer_cast<Cell>(table->cellForRowAtIndexPath({0, 0}));
  ASSERT_TRUE(first);
  EXPECT_EQ(first->mainInfoLabel.lock()->text(), "help_steps_whatIsSF");
  EXPECT_EQ(first->detailInfoLabel.lock()->text(), "help_steps_SFDetail");
  ASSERT_TRUE(first->helpImageView.lock()->image());
  EXPECT_EQ(first->helpImageView.lock()->image()->name(), "run_stephz_p1");
  // "help_steps_SFDetail" is one line: 19.2 points, 20 whole.
  EXPECT_EQ(table->rectForRowAtIndexPath({0, 0}).size.height, 224);
  // The explanation of the fourth row also takes one line, so without a picture the height is 78 +
  // 20 = 98.
  EXPECT_EQ(table->rectForRowAtIndexPath({0, 3}).size.height, 98);
  // The rectangle above could be read without a cell, but the cell itself is fetched only after
  // the row has been scrolled into view and the layout has settled.
  table->scrollToRowAtIndexPath({0, 3}, TableViewScrollPosition::bottom, false);
  world->settle();
  auto fourth = std::dynamic_pointer_cast<Cell>(table->cellForRowAtIndexPath({0, 3}));
  ASSERT_TRUE(fourth);
  EXPECT_EQ(fourth->mainInfoLabel.lock()->text(), "help_steps_connect");
  EXPECT_TRUE(fourth->helpImageView.lock()->isHidden());
  // Checked besides the hidden flag, because a hidden image view could still hold a picture.
  EXPECT_EQ(fourth->helpImageView.lock()->image(), nullptr);
}

TEST_F(KVHelpViewControllerTest, TheBuyButtonOpensTheFirstCachedShopEntry) {
  struct Case {
    const char* name;
    nlohmann::json shops;
    std::string title;
    std::string address;
  };
  // The order matters: nothing clears the cache between the cases, so the one without shops has to
  // run before the other saves its list. With nothing cached the web page still opens, with an
  // empty title and address.
  const Case cases[] = {
      {"nothing cached", nullptr, "", ""},
      {"two entries",
       nlohmann::json::parse(R"([{"shopping_id":1,"shopping_name":"Band shop","jump_url":"https://shop.example/a"},
                                                {"shopping_id":2,"shopping_name":"Other","jump_url":"https://shop.example/b"}])"),
       "Band shop", "https://shop.example/a"},
  };
  KVUserInfo::defaultUserInfo()->updateUserId("1000000001");
  for (const Case& c : cases) {
    // A null list means that nothing is saved at all, which differs from saving an empty list.
    if (!c.shops.is_null()) {
      ASSERT_TRUE(KVDiscoveryDataManager::shareInstance().saveDiscoveryDataConfigInfoWithKeyWithComparedStatus(
          c.shops, KVDiscoveryShopItem::kListKey, 2));
    }
    open(0);
    ASSERT_TRUE(world->driver().tap(world->one<Button>(Page::kBuyId))) << c.name;
    // The push is animated, so the clock moves by one transition before the top of the stack is
    // read.
    world->advance(ViewController::kDefaultTransitionDuration);
    auto web = std::dynamic_pointer_cast<KVWebViewController>(navigation->topViewController());
    ASSERT_TRUE(web) << c.name;
    // Title and address both come from the first entry; the second is there to show that it is
    // passed over.
    EXPECT_EQ(web->titleText(), c.title) << c.name;
    EXPECT_EQ(web->urlString(), c.address) << c.name;
    EXPECT_TRUE(web->hidesBottomBarWhenPushed) << c.name;
  }
}

TEST_F(KVHelpViewControllerTest, BackPopsThePageAndGivesTheNavigationBarBack) {
  auto page = open(2);
  EXPECT_TRUE(navigation->isNavigationBarHidden()) << "the page's own bar stands in";
  ASSERT_TRUE(world->driver().tap(world->one<Button>(Page::kBackId)));
  world->advance(ViewController::kDefaultTransitionDuration);
  // One controller is left, the one beneath the help page, so exactly one page was popped.
  EXPECT_EQ(tarlin::test::UiDriver::stackOf(*navigation).size(), 1u);
  EXPECT_FALSE(navigation->isNavigationBarHidden());
}

}  // namespace
