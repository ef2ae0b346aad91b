/*
 * Runs the recording of finished missions against a throwaway home folder, a virtual clock and a
 * signed-in user. A mission reported as finished lands in two lists in that user's preferences
 * suite: the records of the current local day, and a queue that waits until the service has
 * confirmed it. The service's own copies are then merged into the day's list, while the queue is
 * shortened by a separate call. User, clock and default time zone are shared state, so the order
 * in which a test changes them decides which list a call reads or writes.
 */
#include "energy/TLEnergyEventManager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "base/Calendar.h"
#include "foundation/KVUserInfo.h"
#include "platform/Console.h"
#include "platform/Dispatch.h"
#include "platform/Files.h"
#include "platform/Preferences.h"
#include "support/TestSupport.h"

namespace {

using tarlin::test::kStartDate;
using tarlin::test::virtualClock;

constexpr const char* kUser = "1000000001";
// Shanghai keeps no summer time, so adding this many seconds lands on the same local hour of the
// next calendar day.
constexpr double kDay = 86400;
// 2026-03-02 08:00 in Shanghai; the next local midnight is 16 hours later.
constexpr double kToMidnight = 16 * 3600;

// Keeps order and repeats, so a comparison also fails when an event is stored twice or in another
// place.
std::vector<std::string> ids(const std::vector<TLEnergyEvent>& events) {
  std::vector<std::string> out;
  for (const TLEnergyEvent& event : events) out.push_back(event.eventId);
  return out;
}

class TLEnergyEventManagerTest : public tarlin::test::TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    signIn(kUser);
  }
  // A failed ASSERT can end a test while another zone is still set. Putting the zone back here,
  // not at the end of the test body, keeps it from carrying over into the next test.
  void TearDown() override {
    (void)base::Calendar::setDefaultTimeZone(tarlin::test::kTimeZone);
    TempHome::TearDown();
  }

  // Switching the user also switches the suite, the record keys and the cache folder that the
  // manager uses from then on.
  static void signIn(const std::string& user) { KVUserInfo::defaultUserInfo()->updateUserId(user); }
  // Looked up on each call instead of being kept, because the suite belongs to whoever is signed
  // in at that moment.
  static platform::Preferences& suite() { return *TLEnergyEventManager::shareInstance()->eventFinishedPlist(); }
  // Steps are relative to the virtual time, so repeated calls add up: two steps of kDay lead from
  // 2 March to 4 March.
  static void moveBy(double seconds) { virtualClock().setNow(virtualClock().now().dateByAddingTimeInterval(seconds)); }
  // The day-record keys the suite holds.
  static std::vector<std::string> dayKeys() {
    std::vector<std::string> keys;
    // The copy needs a name: items() only refers to the object it walks, and a temporary would be
    // gone before the loop body runs.
    const base::json stored = suite().dictionaryRepresentation();
    for (const auto& [key, value] : stored.items()) {
      // Matches the middle of the key, so records of any day and any user count, while the queue's
      // key, which has ForSync there, does not.
      if (key.find("ForlocalRecord") != std::string::npos) keys.push_back(key);
    }
    return keys;
  }
};

// Only the day-record key contains the date. That is why a new day starts with an empty list while
// the queue carries over.
TEST_F(TLEnergyEventManagerTest, KeysNameTheDayTheClassAndTheUser) {
  EXPECT_EQ(TLEnergyEventManager::keyForLocalRecord(), "2026-03-02TLEnergyEventManagerForlocalRecord1000000001");
  EXPECT_EQ(TLEnergyEventManager::keyForSync(), "TLEnergyEventManagerForSync1000000001");
  EXPECT_EQ(suite().name(), "TLEnergyEventManager1000000001");
}

TEST_F(TLEnergyEventManagerTest, RecordsAMissionOncePerCalendarDay) {
  TLEnergyEventManager::eventFinished("1000001");
  TLEnergyEventManager::eventFinished("1000001");
  ASSERT_EQ(ids(TLEnergyEventManager::localEventsToday()), std::vector<std::string>{"1000001"});
  // The finish time comes from the virtual clock, which has not moved since the start.
  EXPECT_EQ(TLEnergyEventManager::localEventsToday()[0].standardEventTime, kStartDate);
  EXPECT_EQ(ids(TLEnergyEventManager::unsyncEvents()), std::vector<std::string>{"1000001"});

  // The next report looks under the key of 2026-03-03, finds no record there and so is accepted
  // again.
  moveBy(kDay);
  TLEnergyEventManager::eventFinished("1000001");
  EXPECT_EQ(ids(TLEnergyEventManager::localEventsToday()), std::vector<std::string>{"1000001"});
  // Unconfirmed, it stands in the queue twice.
  EXPECT_EQ(ids(TLEnergyEventManager::unsyncEvents()), (std::vector<std::string>{"1000001", "1000001"}));
}

