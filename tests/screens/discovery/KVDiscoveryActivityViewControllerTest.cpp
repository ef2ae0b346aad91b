/*
 * Checks the list of discovery campaigns: how it splits them into running and ended ones, the
 * section heights that follow, the badge on each card, the empty view and the page a selection
 * opens. Each campaign is a section with a single row, running ones first, and the separator heads
 * the first ended section. Tests build campaigns relative to the current time, hand them to the
 * screen before it is shown and then look cards up by section. Pictures come from a cache filled
 * in advance, so most tests need no network.
 */
#include "screens/discovery/KVDiscoveryActivityViewController.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "discovery/DiscoveryPages.h"
#include "discovery/KVDiscoveryServiceWebViewController.h"
#include "discovery/KVDiscoveryUtility.h"
#include "platform/Reachability.h"
#include "platform/analytics/UsageAnalytics.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/NavigationController.h"
#include "platform/web/WebImageCache.h"
#include "screens/discovery/DiscoveryScreens.h"
#include "screens/discovery/KVDiscoveryActivityCellSepratorView.h"
#include "screens/discovery/KVDiscoveryActivityTableViewCell.h"
#include "social/ZRStat.h"
#include "support/ui/ScreenWorld.h"

namespace {

using platform::ui::IndexPath;
using tarlin::test::ScreenWorld;
using List = KVDiscoveryActivityViewController;
using Card = KVDiscoveryActivityTableViewCell;

constexpr int64_t kHour = 3600;
constexpr int64_t kDay = 86400;

// Takes the time from the discovery code's own utility, so that the end times built here and the
// time they are compared with come from one clock.
int64_t now() { return KVDiscoveryUtility::nowDateTime(); }

// A campaign ending `endsIn` seconds from now, with a cached picture unless
// `picture` says otherwise ("" for none).
KVDiscoveryActivityItem campaign(int64_t id, int64_t endsIn,
                                 std::optional<std::string> picture = std::string("cached")) {
  KVDiscoveryActivityItem item;
  item.activityId = id;
  item.activityName = "Campaign " + std::to_string(id);
  item.jumpUrl = "https://pages.example/campaign/" + std::to_string(id);
  item.members = 1280;
  item.endTime = now() + endsIn;
  // Three outcomes: "cached" puts a blank 2 by 2 image into the cache under the campaign's own
  // address, so it loads without a network. Any other text becomes an address that is not cached.
  // No value or "" leaves the address unset.
  if (picture && *picture == "cached") {
    item.backgroundImageUrl = "https://pics.example/campaign-" + std::to_string(id) + ".png";
    platform::web::WebImageCache::shared().storeImage(
        std::make_shared<const platform::graphics::Image>(platform::graphics::Image::blank(2, 2).value()),
        *item.backgroundImageUrl);
  } else if (picture && !picture->empty()) {
    item.backgroundImageUrl = *picture;
  }
  return item;
}

// A missing list and an empty one both give an empty result, so this compares contents only.
std::vector<int64_t> ids(const std::optional<std::vector<KVDiscoveryActivityItem>>& list) {
  std::vector<int64_t> out;
  if (list) {
    for (const auto& item : *list) out.push_back(item.activityId);
  }
  return out;
}

// The world is passed to open() instead of being a member, because a test may need its own device
// profile or a network state set before the world exists.
class KVDiscoveryActivityViewControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(discovery::registerDiscoveryPages().ok());
    ASSERT_TRUE(screens::discovery::registerDiscoveryScreens().ok());
    ZRStat::startWithAppKeyReportPolicyChannelInterval("", 0, "AppStore", 1);
  }
  // Pushed over a plain screen, as the discovery screen opens it.
  std::shared_ptr<List> open(ScreenWorld& world, const std::optional<std::vector<KVDiscoveryActivityItem>>& list) {
    // The list is handed over before the screen is shown, since the split is made once and then
    // stays.
    auto screen = std::make_shared<List>();
    screen->setActivityArray(list);
    navigation = world.showInNavigation(screen);
    navigation->setNavigationBarHidden(true);
    world.settle();
    return screen;
  }
  // The section picks the campaign and the row is always 0. Null comes back for a section that has
  // no cell on screen.
  static std::shared_ptr<Card> card(const List& screen, size_t section) {
    return std::dynamic_pointer_cast<Card>(screen.tableView.lock()->cellForRowAtIndexPath({section, 0}));
  }
  // The last subview is drawn on top, so being last means that the empty view covers the list.
  static bool emptyInFront(const List& screen) {
    return screen.viewContainer.lock()->subviews().back() == screen.emptyView.lock();
  }

  std::shared_ptr<platform::ui::NavigationController> navigation;
};

