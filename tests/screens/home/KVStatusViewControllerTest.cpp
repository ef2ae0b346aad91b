/*
 * Puts the home screen into a simulated world and checks what its user would find: timeline
 * sections that fold, the screens that rows and buttons open, the goal pages with their circle,
 * and the blurred top bar. Each test calls open() first; after that most get the screen from
 * show(), feed it through reloadTimeLineData or the reload methods for steps and calories, and act
 * through taps, row selections or scroll offsets. Time moves only as a test asks for it with
 * settle() or advance(), so those calls stand between an action and the checks on pushes, prompts
 * and animations. Stored preferences, the interaction history and the band info are shared by
 * whichever screen objects a test makes, so the order of writing them, showing a screen and
 * looking at it matters.
 */
#include "screens/home/KVStatusViewController.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <utility>
#include <string>
#include <vector>

#include "StatusWorld.h"
#include "activity/KVDayDetailOpening.h"
#include "activity/KVDayModel.h"
#include "banddata/bandconfig/KVBandInfo.h"
#include "banddata/query/KVBandDataManager.h"
#include "base/Calendar.h"
#include "base/Localization.h"
#include "cloud/user/KVUserGoalHandler.h"
#include "cloud/user/KVUserInteractionHistory.h"
#include "devcloud/DevCloud.h"
#include "devworld/DataWorld.h"
#include "devworld/Development.h"
#include "energy/TLEnergyEventManager.h"
#include "platform/Clock.h"
#include "platform/Preferences.h"
#include "platform/ui/Button.h"
#include "platform/graphics/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NibRegistry.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/UiPasses.h"
#include "screens/home/KVFoldHeaderView.h"
#include "screens/home/KVStatusBigCircleView.h"
#include "screens/home/KVStatusCells.h"
#include "screens/home/KVStatusGoalShareVC.h"
#include "screens/home/KVStatusGoalView.h"
#include "screens/home/KVStatusSleepCell.h"
#include "screens/profile/KVProfileTargetVC.h"
#include "screens/run/KVRunDetailBasicViewController.h"
#include "sport/KVSportRunItem.h"
#include "support/ui/UiDriver.h"
#include "screens/devices/KVBandSearchViewController.h"
#include "shell/KVBandBoundHooks.h"
#include "support/ui/UiQuery.h"
#include "ui/hud/ZRProgressHUD.h"
#include "ui/lists/KVLimitTableView.h"
#include "ui/views/KVDrawnViews.h"
#include "ui/navigation/KVTabbarViewController.h"
#include "ui/navigation/KVNavigationController.h"
#include "web/KVWebViewController.h"

namespace home::test {
namespace {

using platform::ui::IndexPath;

// The day detail the home screen opens, as it is handed over.
class RecordingDayDetail final : public platform::ui::ViewController, public KVDayDetailOpening {
 public:
  // Answers with the name it is registered under in recordDayDetail, so the tests that compare
  // class names can treat it like the screen it stands in for.
  const char* className() const override { return "KVDayDetailVC"; }
  // Keeps only the date, the middle day and the display type; the two neighbouring days are
  // ignored, so no test here can say anything about them.
  void openDayDetail(base::Date currentDate, std::shared_ptr<const KVDayModel>,
                     std::shared_ptr<const KVDayModel> middle, std::shared_ptr<const KVDayModel>,
                     DisplayType displayType) override {
    currentDate_ = currentDate;
    middle_ = std::move(middle);
    displayType_ = displayType;
  }
  std::optional<base::Date> currentDate() const { return currentDate_; }
  const std::shared_ptr<const KVDayModel>& middleDayModel() const { return middle_; }
  DisplayType displayType() const { return displayType_; }