// Days follow the calendar of the phone's zone: one instant is late on one
// day in Shanghai and still the day before in New York.
TEST_F(TLEnergyEventManagerTest, TheDayOfARecordFollowsThePinnedZoneAcrossMidnight) {
  struct Step {
    const char* zone;
    double at;  // seconds after the start
    const char* id;
    // The whole list expected for the step's local day once its own record has been added.
    std::vector<std::string> today;
  };
  // The steps build on each other. The second is the first write of 3 March and drops the list of
  // 2 March, so the third, at 11:00:01 on 2 March in New York, finds no "1000003". Writing there
  // for the earlier day leaves the list of 3 March alone, and the fourth step adds to it.
  const Step steps[] = {
      {"Asia/Shanghai", kToMidnight - 1, "1000003", {"1000003"}},  // 23:59:59
      {"Asia/Shanghai", kToMidnight, "1000004", {"1000004"}},      // 00:00 of the next day
      {"America/New_York", kToMidnight + 1, "1000005", {"1000005"}},
      {"Asia/Shanghai", kToMidnight + 2, "1000005", {"1000004", "1000005"}},
  };
  for (const Step& step : steps) {
    ASSERT_TRUE(base::Calendar::setDefaultTimeZone(step.zone));
    virtualClock().setNow(kStartDate.dateByAddingTimeInterval(step.at));
    TLEnergyEventManager::eventFinished(step.id);
    EXPECT_EQ(ids(TLEnergyEventManager::localEventsToday()), step.today) << step.zone << " +" << step.at;
  }
  // Today's records of the earlier day are no longer today's just after midnight.
  ASSERT_TRUE(base::Calendar::setDefaultTimeZone("Asia/Shanghai"));
  // One entry for each step: "1000005" is queued twice because its two reports fell on different
  // local days.
  EXPECT_EQ(TLEnergyEventManager::unsyncEvents().size(), 4u);
}

// Cleaning up is part of recording: the write that opens a new day deletes this user's older day
// lists.
TEST_F(TLEnergyEventManagerTest, TheFirstWriteOfADayRemovesThePastDaysRecords) {
  TLEnergyEventManager::eventFinished("1000001");
  moveBy(kDay);
  TLEnergyEventManager::eventFinished("1000002");
  moveBy(kDay);
  // Another user's and foreign keys in the suite stay.
  ASSERT_TRUE(suite().setObjectForKey(base::json::array(), "2026-03-01TLEnergyEventManagerForlocalRecord2"));
  ASSERT_TRUE(suite().setObjectForKey(1, "note"));
  // The list of 3 March and the other user's. That of 2 March already went when "1000002" was
  // recorded.
  EXPECT_EQ(dayKeys().size(), 2u);
  TLEnergyEventManager::eventFinished("1000003");
  EXPECT_EQ(dayKeys(), (std::vector<std::string>{"2026-03-01TLEnergyEventManagerForlocalRecord2",
                                                 "2026-03-04TLEnergyEventManagerForlocalRecord1000000001"}));
  EXPECT_TRUE(suite().objectForKey("note"));
  // The queue keeps all three missions, although the day lists of the first two are gone; deleting
  // a day must not lose what is still to be sent.
  EXPECT_EQ(TLEnergyEventManager::unsyncEvents().size(), 3u);
}

