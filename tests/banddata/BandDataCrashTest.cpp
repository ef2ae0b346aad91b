// A process killed anywhere in a synchronisation's storage step loses no
// minute the band was told had arrived: each minute is stored, or the band's
// last synchronisation date has not moved past it, so the band sends it again.

#include <SQLiteCpp/SQLiteCpp.h>
#include <spawn.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include "BandDataHome.h"
#include "CrashRun.h"
#include "banddata/DaySlices.h"
#include "banddata/KVBandDataModel.h"
#include "banddata/KVSectionalData.h"
#include "banddata/bandconfig/KVBandInfo.h"

extern char** environ;

namespace tarlin::test {
namespace {

using crash::KillPoint;

struct Crash {
  KillPoint point;
  int dayRow;        // for midDayBatch: the day row written at which it dies
  size_t sections;   // section rows that survive
  size_t days;       // day rows that survive
  int64_t dayState;  // their cloud mark
};

// Six blocks across midnights give twelve sections over seven days: the
// merged and analysed days, with their health marks, are one batch of seven
// rows.
const Crash kCrashes[] = {
    {KillPoint::afterSections, 0, 12, 0, 0},
    {KillPoint::midDayBatch, 1, 12, 0, 0},  // the first analysed day
    {KillPoint::midDayBatch, 4, 12, 0, 0},
    {KillPoint::midDayBatch, 7, 12, 0, 0},  // the last analysed day, before the commit
    {KillPoint::beforeAckMoves, 0, 12, 7, 1},
};

class BandDataCrashTest : public BandDataHome, public ::testing::WithParamInterface<Crash> {
 protected:
  void SetUp() override {
    BandDataHome::SetUp();
    signIn(crash::kUserId);
  }

  // Runs the storage step in a child on this home: its exit code, or minus
  // the signal that ended it.
  int runChild(KillPoint point, int dayRow = 0) {
    std::string rows = std::to_string(dayRow);
    std::vector<std::string> args = {BANDDATA_CRASH_CHILD, home(), crash::nameOf(point), rows};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, BANDDATA_CRASH_CHILD, nullptr, nullptr, argv.data(), environ) != 0) return -1000;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1001;
    return WIFSIGNALED(status) ? -WTERMSIG(status) : WEXITSTATUS(status);
  }

  // What the files hold now, read as a restarted app would.
  static void forgetHandles() {
    KVBandDataModel::resetForTesting();
    KVSectionalDataHandler::resetForTesting();
    KVBandInfo::resetForTesting();
  }

  std::optional<base::Date> acknowledged() { return KVBandInfo::defaultBandInfo()->lastSyncDate(); }

  // Every minute the band sent before the acknowledged date is in its day row,
  // byte for byte; answers how many were.
  int64_t expectMinutesUpToAcknowledged() {
    std::optional<base::Date> ack = acknowledged();
    int64_t present = 0;
    for (const BandRawData& block : crash::blocks()) {
      std::vector<banddata::DaySlice> slices = banddata::sliceBlockByDay(block).valueOr({});
      for (const banddata::DaySlice& slice : slices) {
        base::Date end = slice.day.dateByAddingTimeInterval(static_cast<double>(slice.endMinute() + 1) * 60);
        if (!ack || *ack < end) continue;  // still due from the band
        auto row = KVBandDataModel::modelOfDate(slice.day);
        if (!row.ok() || !row.value() || !row.value()->dataOfBand) {
          ADD_FAILURE() << "no minutes stored for " << banddata::dayText(slice.day);
          continue;
        }
        const base::Bytes& raw = row.value()->dataOfBand->raw();
        auto from = block.activityData().begin() + static_cast<std::ptrdiff_t>(slice.byteOffset);
        base::Bytes sent(from, from + static_cast<std::ptrdiff_t>(slice.byteCount()));
        base::Bytes kept(raw.begin() + slice.startMinute * 3, raw.begin() + (slice.endMinute() + 1) * 3);
        EXPECT_EQ(kept, sent) << banddata::dayText(slice.day);
        present += slice.minuteCount;
      }
    }
    return present;
  }
};

TEST_P(BandDataCrashTest, AKilledRunLosesNoAcknowledgedMinuteAndTheNextRunCompletesIt) {
  const Crash& c = GetParam();
  ASSERT_EQ(runChild(c.point, c.dayRow), -SIGKILL) << "the child never reached " << crash::nameOf(c.point);

  forgetHandles();
  {
    SQLite::Database db(databasePath(), SQLite::OPEN_READONLY);
    EXPECT_EQ(db.execAndGet("PRAGMA integrity_check").getString(), "ok");
  }
  EXPECT_FALSE(acknowledged()) << "the date moved before the minutes were stored";
  EXPECT_EQ(KVSectionalDataHandler::allSections().valueOr({}).size(), c.sections);
  std::vector<KVBandDataModel> days = KVBandDataModel::allModels().valueOr({});
  EXPECT_EQ(days.size(), c.days);
  for (const KVBandDataModel& day : days) EXPECT_EQ(day.state, c.dayState) << day.dateText();

  // The band sends the same minutes again; this time the run completes.
  ASSERT_EQ(runChild(KillPoint::none), 0);
  forgetHandles();
  ASSERT_TRUE(acknowledged());
  EXPECT_EQ(*acknowledged(), crash::acknowledgedDate());
  EXPECT_EQ(expectMinutesUpToAcknowledged(), int64_t{crash::kDays} * 1440);
}

INSTANTIATE_TEST_SUITE_P(KillPoints, BandDataCrashTest, ::testing::ValuesIn(kCrashes),
                         [](const ::testing::TestParamInfo<Crash>& info) {
                           std::string name = crash::nameOf(info.param.point);
                           if (info.param.dayRow > 0) name += "-at-row-" + std::to_string(info.param.dayRow);
                           for (char& ch : name) ch = ch == '-' ? '_' : ch;
                           return name;
                         });

}  // namespace
}  // namespace tarlin::test
