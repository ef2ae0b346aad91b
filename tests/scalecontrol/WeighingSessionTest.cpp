// The weighing session over readings the test feeds: what it publishes for
// each kind of reading, the 3 kg match, the body composition by age, the
// kept reading taken by a member added while it waits, the upload's outcome,
// and readings off the main thread and after the stop.
#include "scalecontrol/WeighingSession.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "FamilyWorld.h"
#include "platform/Console.h"
#include "platform/Dispatch.h"
#include "scale/ScaleEnvironment.h"
#include "scalecontrol/KVBodyfatHandler.h"
#include "scalecontrol/KVFamilyMemberHandler.h"
#include "scalecontrol/KVScaleInfo.h"

namespace scalecontroltest {
namespace {

constexpr const char* kDeviceId = "F011220000334455";
constexpr double kT = 1772409600;  // 2026-03-02 08:00:00 in Asia/Shanghai
constexpr uint16_t kImpedance = 0x5200;

using Kind = WeighingSession::Shown::Kind;
using Cause = WeighingSession::Shown::Cause;

// Feeds a real session through the `readings` subject and collects what it publishes in `shown`,
// in order. Tests send from the main thread unless they start a thread of their own, so `shown`
// can be read right after a send.
class WeighingSessionTest : public FamilyWorld {
 protected:
  void SetUp() override {
    FamilyWorld::SetUp();
    // The device id saved here is the one the upload test later finds in the request's deviceId
    // parameter.
    KVScaleInfo::defaultScaleInfo()->updateScaleHasBindIfBindWithMacAddrDeviceIDPeripheralUUIDFirmwareV(
        true, "F01122334455", kDeviceId, "", "V1.0.0");
    session = WeighingSession::makeWithReadings(readings.asSignal());
    // Subscribed before start(), so nothing the session publishes can be missed.
    watch = session->shown().subscribeNext([this](const WeighingSession::Shown& s) { shown.push_back(s); });
    session->start();
  }
  void TearDown() override {
    // The order matters. The callback writes to this fixture, so it is cut off first. The session
    // goes next, and the loop then runs for a second while the cloud and the tables still exist,
    // because an upload may yet be answered.
    watch.unsubscribe();
    session.reset();
    platform::runFor(1);  // an upload still on its way
    FamilyWorld::TearDown();
  }

  // Taken from the scale environment's clock, so birthdays counted back from it give the intended
  // ages in whatever year the tests run.
  static int64_t year() {
    const scale::Environment& env = scale::environment();
    return env.toLocal(env.now()).year;
  }
  // A member in the local member table, born in `birthday` ("yyyy-MM").
  static void storeMember(const std::string& id, const std::string& birthday = "1990-05") {
    base::json member = memberDictionary(id, id);
    member["birthday"] = birthday;
    // A failed ASSERT_TRUE leaves only this helper, not the test that called it. The helpers that
    // use it return void, as the macro requires.
    ASSERT_TRUE(KVFamilyMemberHandler::insertFamilyMemberWithMember(member));
  }
  // A member the cloud knows as well.
  void storeCloudMember(const std::string& id) {
    family_->setMember(login_.appToken.userId, memberDictionary(id, id));
    storeMember(id);
  }
  // Writes straight to the table, past the session: nothing is published or uploaded, and without
  // a body composition the record holds the weight alone.
  static void storeWeighing(const std::string& id, double kg, double time) {
    ScaleDataModel model;
    model.time = time;
    model.kgWeight = static_cast<float>(kg);
    ASSERT_TRUE(KVBodyfatHandler::insertBodyfatWithScaleDataModelBodyfatModelMemberid(model, std::nullopt, id));
  }
  static void removeAllMembers() {
    for (const KVFamilyMember& m : KVFamilyMemberHandler::allFamilyMembers()) {
      ASSERT_TRUE(KVFamilyMemberHandler::deleteFamilyMemberWithMemberId(m.memberid()));
    }
  }
  // A live reading with a second of its own, after every stored weighing.
  ScaleDataModel reading(float kg, bool stable, bool left = false, bool over = false) {
    ScaleDataModel model;
    // Each call uses up one second, starting an hour after kT, so a reading's time identifies the
    // record made from it. recordAt() depends on that.
    model.time = readingTime_++;
    model.kgWeight = model.weight = kg;
    model.impedance = kImpedance;
    model.isStableData = stable;
    model.isLeaveScale = left;
    model.isOverWeight = over;
    return model;
  }
  // Compares whole seconds, the reading's time being cut to an integer. When two records share a
  // second, the first in table order is returned.
  static std::optional<KVBodyfat> recordAt(const std::string& id, double time) {
    for (const KVBodyfat& r : KVBodyfatHandler::bodyfatsWithMemberID(id)) {
      if (r.timestamp() == static_cast<int64_t>(time)) return r;
    }
    return std::nullopt;
  }
  std::vector<devcloud::Request> uploads(const std::string& id) const {
    // Counts requests that reached the cloud, including those it refused; whether one was accepted
    // shows in the record's isUploaded().
    return requestsTo(userPath("members/" + id + "/weightRecords/"));
  }
  // Pumps until the member's upload was answered.
  void waitForUpload(const std::string& id, size_t count = 1) {
    // Waits up to 120 × 0.25 = 30 seconds for the request to arrive, then one more second for its
    // answer to be handled. It returns quietly when nothing comes, so callers check the number of
    // uploads themselves. `count` includes the member's earlier uploads.
    for (int i = 0; i < 120 && uploads(id).size() < count; ++i) platform::runFor(0.25);
    platform::runFor(1);
  }
  std::vector<Kind> kinds() const {
    std::vector<Kind> out;
    for (const auto& s : shown) out.push_back(s.kind);
    return out;
  }

