// The workout player's engine on the virtual clock: the clips as heard and
// when, from the opening through the introductions, the countdown, counted
// and timed actions, the half-way notice, rests and the finish; the ring,
// the bar and its separators; landscape while it plays; the mended steps
// that a pause or a skip used to lose, and bad input.
#include "screens/training/KVTrainingPlayController.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "PlayerTestWorld.h"
#include "platform/Console.h"
#include "platform/Dispatch.h"
#include "platform/Files.h"
#include "platform/ui/DeviceOrientation.h"
#include "platform/ui/NibRegistry.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "screens/training/KVTrainingRestController.h"
#include "screens/training/KVTrainingShareController.h"

namespace trainingscreens {
namespace {

using Names = std::vector<std::string>;
using Status = KVTrainingPlayController::Status;

// The tests work out expected times from clip lengths and compare them with the log of heard
// clips. Both heard().at and at() count seconds from the opening, so the two can be compared
// directly.
class KVTrainingPlayControllerTest : public PlayerTest {
 protected:
  // When the first action starts: the end of "go".
  double actionStart() const {
    // Only the first "go" counts, so this stays the first action's start after later countdowns.
    // It is -1 until "go" has begun.
    for (const Heard& h : heard()) {
      if (h.name == "go") return h.at + clip("go");
    }
    return -1;
  }
  // Moves to the first action's start.
  // Moves to just before the first action's start.
  void toActionStart() {
    // Steps shorter than "go" notice the clip before it has ended, so the at() below still moves
    // forward. The search gives up after 60 seconds.
    for (int i = 0; i < 240 && actionStart() < 0; ++i) world->advance(0.25);  // "go" lasts longer
    // Stopping a millisecond short lets a test count the clips before the first tick or count is
    // spoken.
    at(actionStart() - 0.001);
  }
  size_t count() const { return heard().size(); }
  double bar() const { return player->lineProgress.lock()->lineProgressLayer()->strokeEnd(); }
  double ring() const { return player->circleProgress.lock()->progressLayer()->strokeEnd(); }
};

TEST_F(KVTrainingPlayControllerTest, TheOpeningIntroductionCountdownAndCountedActionOfThePartsExample) {
  // Each action is its name, 1 for counted or 0 for timed, the target and the rest in seconds. 深蹲
  // is thus 12 repetitions followed by 10 seconds of rest.
  open({{"深蹲", 1, 12, 10}, {"开合跳", 0, 30, 10}, {"俯卧撑", 1, 10, 10}, {"平板支撑", 0, 30, 0}});
  EXPECT_EQ(player->trainingStatus, Status::opening);
  const double opening = clip("让我们开始今天的训练") + clip("加油吧");
  // A second of silence separates the opening from the introduction. Half-way through it the
  // status has already changed, but no new clip is heard.
  at(opening + 0.5);
  EXPECT_EQ(heardNames(), (Names{"让我们开始今天的训练", "加油吧"}));
  EXPECT_EQ(player->trainingStatus, Status::introduction) << "the opening has ended";
  at(opening + 1 + 0.01);
  // Numbers above ten are spoken in two clips: 12 is "10-1" followed by "2", and 次 closes a
  // counted target.
  const double introduction = clip("第一个动作") + kVoiceSeconds + clip("10-1") + clip("2") + clip("次");
  // The countdown's "3", "2" and "1" a second apart, then "go": just before the action's first count.
  at(opening + 1 + introduction + 3 + clip("go") - 0.01);

  const Names expected = {"让我们开始今天的训练", "加油吧", "第一个动作", "a1", "10-1", "2", "次", "3", "2", "1", "go"};
  const auto h = heard();
  ASSERT_EQ(heardNames(), expected);
  double t = 0;
  const double starts[] = {0,
                           clip("让我们开始今天的训练"),
                           opening + 1,
                           opening + 1 + clip("第一个动作"),
                           opening + 1 + clip("第一个动作") + kVoiceSeconds,
                           opening + 1 + clip("第一个动作") + kVoiceSeconds + clip("10-1"),
                           opening + 1 + clip("第一个动作") + kVoiceSeconds + clip("10-1") + clip("2")};
  // Each of these clips starts where the one before ends, except for the second of silence after
  // the opening.
  for (size_t i = 0; i < 7; ++i) EXPECT_NEAR(h[i].at, starts[i], 1e-6) << h[i].name;
  t = opening + 1 + introduction;
  // The countdown runs on a one-second beat and does not wait for its clips to end.
  for (size_t i = 7; i < 11; ++i) EXPECT_NEAR(h[i].at, t + static_cast<double>(i - 7), 1e-6) << "one second apart";
  for (const Heard& each : h) EXPECT_DOUBLE_EQ(each.volume, 1) << "twice the output volume of 0.5";
  EXPECT_EQ(ringLabel(), "Go");
  EXPECT_EQ(player->trainingStatus, Status::countdown);

  // The action: "1" as "go" ends, then each count at the end of a video loop.
  const double start = t + 3 + clip("go");
  at(start + 0.01);
  EXPECT_EQ(player->trainingStatus, Status::counted);
  EXPECT_EQ(ringLabel(), "1");
  EXPECT_EQ(heard().back().name, "1");
  EXPECT_NEAR(heard().back().at, start, 1e-6);
  const size_t before = count();
  // Count n is spoken when loop n - 1 ends, so 12 begins after eleven loops. Its second clip "2"
  // follows only when "10-1" has ended, hence the added length.
  at(start + 11 * kVideoSeconds + clip("10-1") + 0.01);
  // Eleven is "10-1" and "1", twelve "10-1" and "2": nine single clips and two pairs.
  EXPECT_EQ(heardSince(before), (Names{"2", "3", "4", "5", "6", "7", "8", "9", "10", "10-1", "1", "10-1", "2"}));
  EXPECT_NEAR(heard()[before].at, start + kVideoSeconds, 1e-6);
  EXPECT_EQ(ringLabel(), "12");
  EXPECT_NEAR(ring(), 1, 1e-9);
  at(start + 12 * kVideoSeconds + 0.01);
  EXPECT_EQ(heard().back().name, "哨子") << "when the twelfth loop ends";
  EXPECT_EQ(player->trainingStatus, Status::actionDone);
  EXPECT_EQ(navigation->topViewController(), player);
  // The whistle is followed by a second in which the player is still on top; only then does the
  // rest screen cover it.
  at(start + 12 * kVideoSeconds + 1.01);
  auto rest = std::dynamic_pointer_cast<KVTrainingRestController>(navigation->topViewController());
  ASSERT_TRUE(rest) << "the rest screen a second after the whistle";
  EXPECT_EQ(rest->restTime, 10);
  EXPECT_EQ(rest->nextActionVideoName, "开合跳");
  // The index has moved on to the second action while the rest screen is still showing, though the
  // rest of 10 is the first action's.
  EXPECT_EQ(player->currentActionIndex, 1);
  EXPECT_TRUE(player->isPlaying());
}

TEST_F(KVTrainingPlayControllerTest, TimedActionsTickDownAndSpeakTheirLastSeconds) {
  struct Case {
    int64_t target;
    Names ticks;  // the clip of each tick, "" for none
  };
  // The spoken number matches the ring's label, which is the target less one less the tick. With
  // 7, tick 1 shows 5 and says "5", and tick 6 shows 0 in silence. With 10, the stopwatch sounds
  // at 9 and 8, the encouragement comes at 7, and 6 is silent. A target of 5 has the stopwatch
  // throughout.
  const Case cases[] = {
      {5, {"秒表", "秒表", "秒表", "秒表", "秒表"}},
      {7, {"", "5", "4", "3", "2", "1", ""}},
      {10, {"秒表", "秒表", "再坚持5秒", "", "5", "4", "3", "2", "1", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    open({{"开合跳", 0, c.target, 0}});
    toActionStart();
    const double start = actionStart();
    for (int64_t k = 0; k < c.target; ++k) {
      const size_t before = count();
      at(start + static_cast<double>(k) + 0.01);
      // The first tick falls on the start itself, so the label begins at the target less one and
      // reaches 0 a second before the whistle.
      EXPECT_EQ(ringLabel(), std::to_string(c.target - 1 - k)) << "tick " << k;
      const Names now = heardSince(before);
      const Names want = c.ticks[static_cast<size_t>(k)].empty() ? Names{} : Names{c.ticks[static_cast<size_t>(k)]};
      EXPECT_EQ(now, want) << "tick " << k;
      // The tick just begun counts as used: with a target of 5 the ring stands at 0.8 on tick 0
      // and at 0 on tick 4.
      EXPECT_NEAR(ring(), 1 - static_cast<double>(k + 1) / static_cast<double>(c.target), 1e-9) << "the ring empties";
      EXPECT_EQ(player->trainingStatus, Status::timed);
    }
    at(start + static_cast<double>(c.target) + 0.01);
    EXPECT_EQ(heard().back().name, "哨子") << "the whistle comes the target's seconds after the start";
    EXPECT_NEAR(heard().back().at, start + static_cast<double>(c.target), 1e-6);
    // Three workouts run in this one test; the release and the pop keep this one's timers and
    // sounds out of the next.
    player->releaseTrainingPlay();
    navigation->popToRootViewControllerAnimated(false);
    world->settle();
  }
}

TEST_F(KVTrainingPlayControllerTest, ACountedActionOfOneIsSpokenOnceAndEndsWithItsFirstLoop) {
  open({{"深蹲", 1, 1, 0}, {"跳绳", 1, 3, 0}});
  toActionStart();
  const double start = actionStart();
  at(start + 0.01);
  EXPECT_EQ(heard().back().name, "1");
  at(start + kVideoSeconds + 0.01);
  EXPECT_EQ(heard().back().name, "哨子");
  // No rest: the next action a second later, half-way through two.
  at(start + kVideoSeconds + 1.01);
  EXPECT_EQ(player->currentActionIndex, 1);
  EXPECT_EQ(heard().back().name, "本次训练过半");
  at(start + kVideoSeconds + 2.01);
  EXPECT_EQ(heard().back().name, "最后一个动作");
  EXPECT_EQ(player->trainingStatus, Status::introduction);
  // During the introduction the ring already shows the coming target, here 3 repetitions.
  EXPECT_EQ(ringLabel(), "3");
  EXPECT_NEAR(bar(), 0.5, 1e-6) << "one of two done";
}

TEST_F(KVTrainingPlayControllerTest, AOneActionWorkoutEndsOnTheFinishPageAndPopsToTheCentre) {
  // The rest of 20 seconds must have no effect, since nothing follows the only action.
  open({{"平板支撑", 0, 3, 20}});
  EXPECT_EQ(player->preButton.lock()->isHidden(), true);
  EXPECT_EQ(player->nextButton.lock()->isHidden(), true);
  toActionStart();
  // The only action is both first and last; the introduction calls it the first.
  EXPECT_EQ(heardNames()[2], "第一个动作");
  const double start = actionStart();
  at(start + 3 + 0.01);
  EXPECT_EQ(heard().back().name, "哨子");
  at(start + 3 + 1.01);
  EXPECT_EQ(player->trainingStatus, Status::finished);
  auto share = std::dynamic_pointer_cast<KVTrainingShareController>(navigation->presentedViewController());
  ASSERT_TRUE(share) << "no rest screen, the finish page";
  EXPECT_EQ(share->trainingDic["id"], 7);
  world->advance(2);
  // The finish page is presented over the stack, so the pop to the centre can happen underneath
  // it.
  EXPECT_EQ(navigation->topViewController(), centre) << "popped to the first centre of the stack";
  EXPECT_EQ(platform::ui::Orientation::forcedInterfaceOrientations().back(),
            platform::ui::InterfaceOrientation::portrait);
  EXPECT_EQ(world->keyWindow()->frame().size.width, 375) << "back in portrait";
  // The played items are counted after the pop; any clip or music loop started in the next 30
  // seconds would raise the number.
  const size_t after = platform::media::Player::playedItems().size();
  world->advance(30);
  EXPECT_EQ(platform::media::Player::playedItems().size(), after) << "the players were released";
  share->CloseButtonTouch();
  world->advance(1);
}

TEST_F(KVTrainingPlayControllerTest, WithoutACentreInTheStackTheStackStays) {
  // The player is made by hand here because open() puts a centre into the stack, which this test
  // must not have.
  auto made = platform::ui::ClassRegistry::shared().makeController(KVTrainingPlayScreen::kClassName);
  ASSERT_TRUE(made.ok());
  player = std::dynamic_pointer_cast<KVTrainingPlayController>(made.value());
  player->setTrainingArray(workout({{"平板支撑", 0, 1, 0}}));
  player->setTrainingDic({{"id", 8}});
  navigation = world->showInNavigation(player);
  const size_t depth = navigation->viewControllers().size();
  // Waits at most 40 seconds for the end, so a workout that hangs fails the check below and does
  // not loop forever.
  for (int i = 0; i < 40 && player->trainingStatus != Status::finished; ++i) world->advance(1);
  world->advance(2);
  EXPECT_TRUE(navigation->presentedViewController());
  EXPECT_EQ(navigation->viewControllers().size(), depth);
  navigation->presentedViewController()->dismissViewControllerAnimated(false);
  world->advance(3);
}

TEST_F(KVTrainingPlayControllerTest, TheHalfWayNoticeComesBeforeTheMiddleAction) {
  struct Case {
    size_t actions;
    int64_t noticeBefore;  // the index, -1 for never
  };
  // From two actions on, the notice comes before the index that is half the number rounded up: 4
  // gives 2 and 5 gives 3. Every index is tried, so the notice cannot come twice.
  const Case cases[] = {{1, -1}, {2, 1}, {3, 2}, {4, 2}, {5, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.actions);
    for (int64_t index = 0; index < static_cast<int64_t>(c.actions); ++index) {
      EXPECT_EQ(KVTrainingPlayController::isHalfWay(index, c.actions), index == c.noticeBefore) << index;
    }
  }
  // Played at once as the action is prepared, its introduction a second later.
  open({{"一", 0, 5}, {"二", 0, 5}, {"三", 0, 5}, {"四", 0, 5}});
  // Still inside the opening, so this also shows that a skip works before the first introduction.
  at(0.5);
  skipNext();  // the second: no notice
  EXPECT_EQ(heard().back().name, "下一个动作");
  skipNext();  // the third
  const double skipped = elapsed();
  EXPECT_EQ(heard().back().name, "本次训练过半");
  // Nothing new may be heard until the notice has had its full second.
  at(skipped + 0.9);
  EXPECT_EQ(heard().back().name, "本次训练过半");
  at(skipped + 1.01);
  EXPECT_EQ(heard().back().name, "下一个动作");
  skipNext();
  EXPECT_EQ(heard().back().name, "最后一个动作");
}

TEST_F(KVTrainingPlayControllerTest, TheBarReadsActionsDoneOverActionsWithASeparatorBetweenEach) {
  struct Case {
    int64_t count, need, index, total;
    float bar;
  };
  // The bar is the actions done plus the current one's share, over the total: 5 of 10 in the first
  // of 4 is 0.5 / 4 = 0.125. A need of 0 adds no share and is not divided by, and an index equal
  // to the total gives a full bar.
  const Case cases[] = {{0, 10, 0, 4, 0}, {5, 10, 0, 4, 0.125f}, {0, 30, 1, 4, 0.25f},
                        {0, 8, 3, 3, 1},  {3, 3, 2, 3, 1},       {1, 0, 0, 2, 0}};
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(KVTrainingPlayController::workoutProgress(c.count, c.need, c.index, c.total), c.bar)
        << c.count << " of " << c.need << " in action " << c.index << " of " << c.total;
  }
  // Two separators of 2 points leave 663, so each section is 221 wide. The separators stand at 221
  // and at 221 + 221 + 2 = 444, and the last section ends exactly at 667.
  const double s3 = (667 - 4) / 3.0;
  EXPECT_EQ(KVTrainingPlayController::separatorPositions(3, 667), (std::vector<double>{s3, s3 + s3 + 2}));
  EXPECT_TRUE(KVTrainingPlayController::separatorPositions(1, 667).empty()) << "one action: no separator";
  // 499 separators of 2 points would take 998 of the 667 there are.
  EXPECT_TRUE(KVTrainingPlayController::separatorPositions(500, 667).empty()) << "no room";

  open({{"一", 0, 5}, {"二", 1, 8}, {"三", 0, 5}});
  auto line = player->lineProgress.lock();
  size_t separators = 0;
  for (const auto& v : line->subviews())
    separators += v->accessibilityIdentifier() == KVTrainingPlayController::kSeparatorId;
  EXPECT_EQ(separators, 2u);
  for (int k = 1; k <= 2; ++k) {
    skipNext();
    // A skipped action counts as done on the bar.
    EXPECT_NEAR(bar(), k / 3.0, 1e-6) << "after " << k << " of 3";
    EXPECT_EQ(player->lineProgressLabel.lock()->text(), std::to_string(k + 1) + "/3");
  }
  EXPECT_NEAR(ring(), 1, 1e-9) << "a timed action's ring starts full";
  skipPrevious();
  EXPECT_NEAR(ring(), 0, 1e-9) << "a counted one's empty";
}

TEST_F(KVTrainingPlayControllerTest, ThePlayerIsLandscapeWhileItPlays) {
  platform::ui::Orientation::setDeviceOrientation(platform::ui::DeviceOrientation::landscapeRight);
  world->settle();
  open({{"一", 0, 5}});
  EXPECT_EQ(platform::ui::Orientation::forcedInterfaceOrientations().back(),
            platform::ui::InterfaceOrientation::landscapeLeft)
      << "the phone held landscape right: 4";
  // The window's sides have changed places: 667 is now the width, 375 in portrait.
  EXPECT_EQ(world->keyWindow()->frame().size.width, 667);
  EXPECT_EQ(player->view()->frame().size.width, 667) << "the screen fills the turned window";
  EXPECT_EQ(player->supportedInterfaceOrientations(), platform::ui::kInterfaceOrientationMaskLandscape);
  EXPECT_FALSE(player->isAllowLeftSwipe());
  player->releaseTrainingPlay();
  navigation->popToRootViewControllerAnimated(false);

  platform::ui::Orientation::setDeviceOrientation(platform::ui::DeviceOrientation::portrait);
  world->settle();
  open({{"一", 0, 5}});
  EXPECT_EQ(platform::ui::Orientation::forcedInterfaceOrientations().back(),
            platform::ui::InterfaceOrientation::landscapeRight)
      << "otherwise 3";
}

TEST_F(KVTrainingPlayControllerTest, AStepDroppedByAPauseWithinItsSecondRunsOnResume) {
  open({{"一", 0, 5}, {"二", 0, 5}});
  const double opening = clip("让我们开始今天的训练") + clip("加油吧");
  at(opening + 0.5);
  pauseByTap();  // within the second before the introduction
  EXPECT_FALSE(player->isPlaying());
  at(opening + 5);
  EXPECT_EQ(heard().back().name, "加油吧");
  // The step that fell due during the pause is kept, not lost, and resuming runs it at once
  // without a new second of waiting.
  EXPECT_TRUE(player->hasPendingStep());
  resumeByButton();
  EXPECT_EQ(heard().back().name, "第一个动作") << "the introduction runs on resume";
  EXPECT_FALSE(player->hasPendingStep());

  // The whistle, then a pause: the next action comes on resume.
  toActionStart();
  const double start = actionStart();
  // The whistle came at 5 seconds and the next action is due at 6, so this pause falls between the
  // two.
  at(start + 5.5);
  pauseByTap();
  at(start + 20);
  // The index moves at the whistle, but the status stays at actionDone until the resume prepares
  // the next action.
  EXPECT_EQ(player->currentActionIndex, 1);
  EXPECT_EQ(player->trainingStatus, Status::actionDone);
  resumeByButton();
  EXPECT_EQ(player->trainingStatus, Status::introduction);
  EXPECT_EQ(heard().back().name, "本次训练过半") << "two actions: half-way before the second";
  at(elapsed() + 1.01);
  EXPECT_EQ(heard().back().name, "最后一个动作");
}

TEST_F(KVTrainingPlayControllerTest, ASkipDuringTheCountdownDiscardsIt) {
  open({{"一", 0, 5}, {"二", 0, 5}});
  const double opening = clip("让我们开始今天的训练") + clip("加油吧");
  const double introduction = clip("第一个动作") + kVoiceSeconds + clip("5") + clip("秒");
  // One and a half seconds into the countdown, the "1" would come half a second later.
  at(opening + 1 + introduction + 1.5);  // "3" and "2" said
  EXPECT_EQ(player->trainingStatus, Status::countdown);
  ASSERT_TRUE(player->countDownTimer);
  skipNext();
  EXPECT_FALSE(player->countDownTimer);
  // Skipping to the second of two actions plays the half-way notice at once. The count is taken
  // after it, so the list below begins with the introduction a second later.
  const size_t before = count();
  // Long enough to cover the moment of the old "1" and the start of the clip after the
  // introduction's first.
  at(elapsed() + 1.5 + clip("最后一个动作"));
  const Names since = heardSince(before);
  EXPECT_EQ(std::count(since.begin(), since.end(), "1"), 0) << "the old countdown does not go on: " << since.size();
  ASSERT_GE(since.size(), 2u);
  EXPECT_EQ(since[0], "最后一个动作") << "the new introduction plays whole";
  EXPECT_EQ(since[1], "a2");
  for (int i = 0; i < 20 && player->trainingStatus != Status::timed; ++i) world->advance(1);
  EXPECT_EQ(player->trainingStatus, Status::timed) << "through its own countdown into the action";
}

TEST_F(KVTrainingPlayControllerTest, AClipThatCannotPlayCountsAsEndedAndAVideoThatCannotCountsASecond) {
  // The files go before open(), so the player finds the voice clip and the video of the first
  // action missing.
  std::filesystem::remove(platform::Files::root() + "/workout/a1.mp3");
  std::filesystem::remove(platform::Files::root() + "/workout/v1.mp4");
  open({{"深蹲", 1, 3, 0}});
  toActionStart();
  const double start = actionStart();
  at(start + 0.01);
  EXPECT_EQ(player->trainingStatus, Status::counted) << "the missing voice clip did not stop the introduction";
  const Names names = heardNames();
  EXPECT_EQ(std::find(names.begin(), names.end(), "a1"), names.end());
  // With no loop to wait for, the counts come each second: "1" at the start, "2" after one second
  // and "3" after two, then the whistle at three.
  at(start + 2.01);
  EXPECT_EQ(ringLabel(), "3") << "a repetition a second";
  at(start + 3.01);
  EXPECT_EQ(heard().back().name, "哨子");
}

TEST_F(KVTrainingPlayControllerTest, BadInputGivesConsoleLinesAndAWorkoutThatStillRuns) {
  // Captured before the first open(), since the complaints are made while the workout is being set
  // up.
  platform::ConsoleCapture console = platform::Console::capture();
  open({});
  world->advance(1);
  EXPECT_NE(navigation->topViewController(), player) << "no actions: the player closes";
  EXPECT_NE(console.text().find("a workout without actions"), std::string::npos);
  player.reset();

  // The console numbers actions from 1, so index 0 is reported as action 1. Targets below 1 become
  // 1, and the label shows the corrected value.
  open({{"零", 0, 0, -5}, {"负", 1, -2, 0}});
  EXPECT_NE(console.text().find("action 1 has a target of 0; 1 is used"), std::string::npos);
  EXPECT_NE(console.text().find("action 1 has a rest of -5 s; none is taken"), std::string::npos);
  EXPECT_NE(console.text().find("action 2 has a target of -2; 1 is used"), std::string::npos);
  EXPECT_EQ(player->actionNameLabel.lock()->text(), "零 1 秒");
  toActionStart();
  at(actionStart() + 1.01);
  EXPECT_EQ(heard().back().name, "哨子");
  at(elapsed() + 1.01);
  EXPECT_EQ(player->currentActionIndex, 1) << "no rest screen for a negative rest";
  EXPECT_EQ(navigation->topViewController(), player);
  player->releaseTrainingPlay();
  navigation->popToRootViewControllerAnimated(false);

  // Too many actions cost only the separators: the bar and the label still work, and one skip
  // moves the bar by 1/500.
  std::vector<ActionSpec> many(500, ActionSpec{"多", 0, 2, 1});
  open(many);
  EXPECT_NE(console.text().find("no room on the bar to mark 500 actions"), std::string::npos);
  EXPECT_EQ(player->lineProgressLabel.lock()->text(), "1/500");
  skipNext();
  EXPECT_NEAR(bar(), 1 / 500.0, 1e-6);
}

}  // namespace
}  // namespace trainingscreens
