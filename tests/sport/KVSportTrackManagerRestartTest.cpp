// A run whose process is killed goes on after the restart: a child process
// records a run through the recorder and is killed in the middle of it; a new
// recorder continues the run from what the child left in the run store.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "DisabledTestChild.h"
#include "TrackManagerFixture.h"
#include "sport/KVSportActivityStore.h"
#include "sport/KVSportKiloInfoHandle.h"
#include "sport/StringKVSport.h"

namespace {

constexpr const char* kFolderVariable = "TARLIN_RECORDER_FOLDER";
constexpr int kReportFd = 3;
constexpr int kSecondsBeforeKill = 420;

using sporttest::TrackManagerTest;

// Runs only in the child: records 420 s of a run, reports the recorder's
// state on descriptor 3 once every write has reached the store, and is killed.
TEST_F(TrackManagerTest, DISABLED_RecordsUntilKilled) {
  const char* folder = std::getenv(kFolderVariable);
  ASSERT_NE(folder, nullptr);
  openStore(folder);
  playRun();
  recorder = makeRecorder();
  recorder->start();
  runSeconds(kSecondsBeforeKill);
  settle();
  const KVSportActivityRecoveryItem stats = recorder->algorithmHandle().getRecoveryItem();
  std::ostringstream report;
  report << recorder->summaryItem().trackId << " " << recorder->summaryItem().dis << " "
         << recorder->algorithmHandle().index() << " " << stats.begainSensorStep << " "
         << recorder->algorithmHandle().kiloPaceString() << "\n";
  const std::string line = report.str();
  ASSERT_EQ(::write(kReportFd, line.data(), line.size()), static_cast<ssize_t>(line.size()));
  ::raise(SIGKILL);
}

class TrackManagerRestartTest : public TrackManagerTest {
 protected:
  // Runs the child on `folder` and answers its report.
  std::string recordAndKill(const std::string& folder) {
    DisabledTestChild started =
        spawnDisabledTest("TrackManagerTest.DISABLED_RecordsUntilKilled", kFolderVariable, folder, kReportFd);
    EXPECT_NE(started.pid, 0) << "the child did not start";
    const pid_t child = started.pid;
    const int reportRead = started.reports;
    std::string report;
    char buffer[512];
    ssize_t got = 0;
    while ((got = ::read(reportRead, buffer, sizeof buffer)) > 0) report.append(buffer, static_cast<size_t>(got));
    ::close(reportRead);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the child was not killed mid-run";
    return report;
  }
};

TEST_F(TrackManagerRestartTest, AKilledRunGoesOnWithItsPointsStatisticsSplitsAndBaselines) {
  const std::string folder = home() + "/killed";
  std::filesystem::create_directories(folder);
  std::istringstream report(recordAndKill(folder));
  int64_t trackId = 0, dis = 0, nextIndex = 0, sensorBaseline = 0;
  std::string kiloPace;
  report >> trackId >> dis >> nextIndex >> sensorBaseline >> kiloPace;
  ASSERT_GT(dis, 1000) << "the child reported nothing";
  ASSERT_FALSE(kiloPace.empty());

  // The restarted process: the same user's store, a little later.
  openStore(folder);
  tarlin::test::virtualClock().setNow(base::Date{static_cast<double>(trackId) + kSecondsBeforeKill + 30});
  std::vector<KVSportActivityDataItem> stored;
  KVSportActivityStore().fetchAllTrackRecordCompleteHandle(
      [&](const std::vector<KVSportActivityDataItem>& found, const std::optional<base::Error>&) { stored = found; });
  settle();
  ASSERT_EQ(static_cast<int64_t>(stored.size()), nextIndex);
  const KVSportActivityDataItem last = stored.back();

  platform::location::Route route;
  route.start = {last.latitude(), last.longitude()};
  route.legs = {{platform::location::RouteLeg::Kind::Move, 600, 3, 0}};
  location->playRoute(route);
  motion->walk(tarlin::test::virtualClock().now(), 600, 2.8);
  recorder = makeRecorder();
  ASSERT_TRUE(recorder->shouldRecovery());
  EXPECT_EQ(recorder->recoveryItem()->begainSensorStep, sensorBaseline);
  ASSERT_TRUE(recorder->recoveryFromLastRecord());
  settle();
  EXPECT_EQ(log->calls(), (std::vector<std::string>{"state 4", "recovered " + std::to_string(nextIndex), "state 0"}));
  EXPECT_EQ(recorder->summaryItem().trackId, trackId);
  // The recovery row holds the statistics of the last stored point, a few
  // metres past the child's last timer tick.
  EXPECT_GE(recorder->summaryItem().dis, dis);
  EXPECT_LT(recorder->summaryItem().dis, dis + 15);
  EXPECT_EQ(recorder->algorithmHandle().begainSensorStep(), sensorBaseline);
  EXPECT_EQ(recorder->algorithmHandle().kiloPaceString(), kiloPace);
  EXPECT_EQ(recorder->runTime(), recorder->recoveryItem()->mTotalTime);

  runSeconds(300);
  EXPECT_GT(recorder->summaryItem().dis, dis + 600);
  EXPECT_EQ(log->count("km 2"), 1);
  recorder->stop();
  settle();
  ASSERT_EQ(log->last(), "state 3");
  const KVSportRunDetailItem& detail = *recorder->detailItem();
  // The first kilometre from before the kill, then the second and the one
  // closed at stop.
  EXPECT_EQ(detail.kilo_pace->rfind(kiloPace, 0), 0u);
  EXPECT_EQ(kvSport_ComponentsSeparatedBySemicolon(*detail.kilo_pace)->size(), 3u);
  const size_t points = kvSport_ComponentsSeparatedBySemicolon(*detail.flag)->size();
  EXPECT_GT(points, stored.size() + 80);
}

}  // namespace
