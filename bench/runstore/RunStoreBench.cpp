// A 4-hour run recorded as the recorder does it: every second a point and
// its recovery row go through the live store and on to the file. The cost
// per point is reported for the first and the last hour (it must not grow
// with the run), beside a bare SQLite insert of the same rows; then a batch
// revision of 10,000 points beside a bare SQLite update of the same rows,
// and all points read back.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <SQLiteCpp/SQLiteCpp.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/Dispatch.h"
#include "sport/KVSportActivityStore.h"
#include "sport/KVSportModel.h"
#include "sport/KVSportPersistenceStack.h"

namespace {

constexpr int64_t kTrackId = 1772409600;
constexpr int64_t kPointsPerHour = 3600;
constexpr int64_t kHours = 4;

// Creates a new, empty directory on each call, so no run sees the files of another. mkdtemp writes
// the unique ending over the X's in place, which is why the pattern is a writable string. The
// caller removes the folder.
std::string freshFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "runstore-bench-XXXXXX").string();
  return ::mkdtemp(pattern.data());
}

// Depends on nothing but i, so the live store and bare SQLite are given the same points. For i =
// 7199 the latitude is 30.07199, the step count 21597 and the run time 7199.
KVSportActivityDataItem pointAt(int64_t i) {
  KVSportActivityDataItem item;
  item.setTrackId(kTrackId);
  item.setIndex(i);
  item.setState(1);
  item.setLatitude(30.0 + static_cast<double>(i) * 1e-5);
  item.setLongitude(120.0);
  item.setAltitude(12);
  item.setTimestamp(static_cast<double>(kTrackId + i));
  item.setHorizontalAccuracy(5);
  item.setVerticalAccuracy(8);
  item.setCourse(90);
  item.setPace(0.33);
  item.setStepCount(static_cast<int32_t>(i * 3));
  item.setStepLength(0.8);
  item.setRunTime(static_cast<int32_t>(i));
  return item;
}

// The row that goes with point i, at 3 m a second. Its three lists gain an entry with each
// kilometre, so the row grows with the run: at i = 333 (999 m) they hold one entry, at i = 334
// (1002 m) two, and at the last point, i = 14399, 44.
KVSportActivityRecoveryItem recoveryAt(int64_t i) {
  KVSportActivityRecoveryItem item;
  item.trackId = kTrackId;
  item.mTotalTime = i;
  item.mTotalDistance = static_cast<float>(i) * 3.0f;
  item.mCurGloIndex = static_cast<int32_t>(i);
  item.mLastKilometerNum = static_cast<int32_t>(i * 3 / 1000);
  item.mKilometerPaces = std::vector<double>(static_cast<size_t>(item.mLastKilometerNum + 1), 0.33);
  item.mKilometerSpeeds = std::vector<double>(static_cast<size_t>(item.mLastKilometerNum + 1), 3.0);
  item.mKilometerTimestamps = std::vector<double>(static_cast<size_t>(item.mLastKilometerNum + 1), 1.0);
  return item;
}