 private:
  // Empty until openDayDetail has run. A screen that was pushed but never handed its values
  // therefore fails the comparison with today instead of passing on some default date.
  std::optional<base::Date> currentDate_;
  std::shared_ptr<const KVDayModel> middle_;
  // The starting value is the calorie display, so the checks for the sleep and step displays
  // cannot pass unless openDayDetail was called. A check for the calorie display alone would not
  // show that.
  DisplayType displayType_ = kDisplayConsume;
};

// Adds to the shared status fixture what these tests repeat: swapping in the recording day detail,
// letting transitions end, and going back to a bare home screen between two actions.
class KVStatusViewControllerTest : public StatusScreenTest {
 protected:
  // The day detail recorded rather than loaded.
  void recordDayDetail() {
    // The replacement goes in under the class name, so it has to be in place before a row or
    // button asks for that name; a screen made earlier would not be the recording one.
    ASSERT_TRUE(platform::ui::ClassRegistry::shared()
                    .replaceClass("KVDayDetailVC", [] { return std::make_shared<RecordingDayDetail>(); })
                    .ok());
  }
  std::shared_ptr<platform::ui::ViewController> top() const { return navigation()->topViewController(); }
  // Lets pushes and presentations end.
  void finish() { world().advance(1); }
  // Leaves the home screen alone on its stack with nothing presented, whichever way the last
  // screen came up. The first finish() lets a running push or presentation end before it is
  // undone, and the second lets the return itself end, including whatever the home screen does on
  // appearing again.
  void backToHome() {
    finish();
    navigation()->popToRootViewControllerAnimated(false);
    if (navigation()->presentedViewController()) navigation()->dismissViewControllerAnimated(false);
    finish();
  }
  // Gives "none" for a null screen, so a missing screen turns up as a readable mismatch in a
  // comparison instead of a null dereference.
  static std::string classNameOf(const std::shared_ptr<platform::ui::ViewController>& screen) {
    return screen ? screen->className() : "none";
  }
  static size_t rows(KVStatusViewController& screen) {
    size_t count = 0;
    for (size_t s = 0; s < screen.tableView->numberOfSections(); ++s)
      count += screen.tableView->numberOfRowsInSection(s);
    return count;
  }
};

TEST_F(KVStatusViewControllerTest, TheStoryboardMakesTheHomeScreenThatTheHomeTabShowsWithoutAnEnergyBarInEnglish) {
  open();
  auto made =
      platform::ui::NibRegistry::shared().instantiateInitialViewController(KVStatusViewController::kStoryboardName);
  ASSERT_TRUE(made.ok());
  EXPECT_STREQ(made.value()->className(), "KVStatusViewController");
  // Without the energy feature: no bar and no energy request.
  auto& cloud = world().data().development().cloud();
  // Drops the requests made while the world was opened, so that the loop below judges only those
  // sent from the showing of the home screen onwards.
  cloud.clearRequests();
  auto screen = show();
  world().advance(1);
  EXPECT_EQ(screen->energyBar, nullptr);
  for (const auto& request : cloud.requests())
    EXPECT_EQ(request.path.find("/credit"), std::string::npos) << request.path;
  auto tabs = KVTabbarViewController::newTabbarViewController();
  ASSERT_NE(tabs->statusViewController(), nullptr);
  EXPECT_STREQ(tabs->statusViewController()->className(), "KVStatusViewController");
}

TEST_F(KVStatusViewControllerTest, SectionsOfSeveralRowsStartFoldedAndKeepTheirFlagByPositionAcrossRestarts) {
  open();
  auto screen = show();
  ASSERT_NE(screen, nullptr);
  // Five items for four sections: the two walks stand next to each other and share section 2,
  // while the sleep, the run and the greeting get a section each.
  const std::vector<ActivityTimelineItem> day = {sleep(), phoneRun(1140, "1772400000", "1"), walk(1000, 1019),
                                                 walk(900, 930), word("Welcome_Monday")};
  screen->reloadTimeLineData({});
  EXPECT_EQ(screen->tableView->numberOfSections(), 0u) << "an empty timeline has no sections";

  screen->reloadTimeLineData(day);
  world().settle();
  ASSERT_EQ(screen->dataSource().size(), 4u);
  EXPECT_EQ(screen->tableView->numberOfRowsInSection(0), 1u);
  EXPECT_EQ(screen->tableView->numberOfRowsInSection(1), 1u);
  EXPECT_EQ(screen->tableView->numberOfRowsInSection(2), 0u) << "two walks start folded";
  EXPECT_EQ(screen->tableView->numberOfRowsInSection(3), 1u);
  // The key is the bare section number as text, "0" to "3", and a flag is written even for
  // sections of one row. Those sections show their row although their flag is false, so the flag
  // only decides for sections of several rows.
  for (size_t s = 0; s < 4; ++s) {
    EXPECT_EQ(platform::Preferences::standard().objectForKey(std::to_string(s)), base::json(false)) << s;
  }
  // A section of one row has nothing to fold, so its header takes no height; only the section with
  // the two walks gets a header that can be seen and tapped.
  EXPECT_EQ(screen->tableView->rectForHeaderInSection(1).size.height, 0);
  EXPECT_EQ(screen->tableView->rectForHeaderInSection(2).size.height, KVStatusViewController::kFoldHeaderHeight);
  // With last night's card on top the next section counts as the first:
  // the phone run's row is a first row, with no line above it.
  auto run = std::dynamic_pointer_cast<KVStatusNewCell>(screen->tableView->cellForRowAtIndexPath({1, 0}));
  ASSERT_NE(run, nullptr);
  EXPECT_TRUE(run->linetop->isHidden());

  auto header = std::dynamic_pointer_cast<KVFoldHeaderView>(screen->tableView->headerViewForSection(2));
  ASSERT_NE(header, nullptr);
  EXPECT_FALSE(header->topLine.lock()->isHidden()) << "only section 1 under the card loses its line";
  // The tap opens section 2 and changes its stored flag, which the second screen further down
  // depends on.
  ASSERT_TRUE(world().driver().tap(header->btn.lock()));
  world().settle();
  EXPECT_EQ(screen->tableView->numberOfRowsInSection(2), 2u);
  EXPECT_EQ(screen->tableView->rectForRowAtIndexPath({2, 1}).size.height, KVStatusViewController::kFoldRowHeight);

  // A later run reads the flags back; they belong to the position.
  platform::Preferences::resetAll();
  auto again = show();
  // The lone walk now comes first and pushes the sleep card to section 1, so that the pair of
  // walks lands in section 2 again, the position that was opened by the tap.
  again->reloadTimeLineData({walk(1200, 1210), sleep(), walk(1000, 1019), walk(900, 930)});
  world().settle();
  EXPECT_EQ(again->tableView->numberOfRowsInSection(0), 1u);
  EXPECT_EQ(again->tableView->numberOfRowsInSection(2), 2u) << "section 2 stays open, whatever it holds";

  // The header of section 1 under the card has no top line.
  again->reloadTimeLineData({sleep(), walk(1000, 1019), walk(900, 930)});
  world().settle();
  auto underCard = std::dynamic_pointer_cast<KVFoldHeaderView>(again->tableView->headerViewForSection(1));
  ASSERT_NE(underCard, nullptr);
  EXPECT_TRUE(underCard->topLine.lock()->isHidden());
}

// Guards against row heights being remembered by position. Both timelines have three rows in the
// same three places, so a height kept from the first would leave the long texts of the second cut
// off.
TEST_F(KVStatusViewControllerTest, ARebuiltTimelineGivesEveryRowTheHeightOfItsText) {
  open();
  auto screen = show();
  ASSERT_NE(screen, nullptr);
  // One-line rows first, then rows of several lines at the same places:
  // heights measured for the first timeline must not stay with the places.
  std::string longText;
  for (int i = 0; i < 8; ++i) longText += "A greeting that runs over several lines of the row. ";
  screen->reloadTimeLineData({word("Hi"), word("Hi"), word("Hi")});
  world().settle();
  // A goal row goes between the two long greetings, so rows of different kinds are measured in one
  // pass.
  auto goal = std::make_shared<ActivityStepsReachGoal>();
  goal->timeStart = 600;
  screen->reloadTimeLineData({word(longText), goal, word(longText)});
  world().settle();
  // Counts the rows really examined. Cells of another class are skipped below, and without the
  // final check for 3 the loop could pass without having looked at a single row.
  size_t checked = 0;
  for (const auto& cell : screen->tableView->visibleCells()) {
    auto row = std::dynamic_pointer_cast<KVStatusNewCell>(cell);
    if (!row) continue;
    ++checked;
    const double height = row->bounds().size.height;
    // Asks the row how high it needs to be at its present width and expects the table to have
    // given it at least that much.
    EXPECT_GE(height, row->sizeThatFits({row->bounds().size.width, 0}).height) << row->labelTitle->text();
    for (const auto& label : {row->labelTitle, row->labelContent}) {
      // A hidden label may keep an old frame and draws nothing, so its position does not matter.
      if (label->isHidden()) continue;
      EXPECT_LE(label->frame().maxY(), height) << label->text() << ": the text stays inside its row";
    }
  }
  EXPECT_EQ(checked, 3u);
}

TEST_F(KVStatusViewControllerTest, RowsOpenTheirScreensByRegisteredNameWithTheirValues) {
  open();
  recordDayDetail();
  auto screen = show();
  auto mission = std::make_shared<ActivityEventFinish>();
  mission->timeStart = 700;
  // The recorded mission is rebuilt from an event id alone, which is enough for its row to open
  // the mission screen in section 4.
  mission->event = TLEnergyEvent::initWithEventId("1000003");
  auto stepGoal = std::make_shared<ActivityStepsReachGoal>();
  stepGoal->timeStart = 1110;
  // Coming back rebuilds the timeline from the day's data: the seeded day goes in again each time.
  const std::vector<ActivityTimelineItem> day = {sleep(),
                                                 phoneRun(1140, "1772400000", KVSportPhoneRunSource),
                                                 stepGoal,
                                                 walk(1000, 1019),
                                                 mission,
                                                 word("link", "https://shop.example.com/band", "The shop"),
                                                 word("bind", "bind://"),
                                                 word("other", "ftp://example.com"),
                                                 word("no link")};
  auto seed = [&] {
    screen->reloadTimeLineData(day);
    world().settle();
  };
  // The day detail is expected to receive the start of the day, not the present moment, so the
  // expected date is cut down in the same way.
  const base::Date today = base::Calendar::startOfDay(platform::Clock::current().now());
  struct Case {
    size_t section;
    const char* pushed;  // "" for nothing
  };
  // The section numbers follow the order of the seeded items, as no two neighbours there fold
  // together. Section 2, the step goal, opens nothing in the language the test starts with; 7 has
  // an ftp address and 8 no link at all, so they stay put as well. Section 6 is left out because
  // it presents a screen instead of pushing one, and is tried after the loop.
  const Case cases[] = {{0, "KVDayDetailVC"},
                        {1, "KVRunDetailBasicViewController"},
                        {2, ""},
                        {3, "KVDayDetailVC"},
                        {4, "KVEnergyMissionViewController"},
                        {5, "KVWebViewController"},
                        {7, ""},
                        {8, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.section);
    seed();
    ASSERT_TRUE(world().driver().selectRow(screen->tableView, {c.section, 0}));
    finish();
    // One controller means the home screen alone, two means the home screen with the opened one on
    // top. The count also catches a row that pushes the same screen twice.
    EXPECT_EQ(navigation()->viewControllers().size(), std::string(c.pushed).empty() ? 1u : 2u);
    if (!std::string(c.pushed).empty()) EXPECT_EQ(classNameOf(top()), c.pushed);
    // The casts in this loop act as filters: the values are checked only when the top screen is of
    // that type, and the class name compared above has already made sure that the right type came
    // up.
    if (auto day = std::dynamic_pointer_cast<RecordingDayDetail>(top())) {
      EXPECT_EQ(day->displayType(),
                c.section == 0 ? KVDayDetailOpening::kDisplaySleep : KVDayDetailOpening::kDisplayStep);
      EXPECT_EQ(day->currentDate(), today);
      ASSERT_NE(day->middleDayModel(), nullptr);
      EXPECT_EQ(day->middleDayModel()->dataDate, today);
      EXPECT_TRUE(day->hidesBottomBarWhenPushed);
    }
    if (auto run = std::dynamic_pointer_cast<KVRunDetailBasicViewController>(top())) {
      // The run's id went into the timeline as text, "1772400000", and has to arrive at the detail
      // screen as the same number.
      EXPECT_EQ(run->trackId, 1772400000);
      EXPECT_EQ(run->source, KVSportPhoneRunSource);
    }
    if (auto web = std::dynamic_pointer_cast<KVWebViewController>(top())) {
      EXPECT_EQ(web->urlString(), "https://shop.example.com/band");
      EXPECT_EQ(web->titleText(), "The shop");
    }
    backToHome();
  }

  // "bind" presents the band search in a navigation stack of its own.
  seed();
  ASSERT_TRUE(world().driver().selectRow(screen->tableView, {6, 0}));
  finish();
  auto presented =
      std::dynamic_pointer_cast<platform::ui::NavigationController>(navigation()->presentedViewController());
  ASSERT_NE(presented, nullptr);
  // The search is the root of the presented stack, so it is reached through that stack and not
  // through the home screen's own navigation.
  auto search = std::dynamic_pointer_cast<KVBandSearchViewController>(presented->viewControllers().front());
  ASSERT_NE(search, nullptr);
  EXPECT_EQ(search->viewType(), 0u);
  EXPECT_TRUE(presented->isNavigationBarHidden());
  backToHome();

  // Under simplified Chinese the goal row opens its card.
  ASSERT_TRUE(platform::Preferences::standard().setObjectForKey(base::json::array({"zh-Hans"}), "AppleLanguages"));
  // The language is read again for this selection: the same row in section 2 pushed nothing in the
  // loop above and now pushes the card.
  seed();
  ASSERT_TRUE(world().driver().selectRow(screen->tableView, {2, 0}));
  finish();
  auto card = std::dynamic_pointer_cast<KVStatusGoalShareVC>(top());
  ASSERT_NE(card, nullptr);
  EXPECT_TRUE(card->isStep);
  backToHome();
}

// The goal screen names the headline goal; the home screen opens on that
// goal's page (the development world has not chosen one: the steps lead).
TEST_F(KVStatusViewControllerTest, TheHomeOpensOnThePageOfTheHeadlineTheGoalScreenNames) {
  open();
  auto goals = std::make_shared<KVProfileTargetVC>();
  world().showInNavigation(goals);
  world().settle();
  const std::string headline = goals->labelUserSelectedValue()->text();
  // The expected page is worked out from the stored goal type instead of being fixed, so the test
  // holds for either headline: steps mean page 0 at offset 0, anything else page 1 at an offset of
  // one full page width.
  const int64_t type = KVUserGoalHandler::defaultGoalOnDate(platform::Clock::current().now());
  EXPECT_EQ(headline, base::localized(type == KVGoalTypeSteps ? "day_detail_steps_title" : "state_steps_calories"));
  auto screen = show();
  EXPECT_EQ(screen->pageControl->currentPage(), type == KVGoalTypeSteps ? 0 : 1) << headline;
  EXPECT_EQ(screen->helpScrollView->contentOffset().x,
            type == KVGoalTypeSteps ? 0 : screen->helpScrollView->bounds().size.width);
}

// Right after a first bind nothing is synchronised: the sleep card is empty
// and says that no sleep was recorded yet.
TEST_F(KVStatusViewControllerTest, BeforeAnySleepTheEmptySleepCardSaysThereIsNoneYet) {
  open({.bandBound = false});
  // The world was opened without a band, and the identifiers are then written by hand. That gives
  // a band that is known to the app while no data has come from it.
  auto store = KVBandInfo::defaultBandInfo();
  store->updateDeviceIDCurrentMACIDCurrentUUID("D-0001", "C80F10000001", "");
  ASSERT_TRUE(store->saveToFile());
  // A precondition, not a result: if the world held a night of sleep, the card would have
  // something to show and the checks below would say nothing about the empty state.
  ASSERT_EQ(KVBandDataManager::shared()->sleepTimeLastNight(), 0) << "no night synchronised";
  auto screen = show();
  world().advance(1);
  ASSERT_GE(screen->tableView->numberOfSections(), 1u);
  auto card = std::dynamic_pointer_cast<KVStatusSleepCell>(screen->tableView->cellForRowAtIndexPath({0, 0}));
  ASSERT_TRUE(card) << "the timeline opens with the sleep card";
  EXPECT_TRUE(tarlin::test::UiQuery::isShown(*card->emptyView));
  EXPECT_TRUE(tarlin::test::UiQuery::isShown(*card->emptyLabel));
  EXPECT_EQ(card->emptyLabel->text(), base::localized("status_sleep_empty", "Localizable"));
  // The comparison above would also hold if the text were missing and both sides were blank, so
  // the text itself has to contain something.
  EXPECT_FALSE(card->emptyLabel->text().empty());
}

TEST_F(KVStatusViewControllerTest, TheButtonsOpenTheMePageTheDevicesAndTheShownPagesDayDetail) {
  open();
  recordDayDetail();
  auto screen = show();
  // Remembers how many events exist before the first tap, so that events from opening and showing
  // the screen do not count.
  const size_t from = eventCount();
  ASSERT_TRUE(world().driver().tap(screen->buttonAvatar));
  finish();
  EXPECT_EQ(classNameOf(top()), "KVProfileViewController");
  EXPECT_FALSE(screen->imageViewAvatar->selected());
  backToHome();
  ASSERT_TRUE(world().driver().tap(screen->buttonMessage));
  finish();
  EXPECT_EQ(classNameOf(top()), "KVMyDevicesViewController");
  backToHome();

  ASSERT_TRUE(world().driver().tap(screen->buttonEnterStatusDetail));
  finish();
  auto day = std::dynamic_pointer_cast<RecordingDayDetail>(top());
  ASSERT_NE(day, nullptr);
  // Which detail opens depends on the goal page in view: page 0 leads to the steps, the other page
  // to the calories.
  EXPECT_EQ(day->displayType(), screen->pageControl->currentPage() == 0 ? KVDayDetailOpening::kDisplayStep
                                                                        : KVDayDetailOpening::kDisplayConsume);
  EXPECT_TRUE(KVUserInteractionHistory::shareInstance().boolForKey(KVStatusViewController::kUserHasClickedBigCircle));
  std::vector<std::string> taps = events(from);
  std::erase(taps, "HomeAnimationGuide");  // the return from the Me page is a second appearance
  // "MePage" is the Me page's own appearance.
  EXPECT_EQ(taps, (std::vector<std::string>{"HomeMeButton", "MePage", "HomeDailyDetail"}));
}

TEST_F(KVStatusViewControllerTest, AfterABindTheSuccessThenTheRecoveryPromptOrTheCallSettingsRewrite) {
  open();
  auto screen = show();
  int rewrites = 0;
  KVBandBoundHooks::setPhoneCallRewrite([&rewrites] { ++rewrites; });
  // The dismissal callback takes the search screen as its argument, so one is made by its
  // registered name; it is never shown.
  auto made = platform::ui::ClassRegistry::shared().makeController(KVStatusViewController::kBandSearchClass);
  ASSERT_TRUE(made.ok());
  auto search = std::dynamic_pointer_cast<KVBandSearchScreen>(made.value());
  auto info = KVBandInfo::defaultBandInfo();

  // The stored phone call setting picks the branch after a bind: with "5" the recovery prompt
  // comes and nothing is rewritten, with "-1" further down the settings are rewritten and no
  // prompt comes.
  info->updatePhoneCallNotify("5");
  screen->bandSearchViewControllerDidDismiss(*search);
  world().settle();
  ASSERT_NE(ZRProgressHUD::sharedView()->existingStatusLabel(), nullptr);
  EXPECT_EQ(ZRProgressHUD::sharedView()->existingStatusLabel()->text(), "bind_successful");
  // Stops short of the delay on purpose: at 0.2 s nothing may be presented, and the further 0.1 s
  // brings the total to 0.3 s, past the 0.25 s at which the prompt is due.
  world().advance(0.2);
  EXPECT_EQ(classNameOf(navigation()->presentedViewController()), "none")
      << "the prompt comes 0.25 s after the message";
  world().advance(0.1);
  EXPECT_EQ(classNameOf(navigation()->presentedViewController()), "KVReminderRecoverViewController");
  EXPECT_EQ(rewrites, 0);
  backToHome();

  info->updatePhoneCallNotify("-1");
  screen->bandSearchViewControllerDidDismiss(*search);
  world().advance(1);
  EXPECT_EQ(navigation()->presentedViewController(), nullptr);
  // The first dismissal left the count at 0, so exactly this second one caused the rewrite.
  EXPECT_EQ(rewrites, 1);

  // Without a bound band nothing at all.
  info->updateDeviceIDCurrentMACIDCurrentUUID("", "", "");
  // Takes down the message of the earlier binds and lets it go before the callback is tried
  // without a band.
  ZRProgressHUD::dismiss();
  world().advance(1);
  screen->bandSearchViewControllerDidDismiss(*search);
  world().advance(1);
  EXPECT_EQ(rewrites, 1);
  EXPECT_EQ(navigation()->presentedViewController(), nullptr);
}

TEST_F(KVStatusViewControllerTest, TheWaveGuidePlaysFromTheSecondAppearanceOnlyOnceAndNeverAfterTheCircleWasTapped) {
  open();
  auto& history = KVUserInteractionHistory::shareInstance();
  history.setBoolForKey(false, KVStatusViewController::kMainVCHasAppeared);
  auto screen = show();
  // Waving needs both a layer and a visible one, as the layer may not exist yet or may remain in a
  // hidden state.
  auto waving = [&] { return screen->progressView->waveLayer() && !screen->progressView->waveLayer()->isHidden(); };
  EXPECT_FALSE(waving()) << "never on the very first appearance";
  // The first appearance plays nothing but leaves this flag behind, and the flag is what lets the
  // next appearance play the guide.
  EXPECT_TRUE(history.boolForKey(KVStatusViewController::kMainVCHasAppeared));
  // Covers the home screen with an empty one and returns. Settling after the push lets the home
  // screen really disappear first; without that the pop might not count as a new appearance.
  auto reappear = [&] {
    navigation()->pushViewController(platform::ui::ViewController::create(), false);
    world().settle();
    navigation()->popToRootViewControllerAnimated(false);
    world().settle();
  };
  const size_t from = eventCount();
  reappear();
  EXPECT_TRUE(waving());
  EXPECT_TRUE(history.boolForKey(KVStatusViewController::kUserHasSeenWaveAnimation));
  // Ends the wave by hand, so that a wave found after the next return can only be a newly started
  // one.
  screen->progressView->endWaveAnimation();
  reappear();
  EXPECT_FALSE(waving()) << "once per user";
  // Covers both returns since the count was taken: the guide was logged for the first and not for
  // the second.
  EXPECT_EQ(events(from), std::vector<std::string>{"HomeAnimationGuide"});

  // Clears the seen flag again, which leaves the tap on the circle as the only reason for the
  // guide to stay away.
  history.setBoolForKey(false, KVStatusViewController::kUserHasSeenWaveAnimation);
  history.setBoolForKey(true, KVStatusViewController::kUserHasClickedBigCircle);
  reappear();
  EXPECT_FALSE(waving()) << "not after the circle was tapped";
}

TEST_F(KVStatusViewControllerTest, TheFirstCircleAnimationWaitsForTheFirstAppearance) {
  open();
  // The calorie page: at the world's early hour today has calories already
  // but no steps, so its circle has something to animate.
  KVUserGoalHandler::updateDefaultGoalOnDate(KVGoalTypeCalories, platform::Clock::current().now());
  auto made =
      platform::ui::NibRegistry::shared().instantiateInitialViewController(KVStatusViewController::kStoryboardName);
  auto screen = std::dynamic_pointer_cast<KVStatusViewController>(made.value());
  // Loads the view without putting it in a window, so the screen can take values although it has
  // not appeared.
  screen->loadViewIfNeeded();
  // Both goals are given at half, 885 of 1770 and 4000 of 8000, so whichever page leads, an
  // animation started too early would carry the circle well past the 0.1 checked below.
  screen->reloadCalorieTargetcalorie(885, 1770);
  screen->reloadStepsTargetSteps(4000, 8000);
  world().advance(5);
  EXPECT_LT(screen->progressView->progress(), 0.1) << "held before the screen appeared";
  EXPECT_FALSE(screen->consumeGoalView_->progressAnimationHasShow());

  // Making the stack the root is what causes the first appearance, and the animation held back
  // until now may run.
  auto stack = platform::ui::NavigationController::withRootViewController<KVNavigationController>(screen);
  world().setRoot(stack);
  world().advance(5);
  auto page = screen->shownPage() == 0 ? std::as_const(*screen).stepGoalView() : screen->consumeGoalView_;
  EXPECT_TRUE(page->progressAnimationHasShow());
  EXPECT_GT(screen->progressView->progress(), 0.1);
  // Ties the circle to its page: after five seconds the run has ended and the drawn value has to
  // equal the page's own progress.
  EXPECT_NEAR(screen->progressView->realTimeProgress(), page->progress(), 1e-6);
  world().setRoot(nullptr);
}

TEST_F(KVStatusViewControllerTest, TheGoalReachedMissionAtTheGoalAndAGoalChangeRestartsThePagesAnimation) {
  open();
  auto screen = show();
  auto manager = TLEnergyEventManager::shareInstance();
  // Counts today's local records of this one event id; each comparison adds 1 for a match and 0
  // otherwise.
  auto recorded = [] {
    int count = 0;
    for (const TLEnergyEvent& event : TLEnergyEventManager::localEventsToday()) count += event.eventId == "1000001";
    return count;
  };
  struct Case {
    bool steps;
    int64_t value, goal;
    int recorded;
  };
  // Each goal is tried one below and exactly at its value: 7999 of 8000 records nothing and 8000
  // records one event, and likewise 1769 and 1770 for the calories.
  const Case cases[] = {{true, 7999, 8000, 0}, {true, 8000, 8000, 1}, {false, 1769, 1770, 0}, {false, 1770, 1770, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.value) + " of " + std::to_string(c.goal));
    // Empties the local record before each case, so that the count belongs to this reload alone
    // and not to an earlier case.
    manager->saveObjectArrayForArrayKey({}, TLEnergyEventManager::keyForLocalRecord());
    if (c.steps) {
      screen->reloadStepsTargetSteps(c.value, c.goal);
    } else {
      screen->reloadCalorieTargetcalorie(c.value, c.goal);
    }
    EXPECT_EQ(recorded(), c.recorded);
  }

