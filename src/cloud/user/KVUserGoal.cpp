/*
 * Maps a goal history row to its table columns and finds the database of the current user. Dates
 * pass through dateText on the way out and dateFromText on the way in, so the column holds day
 * texts and the time of day is lost.
 */
#include "cloud/user/KVUserGoal.h"

#include "base/Calendar.h"
#include "base/SharedInstance.h"
#include "foundation/KVBaseModel.h"
#include "foundation/KVProductCommon.h"
#include "foundation/ModelColumns.h"

namespace {

KVUserDatabaseHandle& goalHandle() {
  static auto* handle = base::withResetHook(new KVUserDatabaseHandle, &KVUserGoal::resetForTesting);
  return *handle;
}

foundation::ModelColumn dateColumn() {
  foundation::ModelColumn c;
  c.name = "date";
  c.type = foundation::ColumnType::Text;
  c.get = [](const foundation::DbObject& object) -> base::json {
    const auto& row = static_cast<const KVUserGoal&>(object);
    return row.date() ? KVUserGoal::dateText(*row.date()) : std::string();
  };
  // Null and empty text both clear the date and succeed. A value that is not a text fails and
  // leaves the date alone; a text that is no date fails too, but clears the date first.
  c.set = [](foundation::DbObject& object, const base::json& value) -> bool {
    auto& row = static_cast<KVUserGoal&>(object);
    if (value.is_null()) {
      row.setDate(std::nullopt);
      return true;
    }
    if (!value.is_string()) return false;
    const std::string& text = value.get_ref<const std::string&>();
    std::optional<base::Date> date = KVUserGoal::dateFromText(text);
    row.setDate(date);
    return date.has_value() || text.empty();
  };
  return c;
}

}  // namespace

// The path is worked out on each call, so the handle can follow a change of user.
std::shared_ptr<foundation::ModelDatabase> KVUserGoal::getUsingDatabase() {
  return goalHandle().handleForPath(KVProductCommon::userHomePathWithFileName("data.s3db"));
}

const std::vector<foundation::ModelColumn>& KVUserGoal::columns() {
  static const auto* c = new std::vector<foundation::ModelColumn>{
      dateColumn(),
      foundation::column("goal", &KVUserGoal::goal_),
      foundation::column("consumptionGoal", &KVUserGoal::consumptionGoal_),
      foundation::column("defaultGoal", &KVUserGoal::defaultGoal_),
  };
  return *c;
}

void KVUserGoal::resetForTesting() { goalHandle().reset(); }

std::string KVUserGoal::dateText(base::Date date) { return base::Calendar::format(date, "yyyy-MM-dd"); }

std::optional<base::Date> KVUserGoal::dateFromText(const std::string& text) {
  if (text.empty()) return std::nullopt;
  // "2024-03-07" has ten characters and takes the padded pattern; "2024-3-7" has eight and takes
  // the other.
  base::Result<base::Date> parsed = base::Calendar::parse(text, text.size() == 10 ? "yyyy-MM-dd" : "yyyy-M-d");
  if (!parsed.ok()) return std::nullopt;
  return parsed.value();
}
