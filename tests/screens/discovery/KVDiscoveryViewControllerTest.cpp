/*
 * Checks the discovery screen as a whole: which rows it lists, what each row opens, how red marks
 * come and go, how the screen reloads and how it is laid out. Most tests write banner, campaign
 * and shop records straight into the data manager's cache, show the screen or call
 * loadDiscoveryDatas, and read the table's cells. Selecting a row leads to the navigation stack,
 * the stored marks and the recorded events, which are checked next. The final test uses no
 * hand-filled cache: it lets the network logic poll the development cloud and follows a campaign
 * from there to the row.
 */
#include "screens/discovery/KVDiscoveryViewController.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/Calendar.h"
#include "base/NotificationCenter.h"
#include "discovery/DiscoveryPages.h"
#include "devcloud/DiscoveryService.h"
#include "devworld/DataWorld.h"
#include "devworld/Development.h"
#include "discovery/KVDiscoveryDataManager.h"
#include "discovery/KVDiscoveryNetWorkLogic.h"
#include "discovery/KVDiscoveryRedDotView.h"
#include "discovery/KVDiscoveryUtility.h"
#include "foundation/KVUserInfo.h"
#include "platform/Preferences.h"
#include "platform/analytics/UsageAnalytics.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NibRegistry.h"
#include "platform/web/ImageViewLoader.h"
#include "platform/web/WebEngine.h"
#include "screens/discovery/DiscoveryScreens.h"
#include "screens/discovery/KVDiscoveryActivityViewController.h"
#include "screens/discovery/KVDiscoveryAdvertisementView.h"
#include "screens/discovery/KVDiscoveryTableViewCell.h"
#include "screens/discovery/UIDiscoveryPageControl.h"
#include "social/ZRStat.h"
#include "support/TestSupport.h"
#include "support/ui/ScreenWorld.h"

#include "DiscoveryHome.h"
#include "web/KVDiscoveryWebViewController.h"
#include "web/WebScreens.h"

namespace {

using nlohmann::json;
using platform::ui::IndexPath;
using tarlin::test::ScreenWorld;
using Screen = KVDiscoveryViewController;
using Row = KVDiscoveryTableViewCell;

// The data manager stores each list and its mark under one of these keys, so the same key is used
// to save records, to set a mark and to delete a list.
constexpr const char* kBanners = KVDiscoveryBannerItem::kListKey;
constexpr const char* kCampaigns = KVDiscoveryActivityItem::kListKey;
constexpr const char* kShop = KVDiscoveryShopItem::kListKey;

// End times are built relative to this clock, so a campaign's state does not depend on the day the
// tests run.
int64_t now() { return KVDiscoveryUtility::nowDateTime(); }

// endsIn is counted from now and may be negative: campaign(1, -60, "A") has already ended, while
// campaign(2, 3600, "B") is running and opens the address ending in c/2.
json campaign(int64_t id, int64_t endsIn, const std::string& name) {
  return {{"activity_id", id},
          {"activity_name", name},
          {"jump_url", "https://pages.example/c/" + std::to_string(id)},
          {"members", 10},
          {"end_time", now() + endsIn}};
}
json shopEntry(int64_t id, const std::string& name) {
  return {
      {"shopping_id", id}, {"shopping_name", name}, {"jump_url", "https://pages.example/shop/" + std::to_string(id)}};
}
// Leaves out the picture address, so banners made here give the carousel nothing to download.
json banner(int64_t id) {
  return {{"banner_id", id},
          {"banner_name", "B" + std::to_string(id)},
          {"jump_url", "https://pages.example/b/" + std::to_string(id)}};
}

// The phone's language and region set for the energy gate, the cache filled by hand.
class KVDiscoveryViewControllerTest : public tarlin::test::DiscoveryHome {
 protected:
  void SetUp() override {
    DiscoveryHome::SetUp();
    (void)platform::Preferences::standard().setObjectForKey(json::array({"zh-Hans"}), "AppleLanguages");
    // The gate starts closed, so unless a test opens it the campaign row is row 0 and the shop
    // row, if present, is row 1.
    setEnergy(false);
  }
  void TearDown() override {
    // The default locale belongs to the whole process, so it is put back before the base class
    // tears down; otherwise later tests would run with whichever region was set last.
    base::Calendar::setDefaultLocale(tarlin::test::kLocale);
    DiscoveryHome::TearDown();
  }

