/*
 * Checks the registry of bound peripherals and the bound-watch flag: how cloud JSON becomes
 * records, which record a lookup answers, and what survives a reload. All tests reach the registry
 * through one shared instance. Adding a record appends it, so answers depend on the order of
 * adding or, for a cloud list, on the update times it is sorted by. Reloads are simulated by
 * dropping the shared instance with resetForTesting and asking for it again. In the records used
 * here, status 1 means bound and 2 unbound.
 */
#include "banddata/bandconfig/KVBindPeripheralList.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "BandDataHome.h"
#include "banddata/bandconfig/KVWatchInfo.h"
#include "platform/Preferences.h"

namespace {

using nlohmann::json;

// The dates keep their defaults, so for records built here the order of adding decides which is
// latest. The default MAC is not empty because a band with an empty one is not answered by the
// band lookup.
KVBindPeripheralRecord record(int64_t source, int64_t type, int64_t status, const std::string& id,
                              const std::string& mac = "A1B2C3D4E5F6") {
  KVBindPeripheralRecord r;
  r.source = source;
  r.type = type;
  r.bindedStatus = status;
  r.deviceID = id;
  r.deviceMacAddr = mac;
  return r;
}

class KVBindPeripheralListTest : public tarlin::test::BandDataHome {
 protected:
  // Asks for the shared instance on each call instead of keeping it, so that a call after
  // resetForTesting gets the newly loaded one.
  std::shared_ptr<KVBindPeripheralList> list() { return KVBindPeripheralList::defaultPeripheralList(); }
};

TEST_F(KVBindPeripheralListTest, CloudRecordsAreConverted) {
  // The type arrives as text and still becomes an integer, and the MAC loses its colons but keeps
  // its letter case. The bind time is cut to whole seconds (1700000000.7 gives 1700000000), while
  // the last synchronisation keeps its fraction.
  KVBindPeripheralRecord r = KVBindPeripheralRecord::initWithServerDict(json::parse(R"({
      "device_source": 6, "device_type": "0", "deviceid": "D1", "mac": "a1:b2:c3:d4:e5:f6", "app_time": 1700000000.7,
      "binding_status": 1, "last_sync_data_time": 1700000500.5, "last_update_time": 1700000600})"));
  EXPECT_EQ(r.source, 6);
  EXPECT_EQ(r.type, 0);
  EXPECT_EQ(r.deviceID, "D1");
  EXPECT_EQ(r.deviceMacAddr, "a1b2c3d4e5f6");
  EXPECT_EQ(r.bindedDate, 1700000000.0);
  EXPECT_EQ(r.bindedStatus, 1);
  EXPECT_EQ(r.lastSyncDate, 1700000500.5);
  EXPECT_EQ(r.updateDate, 1700000600.0);

  // A null value and an absent key are treated alike: integers become 0, while texts and the last
  // synchronisation stay without a value.
  KVBindPeripheralRecord sparse = KVBindPeripheralRecord::initWithServerDict(
      json::parse(R"({"device_source": null, "mac": null, "deviceid": null, "binding_status": 1})"));
  EXPECT_EQ(sparse.source, 0) << "a missing integer is 0";
  EXPECT_EQ(sparse.type, 0);
  EXPECT_FALSE(sparse.deviceID.has_value());
  EXPECT_FALSE(sparse.deviceMacAddr.has_value());
  EXPECT_FALSE(sparse.lastSyncDate.has_value());
  // Colons are stripped but dashes are not, so this MAC passes through unchanged.
  EXPECT_EQ(KVBindPeripheralRecord::initWithServerDict(json::parse(R"({"mac": "A1-B2"})")).deviceMacAddr, "A1-B2");
}

TEST_F(KVBindPeripheralListTest, BandRecordWithoutMacStillCounts) {
  // The null MAC becomes an absent value, not an empty text, and the band lookup tells the two
  // apart.
  list()->updateServerBindList(json::parse(R"([{"device_source": 6, "device_type": 0, "binding_status": 1,
                                                 "mac": null, "deviceid": "D1"}])"));
  ASSERT_TRUE(list()->bandPeriphralRecord().has_value()) << "only the empty text is refused";
  list()->clear();
  list()->addPeripheralRecord(record(6, 0, 1, "D2", ""));
  EXPECT_FALSE(list()->bandPeriphralRecord().has_value());
}