// A one-time mission reported by the service leaves a flag in the suite under its bare identifier,
// and recording checks that flag first of all days alike.
TEST_F(TLEnergyEventManagerTest, AOneTimeMissionTheServiceReportedIsNeverRecordedAgain) {
  TLEnergyEventManager::writeTodayEventsToLocal(base::json::array({{{"eventId", "1100002"}, {"status", 1}},
                                                                   {{"eventId", "1000001"}, {"status", 1}},
                                                                   {{"eventId", "1200000"}, {"credit", 30}}}));
  EXPECT_TRUE(suite().boolForKey("1100002"));
  EXPECT_FALSE(suite().objectForKey("1000001")) << "daily missions are not marked";
  EXPECT_FALSE(suite().objectForKey("1200000")) << "nor the mall's records";
  // The second round falls on a new day whose list is still empty, so it is the stored flag, not
  // the once-a-day check, that has to turn the mission away.
  for (int day = 0; day < 2; ++day) {
    TLEnergyEventManager::eventFinished("1100002");
    moveBy(kDay);
  }
  EXPECT_TRUE(TLEnergyEventManager::unsyncEvents().empty());

  // "1200000" counts as one-time for the test but is never marked, so it records.
  TLEnergyEventManager::eventFinished("1200000");
  EXPECT_EQ(ids(TLEnergyEventManager::unsyncEvents()), std::vector<std::string>{"1200000"});
  // A one-time mission not yet reported records again on a later day.
  TLEnergyEventManager::eventFinished("1100003");
  moveBy(kDay);
  TLEnergyEventManager::eventFinished("1100003");
  EXPECT_EQ(ids(TLEnergyEventManager::unsyncEvents()), (std::vector<std::string>{"1200000", "1100003", "1100003"}));
}

// Merging drops each local record that the service also lists and appends the service's copy, so
// local records it does not mention come first.
TEST_F(TLEnergyEventManagerTest, TheServicesCopiesReplaceTodaysRecords) {
  TLEnergyEventManager::eventFinished("1000001");
  TLEnergyEventManager::eventFinished("1000003");
  TLEnergyEventManager::eventFinished("1100001");
  // Entries that are not objects, or whose identifier is missing or not usable, are passed over
  // without stopping the rest. "1000003" comes twice with different values, to show which one is
  // kept.
  TLEnergyEventManager::writeTodayEventsToLocal(base::json::array({
      {{"eventId", "1000003"}, {"status", 2}, {"standardEventTime", 1772409000000}},
      "not a record",
      {{"eventId", {"bad"}}},
      {{"status", 1}},                          // no identifier
      {{"eventId", "1000001"}, {"status", 1}},  // no finish time
      {{"eventId", "1000003"}, {"status", 1}, {"standardEventTime", 1772409100000}},
      {{"eventId", "mall"}, {"status", 1}, {"standardEventTime", 1772409600000}},  // not a number: a daily one
  }));
  // Reads the stored list directly, because localEventsToday leaves out records without a finish
  // time and would hide "1000001".
  std::vector<TLEnergyEvent> today =
      TLEnergyEventManager::shareInstance()->readObjectArrayForKey(TLEnergyEventManager::keyForLocalRecord());
  // "1100001" is the one local record not mentioned. Of the two copies of "1000003" the later
  // wins, in place as well as in content, so it follows "1000001".
  ASSERT_EQ(ids(today), (std::vector<std::string>{"1100001", "1000001", "1000003", "mall"}));
  EXPECT_FALSE(suite().objectForKey("mall"));
  EXPECT_EQ(today[1].status, 1);
  // The service's copy replaces the whole record: the finish time stored locally is not carried
  // over into it.
  EXPECT_FALSE(today[1].standardEventTime);
  EXPECT_EQ(today[2].status, 1);
  EXPECT_EQ(today[2].standardEventTime, base::Date{1772409100});
  // A record without a finish time no longer counts as today's.
  EXPECT_EQ(ids(TLEnergyEventManager::localEventsToday()), (std::vector<std::string>{"1100001", "1000003", "mall"}));
  // Reconciling is not unqueueing: the caller does that.
  EXPECT_EQ(TLEnergyEventManager::unsyncEvents().size(), 3u);
  // The items carry nothing but identifiers, which is enough to find the matching queue entries.
  TLEnergyEventManager::removeFromUnsyncEvents(
      TLEnergyEventManager::eventsFromItems(base::json::array({{{"eventId", "1000003"}}, {{"eventId", "1100001"}}})));
  EXPECT_EQ(ids(TLEnergyEventManager::unsyncEvents()), std::vector<std::string>{"1000001"});
}

