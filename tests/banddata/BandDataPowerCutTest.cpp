// Power lost at any write of a synchronisation: what the files hold after a
// restart is what was synced before the cut, every write not yet synced gone.
// No minute the band was told had arrived may be missing then, and the next
// synchronisation must complete.
//
// The synchronisation runs once through a file layer that records every
// write, truncation and sync of the database and its log. A cut before write
// k leaves, of each file, its content at its last sync before k (so does one
// at the acknowledgement, before the write after it): cuts with no
// sync between them leave the same files, so every write's cut is checked by
// restarting once from each such set of files (and from each side of the
// acknowledgement). What other connections sync reaches the disk late, after
// the acknowledgement, so only what the synchronisation itself made durable
// stands behind it.

#include <gtest/gtest.h>

#include <SQLiteCpp/SQLiteCpp.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "BandBlocks.h"
#include "BandCloudHome.h"
#include "SyncSpyVfs.h"
#include "banddata/KVBandDataModel.h"
#include "banddata/KVSectionalData.h"
#include "banddata/bandconfig/KVBandInfo.h"
#include "banddata/health/KVAppleHealth.h"
#include "banddata/pipeline/BandRawDataPipeline.h"
#include "base/Calendar.h"
#include "foundation/KVAppCommonInfo.h"
#include "foundation/KVBaseModel.h"
#include "platform/Dispatch.h"
#include "platform/Files.h"