  // The region alone is switched here: zh_CN opens the gate and adds the mall row, en_US closes
  // it. A screen already shown takes up the change when it reloads.
  static void setEnergy(bool open) { base::Calendar::setDefaultLocale(open ? "zh_CN" : "en_US"); }
  // The records as the poller stores them; status 1 also marks the list.
  static void cache(const json& records, const char* key, bool marked = false) {
    KVDiscoveryDataManager::shareInstance().saveDiscoveryDataConfigInfoWithKeyWithComparedStatus(records, key,
                                                                                                 marked ? 1 : 0);
  }
  static void mark(const char* key, bool on) {
    // Stores a list with a single entry, which stands for the mark of the whole row.
    ASSERT_TRUE(KVDiscoveryDataManager::shareInstance().setRecoveryRedDotStatusWithKey({on}, key));
  }

  // The screen at the root of the tab's stack, shown.
  std::shared_ptr<Screen> show() {
    // Tests fill the cache before calling this when the first load should see the records. The
    // screen is itself the root, so the stack counts one controller before anything is pushed.
    // row(), titles() and backToScreen() use the members set here and must not be called earlier.
    screen = std::make_shared<Screen>();
    navigation = platform::ui::NavigationController::withRootViewController<platform::ui::NavigationController>(screen);
    navigation->setNavigationBarHidden(true);
    world->setRoot(navigation);
    world->settle();
    return screen;
  }
  std::shared_ptr<Row> row(size_t index) const {
    // Looks in the single section the tests use. The cell is fetched on each call, since a reload
    // may hand out another one.
    return std::dynamic_pointer_cast<Row>(screen->activityShopView.lock()->cellForRowAtIndexPath({0, index}));
  }
  std::vector<std::string> titles() const {
    // Reads the cells and not datasourceArray, so the result is what the table really displays,
    // from top to bottom.
    std::vector<std::string> out;
    auto table = screen->activityShopView.lock();
    for (size_t r = 0; r < table->numberOfRowsInSection(0); ++r) out.push_back(row(r)->titleLabel.lock()->text());
    return out;
  }
  static std::vector<std::string> eventNames() {
    // Takes every recorded event, not just the screen's own, so an empty result means that nothing
    // at all was recorded.
    std::vector<std::string> names;
    for (const auto& record : platform::analytics::UsageAnalytics::shared()->events()) names.push_back(record.name);
    return names;
  }
  void backToScreen() {
    // Popping without animation uncovers the screen at once; settling then lets its appearance
    // work finish, which is where cleared marks disappear from the rows.
    navigation->popToRootViewControllerAnimated(false);
    world->settle();
  }