TEST_F(TLEnergyEventManagerTest, TenThousandStatusesAreTakenInOneWritePerKey) {
  base::json items = base::json::array();
  // The remainder makes 5000 identifiers, 1100000 to 1104999, each of them sent twice, so both
  // volume and repeats are covered.
  for (int i = 0; i < 10000; ++i) items.push_back({{"eventId", std::to_string(1100000 + i % 5000)}, {"status", 1}});
  TLEnergyEventManager::eventFinished("1000001");
  TLEnergyEventManager::writeTodayEventsToLocal(items);
  const auto today =
      TLEnergyEventManager::shareInstance()->readObjectArrayForKey(TLEnergyEventManager::keyForLocalRecord());
  // 5000 different reported missions plus the one recorded locally, which stays in front.
  EXPECT_EQ(today.size(), 5001u);
  EXPECT_EQ(today.front().eventId, "1000001");
  EXPECT_TRUE(suite().boolForKey("1104999"));
  EXPECT_EQ(ids(TLEnergyEventManager::unsyncEvents()), std::vector<std::string>{"1000001"});
}

TEST_F(TLEnergyEventManagerTest, StoredItemsThatDoNotDecodeAreSkippedAndTheRestKept) {
  const std::string key = TLEnergyEventManager::keyForSync();
  // Key 1 holds the identifier, 3 the status and 6 the finish time. The text, the entry without an
  // identifier and the one with a numeric identifier are dropped; the first and last entries
  // remain.
  ASSERT_TRUE(suite().setObjectForKey(
      base::json::array(
          {{{"1", "1000001"}, {"3", 1}}, "garbage", {{"3", 2}}, {{"1", 7}}, {{"1", "1000002"}, {"6", "x"}}}),
      key));
  EXPECT_EQ(ids(TLEnergyEventManager::unsyncEvents()), (std::vector<std::string>{"1000001", "1000002"}));
  // An unreadable time costs the event only that time, not its place in the queue.
  EXPECT_FALSE(TLEnergyEventManager::unsyncEvents()[1].standardEventTime);
  // A value of the wrong type under the key reads as an empty list, just like a key that was never
  // written.
  ASSERT_TRUE(suite().setObjectForKey("not a list", key));
  EXPECT_TRUE(TLEnergyEventManager::unsyncEvents().empty());
  EXPECT_TRUE(TLEnergyEventManager::shareInstance()->readObjectArrayForKey("never written").empty());
}

// A suite file that cannot be parsed is renamed and replaced by an empty suite, so recording
// continues but that user's earlier records are gone from it.
TEST_F(TLEnergyEventManagerTest, ACorruptSuiteFileIsSetAsideAndRecordingGoesOn) {
  TLEnergyEventManager::eventFinished("1000001");
  const std::string folder = platform::Files::libraryDirectory() + "/Preferences/suites";
  const std::string file = folder + "/TLEnergyEventManager1000000001.json";
  ASSERT_TRUE(std::filesystem::exists(file));
  // Another user's suite must not suffer.
  signIn("1000000002");
  TLEnergyEventManager::eventFinished("1000002");
  signIn(kUser);
  // Suites held in memory are dropped first, so that the next access has to load the file from
  // disk. The block around the stream below closes it, which flushes the cut-off text before
  // anything reads it.
  platform::Preferences::resetAll();
  { std::ofstream(file, std::ios::trunc) << "{\"version\": 1, \"values\": {"; }

  platform::ConsoleCapture console = platform::Console::capture();
  TLEnergyEventManager::eventFinished("1000003");
  EXPECT_EQ(ids(TLEnergyEventManager::localEventsToday()), std::vector<std::string>{"1000003"});
  EXPECT_TRUE(std::filesystem::exists(file + ".corrupt-1"));
  signIn("1000000002");
  EXPECT_EQ(ids(TLEnergyEventManager::unsyncEvents()), std::vector<std::string>{"1000002"});
}

TEST_F(TLEnergyEventManagerTest, EachUserHasRecordsOfTheirOwn) {
  TLEnergyEventManager::eventFinished("1000001");
  signIn("1000000002");
  EXPECT_TRUE(TLEnergyEventManager::localEventsToday().empty());
  EXPECT_TRUE(TLEnergyEventManager::unsyncEvents().empty());
  // The same mission on the same day is accepted here, because the once-a-day check sees only the
  // signed-in user's list.
  TLEnergyEventManager::eventFinished("1000001");
  EXPECT_EQ(TLEnergyEventManager::unsyncEvents().size(), 1u);
  signIn(kUser);
  EXPECT_EQ(TLEnergyEventManager::unsyncEvents().size(), 1u);
}

