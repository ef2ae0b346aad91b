#include "devworld/Steps.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/Format.h"
#include "platform/Clock.h"
#include "platform/Dispatch.h"
#include "platform/Files.h"
#include "platform/Sync.h"
#include "platform/location/SimulatedLocation.h"
#include "platform/motion/SimulatedMotion.h"
#include "platform/objectstore/ObjectContext.h"
#include "platform/objectstore/PersistentStore.h"
#include "foundation/KVLogger.h"
#include "sport/KVSportDetailDecoder.h"
#include "sport/KVSportPersistenceStack.h"
#include "sport/KVSportRecordManager.h"
#include "sport/KVSportTrackStore.h"
#include "sport/KVSportRunSettings.h"
#include "sport/KVSportTrackManager.h"
#include "sport/algorithm/sensor_algo_log.h"

namespace devworld {
namespace {

namespace objectstore = platform::objectstore;

constexpr double kStopLimitSeconds = 30;
// A person's run of about 5 km in 28 minutes at 3 m/s, a fix a second, on
// the virtual clock: a loop north, east, south and west from the start, with
// a minute's pause after the first 10 minutes and an underpass on the way
// east (lost-signal fixes after 5 s and 10 s).
constexpr double kMetresPerSecond = 3;
constexpr double kFirstStretchSeconds = 600;
constexpr double kPauseSeconds = 60;
constexpr double kToUnderpassSeconds = 420;
constexpr double kUnderpassSeconds = 12;
constexpr double kSouthSeconds = 360;
constexpr double kWestSeconds = 288;
constexpr double kAfterPauseSeconds = kToUnderpassSeconds + kUnderpassSeconds + kSouthSeconds + kWestSeconds;
constexpr double kOffTheTick = 0.5;

// What the demo tells of the recorder: the prompts and the end of the run.
class RunListener : public KVSportTrackManagerDelegate {
 public:
  void kvSportTrackManagerDidChangeState(KVSportTrackManager&, int64_t state) override {
    static const char* const kPrompts[] = {"start", "pause", "resume"};
    std::lock_guard lock(mutex);
    if (state >= 0 && state <= 2) prompts.push_back(kPrompts[state]);
    if (state == KVSportTrackStateStopped) stopped.set();
  }
  void kvSportTrackManagerDidReachkilometerTimeCostStepSpeedAvgHeartRateLastKilometerTimeConst(
      KVSportTrackManager&, int64_t km, int64_t timeCost, int64_t, int64_t, int64_t) override {
    std::lock_guard lock(mutex);
    prompts.push_back(base::stringWithFormat("km %lld in %lld:%02lld", km, timeCost / 60, timeCost % 60));
  }
  void kvSportTrackManagerDidFailWithError(KVSportTrackManager&, const base::Error& error) override {
    std::lock_guard lock(mutex);
    failure = error.message;
  }