  std::shared_ptr<Screen> screen;
  std::shared_ptr<platform::ui::NavigationController> navigation;
};

TEST_F(KVDiscoveryViewControllerTest, RowsFollowTheEnergyGateAndTheShopList) {
  struct Case {
    bool energy, shop;
    std::vector<std::string> titles;
  };
  // The campaign row is present in all four cases. The gate adds the mall row above it and a
  // cached shop list adds the shop row below it, so the campaign row's index is 1 or 0 depending
  // on the gate.
  const Case cases[] = {
      {true, true, {"福利", "discover_event", "discover_store"}},
      {true, false, {"福利", "discover_event"}},
      {false, true, {"discover_event", "discover_store"}},
      {false, false, {"discover_event"}},
  };
  // The screen is shown once and reloaded per case, so rows must also disappear again when the
  // gate closes or the shop list is deleted.
  show();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.energy ? "energy" : "no energy") + (c.shop ? ", shop" : ", no shop"));
    setEnergy(c.energy);
    if (c.shop) {
      // Two entries are cached so that the later check can tell that the row takes its text from
      // the first.
      cache(json::array({shopEntry(501, "Band shop"), shopEntry(502, "Second")}), kShop);
    } else {
      (void)KVDiscoveryDataManager::shareInstance().deleteRecoveryDataConfigWithKey(kShop);
    }
    screen->loadDiscoveryDatas();
    world->settle();
    EXPECT_EQ(titles(), c.titles);
    EXPECT_EQ(screen->datasourceArray.size(), c.titles.size());
    EXPECT_EQ(Screen::rowKind(0), c.energy ? Screen::kRowMall : Screen::kRowCampaigns);
    // With a single row this is 0, and that row must carry both the top and the bottom line. With
    // more rows the first has only the top one, which is why the next checks depend on last.
    const size_t last = c.titles.size() - 1;
    EXPECT_FALSE(row(0)->topLineView()->isHidden());
    EXPECT_EQ(row(last)->bottomLineView()->isHidden(), false) << "the last (or lonely) row closes the list";
    if (last > 0) EXPECT_TRUE(row(0)->bottomLineView()->isHidden()) << "a first row has no bottom line";
    if (c.shop) EXPECT_EQ(row(last)->contentLabel.lock()->text(), "Band shop") << "the first entry names the row";
    if (c.energy) EXPECT_EQ(row(0)->contentLabel.lock()->text(), "兑换福利 获取奖品");
  }
}

TEST_F(KVDiscoveryViewControllerTest, TheCampaignRowNamesTheFirstRunningCampaignWithItsMark) {
  struct Case {
    const char* name;
    json campaigns;
    bool marked;
    std::string subtitle;
    bool dot;
  };
  // The row names the first campaign that has not ended, and the dot needs both a running campaign
  // and a stored mark. In the first case "A" ended 60 ago, so "B" is named although "C" runs
  // longer. In "all ended" the end time of "F" equals now and already counts as over, so the row
  // shows the placeholder text and hides the dot in spite of the mark.
  const Case cases[] = {
      {"ended, running, running; marked",
       json::array({campaign(1, -60, "A"), campaign(2, 3600, "B"), campaign(3, 7200, "C")}), true, "B", true},
      {"the same, mark cleared", json::array({campaign(1, -60, "A"), campaign(2, 3600, "B")}), false, "B", false},
      {"the first runs", json::array({campaign(4, 60, "D"), campaign(5, 60, "E")}), true, "D", true},
      {"all ended, marked", json::array({campaign(1, -60, "A"), campaign(6, 0, "F")}), true, "discover_coming_up_soon",
       false},
      {"none", json::array(), true, "discover_coming_up_soon", false},
  };
  // The table's end times were fixed just before this, so the cases ahead of "the first runs" must
  // take less than the 60 that "D" and "E" have left.
  show();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    (void)KVDiscoveryDataManager::shareInstance().deleteRecoveryDataConfigWithKey(kCampaigns);
    // The old list is deleted first so that no campaign of the previous case remains. The records
    // go in with status 0, and the mark is then set by hand to on or off, so it does not depend on
    // how saving treats it.
    cache(c.campaigns, kCampaigns);
    mark(kCampaigns, c.marked);
    screen->loadDiscoveryDatas();
    world->settle();
    EXPECT_EQ(row(0)->contentLabel.lock()->text(), c.subtitle);
    EXPECT_EQ(row(0)->redDotView.lock()->isHidden(), !c.dot);
  }
  EXPECT_EQ(row(0)->iconImageView.lock()->image()->name(), Screen::kCampaignIcon);
  // No list at all gives no campaign, just as a list without a running one does.
  EXPECT_FALSE(Screen::loadIntimeActivity(std::nullopt));
}

