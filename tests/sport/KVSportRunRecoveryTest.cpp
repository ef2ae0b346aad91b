// A run survives its process being killed: a child process records points
// through the live store and is killed at several moments; the store it
// leaves behind is reopened and checked.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <SQLiteCpp/SQLiteCpp.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "DisabledTestChild.h"
#include "platform/Dispatch.h"
#include "sport/KVSportActivityStore.h"
#include "sport/KVSportModel.h"
#include "sport/KVSportPersistenceStack.h"
#include "support/TestSupport.h"

namespace {

constexpr const char* kFolderVariable = "TARLIN_RUN_WRITER_FOLDER";
constexpr int kReportFd = 3;
constexpr int64_t kTrackId = 1772409600;

// The algorithm's statistics after point i: 2.5 m and 1.001 s a point, a
// kilometre split every 400 points.
TrackStatistics statisticsAt(int64_t i) {
  TrackStatistics s{};
  s.mTotalTime = static_cast<uint64_t>(i) * 1001;
  s.mTotalDistance = static_cast<float>(i) * 2.5f;
  s.mTotalStep = static_cast<int32_t>(i * 3);
  s.mTotalStepSpeed = 2.5f;
  s.mCurGloIndex = static_cast<int32_t>(i);
  s.mCurTimestamp = static_cast<uint64_t>(kTrackId) * 1000 + s.mTotalTime;
  s.mLastKilometerNum = static_cast<int32_t>(i / 400);
  s.mMaxKilometer = s.mLastKilometerNum + 1;
  auto n = static_cast<size_t>(s.mMaxKilometer);
  s.mKilometerSpeeds = static_cast<float*>(std::calloc(n, sizeof(float)));
  s.mKilometerPaces = static_cast<float*>(std::calloc(n, sizeof(float)));
  s.mKilometerTimestamps = static_cast<uint64_t*>(std::calloc(n, sizeof(uint64_t)));
  for (size_t k = 0; k < n; ++k) {
    s.mKilometerSpeeds[k] = 2.5f + static_cast<float>(k);
    s.mKilometerPaces[k] = 0.4f;
    s.mKilometerTimestamps[k] = (static_cast<uint64_t>(kTrackId) + 400 * k) * 1000;
  }
  return s;
}

KVSportActivityDataItem pointAt(int64_t i) {
  KVSportActivityDataItem item;
  item.setTrackId(kTrackId);
  item.setIndex(i);
  item.setState(1);
  item.setLatitude(-33.9 + static_cast<double>(i) * 1e-5);
  item.setLongitude(151.2);
  item.setAltitude(-2);
  item.setTimestamp(static_cast<double>(kTrackId) + static_cast<double>(i) * 1.001);
  item.setStepCount(static_cast<int32_t>(i * 3));
  return item;
}

void openStore(const std::string& folder) {
  KVSportPersistenceStack::sharedInstance()->setupStoreDirectoryURLFileNameModelURL(folder, KVSportModel::kName,
                                                                                    KVSportModel::bundleModelURL());
}

// Runs only in the child the recovery test starts: records points until it
// is killed, reporting each index on descriptor 3 once its save has reached
// the file.
TEST(RunRecoveryChild, DISABLED_WritesPointsUntilKilled) {
  const char* folder = std::getenv(kFolderVariable);
  ASSERT_NE(folder, nullptr);
  openStore(folder);
  KVSportActivityStore store;
  store.clearActivityRecord();
  platform::runUntilIdle();
  for (int64_t i = 0;; ++i) {
    TrackStatistics statistics = statisticsAt(i);
    auto recovery = KVSportActivityRecoveryItem::initWithTrackStatistics(statistics);
    KVSportActivityRecoveryItem::freeTrackStatistics(statistics);
    recovery.trackId = kTrackId;
    recovery.begainSensorStep = 17;
    recovery.begainDeviceStep = 4000;
    auto point = pointAt(i);
    store.insertDataItemRecoveryItem(&point, &recovery);
    platform::runUntilIdle();
    std::string line = std::to_string(i) + "\n";
    if (::write(kReportFd, line.data(), line.size()) != static_cast<ssize_t>(line.size())) return;
  }
}

class RunRecoveryTest : public tarlin::test::TempHome {
 protected:
  // Starts the child on `folder`, kills it once it has reported `reports`
  // points and answers the highest index it reported.
  int64_t recordAndKill(const std::string& folder, int reports) {
    DisabledTestChild started =
        spawnDisabledTest("RunRecoveryChild.DISABLED_WritesPointsUntilKilled", kFolderVariable, folder, kReportFd);
    EXPECT_NE(started.pid, 0) << "the child did not start";
    const pid_t child = started.pid;
    const int reportRead = started.reports;

    int64_t last = -1;
    std::string pending;
    char buffer[256];
    int seen = 0;
    while (seen < reports) {
      ssize_t got = ::read(reportRead, buffer, sizeof(buffer));
      if (got <= 0) break;  // the child ended on its own: the checks below fail
      pending.append(buffer, static_cast<size_t>(got));
      size_t newline;
      // One read may bring several reports: those past the count asked for are
      // points the child wrote after the instant the kill stands for.
      while (seen < reports && (newline = pending.find('\n')) != std::string::npos) {
        last = std::stoll(pending.substr(0, newline));
        pending.erase(0, newline + 1);
        ++seen;
      }
    }
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(reportRead);
    EXPECT_TRUE(WIFSIGNALED(status)) << "the child ended before it was killed";
    return last;
  }
};

TEST_F(RunRecoveryTest, AKilledRunLeavesPointsAndRecoveryRowThatAgree) {
  for (int reports : {1, 3, 40, 450}) {
    SCOPED_TRACE("killed after " + std::to_string(reports) + " reported points");
    std::string folder = home() + "/run" + std::to_string(reports);
    std::filesystem::create_directories(folder);
    int64_t reported = recordAndKill(folder, reports);
    ASSERT_EQ(reported, reports - 1);

    {
      SQLite::Database db(folder + "/KVSportModel", SQLite::OPEN_READONLY);
      EXPECT_EQ(db.execAndGet("PRAGMA integrity_check").getString(), "ok");
    }
    openStore(folder);
    KVSportActivityStore store;
    std::vector<KVSportActivityDataItem> points;
    store.fetchAllTrackRecordCompleteHandle([&](const auto& found, const auto& error) {
      EXPECT_FALSE(error.has_value());
      points = found;
    });
    platform::runUntilIdle();
    // Every reported point survived; a point written after the last report
    // may have too, and nothing is missing in between.
    ASSERT_GE(static_cast<int64_t>(points.size()), reported + 1);
    for (size_t i = 0; i < points.size(); ++i) ASSERT_EQ(points[i].index(), static_cast<int64_t>(i));
    int64_t last = points.back().index();
    EXPECT_EQ(points.back().latitude(), pointAt(last).latitude());
    EXPECT_EQ(points.back().altitude(), -2);

    auto recovery = store.activityRecoveryItem();
    ASSERT_TRUE(recovery.has_value());
    EXPECT_EQ(recovery->trackId, kTrackId);
    EXPECT_EQ(recovery->begainDeviceStep, 4000);
    EXPECT_EQ(recovery->begainSensorStep, 17);
    EXPECT_EQ(recovery->mCurGloIndex, last) << "the recovery row belongs to the last stored point";

    TrackStatistics expected = statisticsAt(last);
    TrackStatistics rebuilt = recovery->structureBytrackStatistics();
    EXPECT_EQ(rebuilt.mTotalTime, expected.mTotalTime / 1000 * 1000);
    EXPECT_EQ(rebuilt.mTotalDistance, expected.mTotalDistance);
    EXPECT_EQ(rebuilt.mTotalStep, expected.mTotalStep);
    EXPECT_FLOAT_EQ(rebuilt.mTotalStepSpeed, expected.mTotalStepSpeed);
    EXPECT_EQ(rebuilt.mCurTimestamp, expected.mCurTimestamp);
    ASSERT_EQ(rebuilt.mLastKilometerNum, expected.mLastKilometerNum);
    for (int32_t k = 0; k <= expected.mLastKilometerNum; ++k) {
      EXPECT_EQ(rebuilt.mKilometerSpeeds[k], expected.mKilometerSpeeds[k]);
      EXPECT_EQ(rebuilt.mKilometerTimestamps[k], expected.mKilometerTimestamps[k]);
    }
    KVSportActivityRecoveryItem::freeTrackStatistics(rebuilt);
    KVSportActivityRecoveryItem::freeTrackStatistics(expected);
  }
}

}  // namespace
