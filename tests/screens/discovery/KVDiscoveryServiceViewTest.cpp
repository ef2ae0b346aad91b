/*
 * Checks the training card strip of the discovery screen: what its one card writes, how it reacts
 * to taps and where a fling comes to rest. The fixture stands on the shared discovery home and
 * shows a strip on a plain screen in a navigation stack. Tests put statistics into the training
 * manager's store or change the shared user profile, call setServiceItemArray to reload, let the
 * world settle and read the card's labels and picture. The last test goes through the whole
 * discovery screen instead, with its own strip and stack.
 */
#include "screens/discovery/KVDiscoveryServiceView.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "DiscoveryHome.h"
#include "discovery/KVDiscoveryDataManager.h"
#include "platform/analytics/UsageAnalytics.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NibRegistry.h"
#include "screens/discovery/KVDiscoveryThirdPartCollectionViewCell.h"
#include "screens/discovery/KVDiscoveryViewController.h"
#include "training/KVTrainingDataManager.h"

#include "foundation/KVUserInfo.h"

namespace {

using nlohmann::json;
using platform::ui::Rect;
using Strip = KVDiscoveryServiceView;
using Card = KVDiscoveryThirdPartCollectionViewCell;

// Size of the strip. Less 12 on each side, its one card is 375 - 24 = 351 wide.
constexpr double kWidth = 375;
constexpr double kHeight = 150;

class KVDiscoveryServiceViewTest : public tarlin::test::DiscoveryHome {
 protected:
  // The base set-up runs first. The storyboard's factory makes a new controller per call, which
  // the tap test relies on when it expects a different training centre the second time.
  void SetUp() override {
    DiscoveryHome::SetUp();
    // The training centre as its storyboard makes it, a plain screen each time.
    ASSERT_TRUE(platform::ui::NibRegistry::shared()
                    .registerStoryboard(Strip::kTrainingCentre, [] { return platform::ui::ViewController::create(); })
                    .ok());
  }

  // The strip across a plain screen at the root of a navigation stack.
  void show() {
    // The navigation controller is handed over before the first reload, and the world settles last
    // so that card() has a laid-out cell to find. Tests that use the strip or card() must call
    // this first.
    auto root = platform::ui::ViewController::create();
    strip = Strip::create(Rect::make(0, 100, kWidth, kHeight));
    root->view()->addSubview(strip);
    navigation = world->showInNavigation(root);
    navigation->setNavigationBarHidden(true);
    strip->setNavViewController(navigation);
    strip->setServiceItemArray(std::nullopt);
    world->settle();
  }
  // Looks the cell up on each call because a reload may put another cell in its place. The result
  // is null if there is no cell or it is of another class.
  std::shared_ptr<Card> card() const {
    return std::dynamic_pointer_cast<Card>(strip->collectionView.lock()->cellForItemAtIndexPath({0, 0}));
  }
  // Goes through the model and the manager's own saving, so the card reads the statistics back
  // from the store. Saving alone changes nothing on screen; the strip has to be reloaded
  // afterwards. A failed ASSERT leaves this helper, not the calling test.
  static void cacheStatistics(const json& dict) {
    ASSERT_TRUE(KVTrainingDataManager::shareInstance()->saveTrainingDataKey(KVTrainingStatisticsModel::initModel(dict),
                                                                            KVTrainingDataManager::kStatisticsKey));
  }
  static size_t entries() {
    size_t count = 0;
    for (const auto& record : platform::analytics::UsageAnalytics::shared()->events()) {
      // The comparison adds 1 for a matching name and 0 otherwise.
      count += record.name == Strip::kEventId;
    }
    return count;
  }