TEST_F(KVDiscoveryViewControllerTest, TheShopRowPushesTheOnePageAndClearsItsMarkForTheNextAppearance) {
  cache(json::array({shopEntry(501, "Band shop"), shopEntry(502, "Second")}), kShop, /*marked=*/true);
  show();
  ASSERT_EQ(titles().size(), 2u);
  EXPECT_FALSE(row(1)->redDotView.lock()->isHidden());
  // The gate is closed, so the shop is row 1, below the campaign row.
  ASSERT_TRUE(world->driver().selectRow(screen->activityShopView.lock(), {0, 1}));
  world->advance(1);
  auto page = std::dynamic_pointer_cast<KVDiscoveryWebViewController>(navigation->topViewController());
  ASSERT_TRUE(page);
  EXPECT_EQ(page->urlString(), "https://pages.example/shop/501");
  EXPECT_EQ(page->titleText(), "Band shop");
  EXPECT_TRUE(page->hidesBottomBarWhenPushed);
  // The mark has two sides here. The tap clears the stored one at once, while the dot in the cell
  // stays until the table is loaded again on the way back.
  EXPECT_FALSE(KVDiscoveryDataManager::shareInstance().getRecoveryShowRedDotStatus(kShop));
  EXPECT_FALSE(row(1)->redDotView.lock()->isHidden()) << "the table is not reloaded by the tap";
  // Changes the address of the page that will be reused. If the second tap merely pushed the page
  // again, this address would still be there.
  page->setUrlString("https://elsewhere.example/");
  backToScreen();
  EXPECT_TRUE(row(1)->redDotView.lock()->isHidden()) << "gone at the next appearance";
  ASSERT_TRUE(world->driver().selectRow(screen->activityShopView.lock(), {0, 1}));
  world->advance(1);
  // The first page is still held by the local pointer, so equal pointers prove that it was reused.
  EXPECT_EQ(navigation->topViewController(), page) << "the same page object";
  EXPECT_EQ(page->urlString(), "https://pages.example/shop/501") << "its address set again";
  EXPECT_EQ(eventNames(), (std::vector<std::string>{"DiscoveryShop", "DiscoveryShop"}));
}

TEST_F(KVDiscoveryViewControllerTest, TheCampaignRowOpensTheListWithTheCachedCampaigns) {
  cache(json::array({campaign(1, 3600, "A"), campaign(2, -3600, "B")}), kCampaigns, /*marked=*/true);
  show();
  ASSERT_TRUE(world->driver().selectRow(screen->activityShopView.lock(), {0, 0}));
  world->advance(1);
  auto list = std::dynamic_pointer_cast<KVDiscoveryActivityViewController>(navigation->topViewController());
  ASSERT_TRUE(list);
  // Running and ended campaigns are both handed over, so the list receives two although only "A"
  // is still open.
  ASSERT_TRUE(list->activityArray());
  EXPECT_EQ(list->activityArray()->size(), 2u);
  EXPECT_TRUE(list->hidesBottomBarWhenPushed);
  EXPECT_FALSE(KVDiscoveryDataManager::shareInstance().getRecoveryShowRedDotStatus(kCampaigns));
  EXPECT_EQ(eventNames(), (std::vector<std::string>{"DiscoveryCampaignList"}));
  backToScreen();

  // With nothing cached the list opens empty.
  (void)KVDiscoveryDataManager::shareInstance().deleteRecoveryDataConfigWithKey(kCampaigns);
  // The reload is needed because the screen works from the list it read last; deleting the cached
  // records alone does not change what the row passes on.
  screen->loadDiscoveryDatas();
  world->settle();
  ASSERT_TRUE(world->driver().selectRow(screen->activityShopView.lock(), {0, 0}));
  world->advance(1);
  list = std::dynamic_pointer_cast<KVDiscoveryActivityViewController>(navigation->topViewController());
  ASSERT_TRUE(list);
  // With nothing cached the list screen has no array at all, which differs from an array of size
  // zero.
  EXPECT_FALSE(list->activityArray());
}

TEST_F(KVDiscoveryViewControllerTest, TheMallRowWithoutASignedRequestShowsNothing) {
  // The gate is opened before the screen is shown, so the first load already puts the mall row on
  // top, and the selection of row 0 below reaches it.
  setEnergy(true);
  show();
  ASSERT_EQ(titles().front(), "福利");
  ASSERT_TRUE(world->driver().selectRow(screen->activityShopView.lock(), {0, 0}));
  world->advance(2);
  EXPECT_FALSE(navigation->presentedViewController()) << "no app token, no mall";
  EXPECT_TRUE(eventNames().empty()) << "the mall row records nothing";
}

