#include "banddata/pipeline/BandRawDataPipeline.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <utility>

#include "banddata/BandDataProcess.h"
#include "banddata/DaySlices.h"
#include "banddata/KVBandDataModel.h"
#include "banddata/KVSectionalData.h"
#include "banddata/MinuteSample.h"
#include "banddata/bandconfig/KVBandInfo.h"
#include "banddata/bandconfig/KVBindPeripheralList.h"
#include "banddata/detail/BandDatabase.h"
#include "banddata/detail/MergeTarget.h"
#include "banddata/health/KVAppleHealth.h"
#include "banddata/network/BandNetworkTask.h"
#include "base/Calendar.h"
#include "base/Format.h"
#include "ble/profile/BandRawData.h"
#include "cloud/account/KVAccountSDK.h"
#include "foundation/KVAppCommonInfo.h"
#include "foundation/KVLogger.h"
#include "foundation/KVUserInfo.h"
#include "foundation/NSStringHex.h"
#include "platform/Clock.h"
#include "platform/Dispatch.h"
#include "platform/Sync.h"

namespace {

bool saveRow(const KVBandDataModel& row) {
  base::Status saved = row.save();
  if (!saved.ok()) KVERR(base::stringWithFormat("cannot save the day %@: %@", row.dateText(), saved.error()));
  return saved.ok();
}

std::vector<KVBandDataModel> rowsOr(base::Result<std::vector<KVBandDataModel>> rows, const char* what) {
  if (rows.ok()) return std::move(rows.value());
  KVERR(base::stringWithFormat("cannot list the %s days: %@", what, rows.error()));
  return {};
}

// Once a run's rows are synced, the pages it put in the log are copied into
// the file on the pool, beside the upload and its marks, rather than inside
// its commits. The marks' pages stay in the log for the next run's copy:
// waiting for them would put the whole copy and its syncs after the upload.
void checkpointBandTables() {
  base::Result<std::shared_ptr<banddata::detail::BandDatabase>> db = banddata::detail::bandTables().current();
  if (db.ok()) db.value()->checkpointSoon();
}

base::Status syncBandTables(const std::string& what) {
  base::Result<std::shared_ptr<banddata::detail::BandDatabase>> db = banddata::detail::bandTables().current();
  if (!db.ok()) return db.error();
  return db.value()->syncLog(what);
}

void syncBandTablesAhead() {
  base::Result<std::shared_ptr<banddata::detail::BandDatabase>> db = banddata::detail::bandTables().current();
  if (db.ok()) db.value()->syncLogAhead();
}

// Stores the sections of `blocks` (none for nothing) on the global pool and
// starts syncing them; wait() answers how it went. Waits in its destructor
// too: the blocks outlive the work.
class SectionsBeside {
 public:
  explicit SectionsBeside(const std::vector<BandRawData>* blocks) {
    if (blocks == nullptr) {
      state_->done.set();
      return;
    }
    platform::globalAsync([state = state_, blocks] {
      banddata::DayTextMemo dayTexts;
      state->status = KVSectionalDataHandler::generateSectionalDataWithBandRawDataArray(*blocks);
      // The disk takes them while the days are analysed.
      if (state->status.ok()) syncBandTablesAhead();
      state->done.set();
    });
  }
  SectionsBeside(const SectionsBeside&) = delete;
  SectionsBeside& operator=(const SectionsBeside&) = delete;
  ~SectionsBeside() { state_->done.wait(); }

  base::Status wait() {
    state_->done.wait();
    return state_->status;
  }

 private:
  struct State {
    base::Status status;  // written before done is set
    platform::Event done;
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

int32_t clampToInt32(double value) {
  if (!std::isfinite(value)) return 0;
  value = std::trunc(value);
  value = std::clamp(value, static_cast<double>(std::numeric_limits<int32_t>::min()),
                     static_cast<double>(std::numeric_limits<int32_t>::max()));
  return static_cast<int32_t>(value);
}

// The answers of one day's health writes, each slot settled once. Slots are
// made on one thread, up to the number reserved first; the answers come from
// the pool without a lock each.
class HealthBatch {
 public:
  // Before the first slot.
  void reserve(size_t slots) { state_->settled = std::make_unique<std::atomic<uint8_t>[]>(slots); }