TEST_F(KVBindPeripheralListTest, DatesOfARecord) {
  KVBindPeripheralRecord r;
  EXPECT_FALSE(r.dateBindedDate().has_value());
  EXPECT_FALSE(r.dateLastSyncDate().has_value()) << "both times 0";
  // Times are cut to whole seconds before the test for 0. The 0.4 therefore counts as no
  // synchronisation, and the bind time 1700000000.9 is answered as 1700000000.
  r.bindedDate = 1700000000.9;
  r.lastSyncDate = 0.4;
  EXPECT_EQ(r.dateBindedDate(), base::Date{1700000000});
  EXPECT_EQ(r.dateLastSyncDate(), base::Date{1700000000}) << "a last synchronisation of 0 gives the bind date";
  r.lastSyncDate = 1700009000;
  EXPECT_EQ(r.dateLastSyncDate(), base::Date{1700009000});

  // The result is negative when the receiver is the older record; r has no update time set and so
  // ranks before 5.5.
  KVBindPeripheralRecord later;
  later.updateDate = 5.5;
  EXPECT_EQ(r.compareUpdateDateWithPeripherial(later), -1);
  EXPECT_EQ(later.compareUpdateDateWithPeripherial(r), 1);
  EXPECT_EQ(later.compareUpdateDateWithPeripherial(later), 0);
}

TEST_F(KVBindPeripheralListTest, LookupsAnswerTheLatestRecordOfAKind) {
  // The records arrive with update times 30, 20, 10, 40, so a list kept in arrival order would end
  // its bands with "early" and answer the wrong one.
  list()->updateServerBindList(json::parse(R"([
      {"device_source": 6, "device_type": 0, "binding_status": 1, "deviceid": "late", "mac": "B", "last_update_time": 30},
      {"device_source": 1, "device_type": 1, "binding_status": 1, "deviceid": "scale", "last_update_time": 20},
      {"device_source": 6, "device_type": 0, "binding_status": 1, "deviceid": "early", "mac": "A", "last_update_time": 10},
      {"device_source": 400, "device_type": 4, "binding_status": 2, "deviceid": "watch", "last_update_time": 40}])"));
  std::vector<std::string> order;
  // A missing list becomes an empty one here, so the order check below fails cleanly instead of
  // reading an absent value.
  const std::vector<KVBindPeripheralRecord> records =
      list()->bandList().value_or(std::vector<KVBindPeripheralRecord>{});
  for (const KVBindPeripheralRecord& r : records) order.push_back(r.deviceID.value_or("?"));
  EXPECT_EQ(order, (std::vector<std::string>{"early", "scale", "late", "watch"})) << "sorted by update time";
  EXPECT_EQ(list()->bandPeriphralRecord()->deviceID, "late") << "the later bind superseded the earlier band";
  EXPECT_EQ(list()->scalePeriphralRecord()->deviceID, "scale");
  EXPECT_FALSE(list()->watchPeriphralRecord().has_value()) << "the watch is unbound";
  EXPECT_EQ(list()->lastUpdatePeriphralRecord()->deviceID, "watch");

  // Both added records match the same source, type, id and status and differ only in their MAC.
  // Their update times are equal, so the later position has to decide.
  list()->addPeripheralRecord(record(6, 0, 2, "early"));
  KVBindPeripheralRecord newest = record(6, 0, 2, "early", "NEWEST");
  list()->addPeripheralRecord(newest);
  EXPECT_EQ(list()->findRecentlyRecordWithSourceTypeDeviceIDBindedStatus(6, 0, "early", 2), newest);
  EXPECT_FALSE(list()->findRecentlyRecordWithSourceTypeDeviceIDBindedStatus(6, 0, "other", 2).has_value());
}

