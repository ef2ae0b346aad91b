// The timeline items' getters by kind and the builder's pure steps: the day list read
// backwards and the ordering.
#include "activity/ActivityTimelineItems.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "activity/ActivityLogic.h"

namespace {

// Checks the activity timeline from single items up to the finished list: what an item answers for
// its left, middle and right value, how a day's raw entries become items, and how mixed items are
// ordered. An absent value and a zero are different answers, and the tests tell them apart. The
// reading step reverses the entries and the ordering step keeps arrival order between equal
// starts, so the sequence of arrival shows in the result. The ordering test makes its items
// through a small factory and names them by index.
TEST(ActivityTimelineItemsTest, EachKindAnswersOnlyItsGettersAndAbsentIsNotZero) {
  ActivitySteps walk;
  walk.walkStepCount = 1500;
  walk.walkDistance = 1234.9;
  walk.walkCalories = 61;
  EXPECT_EQ(walk.leftValue(), 1500);
  EXPECT_EQ(walk.middleValue(), 1234);
  EXPECT_EQ(walk.rightValue(), 61);
  EXPECT_FALSE(walk.middleString());
  EXPECT_FALSE(walk.singleWord());

  ActivityRunWithBand bandRun;
  bandRun.runDistance = 0.6;
  // 0.6 m is cut to 0 and is still an answer, unlike the absent values further down.
  EXPECT_EQ(bandRun.middleValue(), 0);

  ActivityRunWithGPS phoneRun;
  phoneRun.runDistance = 5210;
  phoneRun.paceStr = "5'12\"";
  // A phone run puts its distance on the left and its pace, as text, in the middle; the numeric
  // middle is then a plain 0 and says nothing about the distance.
  EXPECT_EQ(phoneRun.leftValue(), 5210);
  EXPECT_EQ(phoneRun.middleValue(), 0) << "whatever the distance";
  EXPECT_EQ(phoneRun.middleString(), "5'12\"");

  ActivitySleeps empty;
  EXPECT_EQ(empty.leftValue(), 0);
  EXPECT_EQ(empty.middleValue(), 0);
  EXPECT_EQ(empty.rightValue(), 0);
  EXPECT_EQ(empty.timeStart, 0);
  EXPECT_EQ(empty.timeEnd, 0);

  ActivityStepsReachGoal goal;
  ActivityEventFinish mission;
  // The items are read through base pointers, as a mixed list would read them. The list type is
  // written out because the two pointers have different types, from which no common one is
  // deduced.
  for (const ActivityTimelineBase* item : std::initializer_list<const ActivityTimelineBase*>{&goal, &mission}) {
    EXPECT_FALSE(item->leftValue());
    EXPECT_FALSE(item->middleValue());
    EXPECT_FALSE(item->rightValue());
    EXPECT_FALSE(item->iconName());
    EXPECT_EQ(item->timeEnd, 0);
  }

  ActivitySingleWord word;
  word.word = "hello";
  word.setIconName("state_index_newsay_icon");
  EXPECT_EQ(word.singleWord(), "hello");
  EXPECT_EQ(word.iconName(), "state_index_newsay_icon");
  // With no link set the answer is an empty text, not an absent one.
  EXPECT_EQ(word.singleWordLinkURL(), "");
  EXPECT_FALSE(word.leftValue());

  const ActivityBurnReachGoal burn;
  const ActivityTimelineBase base;
  std::vector<int64_t> types;
  for (const ActivityTimelineBase* item : std::initializer_list<const ActivityTimelineBase*>{
           &base, &walk, &empty, &phoneRun, &bandRun, &goal, &burn, &word, &mission}) {
    types.push_back(item->activityType());
  }
  EXPECT_EQ(types, (std::vector<int64_t>{0, 1, 2, 4, 5, 6, 7, 8, 9})) << "no kind 3";
}

TEST(ActivityTimelineItemsTest, DistancesTruncateTowardZeroWithinSixtyFourBits) {
  struct Case {
    double metres;
    int64_t whole;
  };
  // Converting NaN or a double beyond the range to int64_t is undefined in C++, so the function
  // has to settle these itself: NaN gives 0 and 1e30 stops at the largest value. Cutting goes
  // toward zero, so -7.9 gives -7 where rounding down would give -8.
  for (const Case& c :
       {Case{1234.9, 1234}, Case{0.6, 0}, Case{-0.6, 0}, Case{-7.9, -7}, Case{NAN, 0},
        Case{1e30, std::numeric_limits<int64_t>::max()}, Case{-1e30, std::numeric_limits<int64_t>::min()}}) {
    EXPECT_EQ(truncatedMetres(c.metres), c.whole) << c.metres;
  }
}

TEST(ActivityTimelineItemsTest, TheDayListIsWalkedBackwardsSkippingUnknownTypes) {
  // Of the eight entries the swim, the bare text and the one without a type are dropped. The other
  // five come out last to first, so the final walk is items[0] and the sleep is items[4].
  const base::json list = {
      {{"type", "sleepSummary"},
       {"startTime", -95},
       {"endTime", 410},
       {"sleepAllTime", 480},
       {"deepSleepTime", 130},
       {"lightSleepTime", 350}},
      {{"type", "walkSummary"},
       {"startTime", 600},
       {"endTime", 620},
       {"stepsNum", 2100},
       {"distanceNum", 1500},
       {"caloriesNum", 80}},
      {{"type", "walkSummary"}, {"startTime", 600}, {"endTime", 610}, {"stepsNum", 900}},
      {{"type", "swimSummary"}, {"startTime", 700}},
      "not an entry",
      {{"startTime", 710}},
      {{"type", "runSummary"},
       {"startTime", 720},
       {"endTime", 750},
       {"stepsNum", 4800},
       {"distanceNum", 5000},
       {"caloriesNum", 310.8}},
      {{"type", "walkSummary"}, {"startTime", "late"}, {"stepsNum", -5}},
  };
  const auto items = ActivityLogic::itemsOfTimeline(list);
  ASSERT_EQ(items.size(), 5u);
  EXPECT_EQ(items[0]->activityType(), ActivitySteps::kActivityType);
  EXPECT_EQ(items[0]->timeStart, 0) << "a text reads 0";
  // A negative count passes through as it is; reading does not raise it to 0.
  EXPECT_EQ(items[0]->leftValue(), -5);
  EXPECT_EQ(items[1]->activityType(), ActivityRunWithBand::kActivityType);
  EXPECT_EQ(items[1]->rightValue(), 310) << "calories read as a number and cut";
  EXPECT_EQ(items[1]->middleValue(), 5000);
  EXPECT_EQ(items[2]->leftValue(), 900) << "the later entry of two equal starts comes first";
  // This walk has no distance entry; a missing number reads as 0.
  EXPECT_EQ(items[2]->middleValue(), 0);
  EXPECT_EQ(items[3]->leftValue(), 2100);
  EXPECT_EQ(items[3]->timeEnd, 620);
  ASSERT_EQ(items[4]->activityType(), ActivitySleeps::kActivityType);
  EXPECT_EQ(items[4]->timeStart, -95);
  EXPECT_EQ(items[4]->leftValue(), 480);
  EXPECT_EQ(items[4]->middleValue(), 130);
  EXPECT_EQ(items[4]->rightValue(), 350);
  EXPECT_TRUE(ActivityLogic::itemsOfTimeline(base::json::object()).empty());
}

// Items named by kind letter and start: s sleep, w walk, r band run, g goal, m mission.
ActivityTimelineItem item(char kind, float start) {
  ActivityTimelineItem made;
  switch (kind) {
    case 's':
      made = std::make_shared<ActivitySleeps>();
      break;
    case 'r':
      made = std::make_shared<ActivityRunWithBand>();
      break;
    case 'g':
      made = std::make_shared<ActivityStepsReachGoal>();
      break;
    case 'm':
      made = std::make_shared<ActivityEventFinish>();
      break;
    // Letters not listed above make a walk, so 'w' needs no case of its own.
    default:
      made = std::make_shared<ActivitySteps>();
      break;
  }
  made->timeStart = start;
  return made;
}

TEST(ActivityTimelineItemsTest, OrderingPutsTheLatestFirstAndTheSleepCardOnTop) {
  struct Case {
    const char* name;
    std::vector<std::pair<char, float>> arrival;
    bool bandBound;
    // Indices into `arrival`; -1 is a new empty sleep item.
    std::vector<int> expected;
  };
  // In the first row the run at 700 leads and the walks at 600 keep their order 0, 1, 3. With
  // several sleeps only the last one met is lifted to the top; the other is sorted by its start,
  // so 400 comes before -60.
  const std::vector<Case> cases = {
      {"equal starts keep arrival order", {{'w', 600}, {'w', 600}, {'r', 700}, {'w', 600}}, false, {2, 0, 1, 3}},
      {"a negative sleep start is still first", {{'w', 300}, {'s', -90}, {'r', 500}}, true, {1, 2, 0}},
      {"a sleep later than everything is first too", {{'s', 900}, {'w', 950}}, false, {0, 1}},
      {"no sleep with a bound band: the empty card", {{'w', 300}, {'g', 552.5f}, {'m', 552.5f}}, true, {-1, 1, 2, 0}},
      {"no sleep without a band: the latest first", {{'w', 300}, {'g', 552.5f}}, false, {1, 0}},
      {"several sleeps: the last one met goes first", {{'s', -60}, {'w', 400}, {'s', 30}}, true, {2, 1, 0}},
      {"nothing without a band", {}, false, {}},
      {"only the empty card with a band", {}, true, {-1}},
  };
  for (const Case& c : cases) {
    std::vector<ActivityTimelineItem> items;
    for (auto [kind, start] : c.arrival) items.push_back(item(kind, start));
    // The call must leave `items` in arrival order, since the expected indices are looked up in it
    // afterwards.
    const auto ordered = ActivityLogic::sortOutModelArray(items, c.bandBound);
    ASSERT_EQ(ordered.size(), c.expected.size()) << c.name;
    for (size_t k = 0; k < ordered.size(); ++k) {
      // The empty card has to be a new object: it holds no sleep time and is not among the items
      // passed in.
      if (c.expected[k] < 0) {
        auto sleep = std::dynamic_pointer_cast<ActivitySleeps>(ordered[k]);
        ASSERT_TRUE(sleep) << c.name;
        EXPECT_EQ(sleep->sleepTime, 0) << c.name;
        EXPECT_TRUE(std::find(items.begin(), items.end(), ordered[k]) == items.end()) << c.name;
      } else {
        // Pointers are compared, so walks with equal starts are still told apart.
        EXPECT_EQ(ordered[k], items[c.expected[k]]) << c.name << " at " << k;
      }
    }
  }
}

}  // namespace
