/*
 * Moves runs from the old track database into the current track store and checks what arrives.
 * Each test writes an old store with chosen runs, starts the migration and lets the queued work
 * run, then reads summaries and details back through the track store. The old files may go only
 * after the converted runs were saved, so the tests also cover a failed save, an unreadable file
 * and an empty one. Broken texts inside a run must cost their own values and not the run.
 */
#include "sport/KVSportDataMigration.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "SportStoreFixture.h"
#include "base/Calendar.h"
#include "platform/Files.h"
#include "platform/objectstore/PersistentStore.h"
#include "sport/GeoHash.h"
#include "sport/KVSportDateFormatter.h"
#include "sport/KVSportDetailEncoder.h"
#include "sport/KVSportTrackStore.h"

namespace {

using platform::objectstore::SqlitePersistentStore;
using platform::objectstore::StoreChange;
using platform::objectstore::Value;
using platform::objectstore::Values;

struct OldPoint {
  double latitude, longitude, timeStamp;
  // JSON text in which "a" becomes the point's horizontal accuracy and "t" its state.
  std::optional<std::string> extra;
};

// The optional fields leave the attribute out of the old row altogether, which differs from
// storing a value: a run without a sync flag counts as synced, one with 0 does not.
struct OldRun {
  int64_t trackId;
  std::optional<int64_t> sync;
  std::optional<std::string> summary;
  std::optional<std::string> data;
  std::vector<OldPoint> points;
};

class KVSportDataMigrationTest : public sporttest::SportStoreTest {
 protected:
  static std::string oldFile() { return KVSportDataMigration::oldDatabaseLocalURL(); }

  // Writes the old store with the runs (in the given order).
  static void writeOldStore(const std::vector<OldRun>& runs) {
    // The directory has to exist before the database file can be created in it.
    std::filesystem::create_directories(platform::Files::documentsDirectory());
    auto store = SqlitePersistentStore::open(oldFile(), KVSportDataMigration::tracksModel());
    // A failed assertion here leaves this helper but not the test that called it.
    ASSERT_TRUE(store.ok()) << store.error().toString();
    std::vector<StoreChange> changes;
    for (const OldRun& run : runs) {
      // The run's key is taken before its row is saved, because the points refer to it through
      // trackInfo.
      int64_t key = store.value()->newObjectKey();
      // Distance, time and steps are the same for each run. They are columns of their own, so they
      // survive a broken summary text.
      Values info = {{"trackId", run.trackId}, {"distance", 5012.6}, {"usedTime", 1500.0}, {"steps", int64_t{168}}};
      if (run.sync) info["sync"] = *run.sync;
      if (run.summary) info["summary"] = *run.summary;
      if (run.data) info["data"] = *run.data;
      changes.push_back({StoreChange::Kind::Insert, {"TrackInfo", key}, info});
      // Stored out of order: the order attribute decides.
      for (size_t i = run.points.size(); i-- > 0;) {
        // The condition compares before it decrements, so the unsigned counter ends cleanly at 0:
        // three points are inserted as 2, 1, 0.
        const OldPoint& p = run.points[i];
        Values point = {{"trackId", run.trackId},
                        {"latitude", p.latitude},
                        {"longitude", p.longitude},
                        {"altitude", 12.0},
                        {"timeStamp", p.timeStamp},
                        {"trackInfo", key},
                        {"trackInfoOrder", static_cast<int64_t>(i)}};
        if (p.extra) point["extra"] = *p.extra;
        changes.push_back({StoreChange::Kind::Insert, {"TrackLoc", store.value()->newObjectKey()}, point});
      }
    }
    // Runs and points go into one save, so a point is never stored without the run it refers to.
    ASSERT_TRUE(store.value()->save(changes).ok());
  }

  struct Outcome {
    bool started = false;
    std::vector<std::pair<int64_t, int64_t>> progress;
    int completions = 0;
  };
  // Starts the migration and runs the queued work to its end. The callbacks write into a local by
  // reference, so that work has to finish before the function returns.
  Outcome migrate() {
    Outcome outcome;
    outcome.started = KVSportDataMigration::sharedInstance()->migrationDataProgressCompleteHandle(
        [&outcome](int64_t total, int64_t done) { outcome.progress.emplace_back(total, done); },
        [&outcome] { ++outcome.completions; });
    platform::runUntilIdle();
    return outcome;
  }

