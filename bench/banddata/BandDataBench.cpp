// A year of band minutes handed over as a synchronisation would: cut into
// upload sections, merged into day rows, every day analysed and saved, one
// transaction per batch. Next to it, a plain SQLite insert of the same bytes.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <SQLiteCpp/SQLiteCpp.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "banddata/DaySlices.h"
#include "banddata/KVBandDataModel.h"
#include "banddata/KVSectionalData.h"
#include "banddata/bandconfig/KVBandInfo.h"
#include "base/Calendar.h"
#include "ble/profile/BandRawData.h"
#include "foundation/KVUserInfo.h"
#include "platform/Console.h"
#include "platform/Files.h"
#include "platform/Preferences.h"

namespace {

constexpr int kDays = 365;
constexpr int kBlockMinutes = 1440;

// One day of minutes: a night, an awake day with walks and a run.
base::Bytes dayMinutes(int seed) {
  base::Bytes day(4320, 0);
  for (int m = 0; m < 1440; ++m) {
    uint8_t category = 0;
    uint8_t intensity = 30;
    uint8_t steps = 0;
    if (m < 420 || m >= 1380) {
      intensity = (m % 3 == 1 && (m / 60) % 2 == 0) ? 8 : 0;
    } else if ((m >= 480 && m < 510) || (m >= 720 + seed % 60 && m < 750 + seed % 60)) {
      category = 0x11;
      intensity = 60;
      steps = static_cast<uint8_t>(90 + (m + seed) % 30);
    } else if (m >= 1080 && m < 1100 && seed % 3 == 0) {
      category = 0x52;
      intensity = 120;
      steps = 160;
    }
    day[m * 3] = category;
    day[m * 3 + 1] = intensity;
    day[m * 3 + 2] = steps;
  }
  return day;
}

// The year as the band streams it: blocks of a day's length from 10:00, so
// every block crosses a midnight.
std::vector<BandRawData> backlog(base::Date first) {
  base::Bytes all;
  for (int d = 0; d <= kDays; ++d) {
    base::Bytes day = dayMinutes(d);
    all.insert(all.end(), day.begin(), day.end());
  }
  std::vector<BandRawData> blocks;
  for (int d = 0; d < kDays; ++d) {
    base::DateComponents c = base::Calendar::components(base::Calendar::dateByAddingDays(first, d));
    BandRawData block;
    block.setYear(c.year);
    block.setMonth(c.month);
    block.setDay(c.day);
    block.setHour(10);
    block.setMinite(0);
    block.setTotalLen(kBlockMinutes * kDays);
    block.setCurrentLen(kBlockMinutes);
    size_t offset = (static_cast<size_t>(d) * 1440 + 600) * 3;
    block.appendActivityData(base::Bytes(all.begin() + static_cast<std::ptrdiff_t>(offset),
                                         all.begin() + static_cast<std::ptrdiff_t>(offset + kBlockMinutes * 3)));
    blocks.push_back(std::move(block));
  }
  return blocks;
}

class TempRoot {
 public:
  TempRoot() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tarlin-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
    platform::Files::setRoot(path_);
    platform::Preferences::resetAll();
    platform::Preferences::standard().setObjectForKey("2001", "TARLIN_USERINFO_SAVE_STR");
    std::filesystem::create_directories(platform::Files::documentsDirectory() + "/2001/UserConfig");
    KVUserInfo::resetForTesting();
    KVUserInfo::defaultUserInfo()->updateUserId("2001");
    KVBandInfo::resetForTesting();
    KVBandInfo::defaultBandInfo()->updateDeviceIDCurrentMACIDCurrentUUID("BENCH", "A1B2C3D4E5F6", "");
    KVBandDataModel::resetForTesting();
    KVSectionalDataHandler::resetForTesting();
  }
  ~TempRoot() {
    KVBandDataModel::resetForTesting();
    KVSectionalDataHandler::resetForTesting();
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// What a synchronisation does with the blocks, batch by batch.
void storeAndAnalyse(const std::vector<BandRawData>& blocks, benchmark::State& state) {
  if (!KVSectionalDataHandler::generateSectionalDataWithBandRawDataArray(blocks).ok()) {
    state.SkipWithError("saving the sections failed");
    return;
  }
  std::map<std::string, KVBandDataModel> rows;
  for (const BandRawData& block : blocks) {
    auto slices = banddata::sliceBlockByDay(block);
    if (!slices.ok()) continue;
    for (const banddata::DaySlice& slice : slices.value()) {
      std::string key = banddata::dayText(slice.day);
      auto it = rows.find(key);
      if (it == rows.end()) {
        auto stored = KVBandDataModel::modelOfDate(slice.day);
        KVBandDataModel row = stored.ok() && stored.value() ? *stored.value() : KVBandDataModel(slice.day);
        if (!row.dataOfBand) row.dataOfBand = KVBandData();
        it = rows.emplace(key, std::move(row)).first;
      }
      std::span<const uint8_t> bytes(block.activityData().data() + slice.byteOffset, slice.byteCount());
      (void)it->second.dataOfBand->mergeDataFromToIsFromServer(bytes, slice.startMinute, slice.endMinute(), false);
      it->second.newDataEndIndex = std::max(it->second.newDataEndIndex, slice.endMinute());
    }
  }
  std::vector<KVBandDataModel> days;
  for (auto& [key, row] : rows) days.push_back(std::move(row));
  if (!KVBandDataModel::saveModels(days).ok()) {
    state.SkipWithError("saving the days failed");
    return;
  }
  for (KVBandDataModel& row : days) {
    row.source = KVBandDataModel::kSourceBand;
    if (row.process().ok()) row.hkUnsynced = true;
  }
  if (!KVBandDataModel::saveModels(days).ok()) state.SkipWithError("saving the summaries failed");
}

void BM_SynchronisedYear(benchmark::State& state) {
  base::Date first = base::Calendar::startOfDay(base::Date{1735689600});  // 2025-01-01
  std::vector<BandRawData> blocks = backlog(first);
  for (auto _ : state) {
    state.PauseTiming();
    {
      TempRoot root;
      platform::ConsoleCapture quiet = platform::Console::capture();
      state.ResumeTiming();
      storeAndAnalyse(blocks, state);
      state.PauseTiming();
    }
    state.ResumeTiming();
  }
  state.counters["days/s"] = benchmark::Counter(static_cast<double>(kDays) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SynchronisedYear)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PlainSqliteInsertOfTheSameBytes(benchmark::State& state) {
  std::vector<base::Bytes> days;
  for (int d = 0; d < kDays; ++d) days.push_back(dayMinutes(d));
  for (auto _ : state) {
    state.PauseTiming();
    {
      TempRoot root;
      std::string path = root.path() + "/plain.s3db";
      state.ResumeTiming();
      SQLite::Database db(path, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
      db.exec("CREATE TABLE days (date TEXT PRIMARY KEY, data BLOB)");
      SQLite::Transaction txn(db);
      SQLite::Statement insert(db, "INSERT INTO days VALUES (?, ?)");
      for (int d = 0; d < kDays; ++d) {
        insert.bind(1, std::to_string(d));
        insert.bind(2, days[d].data(), static_cast<int>(days[d].size()));
        insert.exec();
        insert.reset();
      }
      txn.commit();
      state.PauseTiming();
    }
    state.ResumeTiming();
  }
  state.counters["days/s"] = benchmark::Counter(static_cast<double>(kDays) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PlainSqliteInsertOfTheSameBytes)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
