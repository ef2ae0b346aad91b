/*
 * Converts the runs of an old on-disk store into summary and detail rows of the current run store,
 * then removes the old files once the rows are saved. The public entry opens the old store and
 * reads its runs on the caller's thread, then hands them to a block on a child context, which
 * converts them one by one. Points are fetched from the old store run by run during that block, so
 * the old context has to live until the block ends. The mutex guards the running flag and the
 * pointer to that context, and finish() resets both on the paths that leave a started migration.
 */
#include "sport/KVSportDataMigration.h"

#include <cmath>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "base/Format.h"
#include "base/Json.h"
#include "base/SharedInstance.h"
#include "platform/Console.h"
#include "platform/Dispatch.h"
#include "platform/Files.h"
#include "platform/objectstore/ObjectContext.h"
#include "platform/objectstore/PersistentStore.h"
#include "sport/GeoHash.h"
#include "sport/KVSportDateFormatter.h"
#include "sport/KVSportDetailEncoder.h"
#include "sport/KVSportPersistenceStack.h"
#include "sport/KVSportRunItem.h"
#include "sport/KVSportTrackBaseMangedObject.h"
#include "sport/detail/JsonRead.h"
#include "sport/detail/StoreFetch.h"

using platform::objectstore::AttributeKind;
using platform::objectstore::ConcurrencyType;
using platform::objectstore::Model;
using platform::objectstore::ObjectContext;
using platform::objectstore::Value;
using sport::detail::fetchRequest;
using sport::detail::jsonNumber;