  // Half past seven in the morning of a day, in seconds. The result serves as track id and start
  // time of a run.
  static int64_t at(int year, int month, int day) {
    return static_cast<int64_t>(
        base::Calendar::dateFromComponents({year, month, day, 7, 30, 0, 0, 0}).value().secondsSince1970);
  }

  KVSportTrackStore store;
};

TEST_F(KVSportDataMigrationTest, NothingToMigrateWithoutTheOldFile) {
  // The call returns false and neither callback runs, so a caller cannot wait for the completion
  // in this case.
  Outcome outcome = migrate();
  EXPECT_FALSE(outcome.started);
  EXPECT_TRUE(outcome.progress.empty());
  EXPECT_EQ(outcome.completions, 0);
}

TEST_F(KVSportDataMigrationTest, ConvertsEveryOldRunThenDeletesTheOldFiles) {
  const int64_t unsynced = at(2016, 5, 1), synced = at(2016, 6, 2), noPoints = at(2016, 7, 3);
  // The fractions show whether times are cut or rounded, the "a" values differ per point, and "t"
  // takes a running, a pause and another type.
  const std::vector<OldPoint> points = {{31.2, 121.5, unsynced + 0.9, R"({"a":8,"t":1})"},
                                        {31.2001, 121.5001, unsynced + 5.4, R"({"a":6,"t":2})"},
                                        {31.2002, 121.5002, unsynced + 9.0, R"({"a":5,"t":3})"}};
  // One run with empty location and splits, one with all texts filled, and one with neither points
  // nor sync flag.
  writeOldStore({
      {synced, 1, R"({"cal":310,"ed":)" + std::to_string(synced + 1500) + R"(,"avspm":0.3,"sll":""})", "[]", points},
      {unsynced, 0,
       R"({"cal":301,"ed":)" + std::to_string(unsynced + 1500) +
           R"(,"avspm":0.299,"maxp":0.25,"minp":0.4,"device":"band-1","sll":"31.2:121.5"})",
       R"([{"index":0,"ct":380},{"index":1,"ct":402}])", points},
      {noPoints, std::nullopt, R"({"cal":12})", std::nullopt, {}},
  });
  // The companion files of the database hold dummy content. They exist so that their deletion can
  // be checked along with the main file's.
  for (const char* suffix : {"-shm", "-wal"}) std::ofstream(oldFile() + suffix) << "x";

  Outcome outcome = migrate();
  EXPECT_TRUE(outcome.started);
  // The pairs are total and done. The run without points counts as well, so the last pair is 3 of
  // 3.
  EXPECT_EQ(outcome.progress, (std::vector<std::pair<int64_t, int64_t>>{{3, 1}, {3, 2}, {3, 3}}));
  EXPECT_EQ(outcome.completions, 1);
  for (const char* suffix : {"", "-shm", "-wal"}) EXPECT_FALSE(std::filesystem::exists(oldFile() + suffix)) << suffix;

  auto summary = store.summaryItemFetchByTrackIdSource(unsynced, KVSportPhoneRunSource);
  ASSERT_TRUE(summary);
  EXPECT_FALSE(summary->isSynced);
  EXPECT_EQ(summary->type, 1u);
  // 5012.6 is cut to whole metres; rounding would give 5013.
  EXPECT_EQ(summary->dis, 5012);
  EXPECT_EQ(summary->run_time, 1500);
  // The old "steps" value of 168 ends up as the average frequency, not as a step total.
  EXPECT_EQ(summary->avg_frequency, 168);
  EXPECT_EQ(summary->calorie, 301);
  EXPECT_EQ(summary->end_time, unsynced + 1500);
  EXPECT_FLOAT_EQ(summary->avg_pace, 0.299f);
  EXPECT_FLOAT_EQ(summary->max_pace, 0.25f);
  EXPECT_FLOAT_EQ(summary->min_pace, 0.4f);
  // -1 stands for a value the old data did not have, so it is not mistaken for a measured 0.
  EXPECT_EQ(summary->avg_heart_rate, -1);
  EXPECT_EQ(summary->forefoot_ratio, -1);
  EXPECT_EQ(summary->bind_device, "band-1");
  EXPECT_EQ(summary->location, sport::geohashEncode(31.2f, 121.5f, 12));
  EXPECT_EQ(summary->city, "");

  auto detail = store.detailItemFetchByTrackIdSource(unsynced, KVSportPhoneRunSource);
  ASSERT_TRUE(detail);
  EXPECT_FALSE(detail->isSynced);
  // The old index starts at 0 and the new text counts kilometres from 1: index 0 with "ct" 380
  // becomes "1,380" followed by empty fields.
  EXPECT_EQ(detail->kilo_pace, "1,380,,,;2,402,,,;");
  // The points as the run recorder would have kept them: whole-second times,
  // "t" 2 a pause point, any other type running.
  std::vector<KVSportActivityDataItem> expected;
  for (size_t i = 0; i < points.size(); ++i) {
    KVSportActivityDataItem item;
    item.setTrackId(unsynced);
    item.setLatitude(points[i].latitude);
    item.setLongitude(points[i].longitude);
    item.setAltitude(12);
    // 0.9 seconds past the start becomes 0 and 5.4 becomes 5.
    item.setTimestamp(std::trunc(points[i].timeStamp));
    item.setIndex(static_cast<int64_t>(i));
    item.setHorizontalAccuracy(i == 0 ? 8 : (i == 1 ? 6 : 5));
    item.setState(i == 1 ? 2 : 1);
    expected.push_back(item);
  }
  // The expected points pass through the detail encoder, so the comparison covers the converted
  // points without spelling out the encoded text.
  KVSportRunDetailItem encoded = KVSportDetailEncoder::detailItemWithActivityDataItems(expected);
  EXPECT_EQ(detail->longitude_latitude, encoded.longitude_latitude);
  EXPECT_EQ(detail->time, encoded.time);
  EXPECT_EQ(detail->accuracy, encoded.accuracy);
  EXPECT_EQ(detail->pause, encoded.pause);
  EXPECT_EQ(detail->flag, encoded.flag);

  EXPECT_TRUE(store.summaryItemFetchByTrackIdSource(synced, KVSportPhoneRunSource)->isSynced);
  EXPECT_TRUE(store.detailItemFetchByTrackIdSource(synced, KVSportPhoneRunSource)->isSynced);
  // An empty list of splits gives an empty text, as an empty "sll" gives an empty location.
  EXPECT_EQ(store.detailItemFetchByTrackIdSource(synced, KVSportPhoneRunSource)->kilo_pace, "");
  EXPECT_EQ(store.summaryItemFetchByTrackIdSource(synced, KVSportPhoneRunSource)->location, "");
  // No points: a summary (synced, as no flag says otherwise) and no detail.
  EXPECT_TRUE(store.summaryItemFetchByTrackIdSource(noPoints, KVSportPhoneRunSource)->isSynced);
  EXPECT_FALSE(store.detailItemFetchByTrackIdSource(noPoints, KVSportPhoneRunSource));
  // In the file, under the run's month.
  settle();
  auto rows = fileRows("KVSportTrackSummary");
  ASSERT_EQ(rows.size(), 3u);
  auto& formatter = KVSportDateFormatter::shareInstance();
  for (const auto& row : rows) {
    double start = platform::objectstore::numberOf(row.values.at("trackId"));
    // The month is worked out again from each row's own track id, so the check holds for May, June
    // and July alike.
    EXPECT_EQ(platform::objectstore::numberOf(row.values.at("month_section")),
              formatter.timeIntervalWithFormatterTimestamp("yyyy-MM", start));
  }

  // Done: a second call finds nothing.
  Outcome again = migrate();
  EXPECT_FALSE(again.started);
  EXPECT_EQ(again.completions, 0);
}

TEST_F(KVSportDataMigrationTest, ACallDuringAMigrationDoesNothing) {
  writeOldStore({{at(2016, 1, 1), 1, "{}", "[]", {{31, 121, double(at(2016, 1, 1)), std::nullopt}}}});
  auto migration = KVSportDataMigration::sharedInstance();
  int completions = 0;
  // The call returns before the conversion has run, so the migration is still in progress on the
  // next line. A null progress callback is accepted.
  EXPECT_TRUE(migration->migrationDataProgressCompleteHandle(nullptr, [&] { ++completions; }));
  EXPECT_FALSE(migration->migrationDataProgressCompleteHandle(nullptr, [&] { ++completions; }));
  platform::runUntilIdle();
  // The refused call's completion is dropped, not queued behind the first.
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(store.totalSummaryCount(), 1);
}

TEST_F(KVSportDataMigrationTest, OldFilesStayWhenNothingCouldBeSaved) {
  writeOldStore({{at(2016, 1, 1), 0, "{}", "[]", {}}});
  // The number of the save to fail: after 7 saves, for example, the eighth fails. It is set right
  // before the migration so that the migration's first save is the one hit.
  faulty->failSave = faulty->saves + 1;
  Outcome outcome = migrate();
  EXPECT_TRUE(outcome.started);
  // Completion is reported even though the save failed; the old file still being there is what
  // allows another try.
  EXPECT_EQ(outcome.completions, 1);
  EXPECT_TRUE(std::filesystem::exists(oldFile()));
  EXPECT_TRUE(logged("Unresolved error in saving context!"));
  // The next launch converts again, over the same run.
  Outcome retry = migrate();
  EXPECT_TRUE(retry.started);
  EXPECT_FALSE(std::filesystem::exists(oldFile()));
  EXPECT_EQ(store.totalSummaryCount(), 1);
}

TEST_F(KVSportDataMigrationTest, BadOldStoresAreLoggedAndKept) {
  // The writer creates the bad file, and the text is what the log must then contain. The name
  // shows which case failed.
  struct Case {
    const char* name;
    std::function<void()> write;
    const char* logged;
  };
  const std::vector<Case> cases = {
      {"not a database",
       [] {
         std::filesystem::create_directories(platform::Files::documentsDirectory());
         std::ofstream(oldFile()) << "these are not the runs you are looking for";
       },
       "old database 查找发生错误"},
      {"no runs", [] { writeOldStore({}); }, "old database没找到相应的数据"},
  };
  for (const Case& c : cases) {
    // The cases share one path, so the file kept by the case before has to go first. Removing a
    // file that does not exist is no error.
    std::filesystem::remove(oldFile());
    c.write();
    Outcome outcome = migrate();
    // Neither case starts a migration, and the file stays in place in both.
    EXPECT_FALSE(outcome.started) << c.name;
    EXPECT_TRUE(std::filesystem::exists(oldFile())) << c.name;
    EXPECT_TRUE(logged(c.logged)) << c.name;
  }
  EXPECT_TRUE(logged("create persistentStoreCoordinator error："));
}

TEST_F(KVSportDataMigrationTest, BrokenTextsGiveEmptyValues) {
  const int64_t run = at(2016, 3, 3);
  // Summary and splits are cut short and the point's extra text is no JSON, so each of the three
  // texts fails to parse.
  writeOldStore({{run, 0, "{cal:1", "[{\"index\":0", {{31.2, 121.5, double(run), "not json"}}}});
  EXPECT_TRUE(migrate().started);
  EXPECT_TRUE(logged("数据转换失败："));
  auto summary = store.summaryItemFetchByTrackIdSource(run, KVSportPhoneRunSource);
  ASSERT_TRUE(summary);
  EXPECT_EQ(summary->calorie, 0);
  EXPECT_EQ(summary->location, "");
  // The distance has its own column and is unaffected, while the calories, which come from the
  // summary text, fall back to 0.
  EXPECT_EQ(summary->dis, 5012);
  auto detail = store.detailItemFetchByTrackIdSource(run, KVSportPhoneRunSource);
  // The point's coordinates are still usable, so a detail is stored with just its splits empty.
  ASSERT_TRUE(detail);
  EXPECT_EQ(detail->kilo_pace, "");
}

TEST(KVSportDataMigrationSllTest, ReadsLatitudeColonLongitude) {
  // Absent and empty text, a lone number, words and a latitude of 95, beyond the limit of 90, all
  // give an empty hash. The negative latitude shows that a sign is accepted.
  const std::pair<std::optional<std::string>, std::string> cases[] = {
      {"31.2:121.5", sport::geohashEncode(31.2f, 121.5f, 12)},
      {"-33.86:151.2", sport::geohashEncode(-33.86f, 151.2f, 12)},
      {std::nullopt, ""},
      {"", ""},
      {"31.2", ""},
      {"north:east", ""},
      {"95:10", ""},
  };
  for (const auto& [sll, hash] : cases) {
    EXPECT_EQ(KVSportDataMigration::geohashStringWithOldsllString(sll), hash) << sll.value_or("(none)");
  }
  // Pins the length itself, since the table compares against the same encoder with the length
  // passed in.
  EXPECT_EQ(KVSportDataMigration::geohashStringWithOldsllString("31.2:121.5").size(), 12u);
}

}  // namespace
