/*
 * Drives the discovery banner carousel, its page dots and the ring view through simulated time and
 * gestures. The fixture puts a carousel on a screen inside a navigation stack; the carousel tests
 * give it a banner list, mostly start its timer, then advance the world or send drags, taps and
 * presses. Results are read back from the addresses on the three image views, the slot holding the
 * current dot, the class-wide position, the recorded events and the navigation stack. The picture
 * cache, the event record and the reachability monitor are shared objects reached from outside the
 * fixture.
 */
#include "screens/discovery/KVDiscoveryAdvertisementView.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "discovery/DiscoveryPages.h"
#include "discovery/KVDiscoveryRedDotView.h"
#include "platform/Reachability.h"
#include "platform/analytics/UsageAnalytics.h"
#include "platform/graphics/Image.h"
#include "platform/ui/DisplayLink.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ScrollView.h"
#include "platform/web/ImageViewLoader.h"
#include "platform/web/WebImageCache.h"
#include "screens/discovery/DiscoveryScreens.h"
#include "screens/discovery/UIDiscoveryPageControl.h"
#include "social/ZRStat.h"
#include "support/ui/ScreenWorld.h"
#include "web/KVDiscoveryWebViewController.h"
#include "web/WebScreens.h"

namespace {

using platform::ui::Color;
using platform::ui::Rect;
using tarlin::test::ScreenWorld;
using Carousel = KVDiscoveryAdvertisementView;

// Width of the carousel and so of one page. Scroll offsets are multiples of it: 0 is the left
// page, 375 the centre page and 750 the right page.
constexpr double kWidth = 375;

std::string pictureOf(int index) { return "https://pics.example/banner-" + std::to_string(index) + ".png"; }

// Banners 0..n-1: id 100 + i, a cached picture each, a page unless `noPage`.
std::vector<KVDiscoveryBannerItem> banners(int count, bool noPage = false) {
  std::vector<KVDiscoveryBannerItem> list;
  for (int i = 0; i < count; ++i) {
    KVDiscoveryBannerItem banner;
    banner.bannerId = 100 + i;
    banner.bannerName = "Banner " + std::to_string(i);
    if (!noPage) banner.bannerJumpUrl = "https://pages.example/banner/" + std::to_string(i);
    banner.bannerBGImageUrl = pictureOf(i);
    // The picture is stored under the same address the banner carries, which lets the carousel ask
    // for it even when the network is not reachable.
    auto picture = platform::graphics::Image::blank(2, 2);
    platform::web::WebImageCache::shared().storeImage(
        std::make_shared<const platform::graphics::Image>(std::move(picture).value()), pictureOf(i));
    list.push_back(banner);
  }
  return list;
}

class KVDiscoveryAdvertisementViewTest : public ::testing::Test {
 protected:
  // The page and screen registrations come before any screen exists. The carousel gets its
  // navigation controller last, because showInNavigation is what returns it. A failed ASSERT ends
  // SetUp, and the test body is then not run.
  void SetUp() override {
    ASSERT_TRUE(discovery::registerDiscoveryPages().ok());
    ASSERT_TRUE(web::registerWebScreens().ok());
    ASSERT_TRUE(screens::discovery::registerDiscoveryScreens().ok());
    ZRStat::startWithAppKeyReportPolicyChannelInterval("", 0, "AppStore", 1);
    auto root = platform::ui::ViewController::create();
    carousel = Carousel::create(Rect::make(0, 100, kWidth, 160));
    root->view()->addSubview(carousel);
    navigation = world.showInNavigation(root);
    navigation->setNavigationBarHidden(true);
    carousel->setNavViewController(navigation);
    world.settle();
  }