// Binding and unbinding append records: an old bound record must not outlive
// a later unbind, or a bind of another device of its kind.
TEST_F(KVBindPeripheralListTest, TheLatestRecordOfADeviceKindWins) {
  // The two optionals hold the expected device ids; nullopt means that the lookup must answer no
  // such record.
  struct Case {
    const char* what;
    std::vector<KVBindPeripheralRecord> records;
    std::optional<std::string> band;
    std::optional<std::string> scale;
  };
  const KVBindPeripheralRecord bandA = record(6, 0, 1, "A", "AAAAAAAAAAAA");
  const KVBindPeripheralRecord bandB = record(6, 0, 1, "B", "BBBBBBBBBBBB");
  const KVBindPeripheralRecord scale = record(1, 1, 1, "S");
  // The lookup judges only the latest record of a kind and never falls back. After A bound, B
  // bound and B unbound, the answer is none, not A. Sources 1 and 101 count as the same kind of
  // scale, so an unbind from 101 ends a bind from 1.
  const Case cases[] = {
      {"a bound band", {bandA}, "A", std::nullopt},
      {"unbound again", {bandA, record(6, 0, 2, "A", "AAAAAAAAAAAA")}, std::nullopt, std::nullopt},
      {"another band bound", {bandA, bandB}, "B", std::nullopt},
      {"the other band unbound", {bandA, bandB, record(6, 0, 2, "B", "BBBBBBBBBBBB")}, std::nullopt, std::nullopt},
      {"rebound after an unbind", {bandA, record(6, 0, 2, "A"), bandA}, "A", std::nullopt},
      {"kinds do not supersede each other", {bandA, scale, record(400, 4, 2, "W")}, "A", "S"},
      {"the scale unbound", {scale, bandA, record(1, 1, 2, "S")}, "A", std::nullopt},
      {"a scale bound by the scale's own bind", {bandA, record(101, 1, 1, "S")}, "A", "S"},
      {"and unbound by its own unbind", {scale, record(101, 1, 2, "S")}, std::nullopt, std::nullopt},
      {"a later band without MAC answers none", {bandA, record(6, 0, 1, "C", "")}, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    // The shared list outlives a case, so without this the records of earlier cases would decide
    // the later ones.
    list()->clear();
    for (const KVBindPeripheralRecord& r : c.records) list()->addPeripheralRecord(r);
    auto band = list()->bandPeriphralRecord();
    auto scaleRecord = list()->scalePeriphralRecord();
    EXPECT_EQ(band ? band->deviceID : std::nullopt, c.band) << c.what;
    EXPECT_EQ(scaleRecord ? scaleRecord->deviceID : std::nullopt, c.scale) << c.what;
  }
}

TEST_F(KVBindPeripheralListTest, ClearRemovesTheListItself) {
  list()->addPeripheralRecord(record(6, 0, 1, "D1"));
  list()->clear();
  // After clear the list is absent, not empty, and each lookup must cope with that by answering
  // nothing.
  EXPECT_FALSE(list()->bandList().has_value());
  EXPECT_FALSE(list()->bandPeriphralRecord().has_value());
  EXPECT_FALSE(list()->lastUpdatePeriphralRecord().has_value());
  EXPECT_FALSE(list()->findRecentlyRecordWithSourceTypeDeviceIDBindedStatus(6, 0, "D1", 1).has_value());

  // Adding to the absent list creates it again, holding just the new record.
  KVBindPeripheralRecord fresh = record(1, 1, 1, "S1");
  list()->addPeripheralRecord(fresh);
  EXPECT_EQ(*list()->bandList(), std::vector<KVBindPeripheralRecord>{fresh});
}

TEST_F(KVBindPeripheralListTest, RegistrySurvivesARestart) {
  EXPECT_EQ(list()->bandList(), std::vector<KVBindPeripheralRecord>{}) << "a new registry holds an empty list";
  KVBindPeripheralRecord band = KVBindPeripheralRecord::initWithServerDict(json::parse(
      R"({"device_source": 6, "device_type": 0, "binding_status": 1, "deviceid": "D1", "mac": "A1B2C3D4E5F6",
          "app_time": 1700000000, "last_sync_data_time": 1700000500.5})"));
  list()->addPeripheralRecord(band);
  // A record with nothing set checks that absent fields come back absent from the file.
  list()->addPeripheralRecord(KVBindPeripheralRecord());
  ASSERT_TRUE(list()->saveToFile());
  KVBindPeripheralList::resetForTesting();
  EXPECT_EQ(*list()->bandList(), (std::vector<KVBindPeripheralRecord>{band, KVBindPeripheralRecord()}));

  // Saving a cleared registry must stay distinct from never having saved: the reload gives no
  // list, whereas a new registry starts with an empty one.
  list()->clear();
  ASSERT_TRUE(list()->saveToFile());
  KVBindPeripheralList::resetForTesting();
  EXPECT_FALSE(list()->bandList().has_value()) << "no list was written";
}

TEST_F(KVBindPeripheralListTest, WatchFlagLivesInTheUsersSuite) {
  std::shared_ptr<KVWatchInfo> watch = KVWatchInfo::defaultWatchInfo();
  EXPECT_EQ(watch->bindedWatch(), "");
  EXPECT_FALSE(watch->hasBindedWatch());

  watch->updateWatchHasBind(true);
  EXPECT_TRUE(watch->hasBindedWatch());
  auto suite = platform::Preferences::suite("1001/WatchInfoConfigStore");
  ASSERT_TRUE(suite.ok());
  EXPECT_EQ(suite.value()->stringForKey("hasBindedWatch"), "1");

  // Memory goes to "0", not back to the initial empty text, while the suite keeps "1". A freshly
  // loaded instance therefore reports the watch as bound again.
  watch->clear();
  EXPECT_EQ(watch->bindedWatch(), "0");
  EXPECT_EQ(suite.value()->stringForKey("hasBindedWatch"), "1") << "clear changes memory only";
  KVWatchInfo::resetForTesting();
  EXPECT_TRUE(KVWatchInfo::defaultWatchInfo()->hasBindedWatch());

  // The stored text "(null)" must read as no value, giving the same empty text as a suite without
  // the key.
  suite.value()->setObjectForKey("(null)", "hasBindedWatch");
  KVWatchInfo::resetForTesting();
  EXPECT_EQ(KVWatchInfo::defaultWatchInfo()->bindedWatch(), "");
}

}  // namespace