  base::Subject<ScaleDataModel> readings;
  std::shared_ptr<WeighingSession> session;
  std::vector<WeighingSession::Shown> shown;
  base::Subscription watch;

 private:
  double readingTime_ = kT + 3600;
};

TEST_F(WeighingSessionTest, EachKindOfReadingIsPublishedAndOnlyAStorableStableOneIsStored) {
  storeMember("ann");
  storeWeighing("ann", 70, kT);
  struct Case {
    const char* name;
    ScaleDataModel reading;
    std::vector<Kind> published;
    size_t annsRecords;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The rows pass through one session in this order, and ann's records add up from row to row.
  // Only the last row may store, so it has to stay last for the counts to hold. The over-range
  // flag wins over both moving and stable. A stable weight of zero, below zero or not a number
  // publishes nothing, not even a question.
  const Case cases[] = {
      {"moving", reading(40, false), {Kind::following}, 1},
      {"over the range, moving", reading(327.6f, false, false, true), {Kind::overRange}, 1},
      {"over the range, stable", reading(327.6f, true, false, true), {Kind::overRange}, 1},
      {"stepped off early", reading(61, false, true), {Kind::steppedOffEarly}, 1},
      {"stepped off", reading(61, true, true), {Kind::steppedOff}, 1},
      {"no weight", reading(0, true), {}, 1},
      {"below none", reading(-3, true), {}, 1},
      {"not a number", reading(nan, true), {}, 1},
      {"stable", reading(70.6f, true), {Kind::stored}, 2},
  };
  platform::ConsoleCapture console = platform::Console::capture();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    shown.clear();
    // Sent on the main thread, so the session has finished with the reading when this returns.
    readings.sendNext(c.reading);
    EXPECT_EQ(kinds(), c.published);
    EXPECT_EQ(KVBodyfatHandler::bodyfatsWithMemberID("ann").size(), c.annsRecords);
    if (!shown.empty() && shown[0].kind != Kind::stored && shown[0].kind != Kind::steppedOffEarly) {
      EXPECT_EQ(shown[0].reading.time, c.reading.time) << "with the reading";
    }
  }
  const auto lines = console.lines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "离秤数据."), lines.end());
  // Cleared at each row, the list now holds the last row's publication alone: 70.6 against ann's
  // 70 is a match.
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].memberId, "ann");
  EXPECT_EQ(shown[0].cause, Cause::matched);
  EXPECT_TRUE(shown[0].inserted);
  // The weight went through single precision, hence the tolerance.
  EXPECT_NEAR(KVBodyfatHandler::bodyfatsWithMemberID("ann").back().weight(), 70.6, 0.01);
  EXPECT_TRUE(session->keptReadingStored());
}

