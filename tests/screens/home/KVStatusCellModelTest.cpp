// The timeline's row models: rows by item kind, icons, grouping into sections, header
// texts and the digit styling, with string keys answering themselves.
#include "screens/home/KVStatusCellModel.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/Localization.h"
#include "screens/home/KVStatusCells.h"
#include "support/TestSupport.h"
#include "support/ui/UiWorld.h"
#include "ui/style/KVAppFonts.h"
#include "ui/style/KVMDStyleHelper.h"

namespace {

using Factory = KVStatusCellModelFactory;

// Makes an item of the wanted kind with its times in minutes. The end stays 0 for kinds that mark
// a moment, such as a reached goal.
template <class T>
std::shared_ptr<T> item(float start, float end = 0) {
  auto made = std::make_shared<T>();
  made->timeStart = start;
  made->timeEnd = end;
  return made;
}

std::shared_ptr<ActivitySteps> walk(float start, float end, int64_t steps, int64_t kcal) {
  auto made = item<ActivitySteps>(start, end);
  made->walkStepCount = steps;
  // The fraction is there to be lost: the row must show 1234, not a rounded 1235.
  made->walkDistance = 1234.9;
  made->walkCalories = kcal;
  return made;
}

std::shared_ptr<ActivityRunWithBand> bandRun(float start, float end, int64_t steps, int64_t kcal) {
  auto made = item<ActivityRunWithBand>(start, end);
  made->runStepCount = steps;
  made->runDistance = 800;
  made->runCalories = kcal;
  return made;
}

// Reduces the sections to their lengths, so that a grouping can be compared in one line.
std::vector<size_t> sizes(const Factory::Sections& sections) {
  std::vector<size_t> out;
  for (const auto& section : sections) out.push_back(section.size());
  return out;
}

class KVStatusCellModelTest : public ::testing::Test {
 protected:
  tarlin::test::UiWorld world_;
};

TEST_F(KVStatusCellModelTest, EachItemBecomesTheRowOfItsKindWithWholeMinutes) {
  // Fractions on both sides of zero show that minutes are cut towards zero: -95.5 becomes -95,
  // where rounding down would give -96.
  auto sleep = item<ActivitySleeps>(-95.5f, 410.9f);
  sleep->sleepTime = 120;
  sleep->sleepDeepTime = 40;
  sleep->sleepLightTime = 80;
  auto gps = item<ActivityRunWithGPS>(1140, 1172);
  gps->runDistance = 5210;
  gps->paceStr = "6'09\"";
  gps->runCalories = 318;
  auto mission = item<ActivityEventFinish>(1101.7f);
  mission->event = TLEnergyEvent::initWithEventId("1000003");
  auto word = std::make_shared<ActivitySingleWord>();
  word->word = "Hello";
  word->wordLinkURL = "bind://";
  word->setIconName("me_binding_icon");
  word->detailImageName = "pic";
  // One item for each branch of the factory, then a plain base item and a null. Neighbours differ
  // in kind, so no two of them are folded into one section.
  const std::vector<ActivityTimelineItem> items = {sleep,
                                                   walk(600, 620.5f, 2100, 80),
                                                   bandRun(700, 730, 4800, 310),
                                                   gps,
                                                   item<ActivityStepsReachGoal>(552.7f),
                                                   item<ActivityBurnReachGoal>(690),
                                                   mission,
                                                   word,
                                                   std::make_shared<ActivityTimelineBase>(),
                                                   nullptr};
  const auto& sections = Factory::sharedInstance().statusCellModelsWithData(items);
  std::vector<KVStatusCellModelPtr> rows;
  // Flattens the sections in their own order, which lets the rows below be addressed by the
  // position of their item.
  for (const auto& section : sections) rows.insert(rows.end(), section.begin(), section.end());
  ASSERT_EQ(rows.size(), 9u) << "a null item is skipped";
  std::vector<int64_t> types;
  for (const auto& row : rows) types.push_back(row->itemType);
  // The plain base item gets type 0, the same as a single word, and is not dropped like the null.
  EXPECT_EQ(types, (std::vector<int64_t>{4, 1, 2, 3, 5, 6, 9, 0, 0}));

  EXPECT_EQ(rows[0]->timeStart, -95);
  EXPECT_EQ(rows[0]->timeEnd, 410);
  EXPECT_TRUE(rows[0]->isShortSleep) << "120 minutes is short";
  EXPECT_EQ(rows[0]->sleepDeepTime, 40);
  EXPECT_EQ(rows[1]->walkDistance, 1234) << "the item's whole metres";
  EXPECT_EQ(rows[1]->timeEnd, 620);
  EXPECT_EQ(rows[2]->runStepCount, 4800);
  EXPECT_EQ(rows[3]->runDistance, 5210);
  EXPECT_EQ(rows[3]->runSpeed, "6'09\"");
  EXPECT_EQ(rows[4]->timeStart, 552);
  // A goal has no end, and the row passes the 0 on without making up a duration.
  EXPECT_EQ(rows[4]->timeEnd, 0);
  EXPECT_EQ(rows[6]->event->eventId, "1000003");
  EXPECT_EQ(rows[7]->word, "Hello");
  EXPECT_EQ(rows[7]->detailImageName, "pic");
  EXPECT_EQ(rows[7]->timeStart, 0);
  EXPECT_EQ(rows[7]->time(), KVMDStyleHelper::timeStringWithTimeMinutesStartEnd(0, 0));
  // The row points at the very item it was made from, not at a copy.
  EXPECT_EQ(rows[3]->timeLineObject, gps);

  // One minute more moves the sleep past the limit, so 120 is the last length that counts as
  // short.
  sleep->sleepTime = 121;
  EXPECT_FALSE(KVStatusCellModel::modelWithItem(sleep)->isShortSleep);

  // No translations are loaded here, so the key itself comes back as the text.
  EXPECT_EQ(rows[1]->actionDescription(), "hasWalked");
  EXPECT_EQ(rows[3]->actionDescription(), "hasRun");
  EXPECT_FALSE(rows[0]->actionDescription());
  // The leading figure depends on the kind: a walk shows its steps, a band run its duration, here
  // 730 - 700 = 30 minutes. A GPS run has its pace in the middle.
  EXPECT_EQ(rows[1]->leftContent()->string(),
            KVMDStyleHelper::stepCountAttributedStringWithStepsStyle(2100, 0).string());
  EXPECT_EQ(rows[2]->leftContent()->string(),
            KVMDStyleHelper::timeCountAttributedStringWithMinutesStyle(30, 0).string());
  EXPECT_EQ(rows[3]->middleContent()->string(),
            KVMDStyleHelper::speedAttributedStringWithSpeedStyle("6'09\"", 0).string());
  // A reached goal has no figures, so its left content is empty and not a formatted 0.
  EXPECT_FALSE(rows[4]->leftContent());
}

TEST_F(KVStatusCellModelTest, IconsFollowTheRowTypeAndTheMissionType) {
  struct Case {
    ActivityTimelineItem item;
    // The mission's event id, or null for the kinds whose icon does not depend on one.
    const char* event;
    std::string icon;
  };
  auto word = std::make_shared<ActivitySingleWord>();
  word->setIconName("state_index_newsay_icon");
  const std::vector<Case> cases = {
      {walk(0, 1, 1, 1), nullptr, "state_index_walk_icon"},
      {bandRun(0, 1, 1, 1), nullptr, "state_index_sport_icon"},
      {item<ActivityRunWithGPS>(0), nullptr, "state_index_run_icon"},
      {item<ActivitySleeps>(0), nullptr, "state_index_sleep_icon"},
      {item<ActivityStepsReachGoal>(0), nullptr, "state_index_standards_icon"},
      {item<ActivityBurnReachGoal>(0), nullptr, "state_index_calorie_icon"},
      {item<ActivityEventFinish>(0), "1100002", "status_specialtask_icon"},
      {item<ActivityEventFinish>(0), "1000001", "status_daytodaytask_icon"},
      {item<ActivityEventFinish>(0), "1200000", ""},
      {word, nullptr, "state_index_newsay_icon"},
  };
  for (const Case& c : cases) {
    // The cast is unchecked, so only a case that holds a finished event may name an event id.
    if (c.event) std::static_pointer_cast<ActivityEventFinish>(c.item)->event = TLEnergyEvent::initWithEventId(c.event);
    EXPECT_EQ(KVStatusCellModel::modelWithItem(c.item)->iconName(), c.icon)
        << c.icon << " " << (c.event ? c.event : "");
  }
  // Case 8 is the mission with id 1200000, whose event was attached in the loop above; this step
  // has to come after it.
  auto mall = KVStatusCellModel::modelWithItem(cases[8].item);
  mall->storedIconName = "stored";
  EXPECT_EQ(mall->iconName(), "stored") << "a points-mall mission shows a stored icon only";
}

TEST_F(KVStatusCellModelTest, ConsecutiveWalksOrBandRunsShareASectionWithItsHeaderTexts) {
  auto& factory = Factory::sharedInstance();
  // Only direct neighbours fold together. The GPS run has a section of its own and also parts the
  // last walk from the first two, giving 2, 1, 1.
  EXPECT_EQ(sizes(factory.statusCellModelsWithData({walk(900, 930, 1, 1), walk(800, 830, 1, 1),
                                                    item<ActivityRunWithGPS>(700, 720), walk(600, 630, 1, 1)})),
            (std::vector<size_t>{2, 1, 1}))
      << "the walk after the run starts its own section";
  // An item that is no exercise at all, here a reached step goal, breaks the run of walks in the
  // same way.
  EXPECT_EQ(sizes(factory.statusCellModelsWithData(
                {walk(900, 930, 1, 1), walk(800, 830, 1, 1), item<ActivityStepsReachGoal>(790), walk(600, 630, 1, 1)})),
            (std::vector<size_t>{2, 1, 1}));

  // The factory is shared and keeps its latest list, and the header texts below are read from that
  // list by section number.
  factory.statusCellModelsWithData(
      {walk(900, 930, 3150, 98), bandRun(760, 790, 4800, 300), bandRun(700, 730, 150, 10), walk(600, 630, 1, 1)});
  EXPECT_EQ(sizes(factory.statusNewCellModels()), (std::vector<size_t>{1, 2, 1}));
  // The items come newest first, so the header takes its start from the last row of the section,
  // 700, and its end from the first, 790.
  EXPECT_EQ(factory.foldTimeContentWithSection(1),
            KVMDStyleHelper::timeStringWithTimeMinutes(700) + " - " + KVMDStyleHelper::timeStringWithTimeMinutes(790));
  // The header adds up its rows: 4800 + 150 = 4950 steps and 300 + 10 = 310 kilocalories.
  EXPECT_EQ(factory.foldCountAndConsumeContentWithSection(1).string(),
            "hasExercised " + KVMDStyleHelper::stepCountAttributedStringWithStepsStyle(4950, 0).string() +
                "statusListSeparatorburned " +
                KVMDStyleHelper::caloriesAttributedStringWithCaloriesStyle(310, 0).string());
  // Searching backwards from position 0 can match only at the very beginning, so this tests the
  // prefix.
  EXPECT_EQ(factory.foldCountAndConsumeContentWithSection(0).string().rfind("hasWalked ", 0), 0u);

  // A section the latest list does not have reads empty.
  EXPECT_EQ(factory.foldTimeContentWithSection(3), "");
  // There are three sections, 0 to 2. The 3 tried above is the first index past the end and 99
  // lies far beyond it; both give empty text.
  EXPECT_EQ(factory.foldCountAndConsumeContentWithSection(99).string(), "");
}

// The timeline's rows join their figures as the language writes a list: an
// English comma and space, a full-width comma in Chinese.
TEST_F(KVStatusCellModelTest, ARowsFiguresAreJoinedWithTheLanguagesComma) {
  // The language is shared by the whole process, so it is remembered here and put back at the end
  // for the tests that follow.
  const std::string language = base::localizationLanguage();
  // Points at the real translations, because keys that answer themselves would contain no comma of
  // either language.
  base::setLocalizationRoot(tarlin::test::sourceDirectory() + "/resources");
  struct Case {
    const char* language;
    const char* joined;
    const char* notJoined;
  };
  for (const Case& c : {Case{"en", ", ", "，"}, Case{"zh-Hans", "，", ", "}}) {
    base::setLocalizationLanguage(c.language);
    auto& factory = Factory::sharedInstance();
    // The list is built after the language is set, so texts made early and texts made on demand
    // are both in that language. The two band runs fold into section 1; the walks around them stay
    // alone.
    factory.statusCellModelsWithData({walk(900, 930, 3150, 98), bandRun(760, 790, 4800, 300), walk(600, 630, 1, 1)});
    const auto& rows = factory.statusNewCellModels();
    // Stops the test before the rows are indexed below, should the grouping ever change.
    ASSERT_EQ(rows.size(), 3u);
    // The section's header, a folded row and a row of its own.
    for (const std::string& line :
         {factory.foldCountAndConsumeContentWithSection(1).string(), KVStatusFoldCell::foldItemContent(*rows[1][0]),
          KVStatusNewCell::getLabelContentAttributeString(*rows[0][0]).string()}) {
      EXPECT_NE(line.find(c.joined), std::string::npos) << c.language << ": " << line;
      // Looking for the wrong comma as well catches a line that mixes both, which the first check
      // alone would let through.
      EXPECT_EQ(line.find(c.notJoined), std::string::npos) << c.language << ": " << line;
    }
  }
  base::setLocalizationLanguage(language);
}

TEST_F(KVStatusCellModelTest, DigitsAndThePointTakeTheNumberFontCharacterByCharacter) {
  struct Case {
    const char* character;
    bool number;
  };
  // The Chinese comma takes several bytes in UTF-8 and the last case none at all, so the check
  // must cope with text that is not exactly one byte long.
  for (const Case& c : {Case{"0", true}, Case{"5", true}, Case{".", true}, Case{"9", true}, Case{" ", false},
                        Case{"a", false}, Case{",", false}, Case{"，", false}, Case{"-", false}, Case{"", false}}) {
    EXPECT_EQ(Factory::isInt(c.character), c.number) << "'" << c.character << "'";
  }
  // Positions count UTF-16 units: "0.5" is at 4 to 6, the full-width comma is one unit at 10, and
  // "12" follows at 11 and 12.
  const auto styled = Factory::digitStyledText("ran 0.5 km，12 步");
  auto fontAt = [&](size_t index) { return *styled.attributesAt(index).value().font; };
  const auto number = KVAppFonts::avenirNextCondensedDemiBoldOfSize(15);
  const auto other = KVAppFonts::systemFontOfSize(14);
  // Picks characters on both sides of each change of font, so a styled range that is one too long
  // or too short is noticed.
  const std::vector<std::pair<size_t, bool>> expected = {{0, false}, {3, false},  {4, true},  {5, true},  {6, true},
                                                         {7, false}, {10, false}, {11, true}, {12, true}, {14, false}};
  for (auto [index, isNumber] : expected) EXPECT_EQ(fontAt(index), isNumber ? number : other) << index;
  EXPECT_EQ(*styled.attributesAt(4).value().foregroundColor, platform::graphics::Color::fromWhite(0, 0.87));
}

}  // namespace