TEST_F(KVDiscoveryActivityViewControllerTest, CampaignsAreSplitOnceIntoRunningAndEnded) {
  ScreenWorld world;
  // Ends at +10 h, now, +1 day and -5 days. An end equal to the present time already counts as
  // ended, so 2 joins 4, and both groups keep the order given.
  auto screen =
      open(world, std::vector{campaign(1, 10 * kHour), campaign(2, 0), campaign(3, kDay), campaign(4, -5 * kDay)});
  EXPECT_EQ(ids(screen->indateArray()), (std::vector<int64_t>{1, 3}));
  EXPECT_EQ(ids(screen->outdateArray()), (std::vector<int64_t>{2, 4})) << "ending this second is ended";
  // Eleven hours carry campaign 1 past its end at ten hours, yet it stays among the running ones.
  world.advance(11 * kHour);
  world.settle();
  EXPECT_EQ(ids(screen->indateArray()), (std::vector<int64_t>{1, 3})) << "fixed for the screen's life";
  EXPECT_FALSE(emptyInFront(*screen));

  screen->setActivityArray(std::nullopt);
  EXPECT_EQ(ids(screen->activityArray()), (std::vector<int64_t>{1, 2, 3, 4})) << "none is ignored";
  EXPECT_EQ(screen->titleLabel.lock()->text(), "discover_event");
}

struct Phone {
  platform::ui::DeviceProfile profile;
  // Lengths are drawn for a width of 375 points and scaled by this. On the 4-inch phone it is 320
  // / 375, about 0.853, so a card of 206.5 becomes about 176.2.
  double factor;  // the design's 375 points on this phone
};

class KVDiscoveryActivityLengthsTest : public KVDiscoveryActivityViewControllerTest,
                                       public ::testing::WithParamInterface<Phone> {};

TEST_P(KVDiscoveryActivityLengthsTest, SectionsAndHeightsFollowTheSplit) {
  const Phone& c = GetParam();
  {
    ScreenWorld world{{.profile = c.profile}};
    // Two running campaigns and an ended one give all three header kinds: section 0 has almost
    // none, section 1 the gap and section 2 the separator.
    auto screen = open(world, std::vector{campaign(1, kDay), campaign(2, 2 * kDay), campaign(3, -kDay)});
    auto table = screen->tableView.lock();
    ASSERT_EQ(table->numberOfSections(), 3u);
    for (size_t s = 0; s < 3; ++s) EXPECT_EQ(table->numberOfRowsInSection(s), 1u);
    // A running card is 41.5 higher than an ended one, and 40 of that is its bottom container,
    // which has no height on an ended card.
    EXPECT_NEAR(table->rectForRowAtIndexPath({0, 0}).size.height, 206.5 * c.factor, 1e-3);
    EXPECT_NEAR(table->rectForRowAtIndexPath({2, 0}).size.height, 165 * c.factor, 1e-3);
    EXPECT_NEAR(table->rectForHeaderInSection(0).size.height, 0.1, 1e-9) << "no gap above the first card";
    EXPECT_NEAR(table->rectForHeaderInSection(1).size.height, 16 * c.factor, 1e-3);
    EXPECT_NEAR(table->rectForHeaderInSection(2).size.height, 49 * c.factor, 1e-3);
    // The 0.1 is the same on both phones; unlike the gap and the separator it is not scaled.
    EXPECT_NEAR(table->rectForFooterInSection(1).size.height, 0.1, 1e-9);
    // The gap is height alone: the header takes up room but has no view.
    EXPECT_FALSE(table->headerViewForSection(1));
    auto separator = std::dynamic_pointer_cast<KVDiscoveryActivityCellSepratorView>(table->headerViewForSection(2));
    ASSERT_TRUE(separator) << "the separator heads the ended campaigns";
    EXPECT_NEAR(separator->frame().size.width, c.profile.portraitSize.width, 1e-9);
    auto caption = separator->contentLabel.lock();
    auto left = separator->leftLine.lock();
    auto right = separator->rightLine.lock();
    // All three are weak references, so they are checked before their frames are read.
    ASSERT_TRUE(caption && left && right);
    EXPECT_EQ(left->frame().size.height, 0.5);
    EXPECT_LE(left->frame().maxX(), caption->frame().minX()) << "the lines stop short of the caption";
    EXPECT_GE(right->frame().minX(), caption->frame().maxX());
    // Half a point of tolerance allows for rounding when the caption is centred.
    EXPECT_NEAR(caption->frame().midX(), c.profile.portraitSize.width / 2, 0.5);
    EXPECT_NEAR(card(*screen, 0)->bottomViewContainer.lock()->frame().size.height, 40 * c.factor, 1e-3);
  }
}