TEST_F(WeighingSessionTest, OnlyOneMemberWithinThreeKilogramsTakesTheReadingElseItAsks) {
  struct Case {
    const char* name;
    std::vector<std::pair<const char*, double>> latest;  // members and their latest weighings
    float reading;
    const char* storedFor;  // none: it asks
  };
  // Against a reading of 70, member b at 50 is 20 kg off and never competes. In the fourth row 71
  // and 69.5 are both within 3 kg, and the closer one does not win: with more than one candidate
  // the session asks, as it does with none.
  const Case cases[] = {
      {"3.0 above", {{"a", 73}, {"b", 50}}, 70, "a"},
      {"3.0 below", {{"a", 67}, {"b", 50}}, 70, "a"},
      {"3.01 above", {{"a", 73.01}}, 70, nullptr},
      {"two within, one closer", {{"a", 71}, {"b", 69.5}}, 70, nullptr},
      {"no members", {}, 70, nullptr},
  };
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case has members of its own; the earlier ones' records stay behind.
    removeAllMembers();
    // Gives ids such as "a-1" and "a-2". With the same id in every round, a member would come back
    // with the weighings of earlier rounds.
    const std::string suffix = "-" + std::to_string(++round);
    for (const auto& [id, kg] : c.latest) {
      storeMember(id + suffix);
      // Spreads the weighings over distinct seconds: b in round 4 is stored at kT + 41, still well
      // before the first live reading at kT + 3600.
      storeWeighing(id + suffix, kg, kT + 10 * round + (id[0] - 'a'));
    }
    shown.clear();
    const ScaleDataModel stable = reading(c.reading, true);
    readings.sendNext(stable);
    ASSERT_EQ(shown.size(), 1u);
    if (c.storedFor) {
      EXPECT_EQ(shown[0].kind, Kind::stored);
      EXPECT_EQ(shown[0].memberId, c.storedFor + suffix);
      EXPECT_TRUE(recordAt(c.storedFor + suffix, stable.time));
    } else {
      EXPECT_EQ(shown[0].kind, Kind::askForMember);
      EXPECT_EQ(shown[0].reading.time, stable.time);
      // While the question is open, the reading must not have reached any member's records.
      for (const auto& [id, kg] : c.latest) EXPECT_FALSE(recordAt(id + suffix, stable.time)) << id;
      EXPECT_FALSE(session->keptReadingStored()) << "it waits";
    }
  }
}

TEST_F(WeighingSessionTest, TheBodyCompositionAndTheAgeNoticeFollowTheBirthday) {
  struct Case {
    int64_t age;  // 0: no birthday
    std::optional<int64_t> notice;
  };
  const Case cases[] = {{17, 1}, {18, std::nullopt}, {60, std::nullopt}, {61, 2}, {0, std::nullopt}};
  double latest = kT;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.age);
    const std::string id = "m" + std::to_string(c.age);
    // Turns the age rule round. For 17 in 2026 the birth year is 2026 - 17 + 1 = 2010, and the
    // rule gives 17 back. Age 0 stands for an empty birthday.
    const std::string birthday = c.age ? std::to_string(year() - c.age + 1) + "-04" : "";
    removeAllMembers();
    storeMember(id, birthday);
    // One member is left in the table with 60 kg, so the 60.5 reading matches without a question.
    storeWeighing(id, 60, latest += 10);
    const ScaleDataModel stable = reading(60.5f, true);
    readings.sendNext(stable);
    const auto record = recordAt(id, stable.time);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->bodyfatPercentage() > 0, c.age != 0) << "an unknown age computes nothing: the weight alone";
    EXPECT_EQ(WeighingSession::ageNoticeOf(id), c.notice);
  }
  EXPECT_EQ(WeighingSession::ageNoticeOf("nobody"), std::nullopt);
}

TEST_F(WeighingSessionTest, AKeptReadingGoesOnceToAMemberAddedWhileItWaits) {
  storeMember("ann");
  storeWeighing("ann", 70, kT);
  // With no reading kept, adding a member must do nothing.
  session->memberAdded("ann");
  EXPECT_TRUE(shown.empty()) << "nothing kept yet";

  // 31.2 kg is 38.8 away from ann's 70, so nobody matches and the session keeps the reading and
  // asks.
  const ScaleDataModel child = reading(31.2f, true);
  readings.sendNext(child);
  ASSERT_EQ(kinds(), std::vector<Kind>{Kind::askForMember});
  // The failed attempt must not use up the kept reading, which the next member still has to
  // receive.
  session->memberAdded("not-stored");
  EXPECT_EQ(shown.size(), 1u) << "a member the table does not hold takes nothing";

  storeCloudMember("mia");
  // mia has no earlier weighing to compare with. The kept reading goes to an added member without
  // the 3 kg match.
  session->memberAdded("mia");
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[1].kind, Kind::stored);
  EXPECT_EQ(shown[1].memberId, "mia");
  EXPECT_EQ(shown[1].cause, Cause::memberAdded);
  const auto stored = KVBodyfatHandler::bodyfatsWithMemberID("mia");
  ASSERT_EQ(stored.size(), 1u);
  // The record carries the time of the weighing, not the time at which the member was added.
  EXPECT_EQ(stored[0].timestamp(), static_cast<int64_t>(child.time));
  waitForUpload("mia");
  EXPECT_EQ(uploads("mia").size(), 1u);

  // Stored already: a member edited later takes nothing.
  session->memberAdded("ann");
  EXPECT_EQ(shown.size(), 2u);
  EXPECT_EQ(KVBodyfatHandler::bodyfatsWithMemberID("ann").size(), 1u);
  EXPECT_FALSE(recordAt("ann", child.time));
  EXPECT_EQ(KVBodyfatHandler::bodyfatsWithMemberID("mia").size(), 1u);
}