// A bare SQLite file with the live store's point table, indexed by index.
SQLite::Database barePoints(const std::string& folder) {
  SQLite::Database db(folder + "/bare.sqlite", SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
  // With WAL and synchronous=NORMAL a commit appends to the log without waiting for a disk sync,
  // which is left to checkpoints. The per-second cost would be much higher if each commit synced.
  db.exec("PRAGMA journal_mode=WAL");
  db.exec("PRAGMA synchronous=NORMAL");
  db.exec(
      "CREATE TABLE point (id INTEGER PRIMARY KEY, trackId INTEGER, idx INTEGER, state INTEGER, "
      "latitude REAL, longitude REAL, altitude REAL, timestamp REAL, horizontal_accuracy REAL, "
      "vertical_accuracy REAL, course REAL, pace REAL, step_count INTEGER, step_length REAL, run_time INTEGER)");
  // The batch update finds its rows by idx. Without this index each of its 10,000 updates would
  // scan the table; with it, inserts also pay for keeping the index up to date.
  db.exec("CREATE INDEX point_idx ON point (idx)");
  return db;
}

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Points the process-wide persistence stack at the folder. The benchmarks here call it before they
// construct a KVSportActivityStore, and again for each fresh folder.
void openStore(const std::string& folder) {
  KVSportPersistenceStack::sharedInstance()->setupStoreDirectoryURLFileNameModelURL(folder, KVSportModel::kName,
                                                                                    KVSportModel::bundleModelURL());
}

// Keeps its own clock per hour beside the benchmark's, since the framework gives only one time for
// the whole iteration. Comparing the first and last hour shows whether the cost of a save depends
// on how many points are already stored.
void BM_LiveStoreFourHourRun(benchmark::State& state) {
  double firstHour = 0, lastHour = 0;
  for (auto _ : state) {
    std::string folder = freshFolder();
    openStore(folder);
    KVSportActivityStore store;
    for (int64_t hour = 0; hour < kHours; ++hour) {
      auto start = std::chrono::steady_clock::now();
      for (int64_t s = 0; s < kPointsPerHour; ++s) {
        int64_t i = hour * kPointsPerHour + s;
        auto point = pointAt(i);
        auto recovery = recoveryAt(i);
        // The store gets pointers to two locals of this pass. They stay alive until the queued
        // work has been run by the next call.
        store.insertDataItemRecoveryItem(&point, &recovery);
        platform::runUntilIdle();  // the save reaches the file before the next second
      }
      double elapsed = secondsSince(start);
      if (hour == 0) firstHour += elapsed;
      if (hour == kHours - 1) lastHour += elapsed;
    }
    state.PauseTiming();
    std::filesystem::remove_all(folder);
    state.ResumeTiming();
  }
  double runs = static_cast<double>(state.iterations());
  // Seconds summed over all iterations, brought down to one run and one point: 3.6 s for the hour
  // in a single run gives 1000 µs per point.
  state.counters["us_per_point_first_hour"] = firstHour / runs / kPointsPerHour * 1e6;
  state.counters["us_per_point_last_hour"] = lastHour / runs / kPointsPerHour * 1e6;
  state.SetItemsProcessed(state.iterations() * kHours * kPointsPerHour);
}
// One iteration is already 14,400 saves, so the count is fixed at one instead of being left to the
// framework to choose.
BENCHMARK(BM_LiveStoreFourHourRun)->Unit(benchmark::kMillisecond)->Iterations(1);

// The same rows with SQLite alone: a point inserted and the one recovery row
// replaced, one transaction a second.
void BM_BareSqliteFourHourRun(benchmark::State& state) {
  double firstHour = 0, lastHour = 0;
  for (auto _ : state) {
    std::string folder = freshFolder();
    {
      // The enclosing block ends before the folder is removed, so the file is closed by then. The
      // statements are declared after the database and so are destroyed before it, as they must
      // be.
      SQLite::Database db = barePoints(folder);
      // With trackId as the primary key, INSERT OR REPLACE overwrites the run's row, and the table
      // holds one row however long the run is.
      db.exec("CREATE TABLE recovery (trackId INTEGER PRIMARY KEY, summary TEXT, sensor INTEGER, device INTEGER)");
      // Both statements are prepared once and reused, so the loop pays for binding and running
      // them but not for parsing SQL.
      SQLite::Statement insert(db,
                               "INSERT INTO point (trackId, idx, state, latitude, longitude, altitude, timestamp, "
                               "horizontal_accuracy, vertical_accuracy, course, pace, step_count, step_length, "
                               "run_time) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
      SQLite::Statement replace(db,
                                "INSERT OR REPLACE INTO recovery (trackId, summary, sensor, device) VALUES (?,?,?,?)");
      for (int64_t hour = 0; hour < kHours; ++hour) {
        auto start = std::chrono::steady_clock::now();
        for (int64_t s = 0; s < kPointsPerHour; ++s) {
          int64_t i = hour * kPointsPerHour + s;
          auto p = pointAt(i);
          // Point and recovery row share one transaction, so each second costs one commit and the
          // two rows reach the file together. Leaving the scope without commit() would roll both
          // back.
          SQLite::Transaction transaction(db);
          // SQLite refuses new bindings on a statement that has run and has not been reset. A
          // reset keeps the old values, so every parameter is bound again.
          insert.reset();
          insert.bind(1, p.trackId());
          insert.bind(2, p.index());
          insert.bind(3, p.state());
          insert.bind(4, p.latitude());
          insert.bind(5, p.longitude());
          insert.bind(6, p.altitude());
          insert.bind(7, p.timestamp());
          insert.bind(8, p.horizontalAccuracy());
          insert.bind(9, p.verticalAccuracy());
          insert.bind(10, p.course());
          insert.bind(11, p.pace());
          insert.bind(12, p.stepCount());
          insert.bind(13, p.stepLength());
          insert.bind(14, p.runTime());
          insert.exec();
          replace.reset();
          replace.bind(1, kTrackId);
          // Building the JSON is part of the timed work. bind copies the text, so the temporary
          // string may be gone by the time exec runs.
          replace.bind(2, recoveryAt(i).toJson());
          replace.bind(3, 0);
          replace.bind(4, 0);
          replace.exec();
          transaction.commit();
        }
        double elapsed = secondsSince(start);
        if (hour == 0) firstHour += elapsed;
        if (hour == kHours - 1) lastHour += elapsed;
      }
    }
    state.PauseTiming();
    std::filesystem::remove_all(folder);
    state.ResumeTiming();
  }
  double runs = static_cast<double>(state.iterations());
  state.counters["us_per_point_first_hour"] = firstHour / runs / kPointsPerHour * 1e6;
  state.counters["us_per_point_last_hour"] = lastHour / runs / kPointsPerHour * 1e6;
  state.SetItemsProcessed(state.iterations() * kHours * kPointsPerHour);
}
BENCHMARK(BM_BareSqliteFourHourRun)->Unit(benchmark::kMillisecond)->Iterations(1);

constexpr int64_t kBatchPoints = 10000;

// The revised points of a batch: every field the recorder's revision sets,
// moved a little from where the point was stored.
KVSportActivityDataItem revisedAt(int64_t i) {
  // Track id and index stay those of the stored point, so the revision is aimed at the same row.
  // For i = 100 the latitude goes from 30.001 to 30.001002.
  KVSportActivityDataItem item = pointAt(i);
  item.setLatitude(item.latitude() + 2e-6);
  item.setLongitude(item.longitude() - 2e-6);
  item.setPace(0.31);
  item.setStepLength(0.82);
  return item;
}

// A run's 10,000 points revised in one batch through the live store, until
// the changes are in the file.
void BM_StoreBatchUpdateOf10000Points(benchmark::State& state) {
  // Built once outside the loop, so making the items is not timed.
  std::vector<KVSportActivityDataItem> stored, revised;
  for (int64_t i = 0; i < kBatchPoints; ++i) {
    stored.push_back(pointAt(i));
    revised.push_back(revisedAt(i));
  }
  for (auto _ : state) {
    // Each iteration starts from a new store holding the unrevised points; on a reused one, later
    // iterations would write values that are already there.
    state.PauseTiming();
    std::string folder = freshFolder();
    openStore(folder);
    KVSportActivityStore store;
    store.updateDataItems(stored);
    // Drains the work of the first batch while the clock is stopped; otherwise it would be counted
    // as part of the revision.
    platform::runUntilIdle();
    state.ResumeTiming();
    store.updateDataItems(revised);
    // Inside the timed stretch, so that the cost includes work the update has only queued.
    platform::runUntilIdle();
    state.PauseTiming();
    std::filesystem::remove_all(folder);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kBatchPoints);
}
BENCHMARK(BM_StoreBatchUpdateOf10000Points)->Unit(benchmark::kMillisecond);

// The same revision with SQLite alone: each point's row updated by its
// index, in one transaction.
void BM_BareSqliteBatchUpdateOf10000Points(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    std::string folder = freshFolder();
    {
      SQLite::Database db = barePoints(folder);
      {
        SQLite::Transaction transaction(db);
        // Only the track id and the index are filled in here. The other columns stay NULL until
        // the timed update writes them.
        SQLite::Statement insert(db, "INSERT INTO point (trackId, idx) VALUES (?, ?)");
        for (int64_t i = 0; i < kBatchPoints; ++i) {
          insert.reset();
          insert.bind(1, kTrackId);
          insert.bind(2, i);
          insert.exec();
        }
        transaction.commit();
      }
      // The clock starts after the rows are committed and covers preparing the statement, all
      // updates and the commit.
      state.ResumeTiming();
      SQLite::Transaction transaction(db);
      SQLite::Statement update(db,
                               "UPDATE point SET trackId = ?, state = ?, latitude = ?, longitude = ?, altitude = ?, "
                               "timestamp = ?, horizontal_accuracy = ?, vertical_accuracy = ?, course = ?, "
                               "pace = ?, step_count = ?, step_length = ?, run_time = ?, idx = ? WHERE idx = ?");
      for (int64_t i = 0; i < kBatchPoints; ++i) {
        auto p = revisedAt(i);
        update.reset();
        update.bind(1, p.trackId());
        update.bind(2, p.state());
        update.bind(3, p.latitude());
        update.bind(4, p.longitude());
        update.bind(5, p.altitude());
        update.bind(6, p.timestamp());
        update.bind(7, p.horizontalAccuracy());
        update.bind(8, p.verticalAccuracy());
        update.bind(9, p.course());
        update.bind(10, p.pace());
        update.bind(11, p.stepCount());
        update.bind(12, p.stepLength());
        update.bind(13, p.runTime());
        // The index is bound twice: parameter 14 is the value written, parameter 15 the row
        // searched for. They are equal, so the row keeps its index.
        update.bind(14, p.index());
        update.bind(15, p.index());
        update.exec();
      }
      transaction.commit();
      // Stops the clock before the block closes the database, because closing the last connection
      // checkpoints the WAL.
      state.PauseTiming();
    }
    std::filesystem::remove_all(folder);
    // Every pause is matched by a resume before the iteration ends, since the framework expects a
    // running timer there.
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kBatchPoints);
}
BENCHMARK(BM_BareSqliteBatchUpdateOf10000Points)->Unit(benchmark::kMillisecond);

// Reading every point of the 4-hour run back, as the recovery and the detail
// encoder do.
void BM_ReadFourHoursOfPoints(benchmark::State& state) {
  std::string folder = freshFolder();
  openStore(folder);
  KVSportActivityStore store;
  // Fills the store before the timed loop, draining after each point as the live benchmark does.
  // The loop below then only reads.
  for (int64_t i = 0; i < kHours * kPointsPerHour; ++i) {
    auto point = pointAt(i);
    auto recovery = recoveryAt(i);
    store.insertDataItemRecoveryItem(&point, &recovery);
    platform::runUntilIdle();
  }
  size_t read = 0;
  for (auto _ : state) {
    // The handler writes to read through a reference, so read is declared outside the loop and
    // looked at only after runUntilIdle.
    store.fetchAllTrackRecordCompleteHandle([&](const auto& points, const auto&) { read = points.size(); });
    platform::runUntilIdle();
    benchmark::DoNotOptimize(read);
  }
  state.counters["points"] = static_cast<double>(read);
  // Counts the points that the last fetch returned, not the number inserted, so a short read shows
  // in the counters.
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(read));
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_ReadFourHoursOfPoints)->Unit(benchmark::kMillisecond);

}  // namespace