  // The banner each page asked for, left to right ("" for none).
  std::vector<std::string> pages() const {
    // Reads the addresses from the image views, not from the carousel's data, so a test sees what
    // was really asked for. With three banners at position 0 the result is banner-2, banner-0,
    // banner-1.
    std::vector<std::string> shown;
    for (const auto& page : {carousel->leftImageView(), carousel->centerImageView(), carousel->rightImageView()}) {
      shown.push_back(platform::web::imageURLOfView(*page));
    }
    return shown;
  }
  // Takes indices in the same left, centre, right order as pages(), so {2, 0, 1} means banner 0 in
  // the centre with 2 before it and 1 after it.
  std::vector<std::string> pagesOf(std::vector<int> indices) const {
    std::vector<std::string> shown;
    for (int i : indices) shown.push_back(pictureOf(i));
    return shown;
  }
  // The slot holding the current page's dot.
  int currentSlot() const {
    // The current slot is recognised by the class of its first child: the red dot view marks it,
    // while the other slots hold a plain ring. The first match wins, and -1 means that no slot
    // holds the current dot, as when there are no slots.
    const auto& slots = carousel->pageController()->subviews();
    for (size_t k = 0; k < slots.size(); ++k) {
      if (!slots[k]->subviews().empty() && slots[k]->subviews()[0]->isKindOfClass("KVDiscoveryRedDotView")) {
        return static_cast<int>(k);
      }
    }
    return -1;
  }
  // The carousel refers to its scroll view weakly, so each call locks it afresh; the result is
  // null once the view is gone.
  std::shared_ptr<platform::ui::ScrollView> scroll() const { return carousel->adScrollView.lock(); }
  static std::vector<std::map<std::string, std::string>> adEvents() {
    // Keeps the attributes of the carousel's own event in recording order and skips other names,
    // so unrelated events in the shared record do not change the counts.
    std::vector<std::map<std::string, std::string>> events;
    for (const auto& record : platform::analytics::UsageAnalytics::shared()->events()) {
      if (record.name == Carousel::kEventId) events.push_back(record.attributes);
    }
    return events;
  }
  // Five seconds for the timer, then the 0.4 s move.
  void tick() { world.advance(Carousel::kTimerInterval + Carousel::kScrollDuration); }