  std::mutex mutex;  // guards prompts and failure
  std::vector<std::string> prompts;
  std::string failure;
  platform::Event stopped;
};

std::string paceText(double secondsPerMetre) {
  const auto perKilometre = static_cast<int64_t>(secondsPerMetre * 1000);
  return base::stringWithFormat("%lld:%02lld /km", perKilometre / 60, perKilometre % 60);
}

// The runner on the route, the phone in the pocket, the voice on: what both
// a recorded run and a kept one start from.
bool setUpRunner(Stage& stage) {
  auto location = std::dynamic_pointer_cast<platform::location::SimulatedLocationServices>(
      platform::location::LocationServices::device());
  auto motion =
      std::dynamic_pointer_cast<platform::motion::SimulatedMotionServices>(platform::motion::MotionServices::device());
  if (!location || !motion) {
    stage.story.say("Run: the simulated location and motion services are not in place");
    return false;
  }
  location->setAuthorizationStatus(platform::location::AuthorizationStatus::AuthorizedAlways);
  platform::location::Route route;
  route.start = {31.2304, 121.4737};
  route.altitude = 8;
  using Leg = platform::location::RouteLeg;
  route.legs = {{Leg::Kind::Move, kFirstStretchSeconds, kMetresPerSecond, 0},
                {Leg::Kind::StandStill, kPauseSeconds, 0, 0},
                {Leg::Kind::Move, kToUnderpassSeconds, kMetresPerSecond, 90},
                {Leg::Kind::Tunnel, kUnderpassSeconds, kMetresPerSecond, 90},
                {Leg::Kind::Move, kSouthSeconds, kMetresPerSecond, 180},
                {Leg::Kind::Move, kWestSeconds + 60, kMetresPerSecond, 270}};
  location->playRoute(route);
  motion->walk(platform::Clock::current().now(), kFirstStretchSeconds + kPauseSeconds + kAfterPauseSeconds + 60, 2.8);
  KVSportRunSettings::shareInstance()->setVoiceSwitchOn(true);
  // The sign-in opened the signed-in user's run store.
  if (KVSportPersistenceStack::sharedInstance()->storeDirectoryURL().empty()) {
    stage.story.say("Run: no run store is open (nobody signed in)");
    return false;
  }
  // The algorithm's lines go to the log, not to the story.
  sensor_algo_setLogSink([](std::string_view line) { KVLogger::dbg(std::string(line)); });
  return true;
}

// The run through the recorder, told line by line.
bool recordSetUpRun(const std::function<void(const std::string&)>& say) {
  auto listener = std::make_shared<RunListener>();
  std::shared_ptr<KVSportTrackManager> recorder;
  const auto onMain = [&](const std::function<void()>& work) { platform::mainQueue().sync(work); };
  platform::Event clock;  // never set: waits on the clock between the runner's moves
  onMain([&] {
    recorder = KVSportTrackManager::create(32, 1, 68.5, 176);
    recorder->setDelegate(listener);
    recorder->start();
  });
  // The runner's moves come half a second off the fixes and the recorder's
  // ticks, which fall on whole seconds from the start: at the same instant
  // their order would be chance, and so would the run's last metres.
  clock.waitFor(kFirstStretchSeconds + kOffTheTick);
  onMain([&] { recorder->pause(); });
  clock.waitFor(kPauseSeconds);
  onMain([&] { recorder->resume(); });
  clock.waitFor(kAfterPauseSeconds);
  // At the finish the runner stops the watch: the pause brings the summary up
  // to date, the stop saves the run.
  onMain([&] {
    recorder->pause();
    recorder->stop();
  });
  if (!listener->stopped.waitFor(kStopLimitSeconds)) {
    say("Run: the run was not stored " + listener->failure);
    return false;
  }
  KVSportRunSummaryItem summary;
  KVSportRunDetailItem detail;
  platform::mainQueue().sync([&] {
    summary = recorder->summaryItem();
    detail = *recorder->detailItem();
    recorder.reset();
  });
  say(base::stringWithFormat("Run recorded (simulated, with a pause and an underpass): %d m in %d s, %@, %d kcal",
                             summary.dis, summary.run_time, paceText(summary.avg_pace), summary.calorie));
  const auto splitTimes = [](const std::optional<std::string>& text) {
    std::string times;
    auto splits = KVSportDetailDecoder::decodeKilometerInfoWithKiloPaceString(text.value_or(""));
    for (const auto& split : splits.value_or(std::vector<base::json>{})) {
      times += base::stringWithFormat(" %lld", split.value("time", int64_t{0}));
    }
    return times.empty() ? std::string(" none") : times;
  };
  const std::string splits =
      "splits (s) by km:" + splitTimes(detail.kilo_pace) + ", by mile:" + splitTimes(detail.mile_pace);
  auto decoded = KVSportDetailDecoder::decodeDetailTexts(detail, summary);
  if (!decoded.ok()) {
    say("  the stored detail does not decode: " + decoded.error().message);
    return false;
  }
  const auto& points = decoded.value().points;
  const auto lost = std::count_if(points.begin(), points.end(), [](const auto& p) { return !p.isValid(); });
  auto pauses = KVSportDetailDecoder::decoderPauseWithPauseString(detail.pause.value_or(""));
  std::string spoken;
  {
    std::lock_guard lock(listener->mutex);
    for (const std::string& prompt : listener->prompts) spoken += (spoken.empty() ? "" : ", ") + prompt;
  }
  say(base::stringWithFormat("  %@; %zu points decoded (%ld without position), %zu running segments", splits,
                             points.size(), static_cast<long>(lost), pauses ? pauses->size() : 0));
  say(base::stringWithFormat("  climb %lld m; spoken: %@, stop", decoded.value().climb, spoken));
  return !points.empty() && summary.dis > 0;
}

// A file beside the run store as a run found or left it.
struct StoredFile {
  std::string contents;
  unsigned mode = 0;
  bool operator==(const StoredFile&) const = default;
};
using Files = std::map<std::string, std::optional<StoredFile>>;  // by name in the store's folder; none: missing

bool sameRows(const std::vector<objectstore::StoreRow>& a, const std::vector<objectstore::StoreRow>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](const auto& x, const auto& y) { return x.id == y.id && x.values == y.values; });
}