TEST_F(KVDiscoveryViewControllerTest, ANewItemReloadsTheHiddenScreenAndRestartsItsCarousel) {
  cache(json::array({banner(1), banner(2)}), kBanners);
  show();
  auto carousel = screen->adView.lock();
  ASSERT_TRUE(carousel->timer()) << "two banners turn while shown";
  // Opening the campaign row covers the screen with another controller. No campaigns are cached
  // yet, and the row can be opened all the same.
  ASSERT_TRUE(world->driver().selectRow(screen->activityShopView.lock(), {0, 0}));
  world->advance(1);
  EXPECT_FALSE(carousel->timer()) << "stopped while covered";
  // Twelve seconds is more than two carousel intervals, so a position still at 0 shows that the
  // stopped timer really does nothing while covered.
  world->advance(12);
  EXPECT_EQ(KVDiscoveryAdvertisementView::position(), 0);

  // Both lists change in the cache while the screen is covered. The notification is what makes it
  // read them again, so it must be posted after they are saved.
  cache(json::array({banner(1), banner(2), banner(3)}), kBanners);
  cache(json::array({campaign(9, 3600, "New")}), kCampaigns, true);
  base::NotificationCenter::defaultCenter().postNotificationName(Screen::kNewItemNotification,
                                                                 json{{"newUser", false}});
  world->settle();
  // These checks come before going back, so they show that the reload happens on the notification
  // and does not wait for the screen to appear.
  EXPECT_EQ(carousel->dataArrays().size(), 3u);
  ASSERT_TRUE(screen->activityArray);
  EXPECT_EQ(screen->activityArray->front().activityName, "New");
  EXPECT_TRUE(carousel->timer()) << "a reload starts the timer, hidden or not";
  backToScreen();
  EXPECT_EQ(row(0)->contentLabel.lock()->text(), "New");
  EXPECT_FALSE(row(0)->redDotView.lock()->isHidden());
}

TEST_F(KVDiscoveryViewControllerTest, TheHeaderRowsAndTitleTakeTheDesignLengths) {
  show();
  // The header adds up from its parts: 160 for the banner, 0.5 for its line and a gap of 16 put
  // the strip's top line at 176.5. The bottom line ends 15.5 above the header's end, at 381.5. The
  // 205 between them is one more than the container's 204. Lengths that may come from scaling are
  // compared with a small tolerance, the fixed ones exactly.
  auto table = screen->activityShopView.lock();
  EXPECT_NEAR(screen->tableViewHeaderContainer.lock()->frame().size.height, 397, 1e-3);
  EXPECT_NEAR(table->rectForRowAtIndexPath({0, 0}).size.height, 80, 1e-3);
  EXPECT_NEAR(screen->adView.lock()->frame().size.height, 160, 1e-3);
  EXPECT_NEAR(screen->thirdPartViewContainer.lock()->frame().size.height, 204, 1e-3);
  EXPECT_EQ(screen->bannerLine.lock()->frame().size.height, 0.5);
  EXPECT_NEAR(screen->thirdPartTopLine.lock()->frame().minY(), 160 + 0.5 + 16, 1e-3);
  EXPECT_NEAR(screen->thirdPartBottomLine.lock()->frame().maxY() + 15.5, 397, 1e-3) << "the strip ends above the rows";
  EXPECT_EQ(table->contentInset().bottom, 50);
  EXPECT_FALSE(table->showsVerticalScrollIndicator);
  EXPECT_EQ(screen->titleLabel.lock()->text(), "public_discover");
  EXPECT_EQ(screen->titleLabel.lock()->font().pointSize, 17);
  EXPECT_NEAR(row(0)->iconContainerView.lock()->frame().size.height, 40, 1e-3);
  EXPECT_NEAR(row(0)->titleLabel.lock()->frame().minY(), 15, 1e-3);
}

