/*
 * Checks how ScaleConnectLogic fetches the weighings stored on a simulated scale and turns them
 * into body fat rows. The fixture starts with a bound scale already connected; read() then runs
 * the whole command exchange, while other tests pass raw readings directly to
 * dealHistoryDataArr(). Readings are assigned by comparing them with the members' latest weights,
 * so a test that wants an owner first calls member() and then latest(). Results are read back from
 * the stored rows, the recorded states and the commands the scale received.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "BoundScaleWorld.h"
#include "base/Calendar.h"
#include "platform/Clock.h"
#include "platform/Dispatch.h"
#include "scale/ScaleEnvironment.h"
#include "scalecontrol/KVBodyfatHandler.h"
#include "scalecontrol/KVBodyfatSuggestionTable.h"
#include "scalecontrol/KVFamilyMemberHandler.h"
#include "scalecontrol/KVScaleInfo.h"
#include "scalecontrol/ScaleConnectLogic.h"
#include "support/TestSupport.h"

namespace scalecontroltest {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Misbehaviour = blesim::SimulatedScale::Misbehaviour;

// Commands as hex text. This one opens an exchange and asks for the count; "02" follows when
// records are stored, "03" when there are none.
constexpr const char* kCount = "0100000000";
// Closes an exchange that went through; none of the failing cases below gets as far as this.
constexpr const char* kComplete = "0400000000";

class ScaleConnectHistoryTest : public BoundScaleWorld {
 protected:
  void SetUp() override {
    BoundScaleWorld::SetUp();
    KVBodyfatSuggestionTable::registerAtStartUp();
    // The history is read over an existing link, so the scale must be connected before a test
    // calls read().
    connectScaleIntoRoom();
    logic_ = ScaleConnectLogic::initWithDelegate(recorder_);
  }

  void TearDown() override {
    scale::resetEnvironment();
    BoundScaleWorld::TearDown();
  }

  // Runs the exchange and pumps until it ended (or 30 s passed).
  void read() {
    onScaleQueue([this] { logic_->readScaleHistoryData(); });
    // Relies on isSyncing() being set once the queue block has run. A timeout is not reported
    // here; it shows in the states the tests compare.
    runUntil([this] { return !logic_->isSyncing(); }, 30);
    platform::runFor(1);
  }

  // The id doubles as the nickname. No weight is stored with the member, so without a latest()
  // record there is nothing to match a reading against.
  static void member(const std::string& id, const std::string& birthday = "1990-05", double height = 175) {
    ASSERT_TRUE(
        KVFamilyMemberHandler::
            insertFamilyMemberWithUseridMemberIdNickNamePhotoUrlBirthdayCareerTypeStatusGenderHeightWeightGoalCreateTimeLastModifyTime(
                "u", id, id, "", birthday, 0, 0, 1, height, 0, 1000, 1000));
  }

  // A stored record of `id` weighing `kg`, `minutesAgo` before now.
  static void latest(const std::string& id, float kg, double minutesAgo) {
    ScaleDataModel model;
    // Times are given backwards from now: 600 minutes ago is older than any reading the tests add,
    // so the seed never makes a new reading look outdated.
    model.time = now() - minutesAgo * 60;
    model.kgWeight = kg;
    // Stored with no body fat model, so a seeded row carries no composition values.
    ASSERT_TRUE(KVBodyfatHandler::insertBodyfatWithScaleDataModelBodyfatModelMemberid(model, std::nullopt, id));
  }

  static double now() { return platform::Clock::current().now().secondsSince1970; }

  blesim::SimulatedScale::Weighing weighing(double kg, double minutesAgo) const {
    return {base::Date{now() - minutesAgo * 60}, kg, 500};
  }

  std::shared_ptr<PartRecorder> recorder_ = std::make_shared<PartRecorder>();
  std::shared_ptr<ScaleConnectLogic> logic_;
};

TEST_F(ScaleConnectHistoryTest, NoRecordsEndsWithCommandsThreeAndFourThenStateNine) {
  const double before = now();
  read();
  EXPECT_THAT(recorder_->states(), ElementsAre(ScaleStateSyncStarted, ScaleStateSyncDone));
  EXPECT_THAT(scale_->historyCommands(), ElementsAre(kCount, "03", kComplete));
  EXPECT_FALSE(logic_->isNeedSync());
  EXPECT_FALSE(logic_->isSyncing());
  // An exchange that found no records still counts as a sync and stamps its date.
  ASSERT_TRUE(KVScaleInfo::defaultScaleInfo()->getLastSyncDate().has_value());
  EXPECT_GE(KVScaleInfo::defaultScaleInfo()->getLastSyncDate()->secondsSince1970, before);
}

TEST_F(ScaleConnectHistoryTest, RecordsAreStoredForTheMemberWithBodyComposition) {
  member("m1");
  latest("m1", 60, 600);
  double newest = 0;
  for (double kg : {60.5, 61.0, 61.2}) {
    // The age in minutes is 100 - kg: 39.5, 39 and 38.8. The records are thus stored oldest first,
    // and the last pass of the loop leaves the newest time.
    scale_->storeWeighing(weighing(kg, 100 - kg));
    // The time is compared in whole seconds, hence the floor.
    newest = std::floor(weighing(kg, 100 - kg).time.secondsSince1970);
  }
  read();
  EXPECT_THAT(recorder_->states(), ElementsAre(ScaleStateSyncStarted, ScaleStateSyncDone));
  EXPECT_THAT(scale_->historyCommands(), ElementsAre(kCount, "02", kComplete));
  EXPECT_EQ(scale_->storedWeighingCount(), 0u);
  EXPECT_FALSE(logic_->isNeedSync());
  auto rows = KVBodyfatHandler::bodyfatsWithMemberID("m1");
  ASSERT_EQ(rows.size(), 4u);
  std::vector<double> kg;
  // Rounding to one decimal removes float noise, so that 61.2 compares equal.
  for (const auto& r : rows) kg.push_back(std::round(r.weight() * 10) / 10);
  EXPECT_THAT(kg, ::testing::UnorderedElementsAre(60.0, 60.5, 61.0, 61.2));
  for (const auto& r : rows) {
    // Skips the seeded 60.0 row, which was stored without composition.
    if (r.weight() > 60.1) {
      EXPECT_GT(r.bodyfatPercentage(), 0) << r.weight();
      EXPECT_GT(r.bmrValue(), 0) << r.weight();
    }
  }
  EXPECT_DOUBLE_EQ(logic_->lastSyncTime(), newest);
}

TEST_F(ScaleConnectHistoryTest, AFailedExchangeStoresNothingAndEndsWithStateEight) {
  struct Case {
    const char* name;
    Misbehaviour misbehaviour;
    std::vector<base::Bytes> extra;
    std::vector<std::string> commands;
  };
  // Without a usable count reply the exchange stops after the first command. Failures during the
  // transfer come after "02", and the completing command is missing in every row.
  const std::vector<Case> cases = {
      {"unknown byte 05", {}, {{0x05}}, {kCount, "02"}},
      {"no count reply", {.silentHistory = true}, {}, {kCount}},
      {"count of another type", {.corruptRecords = true}, {}, {kCount}},
      {"count of six bytes", {.shortRecords = true}, {}, {kCount}},
      {"no end marker", {.withholdHistoryEnd = true}, {}, {kCount, "02"}},
      {"link dropped", {.dropLinkAfterPackets = 1}, {}, {kCount, "02"}},
  };
  member("m1");
  latest("m1", 60, 600);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    scale_->storeWeighing(weighing(60.5, 30));
    scale_->storeWeighing(weighing(60.7, 20));
    scale_->setMisbehaviour(c.misbehaviour);
    scale_->setHistoryExtraValues(c.extra);
    recorder_ = std::make_shared<PartRecorder>();
    // A new logic and recorder for each case, so no state or last sync time carries over.
    logic_ = ScaleConnectLogic::initWithDelegate(recorder_);
    const size_t commandsBefore = scale_->historyCommands().size();
    read();
    platform::runFor(15);
    EXPECT_THAT(recorder_->states(), ElementsAre(ScaleStateSyncStarted, ScaleStateSyncFailed));
    auto commands = scale_->historyCommands();
    // The scale's command list runs on through all cases; only the part added by this one is
    // compared.
    EXPECT_EQ(std::vector<std::string>(commands.begin() + static_cast<std::ptrdiff_t>(commandsBefore), commands.end()),
              c.commands);
    // The seeded row alone: records that arrived before the failure are not stored either.
    EXPECT_EQ(KVBodyfatHandler::bodyfatsWithMemberID("m1").size(), 1u);
    EXPECT_TRUE(logic_->isNeedSync());
    EXPECT_FALSE(KVScaleInfo::defaultScaleInfo()->getLastSyncDate().has_value());
    scale_->setMisbehaviour({});
    // A case may have cost the link, and another exchange could not start without it.
    if (!scale_->isConnected()) connectScaleIntoRoom();
  }
}

TEST_F(ScaleConnectHistoryTest, ValuesCarryingNoRecordAreLeftOut) {
  member("m1");
  latest("m1", 60, 600);
  scale_->storeWeighing(weighing(60.5, 30));
  // Two short values and a 20-byte value, whose 10-byte halves hold no reading.
  scale_->setHistoryExtraValues({{0x01, 0x02}, base::Bytes(9, 0x20), base::Bytes(20, 0x21)});
  read();
  EXPECT_THAT(recorder_->states(), ElementsAre(ScaleStateSyncStarted, ScaleStateSyncDone));
  // The seed plus the 60.5 reading. Unlike the lone byte 05 in the failure cases, these values are
  // passed over and the exchange still succeeds.
  EXPECT_EQ(KVBodyfatHandler::bodyfatsWithMemberID("m1").size(), 2u);
}

TEST_F(ScaleConnectHistoryTest, AReadingGoesToTheFirstMemberWithinThreeKilograms) {
  struct Case {
    float kg;
    const char* owner;
  };
  // With 59.0 as latest, 62.0 is off by exactly 3 and gets no owner. 61.9 is off by 2.9, goes to
  // m1 and becomes the latest, which puts the following 59.0 within 2.9 again.
  member("m1");
  latest("m1", 59.0f, 600);
  double minutesAgo = 100;
  // In this order: a match makes the reading the member's latest.
  for (const Case& c : {Case{62.0f, ""}, Case{61.9f, "m1"}, Case{59.0f, "m1"}}) {
    // Each reading is a minute newer than the one before; an older one would be skipped.
    const auto w = weighing(c.kg, minutesAgo--);
    logic_->dealHistoryDataArr({scale_->reading(w, true)});
    auto rows = KVBodyfatHandler::bodyfatsWithMemberID(c.owner);
    ASSERT_FALSE(rows.empty()) << c.kg;
    EXPECT_FLOAT_EQ(static_cast<float>(rows.back().weight()), c.kg);
  }
  // The unassigned reading is not uploaded until it has a member.
  EXPECT_EQ(KVBodyfatHandler::bodyfatsUploadedForServer().size(), 3u);

  member("m2");
  // 59.5 is now within 3 kg of both members: 0.5 from m1's 59.0 and 1.0 from this 60.5.
  latest("m2", 60.5f, 500);
  std::string first;
  // The winner is the first match in the order of this list, not the nearest weight, so the
  // expected owner is looked up the same way. The unassigned 62.0 must be passed over: at 2.5 from
  // 59.5 it would match too.
  for (const auto& g : KVBodyfatHandler::bodyfatsGroupByMemberIdLastRecords()) {
    if (!g.memberid().empty() && std::abs(g.weight() - 59.5) < 3) {
      first = g.memberid();
      break;
    }
  }
  ASSERT_FALSE(first.empty());
  logic_->dealHistoryDataArr({scale_->reading(weighing(59.5, 5), true)});
  EXPECT_FLOAT_EQ(static_cast<float>(KVBodyfatHandler::bodyfatsWithMemberID(first).back().weight()), 59.5f);
}

TEST_F(ScaleConnectHistoryTest, OlderRecordsThanOneTakenAreSkipped) {
  member("m1");
  latest("m1", 60, 600);
  const auto newer = weighing(60.2, 10);
  const auto older = weighing(60.4, 20);
  // Only the first is stored: the second has the same time and the third is ten minutes older.
  // With the seed that makes two rows.
  logic_->dealHistoryDataArr(
      {scale_->reading(newer, true), scale_->reading(newer, true), scale_->reading(older, true)});
  EXPECT_EQ(KVBodyfatHandler::bodyfatsWithMemberID("m1").size(), 2u);
  EXPECT_DOUBLE_EQ(logic_->lastSyncTime(), std::floor(newer.time.secondsSince1970));
}

TEST_F(ScaleConnectHistoryTest, AnUnreadableBirthdayStoresTheRecordWithoutComposition) {
  member("m1", "unknown");
  latest("m1", 60, 600);
  logic_->dealHistoryDataArr({scale_->reading(weighing(60.3, 5), true)});
  auto rows = KVBodyfatHandler::bodyfatsWithMemberID("m1");
  ASSERT_EQ(rows.size(), 2u);
  // The weight is kept although no composition could be worked out; the percentage stays 0.
  for (const auto& r : rows) EXPECT_EQ(r.bodyfatPercentage(), 0);
}

TEST_F(ScaleConnectHistoryTest, AgeIsTheCalendarYearDifferencePlusOne) {
  const int64_t year = base::Calendar::components(platform::Clock::current().now()).year;
  struct Case {
    std::string birthday;
    int64_t age;
  };
  // Only the year counts: in 2020 both 1990 birthdays would give 2020 - 1990 + 1 = 31. A bare year
  // is accepted, and unreadable or empty text gives 0.
  for (const Case& c : {Case{"1990-01", year - 1990 + 1}, Case{"1990-12", year - 1990 + 1},
                        Case{"2000", year - 2000 + 1}, Case{"19x0-01", 0}, Case{"", 0}}) {
    EXPECT_EQ(ScaleConnectLogic::getAgeFrombirthday(c.birthday), c.age) << c.birthday;
  }
}

}  // namespace
}  // namespace scalecontroltest