// A run this process recorded, with what it changed: the rows of the
// signed-in user's run store and the files beside it (the splits' caches).
// A later world that comes to the run in the same state takes it.
struct KeptRun {
  double startedAt = 0;   // wall clock
  int64_t keyBefore = 0;  // the key the store gave out as the run began
  std::string folder;     // the store's, under the home
  std::vector<objectstore::StoreRow> rowsBefore;
  Files filesBefore;                              // those the run wrote, as they were
  std::vector<objectstore::StoreChange> changes;  // from rowsBefore to the stored run
  Files files;                                    // as the run left them
  int64_t keyAfter = 0;
  double seconds = 0;  // on the clock, from the runner's start to the stored run
  std::vector<std::string> story;
};

std::mutex keptRunsMutex;  // guards keptRuns
// Made once, never destroyed: worlds start until the process ends.
std::vector<KeptRun>& keptRuns() {
  static auto* runs = new std::vector<KeptRun>;
  return *runs;
}

// The run store where its rows are read and written as the store's own
// saves are: on the writer's queue, after the saves handed to it.
struct RunStore {
  KVSportContextPtr writer;
  std::shared_ptr<objectstore::PersistentStore> store;
  std::string folder;
  std::string fileName;  // the store's own file, and the start of its SQLite companions' names

  static std::optional<RunStore> open() {
    auto stack = KVSportPersistenceStack::sharedInstance();
    RunStore open{stack->parentWriteContext(), nullptr, stack->storeDirectoryURL(),
                  std::filesystem::path(stack->storeURL()).filename().string()};
    if (open.writer) open.store = open.writer->persistentStoreCoordinator();
    if (!open.store || open.folder.empty()) return std::nullopt;
    return open;
  }

  std::string folderUnderHome() const {
    return std::filesystem::path(folder).lexically_relative(platform::Files::root()).string();
  }

  // A key from the store: a world that takes the kept run hands out the
  // same keys from here on as one that recorded it.
  int64_t nextKey() const {
    int64_t key = 0;
    writer->performBlockAndWait([&] { key = store->newObjectKey(); });
    return key;
  }

  std::optional<std::vector<objectstore::StoreRow>> rows() const {
    std::vector<objectstore::StoreRow> all;
    bool read = true;
    writer->performBlockAndWait([&] {
      for (const std::string& entity : store->model().concreteEntities()) {
        objectstore::StoreFetch fetch;
        fetch.entity = entity;
        auto rows = store->fetch(fetch);
        if (!rows.ok()) {
          read = false;
          return;
        }
        all.insert(all.end(), rows.value().begin(), rows.value().end());
      }
    });
    if (!read) return std::nullopt;
    return all;
  }