TEST_F(WeighingSessionTest, TheRecordIsUploadedAloneAndMarkedOnlyWhenTheCloudTakesIt) {
  storeCloudMember("lin");
  storeWeighing("lin", 70, kT);
  // A later record of the member (from the scale's history) stands last in the table.
  storeWeighing("lin", 70, kT + 7200);
  // Timed at kT + 3600, between the two stored weighings, so its record is not the last in the
  // table. Code that uploaded or marked the last row would pick the wrong one, and the checks
  // below would show it.
  const ScaleDataModel taken = reading(70.4f, true);
  readings.sendNext(taken);
  waitForUpload("lin");
  auto sent = uploads("lin");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].param("deviceId"), kDeviceId);
  const base::json body = base::json::parse(sent[0].body);
  ASSERT_EQ(body.size(), 1u) << "alone";
  EXPECT_EQ(body[0]["generatedTime"], static_cast<int64_t>(taken.time));
  EXPECT_TRUE(recordAt("lin", taken.time)->isUploaded());
  EXPECT_FALSE(recordAt("lin", kT + 7200)->isUploaded());

  // From here on the cloud answers lin's uploads with 500. The prefix has no trailing slash, so it
  // also covers the path that uploads() looks for.
  cloud.setPrefixHandler("POST", userPath("members/lin/weightRecords"), [](const devcloud::Request&) {
    return devcloud::Reply::json(500, {{"message", "down"}});
  });
  const ScaleDataModel refused = reading(70.8f, true);
  readings.sendNext(refused);
  // The accepted upload is still counted, so the refused one is number two.
  waitForUpload("lin", 2);
  ASSERT_EQ(uploads("lin").size(), 2u);
  EXPECT_FALSE(recordAt("lin", refused.time)->isUploaded());

  // A member the cloud does not know: refused as well.
  storeMember("local");
  storeWeighing("local", 90, kT + 5);
  const ScaleDataModel unknown = reading(90.5f, true);
  readings.sendNext(unknown);
  waitForUpload("local");
  ASSERT_EQ(uploads("local").size(), 1u);
  EXPECT_FALSE(recordAt("local", unknown.time)->isUploaded());
}

TEST_F(WeighingSessionTest, ReadingsAreHandledOnTheMainThreadAtOnceOrQueuedAndNotAfterTheStop) {
  readings.sendNext(reading(40, false));
  EXPECT_EQ(shown.size(), 1u) << "on the main thread before the send returns";

  // join() guarantees that the send is over before the check, yet nothing new is shown: off the
  // main thread the reading is only queued until the loop runs.
  std::thread([this] { readings.sendNext(reading(41, false)); }).join();
  EXPECT_EQ(shown.size(), 1u);
  platform::runUntilIdle();
  ASSERT_EQ(shown.size(), 2u) << "moved to the main queue";
  EXPECT_FLOAT_EQ(shown[1].reading.kgWeight, 41);

  std::thread([this] { readings.sendNext(reading(42, false)); }).join();
  // Stopped after the reading was queued but before the queue runs. The queued work therefore has
  // to look at the stop again when its turn comes; a check at sending time would let 42 through.
  session->stop();
  platform::runUntilIdle();
  readings.sendNext(reading(43, false));
  EXPECT_EQ(shown.size(), 2u) << "the queued reading and the later one are dropped";
  // A stop is final. Weighing again takes a new session.
  session->start();
  readings.sendNext(reading(44, false));
  EXPECT_EQ(shown.size(), 2u) << "a stopped session stays stopped";
}

}  // namespace
}  // namespace scalecontroltest