// The first phone has the design's own width, factor 1, and the second is narrower, so a length
// left unscaled fails there.
INSTANTIATE_TEST_SUITE_P(Phones, KVDiscoveryActivityLengthsTest,
                         ::testing::Values(Phone{platform::ui::DeviceProfile::phone4Point7Inch(), 1.0},
                                           Phone{platform::ui::DeviceProfile::phone4Inch(), 320.0 / 375}));

TEST_F(KVDiscoveryActivityViewControllerTest, AllEndedPutTheSeparatorFirstAndEveryBadgeReadsEnded) {
  ScreenWorld world;
  auto screen = open(world, std::vector{campaign(1, -kDay), campaign(2, -2 * kDay)});
  auto table = screen->tableView.lock();
  // Being first would give 0.1, but the separator comes before that rule, so the header is 49
  // high. This world uses the design's width, so no factor applies.
  EXPECT_NEAR(table->rectForHeaderInSection(0).size.height, 49, 1e-3) << "section 0 is the first ended one";
  EXPECT_TRUE(std::dynamic_pointer_cast<KVDiscoveryActivityCellSepratorView>(table->headerViewForSection(0)));
  for (size_t s = 0; s < 2; ++s) {
    auto ended = card(*screen, s);
    EXPECT_EQ(ended->cellModel(), Card::kEndedCard);
    // The container is still there on an ended card, only without height.
    EXPECT_EQ(ended->bottomViewContainer.lock()->frame().size.height, 0);
    EXPECT_EQ(ended->containerLabel.lock()->text(), "已结束");
    EXPECT_EQ(ended->timeIconBackgroundImageView.lock()->image()->name(), Card::kEndedIcon);
    EXPECT_FALSE(ended->daysContainerView.lock()->isHidden()) << "shown once the picture loaded";
  }
}

TEST_F(KVDiscoveryActivityViewControllerTest, AllRunningHaveNoSeparatorAndGapsBetweenCards) {
  ScreenWorld world;
  // The three ends are equal, so nothing but the place in the list sets the first header apart
  // from the others.
  auto screen = open(world, std::vector{campaign(1, kDay), campaign(2, kDay), campaign(3, kDay)});
  auto table = screen->tableView.lock();
  EXPECT_NEAR(table->rectForHeaderInSection(0).size.height, 0.1, 1e-9);
  for (size_t s = 0; s < 3; ++s) EXPECT_FALSE(table->headerViewForSection(s)) << "no separator";
  EXPECT_NEAR(table->rectForHeaderInSection(2).size.height, 16, 1e-3);
}

TEST_F(KVDiscoveryActivityViewControllerTest, ACardShowsItsDaysLeftOnlyOnceItsPictureLoaded) {
  auto& monitor = platform::Reachability::sharedManager();
  monitor.startMonitoring();
  // Set before the screen opens, because a card decides on showing whether to ask for its picture.
  monitor.setStatus(platform::Reachability::kStatusNotReachable);
  ScreenWorld world;
  // One campaign for each picture state: cached, an address that is not cached, and no address.
  auto screen = open(world, std::vector{campaign(1, 10 * kHour), campaign(2, kDay, "https://pics.example/offline.png"),
                                        campaign(3, kDay, std::nullopt)});
  auto cached = card(*screen, 0);
  EXPECT_FALSE(cached->daysContainerView.lock()->isHidden()) << "a cached picture loads offline";
  // Both day counts here fit whole days left plus one: 10 hours hold no whole day and read 1,
  // while the 24 hours further down hold one and read 2.
  EXPECT_EQ(cached->containerLabel.lock()->text(), "剩 1 天") << "10 hours left is the first day";
  EXPECT_EQ(cached->timeIconBackgroundImageView.lock()->image()->name(), Card::kCountIcon);
  EXPECT_EQ(cached->contentLabel.lock()->text(), "已有 1280 人参加");
  EXPECT_EQ(cached->cellModel(), Card::kRunningCard);
  EXPECT_TRUE(card(*screen, 1)->daysContainerView.lock()->isHidden()) << "not cached and offline: not asked for";
  EXPECT_TRUE(card(*screen, 2)->daysContainerView.lock()->isHidden()) << "no picture at all";

  // Online, a picture that cannot be had leaves its badge hidden.
  monitor.setStatus(platform::Reachability::kStatusReachableViaWiFi);
  world.settle();
  // Opens a second list in the same world with campaigns of its own, so its cards do not depend on
  // what the offline ones did. The "nothing" scheme cannot be loaded even with a network.
  auto later = open(world, std::vector{campaign(5, 24 * kHour), campaign(6, kDay, "nothing://pics.example/none.png")});
  EXPECT_EQ(card(*later, 0)->containerLabel.lock()->text(), "剩 2 天") << "exactly a day left counts two";
  EXPECT_TRUE(card(*later, 1)->daysContainerView.lock()->isHidden());
}