  std::shared_ptr<Strip> strip;
  std::shared_ptr<platform::ui::NavigationController> navigation;
};

TEST_F(KVDiscoveryServiceViewTest, TheCardWritesTheCachedStatisticsOrThePlaceholder) {
  // newUserBlock says which half of the card must show: the trainee block with its two lines, or
  // the single title. Texts for the hidden half are left empty in the table and are not compared.
  struct Case {
    const char* name;
    std::optional<json> statistics;
    bool newUserBlock;
    std::string title, upper, lower, subtitle;
  };
  // The newUser flag picks the half. The "new" case gives one total as a string and the other as a
  // number, and both must be written out. With nothing cached the card falls back to 9345 people
  // and 189898 kcal, and a missing consumption reads as 0, not as that placeholder.
  const Case cases[] = {
      {"returning", json{{"newUser", false}, {"accumulationConsumption", 320}, {"lastTrainingName", "A"}}, false,
       "你已累计消耗 320 千卡", "", "", "上一次 A"},
      {"new", json{{"newUser", true}, {"totalConsumption", "5"}, {"totalUserNumber", 7}}, true, "", " 7 人参与训练",
       "消耗 5 千卡", "开启我的训练"},
      {"nothing cached", std::nullopt, true, "", " 9345 人参与训练", "消耗 189898 千卡", "开启我的训练"},
      {"fields missing", json{{"newUser", false}}, false, "你已累计消耗 0 千卡", "", "", "上一次 "},
  };
  // One strip serves all the cases in turn, so each reload must also undo what the case before it
  // showed. Going from "returning" to "new", for instance, has to hide the title again.
  show();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.statistics) {
      cacheStatistics(*c.statistics);
    } else {
      (void)std::remove(
          (KVTrainingDataManager::shareInstance()->dataDocumentFilePath() + "/" + KVTrainingDataManager::kStatisticsKey)
              .c_str());
      // Makes sure that removing the file really empties the store. Otherwise the "new" case's 7
      // and 5 would be read again and the placeholder would not be tested.
      ASSERT_FALSE(KVTrainingDataManager::shareInstance()->getTrainingDataKey<KVTrainingStatisticsModel>(
          KVTrainingDataManager::kStatisticsKey));
    }
    // The empty argument still triggers a reload, and the card then takes its content from the
    // cached statistics.
    strip->setServiceItemArray(std::nullopt);
    world->settle();
    auto shown = card();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->titleLabel.lock()->isHidden(), c.newUserBlock);
    EXPECT_EQ(shown->traineeView.lock()->isHidden(), !c.newUserBlock);
    if (!c.newUserBlock) EXPECT_EQ(shown->titleLabel.lock()->text(), c.title);
    if (c.newUserBlock) {
      EXPECT_EQ(shown->traineeTitleLabel.lock()->text(), c.upper);
      EXPECT_EQ(shown->traineeSubTitleLabel.lock()->text(), c.lower);
    }
    EXPECT_EQ(shown->subTitleLabel.lock()->text(), c.subtitle);
    // The card has a model in each case, the one with nothing cached included.
    ASSERT_TRUE(shown->statisticsModel());
  }
  // Depends on the last case in the table, whose statistics say newUser is false.
  EXPECT_TRUE(card()->statisticsModel()->newUser == false);
  EXPECT_EQ(card()->subTitleLabel.lock()->textColor(), platform::ui::Color::white().withAlpha(0.87));
}

TEST_F(KVDiscoveryServiceViewTest, ThePictureFollowsTheProfilesSex) {
  show();
  for (const auto& [gender, picture] :
       {std::pair{int64_t{0}, Card::kManPicture}, std::pair{int64_t{1}, Card::kWomanPicture}}) {
    // The change is made to the shared profile, and the reload after it is what brings the
    // matching picture to the card.
    KVUserInfo::defaultUserInfo()->updateUserGender(gender);
    strip->setServiceItemArray(std::nullopt);
    world->settle();
    EXPECT_EQ(card()->backgroundImageView.lock()->image()->name(), picture) << "profile code " << gender;
  }
}