  // Members are destroyed in reverse order, so being declared first lets the world outlive the
  // fixture's references to the carousel and the navigation controller.
  ScreenWorld world;
  std::shared_ptr<Carousel> carousel;
  std::shared_ptr<platform::ui::NavigationController> navigation;
};

TEST_F(KVDiscoveryAdvertisementViewTest, PageDotsSitInTheirSlotsAsOneCentredGroup) {
  struct Case {
    int64_t pages;
    double gap, size, width;
    std::vector<double> xs;
  };
  // The dots and the gaps between them form one group centred in the width. For 3 pages with gap
  // 16 and size 7 the group is 3 * 7 + 2 * 16 = 53 wide, so it starts at (100 - 53) / 2 = 23.5 and
  // each slot lies 23 further on: 46.5, then 69.5. With 4 pages it is 76 wide and starts at (320 -
  // 76) / 2 = 122.
  for (const Case& c : {Case{3, 16, 7, 100, {23.5, 46.5, 69.5}}, Case{2, 10, 10, 50, {10, 30}},
                        Case{4, 16, 7, 320, {122, 145, 168, 191}}}) {
    UIDiscoveryPageControl dots(Rect::make(0, 0, c.width, 20));
    for (size_t k = 0; k < c.xs.size(); ++k) {
      const Rect slot =
          UIDiscoveryPageControl::slotFrame(static_cast<int64_t>(k), c.pages, c.gap, c.size, {c.width, 20});
      EXPECT_DOUBLE_EQ(slot.origin.x, c.xs[k]) << c.pages << " pages, slot " << k;
      EXPECT_DOUBLE_EQ(slot.origin.y, (20 - c.size) / 2);
      EXPECT_EQ(slot.size, (platform::ui::Size{c.size, c.size}));
    }
  }
  // Same lengths as the first case above, so the middle slot must land at x 46.5 and, in a height
  // of 20, at y (20 - 7) / 2 = 6.5.
  auto control = std::make_shared<UIDiscoveryPageControl>(Rect::make(0, 0, 100, 20));
  control->distanceOfPoint = 16;
  control->pointSize = 7;
  control->setNumberOfPages(3);
  control->setCurrentPage(2);
  ASSERT_EQ(control->subviews().size(), 3u);
  EXPECT_EQ(control->subviews()[1]->frame(), Rect::make(46.5, 6.5, 7, 7));
  auto current = std::dynamic_pointer_cast<KVDiscoveryRedDotView>(control->subviews()[2]->subviews().at(0));
  ASSERT_TRUE(current);
  EXPECT_EQ(current->fillColor(), Color::white().withAlpha(0.87));
  EXPECT_TRUE(current->showShadow());
  EXPECT_TRUE(control->subviews()[0]->subviews().at(0)->isKindOfClass("UIDiscoveryPageDotView"));
  // Moving the current page must swap views in two slots. Slot 2 has to end with exactly one
  // child, the ring; a red dot left behind would make it two.
  control->setCurrentPage(0);
  EXPECT_EQ(control->subviews()[2]->subviews().size(), 1u) << "the old dot leaves its slot";
  EXPECT_TRUE(control->subviews()[2]->subviews()[0]->isKindOfClass("UIDiscoveryPageDotView"));
  control->setNumberOfPages(1);
  EXPECT_EQ(control->numberOfPages(), 3) << "fewer than two pages change nothing";
  EXPECT_EQ(control->subviews().size(), 3u);
}

TEST_F(KVDiscoveryAdvertisementViewTest, ARingIsDrawnInsideItsBoundsInTheDefaultColour) {
  // Replaces the fixture's root with a black screen, so the sampled pixels come from the ring and
  // not from the carousel.
  auto root = platform::ui::ViewController::create();
  root->view()->setBackgroundColor(Color::black());
  auto ring = std::make_shared<UIDiscoveryPageDotView>(Rect::make(100, 100, 20, 20));
  root->view()->addSubview(ring);
  world.setRoot(root);
  world.settle();
  const auto image = world.driver().render();
  const double scale = image.scale();
  // Converts points to pixels before sampling, and the cast drops the fraction: at a scale of 2, y
  // 101.2 becomes row 202.
  auto at = [&](double x, double y) { return image.pixel(static_cast<int>(x * scale), static_cast<int>(y * scale)); };
  // The ring's centre is (110, 110), so a radius of 9 puts its top at y 101, and 101.2 falls just
  // inside the stroke. White at 0.32 over black is about 82 of 255; the bounds 40 and 140 leave
  // room for smoothed edges.
  EXPECT_GT(at(110, 101.2).r, 40) << "the ring at radius 9, white at 0.32";
  EXPECT_LT(at(110, 101.2).r, 140);
  EXPECT_LT(at(110, 110).r, 10) << "nothing inside";
}

TEST_F(KVDiscoveryAdvertisementViewTest, ThreeBannersShowTheNeighboursAndATickMovesToTheNext) {
  // At position 0 the left neighbour wraps round to the last banner, hence {2, 0, 1}. The scroll
  // view holds three pages, 3 * 375 = 1125 wide, and rests on the middle one so that there is a
  // page to move to on both sides.
  carousel->setDataArrays(banners(3));
  world.settle();
  EXPECT_EQ(pages(), pagesOf({2, 0, 1}));
  EXPECT_EQ(currentSlot(), 0);
  EXPECT_FALSE(carousel->pageController()->isHidden());
  EXPECT_TRUE(scroll()->isScrollEnabled());
  EXPECT_EQ(scroll()->contentSize(), (platform::ui::Size{3 * kWidth, 160}));
  EXPECT_EQ(scroll()->contentOffset().x, kWidth);
  carousel->timerStart();
  const auto timer = carousel->timer();
  carousel->timerStart();
  EXPECT_EQ(carousel->timer(), timer) << "one timer at a time";
  // Stops just short of the five-second interval, then crosses it. The offset already reads as its
  // target of 750 when the move begins; the pages, the dot and the position are checked after the
  // further 0.4 s, when the offset is back at 375 with the next banner in the centre.
  world.advance(4.9);
  EXPECT_EQ(pages(), pagesOf({2, 0, 1}));
  world.advance(0.1);
  EXPECT_EQ(scroll()->contentOffset().x, 2 * kWidth) << "moving to the right page over 0.4 s";
  world.advance(Carousel::kScrollDuration);
  EXPECT_EQ(pages(), pagesOf({0, 1, 2}));
  EXPECT_EQ(currentSlot(), 1);
  EXPECT_EQ(Carousel::position(), 1);
  EXPECT_EQ(scroll()->contentOffset().x, kWidth) << "back on the centre page";
  // Two more moves take the position from 1 to 2 and then round to 0.
  tick();
  tick();
  EXPECT_EQ(pages(), pagesOf({2, 0, 1})) << "round the end of the list";
  carousel->timerInvalidate();
  EXPECT_FALSE(carousel->timer());
  // Twenty seconds would cover several intervals, so an unchanged position shows that no timer is
  // left running.
  world.advance(20);
  EXPECT_EQ(Carousel::position(), 0);
}

TEST_F(KVDiscoveryAdvertisementViewTest, SwipesLoopBothWaysAndRestartTheTimer) {
  carousel->setDataArrays(banners(3));
  carousel->timerStart();
  world.settle();
  // Dragging right by 0.6 of a page, 225 points, brings the offset nearer the left page than the
  // centre. The position goes back one from 0 and wraps to 2.
  ASSERT_TRUE(world.driver().drag(scroll(), {0.6 * kWidth, 0}));
  EXPECT_EQ(Carousel::position(), 2) << "back to the left page from position 0";
  EXPECT_EQ(pages(), pagesOf({1, 2, 0}));
  EXPECT_EQ(currentSlot(), 2);
  EXPECT_TRUE(carousel->timer()) << "lifting the finger starts it again";
  // Two drags the other way step forward from 2 to 0 and then to 1, crossing the end of the list
  // in the opposite direction.
  ASSERT_TRUE(world.driver().drag(scroll(), {-0.6 * kWidth, 0}));
  ASSERT_TRUE(world.driver().drag(scroll(), {-0.6 * kWidth, 0}));
  EXPECT_EQ(Carousel::position(), 1);
  // An offset of 187.5 lies between the left and centre pages. Calling the handler there must
  // leave position and pages alone, so a scroll that stops halfway does not count as a page turn.
  scroll()->setContentOffset({0.5 * kWidth, 0});
  carousel->displayScrollviewContentCurrentView();
  EXPECT_EQ(Carousel::position(), 1) << "only the two side pages count";
  EXPECT_EQ(pages(), pagesOf({0, 1, 2}));
}

TEST_F(KVDiscoveryAdvertisementViewTest, ANewListReducesTheSharedPosition) {
  carousel->setDataArrays(banners(5));
  carousel->timerStart();
  // Four moves bring the five-banner list to its last index, 4, which does not exist in the
  // three-banner list set next.
  for (int i = 0; i < 4; ++i) tick();
  ASSERT_EQ(Carousel::position(), 4);
  carousel->setDataArrays(banners(3));
  world.settle();
  // The old position is reduced by the new count, 4 % 3 = 1, and not reset to 0. Pages, dot and
  // tap must all agree on that index, so the tap below reports id 100 + 1 and opens banner 1's
  // page.
  EXPECT_EQ(Carousel::position(), 1);
  EXPECT_EQ(pages(), pagesOf({0, 1, 2}));
  EXPECT_EQ(currentSlot(), 1);
  EXPECT_EQ(carousel->pageController()->subviews().size(), 3u);
  ASSERT_TRUE(world.driver().tap(carousel));
  ASSERT_EQ(adEvents().size(), 1u);
  EXPECT_EQ(adEvents()[0].at("id"), "101");
  EXPECT_EQ(carousel->kvDiscoveryWebViewController()->urlString(), "https://pages.example/banner/1");
}

TEST_F(KVDiscoveryAdvertisementViewTest, ATapRecordsTheBannerAndPushesItsPageOnce) {
  carousel->setDataArrays(banners(3));
  carousel->timerStart();
  world.settle();
  ASSERT_TRUE(world.driver().tap(carousel));
  world.advance(1);
  auto page = std::dynamic_pointer_cast<KVDiscoveryWebViewController>(navigation->topViewController());
  ASSERT_TRUE(page);
  EXPECT_EQ(page->urlString(), "https://pages.example/banner/0");
  EXPECT_EQ(page->titleText(), "Banner 0");
  EXPECT_TRUE(page->hidesBottomBarWhenPushed);
  EXPECT_TRUE(carousel->showAlphaView());
  EXPECT_FALSE(carousel->alphaView.lock()->isHidden());
  EXPECT_FALSE(carousel->timer()) << "a tap stops the timer";
  EXPECT_EQ(adEvents(), (std::vector<std::map<std::string, std::string>>{{{"id", "100"}}}));
  // Going back does not restart the timer; the second tap and the 30 seconds at the end run with
  // it still stopped.
  navigation->popViewControllerAnimated(false);
  world.settle();
  ASSERT_TRUE(world.driver().tap(carousel));
  world.advance(1);
  // The local pointer keeps the first page alive, so equal pointers really mean the same object
  // and not a new one at a reused address.
  EXPECT_EQ(navigation->topViewController(), page) << "the one page, reused";
  world.advance(30);
  EXPECT_EQ(Carousel::position(), 0) << "stopped until started again";
}

TEST_F(KVDiscoveryAdvertisementViewTest, ABannerWithoutAPageOnlyRecordsTheTap) {
  carousel->setDataArrays(banners(2, /*noPage=*/true));
  carousel->timerStart();
  world.settle();
  ASSERT_TRUE(world.driver().tap(carousel));
  world.advance(1);
  // The stack already counts two controllers before anything is pushed, so two here means that the
  // tap opened no page.
  EXPECT_EQ(navigation->viewControllers().size(), 2u) << "the root and its screen only";
  EXPECT_EQ(adEvents().size(), 1u);
  EXPECT_TRUE(carousel->showAlphaView());
  EXPECT_FALSE(carousel->timer());
  // The flag and the overlay view go together: clearing the flag hides the view that the tap had
  // shown.
  carousel->setShowAlphaView(false);
  EXPECT_TRUE(carousel->alphaView.lock()->isHidden());
}

TEST_F(KVDiscoveryAdvertisementViewTest, OneBannerNeitherMovesNorShowsDotsButOpens) {
  // With one banner the neighbours on both sides wrap to index 0, so the three pages carry the
  // same picture. Calling timerStart must then leave no timer behind, while a tap still opens the
  // page.
  carousel->setDataArrays(banners(1));
  carousel->timerStart();
  world.settle();
  EXPECT_FALSE(carousel->timer());
  EXPECT_TRUE(carousel->pageController()->isHidden());
  EXPECT_FALSE(scroll()->isScrollEnabled());
  EXPECT_EQ(pages(), pagesOf({0, 0, 0}));
  ASSERT_TRUE(world.driver().tap(carousel));
  world.advance(1);
  EXPECT_TRUE(std::dynamic_pointer_cast<KVDiscoveryWebViewController>(navigation->topViewController()));
}

TEST_F(KVDiscoveryAdvertisementViewTest, NoBannerShowsTheDefaultPictureAndIgnoresTaps) {
  // Three banners are set first so that the empty list has something to clear: pictures, dots and
  // scrolling all have to go back.
  carousel->setDataArrays(banners(3));
  carousel->setDataArrays({});
  carousel->timerStart();
  world.settle();
  for (const auto& page : {carousel->leftImageView(), carousel->centerImageView(), carousel->rightImageView()}) {
    ASSERT_TRUE(page->image());
    EXPECT_EQ(page->image()->name(), Carousel::kDefaultImage);
  }
  EXPECT_TRUE(carousel->pageController()->isHidden());
  EXPECT_FALSE(scroll()->isScrollEnabled());
  // The tap itself is delivered, so the checks below show the carousel ignoring it: no event, no
  // overlay and nothing pushed.
  ASSERT_TRUE(world.driver().tap(carousel));
  world.advance(1);
  EXPECT_TRUE(adEvents().empty());
  EXPECT_FALSE(carousel->showAlphaView());
  EXPECT_EQ(navigation->viewControllers().size(), 2u);
}

TEST_F(KVDiscoveryAdvertisementViewTest, ALongPressHoldsTheCarouselUntilFiveSecondsAfterRelease) {
  carousel->setDataArrays(banners(3));
  carousel->timerStart();
  world.settle();
  // Eight seconds is longer than the timer's five, so a timer left running during the press would
  // have moved the carousel.
  ASSERT_TRUE(world.driver().pressAndHold(carousel, 8));
  EXPECT_EQ(Carousel::position(), 0) << "no move while pressed";
  EXPECT_TRUE(carousel->showAlphaView());
  EXPECT_FALSE(carousel->timer());
  world.driver().liftFinger();
  EXPECT_FALSE(carousel->showAlphaView());
  EXPECT_TRUE(carousel->timer());
  // The wait begins anew at the release: 4.9 s must not be enough, and the next 0.1 s plus the
  // move must be.
  world.advance(4.9);
  EXPECT_EQ(Carousel::position(), 0);
  world.advance(0.1 + Carousel::kScrollDuration);
  EXPECT_EQ(Carousel::position(), 1);
  EXPECT_TRUE(adEvents().empty()) << "a long press is no tap";
}

TEST_F(KVDiscoveryAdvertisementViewTest, PicturesAreAskedForOnlyWhenCachedOrReachable) {
  auto& monitor = platform::Reachability::sharedManager();
  monitor.startMonitoring();
  monitor.setStatus(platform::Reachability::kStatusNotReachable);
  world.settle();
  // banners(1) also caches the picture, so the first item can load offline. The second item's
  // address was not stored by this test, and the third has no address at all.
  KVDiscoveryBannerItem cached = banners(1)[0];
  KVDiscoveryBannerItem remote = cached;
  remote.bannerBGImageUrl = "https://pics.example/not-cached.png";
  KVDiscoveryBannerItem none = cached;
  none.bannerBGImageUrl.reset();
  EXPECT_TRUE(Carousel::shouldLoadImageWithUrl(cached.bannerBGImageUrl));
  EXPECT_FALSE(Carousel::shouldLoadImageWithUrl(remote.bannerBGImageUrl));
  EXPECT_FALSE(Carousel::shouldLoadImageWithUrl(none.bannerBGImageUrl));
  // Position 0 puts the uncached item in the centre, the one without an address on the right and,
  // by wrapping, the cached one on the left. That is why the single address expected comes first.
  carousel->setDataArrays({remote, none, cached});
  world.settle();
  EXPECT_EQ(pages(), (std::vector<std::string>{pictureOf(0), "", ""})) << "only the cached picture, offline";
  // Once the network is reachable the uncached address may be asked for, while a missing one is
  // still refused.
  monitor.setStatus(platform::Reachability::kStatusReachableViaWiFi);
  world.settle();
  EXPECT_TRUE(Carousel::shouldLoadImageWithUrl(remote.bannerBGImageUrl));
  EXPECT_FALSE(Carousel::shouldLoadImageWithUrl(none.bannerBGImageUrl)) << "never without an address";
  EXPECT_FALSE(Carousel::shouldLoadImageWithUrl(std::string()));
}

}  // namespace