TEST_F(KVDiscoveryActivityViewControllerTest, NoCampaignsPutTheEmptyViewInFront) {
  ScreenWorld world;
  // No list and an empty list must look alike, so both go through the same checks.
  for (const auto& list :
       {std::optional<std::vector<KVDiscoveryActivityItem>>(),
        std::optional<std::vector<KVDiscoveryActivityItem>>(std::vector<KVDiscoveryActivityItem>{})}) {
    auto screen = open(world, list);
    EXPECT_TRUE(emptyInFront(*screen));
    EXPECT_EQ(screen->emptyLabel.lock()->text(), "discover_noevent");
    // Without campaigns there are no sections at all, so no header or separator is asked for
    // either.
    EXPECT_EQ(screen->tableView.lock()->numberOfSections(), 0u);
    EXPECT_NEAR(screen->iconEmptyTopConstraint.lock()->constant(), 240, 1e-3);
    EXPECT_NEAR(screen->iconEmptyBottmConstraint.lock()->constant(), 12, 1e-3);
    EXPECT_NEAR(screen->iconEmptyWidthConstraint.lock()->constant(), 25, 1e-3);
  }
}

TEST_F(KVDiscoveryActivityViewControllerTest, EachSelectionOpensAPageOfItsOwn) {
  ScreenWorld world;
  // One running and one ended campaign, so that selecting is tried on both kinds; an ended one
  // opens its page too.
  auto screen = open(world, std::vector{campaign(301, kDay), campaign(302, -kDay)});
  auto table = screen->tableView.lock();
  auto first = card(*screen, 0);
  // Highlights the card directly, since a completed selection would leave no moment to see the
  // overlay.
  first->setHighlighted(true);
  EXPECT_FALSE(first->alphaView.lock()->isHidden()) << "pressed";
  first->setHighlighted(false);
  EXPECT_TRUE(first->alphaView.lock()->isHidden());

  ASSERT_TRUE(world.driver().selectRow(table, {0, 0}));
  // The push is animated; a second lets it finish before the top page is read.
  world.advance(1);
  auto page = std::dynamic_pointer_cast<KVDiscoveryServiceWebViewController>(navigation->topViewController());
  ASSERT_TRUE(page);
  EXPECT_EQ(page->serviceUrl(), "https://pages.example/campaign/301");
  EXPECT_EQ(page->serviceTitle(), "Campaign 301");
  // The overlay must be off again after the selection, or the card would still look pressed on
  // return.
  EXPECT_FALSE(card(*screen, 0)->showAlphaView());
  navigation->popViewControllerAnimated(false);
  world.settle();
  ASSERT_TRUE(world.driver().selectRow(table, {1, 0}));
  world.advance(1);
  auto second = std::dynamic_pointer_cast<KVDiscoveryServiceWebViewController>(navigation->topViewController());
  ASSERT_TRUE(second);
  // `page` still holds the first page here, so its memory cannot be reused and two different
  // pointers really are two pages.
  EXPECT_NE(second, page) << "a fresh page";
  EXPECT_EQ(second->serviceUrl(), "https://pages.example/campaign/302");
  std::vector<std::map<std::string, std::string>> events;
  // Other events may be recorded as well, so only those with the list's own name are kept, in the
  // order they came.
  for (const auto& record : platform::analytics::UsageAnalytics::shared()->events()) {
    if (record.name == List::kEventId) events.push_back(record.attributes);
  }
  // One event for each selection, with the campaign's id as text and no other attribute.
  EXPECT_EQ(events, (std::vector<std::map<std::string, std::string>>{{{"id", "301"}}, {{"id", "302"}}}));

  navigation->popViewControllerAnimated(false);
  world.settle();
  ASSERT_TRUE(world.driver().tap(world.one<platform::ui::Button>(List::kBackId)));
  world.advance(1);
  EXPECT_EQ(navigation->viewControllers().size(), 1u) << "back pops the list";
}

}  // namespace