namespace tarlin::test {
namespace {

namespace fs = std::filesystem;
using Event = SyncSpyVfs::Event;

// The backlog: a year of whole days before the test's today, each minute
// distinct.
constexpr int kBacklogDays = 365;

base::Bytes dayMinutes(int day) {
  base::Bytes minutes;
  for (int m = 0; m < 1440; ++m) {
    minutes.push_back(0x11);
    minutes.push_back(static_cast<uint8_t>((day * 7 + m) % 40));
    minutes.push_back(static_cast<uint8_t>((day * 13 + m) % 251));
  }
  return minutes;
}

std::string dayText(int daysBeforeToday) {
  base::Date today = base::Calendar::parse("2026-03-02", "yyyy-MM-dd").value();
  return base::Calendar::format(base::Calendar::dateByAddingDays(today, -daysBeforeToday), "yyyy-MM-dd");
}

// The files of a restart: full name -> content (a file absent is not there).
using Files = std::map<std::string, std::string>;

// Applies one recorded write or truncation to a file's content.
void apply(std::string& content, const Event& event) {
  if (event.kind == Event::Kind::truncate) {
    content.resize(static_cast<size_t>(event.offset));
    return;
  }
  const size_t end = static_cast<size_t>(event.offset) + event.bytes.size();
  if (content.size() < end) content.resize(end, '\0');
  content.replace(static_cast<size_t>(event.offset), event.bytes.size(), event.bytes);
}

struct Cut {
  size_t firstWrite = 0;  // the first write whose cut leaves these files
  size_t writes = 0;      // how many writes' cuts leave them (0: the acknowledgement's)
  bool acknowledged = false;
  Files files;
};

// The distinct restarts of the cuts at every write and at the
// acknowledgement, in order.
std::vector<Cut> cutsOf(const Files& start, const std::vector<Event>& events) {
  Files durable = start;
  std::map<std::string, std::vector<const Event*>> unsynced;
  std::vector<Cut> cuts;
  bool acknowledged = false;
  bool changed = true;  // since the last cut was taken
  size_t writes = 0;
  for (const Event& event : events) {
    switch (event.kind) {
      case Event::Kind::mark:
        // A cut the moment the minutes are acknowledged, too.
        if (event.bytes == "acknowledged" && !acknowledged) {
          acknowledged = true;
          cuts.push_back({writes, 0, true, durable});
          changed = false;
        }
        break;
      case Event::Kind::write:
        if (changed) {
          cuts.push_back({writes, 0, acknowledged, durable});
          changed = false;
        }
        ++cuts.back().writes;
        ++writes;
        unsynced[event.file].push_back(&event);
        break;
      case Event::Kind::truncate:
        unsynced[event.file].push_back(&event);
        break;
      case Event::Kind::sync:
        for (const Event* pending : unsynced[event.file]) apply(durable[event.file], *pending);
        unsynced.erase(event.file);
        changed = true;
        break;
      case Event::Kind::remove:
        durable.erase(event.file);
        unsynced.erase(event.file);
        changed = true;
        break;
    }
  }
  return cuts;
}

std::optional<std::string> readFile(const std::string& path) {
  if (!fs::exists(path)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class BandDataPowerCutTest : public BandCloudHome {
 protected:
  void SetUp() override {
    BandCloudHome::SetUp();
    KVBandInfo::defaultBandInfo()->updateDeviceIDCurrentMACIDCurrentUUID("band-77", "AABBCCDDEEFF", "uuid-1");
    KVAppCommonInfo::defaultAppCommonInfo()->updateFetchAllBandData(true);
    ASSERT_TRUE(KVAppCommonInfo::defaultAppCommonInfo()->saveToFile());
    healthWriter = KVAppleHealth::create([this] { return health; });
  }

  // The storage step on the band queue, as the controller runs it; `answered`
  // runs there with its answer, before anything else the queue does.
  bool deal(const std::vector<BandRawData>& blocks, const std::function<void(bool)>& answered = nullptr) {
    auto queue = platform::DispatchQueue::create("queue.band");
    BandRawDataPipeline pipeline(
        BandPipelineContext{[] { return true; }, [] { return std::optional<base::Date>(); }, [] { return "band-77"; }},
        healthWriter, std::make_shared<KVQQHealthPlaceholder>());
    bool stored = false;
    queue->async([&] {
      stored = pipeline.dealRawDataArray(blocks);
      if (answered) answered(stored);
    });
    platform::runUntilIdle();
    queue->sync([] {});
    platform::runUntilIdle();
    return stored;
  }

  // A restarted application: every handle and store read again.
  static void restart() {
    KVBandDataModel::resetForTesting();
    KVSectionalDataHandler::resetForTesting();
    KVBaseModel::resetForTesting();
    KVBandInfo::resetForTesting();
    KVAppCommonInfo::resetForTesting();
  }

  std::vector<std::string> databaseFiles() const {
    return {databasePath(), databasePath() + "-wal", databasePath() + "-journal"};
  }

  // Every minute of day `day` (days before today) is stored as sent.
  static void expectDay(int day) {
    auto row = KVBandDataModel::modelOfDate(BandDataHome::day(dayText(day)));
    ASSERT_TRUE(row.ok()) << row.error().toString();
    ASSERT_TRUE(row.value() && row.value()->dataOfBand) << "no minutes stored for " << dayText(day);
    EXPECT_EQ(row.value()->dataOfBand->raw(), dayMinutes(day)) << dayText(day);
  }

  std::shared_ptr<KVAppleHealth> healthWriter;
};

TEST_F(BandDataPowerCutTest, ACutAtAnyWriteLosesNoAcknowledgedMinuteAndTheNextSynchronisationCompletes) {
  std::vector<BandRawData> backlog;
  for (int day = kBacklogDays; day >= 1; --day) backlog.push_back(bandBlock(dayText(day), 0, 0, dayMinutes(day)));
  const BandRawData today = bandBlock(dayText(0), 0, 0, minutesOf(dayMinutes(0), 0, 479));

  SyncSpyVfs spy;
  restart();  // the connections open through the spy from now on
  ASSERT_TRUE(KVBandDataModel::allModels().ok());
  platform::runUntilIdle();
  // The start: the files as they are, all of it on disk.
  Files start;
  for (const std::string& file : databaseFiles()) {
    if (auto content = readFile(file)) start[fs::weakly_canonical(file).string()] = *content;
  }
  const std::string folder = fs::path(databasePath()).parent_path().string();
  std::map<std::string, std::string> otherFiles;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const std::string name = entry.path().string();
    if (entry.is_regular_file() && name.find(databasePath()) != 0) otherFiles[name] = *readFile(name);
  }

  spy.startRecording(databasePath());
  // The slowest order: what other connections sync (the checkpoint's, the
  // head start's) reaches the disk only after the minutes were acknowledged.
  spy.holdOtherSyncsUntil("queue.band", "acknowledged");
  ASSERT_TRUE(deal(backlog, [&spy](bool stored) {
    if (stored) spy.mark("acknowledged");
  }));
  const std::vector<Event> events = spy.recorded();

  const std::vector<Cut> cuts = cutsOf(start, events);
  size_t writes = 0;
  for (const Cut& cut : cuts) writes += cut.writes;
  ASSERT_GT(writes, static_cast<size_t>(kBacklogDays)) << "the recording missed the run's writes";
  ASSERT_TRUE(std::any_of(cuts.begin(), cuts.end(), [](const Cut& c) { return c.acknowledged && c.writes > 0; }))
      << "writes after the acknowledgement: the checkpoint, the upload's marks";

  for (const Cut& cut : cuts) {
    SCOPED_TRACE(testing::Message() << "cut at writes " << cut.firstWrite << " to " << cut.firstWrite + cut.writes
                                    << " (not included) of " << writes << (cut.acknowledged ? ", acknowledged" : ""));
    restart();
    for (const std::string& file : databaseFiles()) fs::remove(file);
    fs::remove(databasePath() + "-shm");  // memory that a power cut does not keep
    for (const auto& [name, content] : cut.files) {
      std::ofstream(name, std::ios::binary | std::ios::trunc) << content;
    }
    for (const auto& [name, content] : otherFiles) std::ofstream(name, std::ios::binary | std::ios::trunc) << content;

    {
      SQLite::Database db(databasePath(), SQLite::OPEN_READONLY);
      EXPECT_EQ(db.execAndGet("PRAGMA integrity_check").getString(), "ok");
    }
    if (cut.acknowledged) {
      for (int day = kBacklogDays; day >= 1; --day) expectDay(day);
    }
    // The band sends what it still holds: the backlog unless acknowledged,
    // then today's minutes.
    std::vector<BandRawData> next;
    if (!cut.acknowledged) next = backlog;
    next.push_back(today);
    ASSERT_TRUE(deal(next)) << "the next synchronisation did not complete";
    restart();
    for (int day = kBacklogDays; day >= 1; --day) expectDay(day);
    auto stored = KVBandDataModel::modelOfDate(BandDataHome::day(dayText(0)));
    ASSERT_TRUE(stored.ok() && stored.value() && stored.value()->dataOfBand);
    const base::Bytes& raw = stored.value()->dataOfBand->raw();
    EXPECT_EQ(base::Bytes(raw.begin(), raw.begin() + 480 * 3), minutesOf(dayMinutes(0), 0, 479));
  }
  RecordProperty("writes", static_cast<int>(writes));
  RecordProperty("restarts", static_cast<int>(cuts.size()));
}

}  // namespace
}  // namespace tarlin::test