TEST_F(KVDiscoveryViewControllerTest, TheUserAgentIsRegisteredOnceAndAMarkedOneIsLeftAlone) {
  show();
  const auto agent = platform::Preferences::standard().stringForKey(platform::web::WebEngine::kUserAgentKey);
  ASSERT_TRUE(agent);
  // rfind with position 0 can match only at the very start, so this tests for a prefix; what
  // follows it is left open.
  EXPECT_EQ(agent->rfind(std::string(platform::web::WebEngine::kPlatformUserAgent) + " com.korva.borvale/", 0), 0u);
  // This agent already carries the app's own word. Calling the method again must notice that and
  // leave the text exactly as it is, without adding to it a second time.
  platform::Preferences::standard().registerDefaults(json{{"UserAgent", "Other/1 borvale"}});
  Screen::addUserAgentForWebview();
  EXPECT_EQ(platform::Preferences::standard().stringForKey(platform::web::WebEngine::kUserAgentKey), "Other/1 borvale");
}

TEST_F(KVDiscoveryViewControllerTest, LongAndBrokenCachedListsGiveDefinedRowsAndRequestNothingWithoutAddresses) {
  // Builds 1000 records per list with almost all fields missing. Every third banner has id 0, and
  // all campaigns share id 0, so neither a zero nor a repeated id may cause a record to be
  // dropped. End times alternate between the largest 64-bit value and its negative, starting with
  // the largest, so the first campaign is running; sums or differences made with such values could
  // overflow.
  json banners = json::array(), campaigns = json::array();
  for (int i = 0; i < 1000; ++i) {
    banners.push_back({{"banner_id", i % 3 == 0 ? 0 : i}});
    campaigns.push_back({{"activity_id", 0}, {"end_time", i % 2 ? -9223372036854775807LL : 9223372036854775807LL}});
  }
  cache(banners, kBanners);
  cache(campaigns, kCampaigns, true);
  cache(json::array({{{"shopping_id", 0}}}), kShop);
  // With the gate open and a shop entry cached, all three rows appear, so the campaign row is at
  // index 1 here and the shop row at 2.
  setEnergy(true);
  show();
  EXPECT_EQ(titles(), (std::vector<std::string>{"福利", "discover_event", "discover_store"}));
  // The first campaign runs but has no name, and the row then falls back to the same placeholder
  // text as when none is running. The shop row, in contrast, shows an empty text for its missing
  // name.
  EXPECT_EQ(row(1)->contentLabel.lock()->text(), "discover_coming_up_soon") << "a running campaign without a name";
  EXPECT_EQ(row(2)->contentLabel.lock()->text(), "");
  auto carousel = screen->adView.lock();
  EXPECT_EQ(carousel->dataArrays().size(), 1000u);
  // One slot per banner, with no upper limit and no merging of equal ids.
  EXPECT_EQ(carousel->pageController()->subviews().size(), 1000u);
  for (const auto& page : {carousel->leftImageView(), carousel->centerImageView(), carousel->rightImageView()}) {
    EXPECT_EQ(platform::web::imageURLOfView(*page), "") << "nothing asked for a missing address";
  }
  ASSERT_TRUE(world->driver().tap(carousel));
  world->advance(1);
  EXPECT_EQ(navigation->viewControllers().size(), 1u) << "a banner without a page opens nothing";
  ASSERT_TRUE(world->driver().selectRow(screen->activityShopView.lock(), {0, 1}));
  world->advance(1);
  auto list = std::dynamic_pointer_cast<KVDiscoveryActivityViewController>(navigation->topViewController());
  ASSERT_TRUE(list);
  // The list screen splits the campaigns into running and ended ones. The two parts together must
  // still make 1000, so none is lost, whichever side the extreme end times fall on.
  EXPECT_EQ(list->indateArray()->size() + list->outdateArray()->size(), 1000u);
}

}  // namespace