TEST_F(KVDiscoveryServiceViewTest, OneCardInsetByTwelveHighlightsAtOnceAndOpensAFreshCentrePerTap) {
  show();
  auto cards = strip->collectionView.lock();
  ASSERT_EQ(cards->numberOfItemsInSection(0), 1u);
  EXPECT_EQ(card()->frame(), Rect::make(12, 0, kWidth - 24, kHeight));
  EXPECT_EQ(card()->layer()->cornerRadius(), 4);
  EXPECT_TRUE(card()->clipsToBounds());

  ASSERT_TRUE(world->driver().tap(card()));
  EXPECT_TRUE(card()->showAlphaView()) << "highlighted at once";
  // The two steps lie on either side of the 0.1 s limit: at 0.05 s the highlight is still on, and
  // at 0.11 s it is off.
  world->advance(0.05);
  EXPECT_TRUE(card()->showAlphaView());
  world->advance(0.06);
  EXPECT_FALSE(card()->showAlphaView()) << "off 0.1 s after the release";
  world->advance(1);
  auto first = navigation->topViewController();
  // The strip keeps hold of the training centre it pushed last, and that must be the one on top of
  // the stack.
  EXPECT_EQ(first, strip->heldTrainingCenterViewController());
  EXPECT_TRUE(first->hidesBottomBarWhenPushed);
  navigation->popViewControllerAnimated(false);
  world->settle();
  ASSERT_TRUE(world->driver().tap(card()));
  world->advance(1);
  // The first controller is still held by the local pointer, so a new one cannot reuse its address
  // and the comparison is reliable. The stack counts two at rest and three with the centre pushed.
  EXPECT_NE(navigation->topViewController(), first) << "a new training centre";
  EXPECT_EQ(navigation->viewControllers().size(), 3u);
  EXPECT_EQ(entries(), 2u);

  // Without a navigation controller the tap is still recorded.
  strip->navViewController.reset();
  // The strip has lost its reference by now, so the pop goes through the fixture's own pointer.
  // The next tap then leaves the stack at two while the event count still rises to three.
  navigation->popViewControllerAnimated(false);
  world->settle();
  ASSERT_TRUE(world->driver().tap(card()));
  world->advance(1);
  EXPECT_EQ(navigation->viewControllers().size(), 2u);
  EXPECT_EQ(entries(), 3u);
}

TEST_F(KVDiscoveryServiceViewTest, AFlingSnapsToACard) {
  struct Case {
    const char* name;
    double offset;
    Rect first;
    bool isFirst;
    std::optional<double> target;
  };
  // Three cards of 296 in a strip of 320: at 12, 320 and 628, content 936.
  const Rect card0 = Rect::make(12, 0, 296, 150), card1 = Rect::make(320, 0, 296, 150);
  // The largest offset is 936 - 320 = 616, so 900 lies past it and -30 before the start; both give
  // no target. A target is a card's x less the 12 inset. At 100 the first card still shows 308 -
  // 100 = 208 of its 296 and stays, giving 0; at 200 it shows 108, so the next card wins: 320 - 12
  // = 308. At 610 card1 shows only 6, and the third card gives 628 - 12 = 616.
  const Case cases[] = {
      {"past the end", 900, Rect::make(628, 0, 296, 150), false, std::nullopt},
      {"near the end", 610, card1, false, 616},
      {"the first mostly shown", 100, card0, true, 0},
      {"the first mostly gone", 200, card0, true, 308},
      {"another mostly shown", 400, card1, false, 308},
      {"pulled before the start", -30, card0, true, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Strip::snappedOffset(c.offset, 320, 936, c.first, c.isFirst), c.target) << c.name;
  }
  // Here content and strip are equally wide, so there is nowhere else to rest: even a negative
  // offset gives 0, unlike the -30 above.
  EXPECT_EQ(Strip::snappedOffset(-5, 320, 320, Rect::make(12, 0, 296, 150), true), 0.0) << "one card: back to it";

  show();
  auto cards = strip->collectionView.lock();
  ASSERT_TRUE(world->driver().drag(cards, {-60, 0}, platform::ui::Point{40, 0}));
  world->advance(1);
  EXPECT_EQ(cards->contentOffset().x, 0) << "one card that fills the strip settles back on it";
}