  std::optional<StoredFile> file(const std::string& name) const {
    const std::filesystem::path path = std::filesystem::path(folder) / name;
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    if (error || !std::filesystem::is_regular_file(status)) return std::nullopt;
    auto contents = platform::Files::readFile(path.string());
    if (!contents.ok()) return std::nullopt;
    return StoredFile{contents.value(), static_cast<unsigned>(status.permissions() & std::filesystem::perms::mask)};
  }

  // Every file in the folder but the store's own (whose rows are above).
  std::optional<Files> allFiles() const {
    Files files;
    std::error_code error;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, error)) {
      if (!entry.is_regular_file()) continue;
      const std::string name = entry.path().lexically_relative(folder).string();
      if (name.rfind(fileName, 0) == 0) continue;
      files[name] = file(name);
      if (!files[name]) return std::nullopt;
    }
    if (error) return std::nullopt;
    return files;
  }

  bool holds(const Files& files) const {
    return std::all_of(files.begin(), files.end(), [&](const auto& each) { return file(each.first) == each.second; });
  }
};

std::vector<objectstore::StoreChange> changesBetween(const std::vector<objectstore::StoreRow>& before,
                                                     const std::vector<objectstore::StoreRow>& after) {
  using Change = objectstore::StoreChange;
  const auto byId = [](const std::vector<objectstore::StoreRow>& rows) {
    std::map<std::pair<std::string, int64_t>, const objectstore::StoreRow*> index;
    for (const auto& row : rows) index[{row.id.entity.str(), row.id.key}] = &row;
    return index;
  };
  const auto was = byId(before);
  const auto is = byId(after);
  std::vector<Change> changes;
  for (const auto& [id, row] : was) {
    if (!is.count(id)) changes.push_back({Change::Kind::Delete, row->id, {}});
  }
  for (const auto& [id, row] : is) {
    const auto old = was.find(id);
    if (old == was.end()) {
      changes.push_back({Change::Kind::Insert, row->id, row->values});
    } else if (!(old->second->values == row->values)) {
      // An update sets the attributes it names: those the run cleared too.
      objectstore::Values values = row->values;
      for (const auto& [name, value] : old->second->values) {
        if (row->values.find(name) == row->values.end()) values[name] = std::monostate{};
      }
      changes.push_back({Change::Kind::Update, row->id, std::move(values)});
    }
  }
  return changes;
}

bool takeKeptRun(const KeptRun& run, const RunStore& open, Stage& stage) {
  platform::Event clock;  // never set: the run's time passes as it did for the recording
  clock.waitFor(run.seconds);
  // The rest of the application left the run's files alone while it ran.
  if (!open.holds(run.filesBefore)) {
    stage.story.say("Run: the kept run's files changed while it would have run");
    return false;
  }
  base::Status saved;
  open.writer->performBlockAndWait([&] {
    saved = open.store->save(run.changes);
    while (saved.ok() && open.store->newObjectKey() < run.keyAfter) {
    }
  });
  if (!saved.ok()) {
    stage.story.say("Run: the kept run was not stored: " + saved.error().toString());
    return false;
  }
  for (const auto& [name, file] : run.files) {
    const std::string path = (std::filesystem::path(open.folder) / name).string();
    const base::Status written = file ? platform::Files::writeFileAtomically(path, file->contents, file->mode)
                                      : platform::Files::fileSystem().removeFile(path);
    if (!written.ok()) {
      stage.story.say("Run: the kept run's " + name + " was not written: " + written.error().toString());
      return false;
    }
  }
  for (const std::string& line : run.story) stage.story.say(line);
  stage.keptRunTaken = true;
  return true;
}

