/*
 * Builds the run store's object model in code, entity by entity, for a given version, and finds
 * the current one by its bundle location. The two versions differ only in the summary's
 * attributes. The strings are the store's own entity and attribute names, so a changed spelling
 * makes a different attribute, and code that reads by key must use the same one.
 */
#include "sport/KVSportModel.h"

#include "platform/objectstore/ObjectModel.h"

using platform::objectstore::Attribute;
using platform::objectstore::AttributeKind;
using platform::objectstore::Entity;
using platform::objectstore::Model;

namespace {

constexpr AttributeKind kInt = AttributeKind::Integer;
constexpr AttributeKind kDouble = AttributeKind::Double;
constexpr AttributeKind kText = AttributeKind::String;

}  // namespace

std::shared_ptr<const Model> KVSportModel::modelWithVersion(int version) {
  // Version 1 must stay buildable as it was, since it describes files still to be migrated. A new
  // attribute therefore needs a higher kCurrentVersion and its own version test, like the one
  // below.
  if (version < 1 || version > kCurrentVersion) return nullptr;
  auto model = std::make_shared<Model>(kName, version);
  model->add(
      {"KVSportTrackBaseMangedObject", "", true, {{"trackId", kInt, true}, {"source", kText}, {"is_sync", kInt}}});
  // trackId, source and is_sync are not repeated here because the summary inherits them from the
  // base entity. This list has 22 attributes in version 1 and 25 in version 2.
  std::vector<Attribute> summary = {
      {"type", kInt},
      {"dis", kInt},
      {"calorie", kInt},
      {"end_time", kInt},
      {"run_time", kInt},
      {"avg_pace", kDouble},
      {"avg_frequency", kInt},
      {"avg_heart_rate", kInt},
      {"forefoot_ratio", kInt},
      {"max_pace", kDouble},
      {"min_pace", kDouble},
      {"bind_device", kText},
      {"location", kText},
      {"city", kText},
      {"version", kInt},
      {"maxstepfreq", kInt},
      {"altascend", kInt},
      {"altdescend", kInt},
      {"maxalt", kInt},
      {"lapdistance", kInt},
      {"year_section", kDouble},
      {"month_section", kDouble, true},
  };
  if (version >= 2) {
    summary.push_back({"minalt", kInt});
    summary.push_back({"avg_stride_length", kInt});
    summary.push_back({"total_step", kInt});
  }
  // The history lists every run by its track id and month alone: read from this index, not the wide rows.
  model->add({"KVSportTrackSummary", "KVSportTrackBaseMangedObject", false, summary, {{"trackId", "month_section"}}});
  model->add({"KVSportTrackDetail",
              "KVSportTrackBaseMangedObject",
              false,
              {{"gait", kText},
               {"time", kText},
               {"accuracy", kText},
               {"altitude", kText},
               {"longitude_latitude", kText},
               {"pace", kText},
               {"pause", kText},
               {"flag", kText},
               {"kilo_pace", kText},
               {"mile_pace", kText},
               {"heart_rate", kText},
               {"version", kInt}}});
  // The entities from here on have no parent, so those that belong to a run declare trackId
  // themselves.
  model->add({"KVSportActivityTrack",
              "",
              false,
              {{"trackId", kInt},
               {"index", kInt, true},
               {"state", kInt},
               {"latitude", kDouble},
               {"longitude", kDouble},
               {"altitude", kDouble},
               {"timestamp", kDouble},
               {"horizontal_accuracy", kDouble},
               {"vertical_accuracy", kDouble},
               {"course", kDouble},
               {"pace", kDouble},
               {"step_count", kInt},
               {"step_length", kDouble},
               {"run_time", kInt}}});
  model->add({"KVSportActivityRecovery",
              "",
              false,
              {{"trackId", kInt, true}, {"summary", kText}, {"begainSensorStep", kInt}, {"begainDeviceStep", kInt}}});
  model->add({"KVSportActivityHeartRate", "", false, {{"trackId", kInt, true}, {"time", kInt}, {"heart_rate", kInt}}});
  model->add({"KVSportStat",
              "",
              false,
              {{"type", kInt},
               {"date", kText, true},
               {"source", kText},
               {"count", kInt},
               {"dis", kInt},
               {"calorie", kInt},
               {"run_time", kInt}}});
  model->add({"KVSportPersonBest",
              "",
              false,
              {{"trackId", kInt},
               {"pb_type", kInt, true},
               {"pb_data", kText},
               {"pb_item", kText},
               {"run_time", kInt},
               {"dis", kInt},
               {"pace", kDouble}}});
  return model;
}

std::shared_ptr<const Model> KVSportModel::modelWithURL(const std::string& url) {
  std::string resource = kResource;
  // The length test comes first, since the subtraction would wrap for a shorter URL. The resource
  // name has 17 characters: in "bundle/KVSportModel.momd" (24) the comparison starts at 7 and the
  // character at 6 is the slash. "MyKVSportModel.momd" ends the same way but has no slash before
  // the name and gives none.
  bool named = url.size() >= resource.size() &&
               url.compare(url.size() - resource.size(), resource.size(), resource) == 0 &&
               (url.size() == resource.size() || url[url.size() - resource.size() - 1] == '/');
  return named ? modelWithVersion(kCurrentVersion) : nullptr;
}

// Ends in a slash and the resource name, as modelWithURL requires.
std::string KVSportModel::bundleModelURL() { return std::string("bundle/") + kResource; }