TEST_F(KVDiscoveryServiceViewTest, TheCardsOtherMembersWriteTheirLabelsAndReadTheServiceMarks) {
  show();
  auto shown = card();
  // This flag decides where later values go. While it is set, setConsumeString writes to the
  // trainee block's lower line; once it is cleared, the same call writes to the title.
  shown->setNewTrainee(true);
  EXPECT_TRUE(shown->titleLabel.lock()->isHidden());
  shown->setConsumeString("12");
  EXPECT_EQ(shown->traineeSubTitleLabel.lock()->text(), "累计消耗 12 千卡");
  shown->setJoinNumberString("30");
  EXPECT_EQ(shown->traineeTitleLabel.lock()->text(), " 30 人参与训练");
  shown->setNewTrainee(false);
  EXPECT_TRUE(shown->traineeView.lock()->isHidden());
  shown->setConsumeString("40");
  EXPECT_EQ(shown->titleLabel.lock()->text(), "你已累计消耗 40 千卡");
  shown->setJoinNumberString("99");
  EXPECT_EQ(shown->traineeTitleLabel.lock()->text(), " 30 人参与训练") << "only for a new trainee";
  shown->setNextTrainTitle("Next");
  EXPECT_EQ(shown->subTitleLabel.lock()->text(), "Next");

  // The marks are a stored list read by index: with {true, false} saved, 0 is marked and 1 is not,
  // while 5 lies past the end and counts as unmarked.
  EXPECT_FALSE(Card::showRedDotView(0)) << "no marks stored";
  ASSERT_TRUE(KVDiscoveryDataManager::shareInstance().setRecoveryRedDotStatusWithKey({true, false},
                                                                                     KVDiscoveryServiceItem::kListKey));
  EXPECT_TRUE(Card::showRedDotView(0));
  EXPECT_FALSE(Card::showRedDotView(1));
  EXPECT_FALSE(Card::showRedDotView(5));
  // Asking twice gives the same object, so these controllers are kept after they are made, unlike
  // the training centre, which is new for each tap.
  EXPECT_EQ(shown->discoveryServiceViewController(), shown->discoveryServiceViewController()) << "made once";
  EXPECT_EQ(strip->discoveryAuthorizationViewController(), strip->discoveryAuthorizationViewController());
}

TEST_F(KVDiscoveryServiceViewTest, TheDiscoveryScreenReloadsTheCardWithNewerStatistics) {
  auto screen = std::make_shared<KVDiscoveryViewController>();
  auto stack = world->showInNavigation(screen);
  world->settle();
  auto shownStrip = screen->serviceView.lock();
  ASSERT_TRUE(shownStrip);
  // Fetches the cell anew on each call, because the reload below may replace it.
  auto shown = [&] {
    return std::dynamic_pointer_cast<Card>(shownStrip->collectionView.lock()->cellForItemAtIndexPath({0, 0}));
  };
  EXPECT_EQ(shown()->traineeSubTitleLabel.lock()->text(), "消耗 189898 千卡");
  // The new statistics reach only the store here; the screen's own loadDiscoveryDatas is what must
  // carry them to the strip.
  cacheStatistics({{"newUser", false}, {"accumulationConsumption", 75}, {"lastTrainingName", "Core"}});
  screen->loadDiscoveryDatas();
  world->settle();
  EXPECT_EQ(shown()->titleLabel.lock()->text(), "你已累计消耗 75 千卡");
  // The screen has to hand its navigation stack to the strip, since without one a tap on the card
  // opens nothing.
  EXPECT_EQ(shownStrip->navViewController.lock(), stack);
  EXPECT_NEAR(shownStrip->frame().maxY() + 14, screen->thirdPartViewContainer.lock()->bounds().size.height, 1e-3)
      << "14 under the strip";
}

}  // namespace