  auto page = std::as_const(*screen).stepGoalView();
  // Sets a goal of 8000 as the starting point, then the animation state is written by hand. The
  // next reload repeats 8000 and must leave the flag alone; the one after it raises the goal to
  // 10000 and must clear both flag and old progress.
  screen->reloadStepsTargetSteps(4000, 8000);
  page->setProgressAnimationHasShow(true);
  page->setOldProgress(0.5);
  screen->reloadStepsTargetSteps(4000, 8000);
  EXPECT_TRUE(page->progressAnimationHasShow()) << "the same goal keeps the animation";
  screen->reloadStepsTargetSteps(4000, 10000);
  EXPECT_FALSE(page->progressAnimationHasShow());
  EXPECT_EQ(page->oldProgress(), 0);
}

// The top bar's background: the header's bottom, then ever more blurred copies
// made off the main thread, one per tenth of a point of radius up to
// ⌊5 × the screen's scale⌋, chosen by the offset past the last breakpoint.
TEST_F(KVStatusViewControllerTest, PastTheLastBreakpointTheTopBarShowsTheBlurredHeaderCappedAtTheLastCopy) {
  open();
  auto screen = show();
  ASSERT_NE(screen, nullptr);
  screen->tableView->setContentOffset({0, 10});
  world().advance(2);
  // At scale 2 the limit is ⌊5 × 2⌋ = 10 copies, and the unblurred snapshot at index 0 makes 11
  // images.
  ASSERT_EQ(screen->blurImages().size(), 11u) << "the snapshot and 10 copies at scale 2";
  const double last = screen->headerLayout().offsetYs.back();
  struct Case {
    double y;
    bool shown;
    size_t image;
  };
  // At 100 points the bar's image is hidden although the snapshot is already set in it. One point
  // past the last breakpoint still shows the snapshot, nine points show copy 4, and 400 points
  // stay at index 10, the last image there is.
  const Case cases[] = {{100, false, 0}, {last + 1, true, 0}, {last + 9, true, 4}, {last + 400, true, 10}};
  for (const Case& c : cases) {
    screen->tableView->setContentOffset({0, c.y});
    EXPECT_EQ(!screen->blurImageView->isHidden(), c.shown) << c.y;
    EXPECT_EQ(screen->blurImageView->image(), screen->blurImages()[c.image]) << c.y;
  }
}

TEST_F(KVStatusViewControllerTest, ScrolledUpTheGoalPagesAndTheCircleDrawNothingOverTheTopBar) {
  open();
  auto screen = show();
  ASSERT_NE(screen, nullptr);
  world().advance(4);  // the circle and the counts have run up
  const platform::ui::View& bar = *screen->navigationContainer;
  // The pixels of the top bar: unchanged by hiding the goal pages and the
  // circles, at offsets where they slide up under the bar.
  auto barPixels = [&] {
    const platform::graphics::Image image = world().driver().render();
    // The bar's height is in points and the rendered image in pixels, so the scale turns one into
    // the other. Counting starts at the top edge of the image and takes its full width.
    const int rows = static_cast<int>(bar.bounds().size.height * image.scale());
    std::vector<platform::graphics::Rgba> pixels;
    for (int y = 0; y < rows; ++y) {
      for (int x = 0; x < image.pixelWidth(); ++x) pixels.push_back(image.pixel(x, y));
    }
    return pixels;
  };
  const std::shared_ptr<platform::ui::View> drawn[] = {screen->goalScrollView, screen->progressView,
                                                       screen->progressViewBackground};
  // At each offset the same bar is rendered twice, first with the goal drawing and then with it
  // hidden. If the two differ in any pixel, some of that drawing reached into the bar.
  for (double y : {60.0, 150.0, 230.0, 260.0}) {
    screen->tableView->setContentOffset({0, y});
    world().advance(0.1);
    const auto shown = barPixels();
    tarlin::test::UiDriver::keepRendering(world().driver().render(), "home-scrolled-" + std::to_string(int(y)));
    for (const auto& view : drawn) view->setHidden(true);
    const auto without = barPixels();
    // Shows the views again before the next offset; otherwise both pictures there would lack them
    // and the comparison could not fail.
    for (const auto& view : drawn) view->setHidden(false);
    EXPECT_TRUE(shown == without) << "at " << y << " points the header's goal drawing shows inside the top bar";
  }
}

// The header shrinks its goal pages with a transform as the timeline scrolls;
// their constraints still settle at every step, the pages keep their width
// and the count stays centred on the page.
TEST_F(KVStatusViewControllerTest, TheHomeLayoutSettlesAtEveryStepOfTheHeaderCollapse) {
  open();
  auto screen = show();
  ASSERT_NE(screen, nullptr);
  const double width = world().keyWindow()->bounds().size.width;
  std::vector<std::string> complaints;
  // From 0 to 420 in steps of 7 gives 61 offsets, each laid out on its own, so a conflict at an
  // intermediate height is found as well as one at either end.
  for (double y = 0; y <= 420; y += 7) {
    // The layout passes run inside the captured block, because the complaints are printed while
    // the constraints are being solved and would otherwise be missed.
    for (const std::string& line : consoleOf([&] {
           screen->tableView->setContentOffset({0, y});
           platform::ui::runPasses();
         })) {
      if (line.find("cannot resolve constraint") != std::string::npos) complaints.push_back(line);
    }
    auto page = std::as_const(*screen).stepGoalView();
    ASSERT_NE(page, nullptr);
    auto container = page->viewContainer();
    // The bounds give the laid-out width before the shrinking transform and must match the window
    // exactly, while the frame includes the transform and is used for the centre, with a small
    // tolerance for rounding.
    EXPECT_EQ(container->bounds().size.width, width) << y;
    EXPECT_NEAR(container->frame().midX(), width / 2, 1e-9) << y;
  }
  // The streamed message is evaluated only when the expectation fails, so front() is not called on
  // an empty list.
  EXPECT_TRUE(complaints.empty()) << complaints.size() << " complaints, first: " << complaints.front();
}

}  // namespace
}  // namespace home::test