// After recordSetUpRun: what the run changed, once the recorder's writes are
// in the file.
std::optional<KeptRun> keepRun(KeptRun run, const RunStore& open, const Files& filesBefore) {
  platform::mainQueue().sync([] {});
  if (!KVSportPersistenceStack::sharedInstance()->saveContextAndWait(nullptr).ok()) return std::nullopt;
  const auto rows = open.rows();
  const auto files = open.allFiles();
  if (!rows || !files) return std::nullopt;
  run.changes = changesBetween(run.rowsBefore, *rows);
  for (const auto& [name, file] : *files) {
    const auto old = filesBefore.find(name);
    if (old == filesBefore.end() || old->second != file) run.files[name] = file;
  }
  for (const auto& [name, file] : filesBefore) {
    if (!files->count(name)) run.files[name] = std::nullopt;
  }
  for (const auto& [name, file] : run.files) {
    const auto old = filesBefore.find(name);
    run.filesBefore[name] = old == filesBefore.end() ? std::nullopt : old->second;
  }
  run.keyAfter = open.nextKey();
  return run;
}

}  // namespace

bool recordRun(Stage& stage) {
  return setUpRunner(stage) && recordSetUpRun([&](const std::string& line) { stage.story.say(line); });
}

bool recordRunOnce(Stage& stage) {
  if (!setUpRunner(stage)) return false;
  const auto tell = [&](const std::string& line) { stage.story.say(line); };
  const std::optional<RunStore> open = RunStore::open();
  if (!open) return recordSetUpRun(tell);
  KeptRun run;
  run.startedAt = platform::Clock::current().now().secondsSince1970;
  run.keyBefore = open->nextKey();
  run.folder = open->folderUnderHome();
  const auto rows = open->rows();
  if (!rows) return recordSetUpRun(tell);
  run.rowsBefore = *rows;
  std::optional<KeptRun> kept;
  {
    std::lock_guard lock(keptRunsMutex);
    for (const KeptRun& each : keptRuns()) {
      if (each.startedAt == run.startedAt && each.keyBefore == run.keyBefore && each.folder == run.folder &&
          sameRows(each.rowsBefore, run.rowsBefore)) {
        kept = each;
      }
    }
  }
  if (kept && open->holds(kept->filesBefore)) return takeKeptRun(*kept, *open, stage);
  const auto filesBefore = open->allFiles();
  const double started = platform::Clock::current().monotonicSeconds();
  const bool recorded = recordSetUpRun([&](const std::string& line) {
    run.story.push_back(line);
    stage.story.say(line);
  });
  if (!recorded || !filesBefore) return recorded;
  run.seconds = platform::Clock::current().monotonicSeconds() - started;
  if (auto changed = keepRun(std::move(run), *open, *filesBefore)) {
    std::lock_guard lock(keptRunsMutex);
    keptRuns().push_back(std::move(*changed));
  }
  return true;
}

bool uploadRecordedRun(Stage& stage) {
  KVSportTrackStore store;
  std::optional<KVSportRunSummaryItem> summary;
  store.fetchSummaryWithSyncedCompleteHandler(false, [&](const auto& items, const auto&) {
    if (!items.empty()) summary = items.front();
  });
  std::optional<KVSportRunDetailItem> detail;
  if (summary) detail = store.detailItemFetchByTrackIdSource(summary->trackId, summary->source.value_or(""));
  if (!summary || !detail) {
    stage.story.say("Run: no recorded run waits for upload");
    return false;
  }
  // As the running screen does after a finish: the run goes up, and the
  // totals the run history shows come back with it.
  auto records = KVSportRecordManager::create();
  auto uploaded = std::make_shared<platform::Event>();
  auto failure = std::make_shared<std::optional<base::Error>>();
  records->uploadRunSummaryItemDetailItemCompleteHandle(*summary, *detail,
                                                        [uploaded, failure](const std::optional<base::Error>& error) {
                                                          *failure = error;
                                                          uploaded->set();
                                                        });
  if (!uploaded->waitFor(kStopLimitSeconds) || *failure) {
    stage.story.say("Run: the run did not go up to the run service" +
                    (*failure ? ": " + (*failure)->message : std::string()));
    return false;
  }
  stage.story.say("  uploaded to the run service, the totals read back");
  return true;
}

}  // namespace devworld
