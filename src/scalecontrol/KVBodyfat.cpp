/*
 * Maps one weight record to its table row and to its JSON form. The stored columns are tied to
 * optional members, so an unset field stays distinct from a zero, while the plain value getters
 * flatten both to a default. The timestamp is the source of both time texts, which use different
 * formats. The database handle is looked up with the current path on every call.
 */
#include "scalecontrol/KVBodyfat.h"

#include <cmath>

#include "base/Calendar.h"
#include "base/SharedInstance.h"
#include "foundation/KVBaseModel.h"
#include "foundation/ModelColumns.h"

namespace {

KVUserDatabaseHandle& bodyfatHandle() {
  static auto* handle = base::withResetHook(new KVUserDatabaseHandle, &KVBodyfat::resetForTesting);
  return *handle;
}

// "time" is derived from "timestamp": written for readers of the table,
// ignored when a row is read back.
foundation::ModelColumn timeColumn() {
  // The getter casts without a check, so this column fits only KVBodyfat rows. A record with no
  // timestamp gets the text of second 0, since timestamp() falls back to 0.
  foundation::ModelColumn c;
  c.name = "time";
  c.type = foundation::ColumnType::Text;
  c.get = [](const foundation::DbObject& object) -> base::json {
    const auto& row = static_cast<const KVBodyfat&>(object);
    return KVBodyfat::localTimeText(row.timestamp());
  };
  // Accepts null or a text and drops it; another kind of value returns false.
  c.set = [](foundation::DbObject&, const base::json& value) -> bool { return value.is_null() || value.is_string(); };
  return c;
}

// An empty optional leaves the key out rather than writing null; a stored 0, false or empty text
// is still written.
template <typename V>
void put(base::json& out, const char* key, const std::optional<V>& value) {
  if (value) out[key] = *value;
}

}  // namespace

std::shared_ptr<foundation::ModelDatabase> KVBodyfat::getUsingDatabase() {
  return bodyfatHandle().handleForPath(KVBaseModel::databasePath());
}

const std::vector<foundation::ModelColumn>& KVBodyfat::columns() {
  // Allocated once and never freed, so the returned reference stays valid even while statics are
  // destroyed at exit.
  static const auto* c = new std::vector<foundation::ModelColumn>{
      foundation::column("timestamp", &KVBodyfat::timestamp_),
      timeColumn(),
      foundation::column("bmiValue", &KVBodyfat::bmiValue_),
      foundation::column("bmrValue", &KVBodyfat::bmrValue_),
      foundation::column("visceralValue", &KVBodyfat::visceralValue_),
      foundation::column("boneValue", &KVBodyfat::boneValue_),
      foundation::column("bodyfatPercentage", &KVBodyfat::bodyfatPercentage_),
      foundation::column("waterPercentage", &KVBodyfat::waterPercentage_),
      foundation::column("musclePercentage", &KVBodyfat::musclePercentage_),
      foundation::column("impedance", &KVBodyfat::impedance_),
      foundation::column("weight", &KVBodyfat::weight_),
      foundation::column("memberid", &KVBodyfat::memberid_),
      foundation::column("uploaded", &KVBodyfat::uploaded_),
      foundation::column("suggestionId", &KVBodyfat::suggestionId_),
      foundation::column("suggestionV", &KVBodyfat::suggestionV_),
  };
  return *c;
}

void KVBodyfat::resetForTesting() { bodyfatHandle().reset(); }

std::string KVBodyfat::localTimeText(int64_t timestamp) {
  return base::Calendar::format(base::Date{static_cast<double>(timestamp)}, "yyyy-MM-dd HH:mm:ss");
}

void KVBodyfat::setTime(base::Date date) {
  // 1700000000.9 becomes 1700000000. This is the row's key, so two times within one second name
  // the same row.
  timestamp_ = static_cast<int64_t>(std::trunc(date.timeIntervalSince1970()));
}

base::json KVBodyfat::toJSONDictionary() const {
  base::json out = base::json::object();
  put(out, "timestamp", timestamp_);
  // Tests the optional rather than time(), which would turn an unset timestamp into 1970.
  if (timestamp_) out["time"] = base::Calendar::format(time(), "yyyy-MM-dd'T'HH:mm:ssZZZ");
  put(out, "bmiValue", bmiValue_);
  put(out, "bmrValue", bmrValue_);
  put(out, "visceralValue", visceralValue_);
  put(out, "boneValue", boneValue_);
  put(out, "bodyfatPercentage", bodyfatPercentage_);
  put(out, "waterPercentage", waterPercentage_);
  put(out, "musclePercentage", musclePercentage_);
  put(out, "impedance", impedance_);
  put(out, "weight", weight_);
  put(out, "memberid", memberid_);
  put(out, "uploaded", uploaded_);
  put(out, "suggestionId", suggestionId_);
  put(out, "suggestionV", suggestionV_);
  return out;
}