namespace {

// On the development world: the poller against the development cloud.
TEST(KVDiscoveryViewControllerOnTheCloudTest, APolledCampaignReloadsTheCoveredScreenAndItsRowClearsTheMark) {
  // This test stands outside the fixture and builds its own world, signed in and without a bound
  // band, so the helpers above such as show() and row() are not available.
  ScreenWorld world{{.signedInWeek = true, .bandBound = false}};
  auto made = platform::ui::ClassRegistry::shared().makeController("KVDiscoveryViewController");
  ASSERT_TRUE(made.ok()) << made.error().message;
  auto screen = std::dynamic_pointer_cast<Screen>(made.value());
  ASSERT_TRUE(screen) << "the composition root registers the real screen";
  auto navigation =
      platform::ui::NavigationController::withRootViewController<platform::ui::NavigationController>(screen);
  navigation->setNavigationBarHidden(true);
  world.setRoot(navigation);
  world.settle();
  // Starts one update for a user who is not newly signed in, then moves time on in steps of 0.1,
  // at most 100 of them or 10 s, until the condition holds. Running out of steps is not reported
  // here, so each call is followed by a check of the result.
  auto poll = [&](const std::function<bool()>& done) {
    auto logic = KVDiscoveryNetWorkLogic::sharedLogic();
    logic->setIsNewUserLogin(false);
    logic->kvDiscoveryNetWorkUpdateData();
    for (int turn = 0; turn < 100 && !done(); ++turn) world.advance(0.1);
  };
  // Empty both before the first load and for an empty list; a campaign without a name appears as
  // an empty string and is still counted.
  auto names = [&] {
    std::vector<std::string> out;
    if (screen->activityArray) {
      for (const auto& campaign : *screen->activityArray) out.push_back(campaign.activityName.value_or(""));
    }
    return out;
  };
  poll([&] { return !names().empty(); });
  ASSERT_EQ(names(), std::vector<std::string>{"Spring 10 km challenge"}) << "the development catalogue";
  auto table = screen->activityShopView.lock();
  // Opens the campaign list, which both covers the screen and clears the mark of the first
  // campaign, so a dot seen later must come from the second poll.
  ASSERT_TRUE(world.driver().selectRow(table, {0, 0}));
  world.advance(1);
  ASSERT_TRUE(std::dynamic_pointer_cast<KVDiscoveryActivityViewController>(navigation->topViewController()));

  auto& catalogue = world.data().development().discoveryService();
  // Replaces the whole campaign list in the development cloud by a single new entry. Its end time
  // lies ahead, so the row can name it, and its update time is the present moment.
  catalogue.setList(devcloud::DiscoveryService::kCampaigns, json::array({{{"activity_id", 302},
                                                                          {"activity_name", "Autumn ride"},
                                                                          {"jump_url", "/web/discover/campaign-302"},
                                                                          {"members", 12},
                                                                          {"end_time", now() + 86400},
                                                                          {"last_update_time", now()}}}));
  // Waits for the exact new list, because the old name is still there when polling starts and a
  // check for "not empty" would succeed too early.
  poll([&] { return names() == std::vector<std::string>{"Autumn ride"}; });
  EXPECT_EQ(names(), std::vector<std::string>{"Autumn ride"}) << "reloaded while the campaign list covers it";
  navigation->popToRootViewControllerAnimated(false);
  world.settle();
  // Looks the first row up again on each use, since the cell may be replaced when the screen
  // reappears.
  auto campaigns = [&] { return std::dynamic_pointer_cast<Row>(table->cellForRowAtIndexPath({0, 0})); };
  EXPECT_EQ(campaigns()->contentLabel.lock()->text(), "Autumn ride");
  EXPECT_FALSE(campaigns()->redDotView.lock()->isHidden()) << "the poll marked the new campaign";
  // Opening the row once more clears the stored mark, and going back reloads the table, so the dot
  // that was visible a moment ago has to be hidden.
  ASSERT_TRUE(world.driver().selectRow(table, {0, 0}));
  world.advance(1);
  navigation->popToRootViewControllerAnimated(false);
  world.settle();
  EXPECT_TRUE(campaigns()->redDotView.lock()->isHidden()) << "opened, the mark goes at the next appearance";
}

}  // namespace