  KVAppleHealth::Written slot() {
    size_t index = state_->made++;
    state_->open.fetch_add(1, std::memory_order_relaxed);
    return [state = state_, index](bool settled) {
      state->settled[index].store(settled ? kSettled : kRefused, std::memory_order_release);
      if (state->open.fetch_sub(1, std::memory_order_acq_rel) == 1) state->done.set();
    };
  }
  // A slot settled from the start: the writer answers a write of nothing
  // with success, without the store and whatever the permissions.
  void settledSlot() { state_->settled[state_->made++].store(kSettled, std::memory_order_relaxed); }
  // Waits for every slot; a slot still open when time runs out counts as not settled.
  std::vector<bool> wait(double limit) {
    // Drops the batch's own hold: only now can the count reach 0 for good.
    if (state_->open.fetch_sub(1, std::memory_order_acq_rel) == 1) state_->done.set();
    if (!state_->done.waitFor(limit)) KVERR("the health store did not answer every write in time");
    std::vector<bool> settled(state_->made);
    for (size_t i = 0; i < state_->made; ++i) {
      settled[i] = state_->settled[i].load(std::memory_order_acquire) == kSettled;
    }
    return settled;
  }

 private:
  static constexpr uint8_t kSettled = 1;
  static constexpr uint8_t kRefused = 2;
  struct State {
    std::unique_ptr<std::atomic<uint8_t>[]> settled;  // 0 until answered
    size_t made = 0;                                  // the slots made, on the batch's thread
    std::atomic<size_t> open{1};                      // the slots still to answer, plus the batch's hold until wait()
    platform::Event done;
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace

KVQQHealthPoster::~KVQQHealthPoster() = default;

bool KVQQHealthPlaceholder::postQQStepsWithTimeDistanceStepsDurationCaloriesAchieveTargetCompeletion(
    int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, std::function<void(bool)>) {
  return true;
}

BandPipelineContext BandPipelineContext::standard() {
  return BandPipelineContext{
      [] { return KVAccountSDK::isLogin() && !KVUserInfo::defaultUserInfo()->getUserId().empty(); },
      []() -> std::optional<base::Date> {
        std::optional<KVBindPeripheralRecord> band =
            KVBindPeripheralList::defaultPeripheralList()->bandPeriphralRecord();
        return band ? band->dateLastSyncDate() : std::nullopt;
      },
      [] { return KVBandInfo::defaultBandInfo()->currentPeripheralDeviceID(); },
  };
}

BandRawDataPipeline::BandRawDataPipeline(BandPipelineContext context, std::shared_ptr<KVAppleHealth> health,
                                         std::shared_ptr<KVQQHealthPoster> qqHealth, BandPipelineSource source)
    : context_(std::move(context)), health_(std::move(health)), qqHealth_(std::move(qqHealth)), source_(source) {}

std::optional<base::Date> BandRawDataPipeline::getMinDateWithStartDate(base::Date date,
                                                                       std::optional<base::Date> startDate) {
  if (!startDate) return std::nullopt;
  return std::min(date, *startDate);
}

bool BandRawDataPipeline::dealRawDataArray(const std::vector<BandRawData>& blocks) {
  if (blocks.empty()) return true;
  banddata::DayTextMemo dayTexts;
  const bool phone = source_ == BandPipelineSource::phone;
  std::vector<KVBandDataModel> days = mergeBlocks(blocks);
  // Read before the sections are stored beside the analysis, which then has
  // nothing to wait for on the connection the sections hold.
  std::vector<KVBandDataModel> neighbours = storedNeighbours(days);
  base::Status sections;
  {
    // The sections carry the band's own bytes to the cloud; they are stored
    // (and committed before the days) while the days are analysed. When they
    // cannot be stored the days still keep the minutes, so the run goes on.
    SectionsBeside beside(phone ? nullptr : &blocks);
    analyseDays(days, neighbours);
    sections = beside.wait();
  }
  if (!sections.ok()) KVERR(base::stringWithFormat("sections not saved: %@", sections.error()));
  const size_t ofRun = days.size();
  // The phone's steps skip the health store and the partner post, and go to the cloud as they are.
  const bool signedIn = phone || context_.hasLogin();
  if (signedIn && !phone) {
    // A summary reads back rounded (calories to whole kilocalories, scores
    // to single precision); it is exported and stored so, and the rows then
    // stand in for their stored copies as they are.
    for (KVBandDataModel& row : days) {
      if (row.summaryOfBand) row.summaryOfBand = row.summaryOfBand->asStored();
    }
    exportToHealth(days);
  }
  // The run's days and the health marks in one transaction: nothing is
  // acknowledged before that commit, so a run that dies first loses only
  // minutes the band still holds and sends again (and writes to the health
  // store again the samples it wrote). Unsaved, a new day would keep state 0
  // and never be uploaded: the caller then keeps the band's date.
  base::Status saved = KVBandDataModel::saveModels(days);
  if (!saved.ok()) KVERR(base::stringWithFormat("analysed days not saved: %@", saved.error()));
  // The caller acknowledges the minutes on a true answer: the commits above
  // must first be on disk, not only in the log's pages in memory.
  base::Status durable = syncBandTables("storing a synchronisation");
  if (!durable.ok()) KVERR(base::stringWithFormat("stored minutes not synced: %@", durable.error()));
  const bool stored = sections.ok() && saved.ok() && durable.ok();
  if (durable.ok()) checkpointBandTables();
  if (!signedIn) {
    KVLOG("just has been logouted.");
    return stored;
  }
  // The days of this run, as stored, stand in for their stored copies in the
  // steps below.
  KVBandDataModel::HeldRows held;
  if (saved.ok()) {
    for (size_t i = 0; i < ofRun; ++i) {
      KVBandDataModel& row = days[i];
      if (phone && row.summaryOfBand) row.summaryOfBand = row.summaryOfBand->asStored();
      held.emplace(row.dateText(), &row);
    }
  }
  if (!phone) postQQHealth(held);
  syncWithCloud(held);
  return stored;
}

std::vector<KVBandDataModel> BandRawDataPipeline::mergeBlocks(const std::vector<BandRawData>& blocks) {
  // Only whole minutes the blocks really carry are read. The days they reach
  // that are stored are listed at once; the others start afresh without a
  // lookup each.
  std::vector<base::Result<std::vector<banddata::DaySlice>>> sliced;
  sliced.reserve(blocks.size());
  std::optional<base::Date> first;
  std::optional<base::Date> last;
  for (const BandRawData& block : blocks) {
    sliced.push_back(banddata::sliceBlockByDay(block));
    if (!sliced.back().ok()) continue;
    for (const banddata::DaySlice& slice : sliced.back().value()) {
      if (!first || slice.day < *first) first = slice.day;
      if (!last || *last < slice.day) last = slice.day;
    }
  }
  std::optional<std::set<std::string>> stored;  // nothing: each day is looked up
  if (first) {
    base::Result<std::vector<std::string>> listed = KVBandDataModel::storedDaysFromTo(*first, *last);
    if (listed.ok()) stored.emplace(listed.value().begin(), listed.value().end());
  }
  std::map<std::string, KVBandDataModel> byDay;
  // Each block's dump runs to kilobytes: put together without a format, in
  // buffers that keep their memory from one block to the next.
  const std::string dumpCaller = KVLogCallerMessage(__FILE__, __LINE__, __PRETTY_FUNCTION__, "");
  std::string dump;
  std::string line;
  for (size_t b = 0; b < blocks.size(); ++b) {
    const BandRawData& block = blocks[b];
    if (source_ == BandPipelineSource::band) {
      std::string description = block.description();
      dump.assign(dumpCaller);
      dump += "Dump raw:\n";
      dump += description;
      KVLogger::dbg(dump);
      std::string hex = NSStringHex::NSDataToByteTohex(block.activityData());
      line.assign("dealRawData:[");
      line += hex;
      line += ']';
      KVLogger::dbg(line);
    }
    const base::Result<std::vector<banddata::DaySlice>>& slices = sliced[b];
    if (!slices.ok()) {
      KVERR(base::stringWithFormat("block skipped: %@", slices.error()));
      continue;
    }
    const base::Bytes& bytes = block.activityData();
    for (const banddata::DaySlice& slice : slices.value()) {
      std::string key = banddata::dayText(slice.day);
      auto found = byDay.find(key);
      if (found == byDay.end() && stored && stored->count(key) == 0) {
        found = byDay.emplace(key, KVBandDataModel(slice.day)).first;
      } else if (found == byDay.end()) {
        base::Result<std::optional<KVBandDataModel>> read = KVBandDataModel::modelOfDate(slice.day);
        if (!read.ok()) {
          // Writing a new row over a day that could not be read would lose it.
          KVERR(base::stringWithFormat("cannot read the day %@: %@", key, read.error()));
        } else {
          found = byDay.emplace(key, read.value() ? *read.value() : KVBandDataModel(slice.day)).first;
        }
      }
      if (found == byDay.end()) continue;
      KVBandDataModel& row = found->second;
      KVBandData& minutes = banddata::detail::minutesToMergeInto(row);
      base::Status merged = minutes.mergeDataFromToIsFromServer(
          std::span<const uint8_t>(bytes.data() + slice.byteOffset, slice.byteCount()), slice.startMinute,
          slice.endMinute(), false);
      if (!merged.ok()) KVERR(base::stringWithFormat("minutes of %@ not merged: %@", key, merged.error()));
      if (slice.endMinute() > row.newDataEndIndex) row.newDataEndIndex = slice.endMinute();
    }
  }
  std::vector<KVBandDataModel> days;
  for (auto& [key, row] : byDay) days.push_back(std::move(row));
  return days;
}

std::vector<KVBandDataModel> BandRawDataPipeline::storedNeighbours(const std::vector<KVBandDataModel>& days) {
  std::set<std::string> ofRun;
  for (const KVBandDataModel& row : days) ofRun.insert(row.dateText());
  std::set<std::string> asked;
  std::vector<KVBandDataModel> stored;
  for (const KVBandDataModel& row : days) {
    // process() looks at no neighbour of a day without whole minutes.
    if (!row.dataOfBand || !row.dataOfBand->isWholeDay()) continue;
    for (int step : {-1, 1}) {
      base::Date day = base::Calendar::dateByAddingDays(row.date, step);
      std::string key = banddata::dayText(day);
      if (ofRun.count(key) != 0 || !asked.insert(key).second) continue;
      // A day that cannot be read now is left to process(), which reads it
      // again and reports the error.
      base::Result<std::optional<KVBandDataModel>> read = KVBandDataModel::modelOfDate(day);
      if (read.ok() && read.value()) stored.push_back(std::move(*read.value()));
    }
  }
  return stored;
}

void BandRawDataPipeline::analyseDays(std::vector<KVBandDataModel>& days,
                                      const std::vector<KVBandDataModel>& neighbours) {
  std::stable_sort(days.begin(), days.end(),
                   [](const KVBandDataModel& a, const KVBandDataModel& b) { return a.date < b.date; });
  std::string deviceId = context_.boundBandDeviceId();
  // The days of this run are their own neighbours, as just merged; the
  // stored days beside them as read before.
  KVBandDataModel::HeldRows held;
  for (const KVBandDataModel& row : days) held.emplace(row.dateText(), &row);
  for (const KVBandDataModel& row : neighbours) held.emplace(row.dateText(), &row);
  banddata::ProfileSaveBatch profileSave;
  for (KVBandDataModel& row : days) {
    row.source = source_ == BandPipelineSource::phone ? KVBandDataModel::kSourcePhone : KVBandDataModel::kSourceBand;
    row.deviceid = deviceId;
    base::Status processed = row.process(held);
    if (!processed.ok()) KVERR(base::stringWithFormat("day %@ not analysed: %@", row.dateText(), processed.error()));
    row.hkUnsynced = true;
  }
}

void BandRawDataPipeline::exportToHealth(std::vector<KVBandDataModel>& days) {
  base::Date now = platform::Clock::current().now();
  base::Date today = base::Calendar::startOfDay(now);
  base::DateComponents parts = base::Calendar::components(now);
  int64_t nowMinute = parts.hour * 60 + parts.minute;
  // Every day of the run is due (just analysed); stored days still due are
  // read besides them, and all go out earliest first.
  {
    KVBandDataModel::HeldRows ofRun;
    for (const KVBandDataModel& row : days) ofRun.emplace(row.dateText(), &row);
    std::vector<KVBandDataModel> earlier = rowsOr(KVBandDataModel::hkUnsynchronizedModelsBesides(ofRun), "health");
    days.reserve(days.size() + earlier.size());
    for (KVBandDataModel& row : earlier) days.push_back(std::move(row));
  }
  std::vector<KVBandDataModel*> rows;
  rows.reserve(days.size());
  for (KVBandDataModel& row : days) rows.push_back(&row);
  std::stable_sort(rows.begin(), rows.end(),
                   [](const KVBandDataModel* a, const KVBandDataModel* b) { return a->date < b->date; });
  // Every day's writes go out first and each day then waits for its own
  // answers, up to the limit from when they were asked: a day no longer
  // waits for the store to answer the day before it.
  struct DayWrites {
    bool isToday = false;
    bool complete = true;
    HealthBatch batch;
    double deadline = 0;  // monotonic seconds
    std::vector<std::pair<size_t, size_t>> stepSlots;
    std::vector<size_t> sleepSlots;
    std::vector<bool> sleepAsked;
    std::vector<bool> stepAsked;
  };
  KVAppleHealth::Writes health = health_->writes();
  std::vector<DayWrites> writes(rows.size());
  for (size_t r = 0; r < rows.size(); ++r) {
    KVBandDataModel& row = *rows[r];
    DayWrites& day = writes[r];
    day.isToday = row.date == today;
    auto open = [&](int64_t end) { return day.isToday && end >= nowMinute; };
    auto at = [&](int64_t minute) { return row.date.dateByAddingTimeInterval(static_cast<double>(minute) * 60); };
    if (!row.summaryOfBand) continue;
    const KVBandSummary& summary = *row.summaryOfBand;
    day.stepSlots.resize(summary.stepStages.size());
    day.sleepSlots.resize(summary.sleepStages.size());
    day.sleepAsked.assign(summary.sleepStages.size(), false);
    day.stepAsked.assign(summary.stepStages.size(), false);
    day.batch.reserve(summary.sleepStages.size() + 2 * summary.stepStages.size());
    size_t slots = 0;
    for (size_t i = 0; i < summary.sleepStages.size(); ++i) {
      const KVSleepStage& stage = summary.sleepStages[i];
      if (open(stage.endTime)) {
        day.complete = false;
        continue;
      }
      if (stage.hkSynced) continue;
      day.sleepSlots[i] = slots++;
      day.sleepAsked[i] = true;
      health.saveSleepWithStartEnd(at(stage.startTime), at(stage.endTime), day.batch.slot());
    }
    for (size_t i = 0; i < summary.stepStages.size(); ++i) {
      const KVStepStage& stage = summary.stepStages[i];
      if (open(stage.endTime)) {
        day.complete = false;
        continue;
      }
      if (stage.hkSynced) continue;
      day.stepSlots[i] = {slots, slots + 1};
      slots += 2;
      day.stepAsked[i] = true;
      // Most hours of a night count no steps: such writes are skipped.
      if (stage.stepCount == 0) {
        day.batch.settledSlot();
      } else {
        health.saveStepCountWithStartEndStepCount(at(stage.startTime), at(stage.endTime), stage.stepCount,
                                                  day.batch.slot());
      }
      if (stage.calories == 0) {
        day.batch.settledSlot();
      } else {
        health.saveStepCalorieWithStartEndCalories(at(stage.startTime), at(stage.endTime), stage.calories,
                                                   day.batch.slot());
      }
    }
    day.deadline = platform::Clock::current().monotonicSeconds() + kHealthWaitLimit;
  }
  for (size_t r = 0; r < rows.size(); ++r) {
    KVBandDataModel& row = *rows[r];
    DayWrites& day = writes[r];
    if (row.summaryOfBand) {
      KVBandSummary& summary = *row.summaryOfBand;
      double left = std::max(0.0, day.deadline - platform::Clock::current().monotonicSeconds());
      std::vector<bool> settled = day.batch.wait(left);
      // A stage counts as exported only once the store took it; the others
      // are tried again with the next run.
      for (size_t i = 0; i < summary.sleepStages.size(); ++i) {
        if (!day.sleepAsked[i]) continue;
        if (settled[day.sleepSlots[i]]) {
          summary.sleepStages[i].hkSynced = true;
        } else {
          day.complete = false;
        }
      }
      for (size_t i = 0; i < summary.stepStages.size(); ++i) {
        if (!day.stepAsked[i]) continue;
        if (settled[day.stepSlots[i].first] && settled[day.stepSlots[i].second]) {
          summary.stepStages[i].hkSynced = true;
        } else {
          day.complete = false;
        }
      }
    }
    if (!day.isToday && day.complete) row.hkUnsynced = false;
  }
}

void BandRawDataPipeline::postQQHealth(const KVBandDataModel::HeldRows& held) {
  for (const KVBandDataModel& row : rowsOr(KVBandDataModel::qqHealthUnsynchronizedModels(held), "partner health")) {
    static const KVBandSummary kNoSummary;
    const KVBandSummary& summary = row.summaryOfBand ? *row.summaryOfBand : kNoSummary;
    int64_t duration = 0;
    for (const KVStepStage& stage : summary.stepStages) duration += stage.endTime - stage.startTime;
    int64_t goal = summary.stepGoal;
    // Without a goal there is nothing to achieve (and nothing to divide by).
    double achieve = goal > 0 ? static_cast<double>(summary.stepTotalCount) / static_cast<double>(goal) * 100 : 0;
    base::Date day = row.date;
    qqHealth_->postQQStepsWithTimeDistanceStepsDurationCaloriesAchieveTargetCompeletion(
        clampToInt32(day.timeIntervalSince1970()), clampToInt32(static_cast<double>(summary.stepDistance)),
        clampToInt32(static_cast<double>(summary.stepTotalCount)), clampToInt32(static_cast<double>(duration)),
        clampToInt32(summary.totalCalories), clampToInt32(achieve), clampToInt32(static_cast<double>(goal)),
        [day](bool success) {
          if (!success) return;
          base::Result<std::optional<KVBandDataModel>> stored = KVBandDataModel::modelOfDate(day);
          if (!stored.ok() || !stored.value()) return;
          KVBandDataModel posted = *stored.value();
          posted.qqHealthState = 2;
          saveRow(posted);
        });
  }
}

void BandRawDataPipeline::syncWithCloud(const KVBandDataModel::HeldRows& held) {
  std::vector<KVBandDataModel> pending = rowsOr(KVBandDataModel::srvUnsynchronizedModels(held), "cloud");
  auto flags = KVAppCommonInfo::defaultAppCommonInfo();
  if (flags->isFetchSuccessAllBandData()) {
    if (!pending.empty()) BandNetworkTask().pushBandDataArrayWithCompeletion(pending, nullptr);
    return;
  }
  base::Date now = platform::Clock::current().now();
  std::optional<base::Date> start = getMinDateWithStartDate(now, context_.boundBandLastSyncDate());
  std::string summaryFrom =
      start ? banddata::dayText(base::Calendar::dateByAddingDays(*start, -kSummaryDays)) : kFirstDownloadDay;
  std::string detailFrom =
      start ? banddata::dayText(base::Calendar::dateByAddingDays(*start, -kDetailDays)) : kFirstDownloadDay;
  std::string today = banddata::dayText(now);
  BandNetworkTask().fetchBandSummaryFromToCompeletionIsSynchronous(
      summaryFrom, today,
      [detailFrom, today, pending](bool success, const std::optional<std::string>&, const base::json&, int64_t) {
        if (!success) return;
        BandNetworkTask().fetchBandDetailFromToCompeletionIsSynchronous(
            detailFrom, today,
            [pending](bool success, const std::optional<std::string>&, const base::json&, int64_t) {
              if (!success) return;
              // The flag stops the downloads for good: the days they stored
              // must be on disk before it is saved.
              base::Status durable = syncBandTables("storing the downloaded days");
              if (!durable.ok()) {
                KVERR(base::stringWithFormat("downloaded days not synced: %@", durable.error()));
                return;
              }
              auto flags = KVAppCommonInfo::defaultAppCommonInfo();
              flags->updateFetchAllBandData(true);
              if (!flags->saveToFile()) KVERR("the flags store was not saved");
              if (!pending.empty()) BandNetworkTask().pushBandDataArrayWithCompeletion(pending, nullptr);
            },
            false);
      },
      false);
}