namespace {

// The old store's file, then the companions of its write-ahead log.
constexpr const char* kOldFiles[] = {"tracks.sqlite", "tracks.sqlite-shm", "tracks.sqlite-wal"};
constexpr const char* kConversionFault = "数据转换失败：%@";

// The holder is allocated once and never deleted, so no static destructor can take it away from
// queue work still running at exit.
base::SharedInstance<KVSportDataMigration>& shared() {
  static auto* instance = new base::SharedInstance<KVSportDataMigration>;
  return *instance;
}

void log(const std::string& line) { platform::Console::write(line); }

// A JSON text read for a conversion; none (logged) when it does not parse.
std::optional<base::json> jsonObjectWithJsonString(const std::optional<std::string>& text) {
  // A missing text is an ordinary case and gives none without a log line.
  if (!text) return std::nullopt;
  // The false argument turns parse exceptions off: bad input comes back as a discarded value,
  // which is tested next.
  base::json parsed = base::json::parse(*text, nullptr, false);
  if (parsed.is_discarded()) {
    log(base::stringWithFormat(kConversionFault, "not JSON: " + text->substr(0, 64)));
    return std::nullopt;
  }
  return parsed;
}

// Turns none, an array or a plain value into an empty object, so callers can look up keys without
// checking the shape first.
base::json objectOrEmpty(const std::optional<base::json>& value) {
  return value && value->is_object() ? *value : base::json::object();
}

// Accepts a text only if the number reaches its very end: "39.9" passes, "39.9x" does not. The
// finite check also refuses "nan", "inf" and numbers too large for a float.
std::optional<float> floatOf(const std::string& text) {
  if (text.empty()) return std::nullopt;
  char* end = nullptr;
  float value = std::strtof(text.c_str(), &end);
  if (end != text.c_str() + text.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

}  // namespace

// A plain copy of one old run, usable off the old store's queue. The numeric attributes stay raw
// Values, so distance, usedTime and steps are passed on as they were read, a missing one included.
struct KVSportDataMigration::TrackInfo {
  int64_t key = 0;  // the object's key: its points point to it
  int64_t trackId = 0;
  Value distance, usedTime, steps, sync;
  std::optional<std::string> summary, data;
  // Not uploaded only when `sync` says 0: a missing flag means uploaded.
  bool isSynced() const { return platform::objectstore::isNone(sync) || platform::objectstore::integerOf(sync) != 0; }
};

struct KVSportDataMigration::TrackLoc {
  double latitude = 0, longitude = 0, altitude = 0, timeStamp = 0;
  std::optional<std::string> extra;
};

std::shared_ptr<KVSportDataMigration> KVSportDataMigration::sharedInstance() { return shared().get(); }

KVSportDataMigration::KVSportDataMigration() = default;

std::string KVSportDataMigration::oldDatabaseLocalURL() {
  return platform::Files::documentsDirectory() + "/" + kOldFiles[0];
}

// Describes the old file's layout for opening it. The conversion does not read type, month,
// groupCnt or mile_data, yet they belong to the stored entities and stay listed.
std::shared_ptr<const Model> KVSportDataMigration::tracksModel() {
  constexpr AttributeKind kInt = AttributeKind::Integer;
  constexpr AttributeKind kDouble = AttributeKind::Double;
  constexpr AttributeKind kText = AttributeKind::String;
  auto model = std::make_shared<Model>("TracksModel", 1);
  model->add({"TrackInfo",
              "",
              false,
              {{"trackId", kInt},
               {"type", kInt},
               {"distance", kDouble},
               {"usedTime", kDouble},
               {"steps", kInt},
               {"sync", kInt},
               {"month", kText},
               {"groupCnt", kInt},
               {"summary", kText},
               {"data", kText},
               {"mile_data", kText}}});
  model->add({"TrackLoc",
              "",
              false,
              {{"trackId", kInt},
               {"latitude", kDouble},
               {"longitude", kDouble},
               {"altitude", kDouble},
               {"timeStamp", kDouble},
               {"extra", kText},
               {"trackInfo", kInt, true},
               {"trackInfoOrder", kInt},
               {"trackInfoOriginal", kInt, true},
               {"trackInfoOriginalOrder", kInt}}});
  return model;
}

// "39.9:116.4" splits at the first colon into 39.9 and 116.4. Without a colon both halves stay
// unset, and a second colon spoils the longitude half, so both cases end in the logged branch.
// Latitudes of exactly ±90 and longitudes of exactly ±180 are accepted.
std::string KVSportDataMigration::geohashStringWithOldsllString(const std::optional<std::string>& sll) {
  if (!sll || sll->empty()) return "";
  size_t colon = sll->find(':');
  std::optional<float> latitude, longitude;
  if (colon != std::string::npos) {
    latitude = floatOf(sll->substr(0, colon));
    longitude = floatOf(sll->substr(colon + 1));
  }
  if (!latitude || !longitude || std::fabs(*latitude) > 90 || std::fabs(*longitude) > 180) {
    log(base::stringWithFormat(kConversionFault, "sll \"" + *sll + "\" is not latitude:longitude"));
    return "";
  }
  return sport::geohashEncode(*latitude, *longitude, 12);
}

// False means that nothing was started, and then neither callback is called. After true, the
// completion follows whether or not the save succeeded; it carries no result. Either callback may
// be empty.
bool KVSportDataMigration::migrationDataProgressCompleteHandle(Progress progress, Completion completeHandle) {
  if (!std::filesystem::exists(oldDatabaseLocalURL())) return false;
  {
    // Testing and setting the flag under one lock lets only one of two simultaneous calls through.
    // The lock must be released before setupOldData() and finish(), which take the same
    // non-recursive mutex.
    std::lock_guard<std::mutex> lock(mutex_);
    if (migrating_) return false;  // the running one converts these runs already
    migrating_ = true;
  }
  // The result can be ignored: after a failed open the context has no coordinator, which
  // fetchAllOldTrackInfo() reports as none.
  setupOldData();
  auto runs = fetchAllOldTrackInfo();
  auto child = runs ? KVSportPersistenceStack::sharedInstance()->createPrivateManagedObjectContext() : nullptr;
  if (!child) {
    // Clears the flag, otherwise later calls would be turned away as if a migration were still
    // running.
    finish();
    return false;
  }
  // The captured pointer keeps this object alive until the block has finished, so the object must
  // be owned by a shared_ptr.
  auto self = shared_from_this();
  child->performBlock([self, child, runs = std::move(*runs), progress, completeHandle] {
    int64_t total = static_cast<int64_t>(runs.size());
    int64_t converted = 0;
    for (const TrackInfo& run : runs) {
      self->convertTrackSummaryWithTrackInfoInManagedObjectContext(run, *child);
      self->convertTrackDetailWithTrackInfoInManagedObjectContext(run, *child);
      ++converted;
      // The counts are captured by value because the loop moves on before the main queue runs the
      // callback. Three runs report (3, 1), (3, 2) and (3, 3); the last one comes before the save
      // and does not mean the runs are stored.
      if (progress) platform::mainQueue().async([progress, total, converted] { progress(total, converted); });
    }
    base::Status saved = KVSportPersistenceStack::sharedInstance()->saveContextAndWait(child);
    // Only what is in the run store file may leave the old one.
    if (saved.ok()) {
      // With an error code, remove() does not throw, and a log companion that does not exist is no
      // obstacle.
      std::error_code ignored;
      for (const char* file : kOldFiles) {
        std::filesystem::remove(platform::Files::documentsDirectory() + "/" + file, ignored);
      }
    }
    // Resets the state before the completion is queued, so a completion that starts another
    // migration is not refused because of this one.
    self->finish();
    if (completeHandle) platform::mainQueue().async(completeHandle);
  });
  return true;
}

void KVSportDataMigration::finish() {
  std::lock_guard<std::mutex> lock(mutex_);
  migrating_ = false;
  oldManagedObjectContext_.reset();
}

// Stores the context even when the file cannot be opened; the absent coordinator is what the later
// fetch recognises as failure.
bool KVSportDataMigration::setupOldData() {
  // A private-queue context: the old objects are read on its own queue.
  auto context = ObjectContext::create(ConcurrencyType::PrivateQueue, "tracks.sqlite");
  // The context and the store share this one model instance.
  auto model = tracksModel();
  context->setModel(model);
  auto store = platform::objectstore::SqlitePersistentStore::open(oldDatabaseLocalURL(), model);
  if (store.ok()) {
    context->setPersistentStoreCoordinator(store.value());
  } else {
    log(base::stringWithFormat("create persistentStoreCoordinator error：%@", store.error().toString()));
  }
  std::lock_guard<std::mutex> lock(mutex_);
  oldManagedObjectContext_ = context;
  return store.ok();
}

// Needs setupOldData() to have run, as the context is used without a null check. A failed read and
// a store without runs both give none, so a returned list holds at least one run.
std::optional<std::vector<KVSportDataMigration::TrackInfo>> KVSportDataMigration::fetchAllOldTrackInfo() {
  std::shared_ptr<ObjectContext> context;
  {
    // Only the pointer is copied under the lock; the blocking fetch runs outside it.
    std::lock_guard<std::mutex> lock(mutex_);
    context = oldManagedObjectContext_;
  }
  std::optional<std::vector<TrackInfo>> runs;
  context->performBlockAndWait([&] {
    auto request = fetchRequest("TrackInfo");
    request.sortDescriptors = {{"trackId", true}};
    auto found = context->persistentStoreCoordinator()
                     ? context->executeFetchRequestError(request)
                     : base::Result<std::vector<platform::objectstore::ManagedObjectPtr>>(
                           base::Error{"tracks.sqlite", 1, "the old store is not open"});
    if (!found.ok()) {
      log(base::stringWithFormat("old database 查找发生错误，error:%@", found.error().toString()));
      return;
    }
    if (found.value().empty()) {
      log("old database没找到相应的数据");
      return;
    }
    // Values are copied out of the managed objects here, on their own queue, because the
    // conversion later runs on a different one.
    std::vector<TrackInfo> out;
    for (const auto& object : found.value()) {
      TrackInfo run;
      run.key = object->objectID().key;
      run.trackId = platform::objectstore::integerOf(object->value("trackId"));
      run.distance = object->value("distance");
      run.usedTime = object->value("usedTime");
      run.steps = object->value("steps");
      run.sync = object->value("sync");
      Value summary = object->value("summary"), data = object->value("data");
      // A missing text stays none, so the conversion does not try to parse it.
      if (!platform::objectstore::isNone(summary)) run.summary = platform::objectstore::textOf(summary);
      if (!platform::objectstore::isNone(data)) run.data = platform::objectstore::textOf(data);
      out.push_back(std::move(run));
    }
    runs = std::move(out);
  });
  return runs;
}

// Runs on the child context's queue and blocks it while the old store's queue fetches the points.
// The points are first copied into plain records there, then turned into items back on the calling
// queue. A missing context or a failed read gives an empty list.
std::vector<KVSportActivityDataItem> KVSportDataMigration::activityDataItemWithTrackInfo(const TrackInfo& run) {
  std::shared_ptr<ObjectContext> context;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    context = oldManagedObjectContext_;
  }
  std::vector<TrackLoc> points;
  if (!context) return {};
  context->performBlockAndWait([&] {
    // Points are matched by the run's object key, not by its trackId.
    auto request = fetchRequest("TrackLoc", "trackInfo==%@", {run.key});
    request.sortDescriptors = {{"trackInfoOrder", true}};
    auto found = context->executeFetchRequestError(request);
    if (!found.ok()) {
      log(base::stringWithFormat("old database 查找发生错误，error:%@", found.error().toString()));
      return;
    }
    for (const auto& object : found.value()) {
      TrackLoc point;
      point.latitude = platform::objectstore::numberOf(object->value("latitude"));
      point.longitude = platform::objectstore::numberOf(object->value("longitude"));
      point.altitude = platform::objectstore::numberOf(object->value("altitude"));
      point.timeStamp = platform::objectstore::numberOf(object->value("timeStamp"));
      Value extra = object->value("extra");
      if (!platform::objectstore::isNone(extra)) point.extra = platform::objectstore::textOf(extra);
      points.push_back(std::move(point));
    }
  });
  std::vector<KVSportActivityDataItem> items;
  int64_t index = 0;
  for (const TrackLoc& point : points) {
    KVSportActivityDataItem item;
    item.setTrackId(run.trackId);
    item.setLatitude(point.latitude);
    item.setLongitude(point.longitude);
    item.setAltitude(point.altitude);
    // Drops the fraction of the time: 1500000000.7 becomes 1500000000.
    item.setTimestamp(std::trunc(point.timeStamp));
    // Numbers the points afresh from 0 without gaps, whatever values trackInfoOrder holds.
    item.setIndex(index++);
    // A point with a missing or broken extra text is kept: its accuracy is left unset.
    base::json extra = objectOrEmpty(jsonObjectWithJsonString(point.extra));
    if (extra.contains("a")) item.setHorizontalAccuracy(jsonNumber(extra, "a"));
    // Only a "t" of 2 gives state 2; other values become 1.
    item.setState(sport::detail::jsonInteger(extra, "t") == 2 ? 2 : 1);
    items.push_back(item);
  }
  return items;
}

// Looks the run up by trackId and overwrites the row it finds, or inserts one if there is none,
// which makes a repeated migration harmless to existing rows. The values come partly from the old
// attributes and partly from the summary JSON.
void KVSportDataMigration::convertTrackSummaryWithTrackInfoInManagedObjectContext(const TrackInfo& run,
                                                                                  ObjectContext& context) {
  auto found =
      sport::detail::fetchOrLog(context, fetchRequest(KVSportTrackSummary::entityName(), "trackId==%d", {run.trackId}),
                                "查询KVSportTrackSummary error：%@");
  // A failed query differs from an empty result: inserting after a failure could double a run that
  // is already stored.
  if (!found) return;
  auto object =
      found->empty() ? context.insertNewObjectForEntityForName(KVSportTrackSummary::entityName()) : found->back();
  if (!object) return;
  base::json summary = objectOrEmpty(jsonObjectWithJsonString(run.summary));
  auto& formatter = KVSportDateFormatter::shareInstance();
  auto number = [&summary](const char* key) { return jsonNumber(summary, key); };
  object->setValue("trackId", run.trackId);
  object->setValue("source", std::string(KVSportPhoneRunSource));
  object->setValue("type", int64_t{1});
  object->setValue("dis", run.distance);
  object->setValue("calorie", number("cal"));
  object->setValue("end_time", number("ed"));
  object->setValue("run_time", run.usedTime);
  // Going through float rounds the pace to single precision before it is stored as a double, so
  // 0.1 is stored as about 0.10000000149. The maximum and minimum pace are treated alike.
  object->setValue("avg_pace", static_cast<double>(static_cast<float>(number("avspm"))));
  object->setValue("avg_frequency", run.steps);
  // The old model has no attribute for heart rate or forefoot ratio, so both get a fixed -1.
  object->setValue("avg_heart_rate", int64_t{-1});
  object->setValue("forefoot_ratio", int64_t{-1});
  object->setValue("max_pace", static_cast<double>(static_cast<float>(number("maxp"))));
  object->setValue("min_pace", static_cast<double>(static_cast<float>(number("minp"))));
  auto device = sport::detail::jsonText(summary, "device");
  // Without a device name the attribute is set to none rather than to an empty text.
  object->setValue("bind_device", device ? Value{*device} : Value{});
  object->setValue("location", geohashStringWithOldsllString(sport::detail::jsonText(summary, "sll")));
  object->setValue("city", std::string());
  object->setValue("is_sync", int64_t{run.isSynced() ? 1 : 0});
  // The trackId doubles as the run's start time, from which the year and month sections are
  // derived.
  double start = static_cast<double>(run.trackId);
  object->setValue("year_section", formatter.timeIntervalWithFormatterTimestamp("yyyy", start));
  object->setValue("month_section", formatter.timeIntervalWithFormatterTimestamp("yyyy-MM", start));
}

// Builds the detail from the points through the encoder, then fills in what points cannot tell:
// the id, the source, the sync flag and the pace per kilometre. A run without points returns early
// and keeps only its summary.
void KVSportDataMigration::convertTrackDetailWithTrackInfoInManagedObjectContext(const TrackInfo& run,
                                                                                 ObjectContext& context) {
  std::vector<KVSportActivityDataItem> points = activityDataItemWithTrackInfo(run);
  if (points.empty()) return;
  KVSportRunDetailItem detail = KVSportDetailEncoder::detailItemWithActivityDataItems(points);
  detail.trackId = run.trackId;
  detail.source = std::string(KVSportPhoneRunSource);
  detail.isSynced = run.isSynced();
  std::string kiloPace;
  auto splits = jsonObjectWithJsonString(run.data);
  // A missing, broken or non-array text leaves the pace string empty, and the detail is still
  // written.
  if (splits && splits->is_array()) {
    for (const base::json& split : *splits) {
      if (!split.is_object()) continue;
      // The stored index counts from 0 and the text from 1. {"index": 0, "ct": 312} adds
      // "1,312,,,;", and a following {"index": 1, "ct": 305} adds "2,305,,,;". The commas leave
      // the remaining fields empty, and the semicolon closes the entry.
      kiloPace += base::stringWithFormat("%d", sport::detail::jsonInteger(split, "index") + 1);
      kiloPace += base::stringWithFormat(",%d", sport::detail::jsonInteger(split, "ct"));
      kiloPace += ",,,;";
    }
  }
  detail.kilo_pace = kiloPace;
  auto found =
      sport::detail::fetchOrLog(context, fetchRequest(KVSportTrackDetail::entityName(), "trackId==%d", {run.trackId}),
                                "查询KVSportTrackDetail error：%@");
  // As with the summary, a failed query writes nothing, while an empty result leads to an insert.
  if (!found) return;
  if (found->empty()) {
    KVSportTrackDetail::insertNewObjectItemInManagedObjectContext(&detail, context);
  } else {
    KVSportTrackDetail(found->back()).updateWithItem(detail);
  }
}