TEST_F(TLEnergyEventManagerTest, MissionListsFollowTheTableOrder) {
  const std::vector<std::string> daily = {"1000001", "1000002", "1000003", "1000004", "1000005"};
  const std::vector<std::string> once = {"1100000", "1100001", "1100002", "1100003", "1100004", "1100005"};
  std::vector<std::string> all = daily;
  all.insert(all.end(), once.begin(), once.end());
  EXPECT_EQ(ids(TLEnergyEventManager::tempEventArrayInSection(0)), daily);
  EXPECT_EQ(ids(TLEnergyEventManager::tempEventArrayInSection(1)), once);
  // A section number outside the table, negative ones included, gives an empty list and not an
  // error.
  EXPECT_TRUE(TLEnergyEventManager::tempEventArrayInSection(2).empty());
  EXPECT_TRUE(TLEnergyEventManager::tempEventArrayInSection(-1).empty());
  EXPECT_EQ(ids(TLEnergyEventManager::tempEventArray()), all);
  EXPECT_EQ(ids(TLEnergyEventManager::tempDefaultsEventArray()), all);
  // The "defaults" variants differ from the plain ones in the sync flag alone as far as checked
  // here: -1 against 0.
  for (const TLEnergyEvent& event : TLEnergyEventManager::tempDefaultsEventArray()) {
    EXPECT_EQ(event.status, 0);
    EXPECT_EQ(event.syncFlag, -1);
    EXPECT_FALSE(event.standardEventTime || event.receiveEventTime);
  }
  EXPECT_EQ(TLEnergyEventManager::tempEventArray()[0].syncFlag, 0);
  // Keys are not checked against the mission table; an unknown one still gives an event, in the
  // order asked for.
  EXPECT_EQ(ids(TLEnergyEventManager::tempDefaultsEventArrayWithKeys({"1100003", "x"})),
            (std::vector<std::string>{"1100003", "x"}));
  EXPECT_EQ(TLEnergyEventManager::tempDefaultsEventArrayWithKeys({"x"})[0].syncFlag, -1);
  EXPECT_EQ(TLEnergyEventManager::tempEventArrayWithKeys({"x"})[0].syncFlag, 0);
  EXPECT_EQ(TLEnergyEventManager::numberOfSections(), 2);
  EXPECT_EQ(TLEnergyEventManager::rowsCountInSection(0), 5);
  EXPECT_EQ(TLEnergyEventManager::rowsCountInSection(1), 6);
  EXPECT_EQ(TLEnergyEventManager::rowsCountInSection(2), 0);
}

TEST_F(TLEnergyEventManagerTest, TheCachedMissionListLivesInTheUsersOwnCachesFolder) {
  platform::ConsoleCapture console = platform::Console::capture();
  std::vector<TLEnergyEvent> list = TLEnergyEventManager::tempDefaultsEventArray();
  // A changed status tells the list read back from a freshly built default one, which has the same
  // identifiers.
  list[2].status = 2;
  TLEnergyEventManager::saveEnergyEventsWithArray(list);
  // Saving finishes in dispatched work, so the queue has to run dry before the file can be read.
  platform::runUntilIdle();
  const std::string path = TLEnergyEventManager::dataPath();
  EXPECT_EQ(path, platform::Files::cachesDirectory() + "/1000000001/events.plist");
  auto read = TLEnergyEventManager::getEnergyEventsFromLocal();
  ASSERT_TRUE(read);
  EXPECT_EQ(ids(*read), ids(list));
  EXPECT_EQ((*read)[2].status, 2);

  // Another user has no list of the first one's.
  signIn("1000000002");
  EXPECT_FALSE(TLEnergyEventManager::getEnergyEventsFromLocal());
  // A user id that cannot be a folder name gets no file at all.
  signIn("../1000000001");
  EXPECT_EQ(TLEnergyEventManager::dataPath(), "");
  TLEnergyEventManager::saveEnergyEventsWithArray(list);
  platform::runUntilIdle();
  EXPECT_FALSE(TLEnergyEventManager::getEnergyEventsFromLocal());

  signIn(kUser);
  { std::ofstream(path, std::ios::trunc) << "[1, 2"; }
  EXPECT_FALSE(TLEnergyEventManager::getEnergyEventsFromLocal());
  // Both outcomes must be logged: the first user's save succeeded, and the one under the refused
  // user id failed. The capture began before either of them.
  const std::string text = console.text();
  EXPECT_NE(text.find("列表地址:" + path), std::string::npos);
  EXPECT_NE(text.find("存储任务列表成功"), std::string::npos);
  EXPECT_NE(text.find("存储任务列表失败"), std::string::npos);
}

}  // namespace
