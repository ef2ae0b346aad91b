/*
 * Maps the two goal tables to database columns and to a handle on the current user's database.
 * Both row classes take the same two-column layout from makeColumns, but each keeps its own static
 * column list and its own handle, so resetting one leaves the other alone. The date column passes
 * through dateText when written and dateFromText when read, which holds the stored texts to one
 * fixed form.
 */
#include "activity/KVReachGoalRows.h"

#include "base/Calendar.h"
#include "base/SharedInstance.h"
#include "foundation/KVBaseModel.h"
#include "foundation/KVProductCommon.h"
#include "foundation/ModelColumns.h"
#include "foundation/UserDatabaseSchema.h"

namespace {

constexpr const char* kDateFormat = "yyyy-MM-dd HH:mm";
// The width of the format above: ten characters of date, a space and five of time make 16.
constexpr size_t kDateTextLength = 16;

KVUserDatabaseHandle& stepHandle() {
  static auto* handle = base::withResetHook(new KVUserDatabaseHandle, &KVStepReachGoal::resetForTesting);
  return *handle;
}

KVUserDatabaseHandle& burnHandle() {
  static auto* handle = base::withResetHook(new KVUserDatabaseHandle, &KVBurnReachGoal::resetForTesting);
  return *handle;
}

std::string userDatabasePath() { return KVProductCommon::userHomePathWithFileName(foundation::kUserDatabaseFileName); }

}  // namespace

std::string KVReachGoalRow::dateText(base::Date date) { return base::Calendar::format(date, kDateFormat); }

// The width is checked first, so "2024-3-05 07:09" with its 15 characters is refused before any
// parsing; a text of the right width must then also survive parsing and formatting unchanged.
std::optional<base::Date> KVReachGoalRow::dateFromText(const std::string& text) {
  if (text.size() != kDateTextLength) return std::nullopt;
  base::Result<base::Date> parsed = base::Calendar::parse(text, kDateFormat);
  // Only the text this class writes: another width would sort out of time order.
  if (!parsed.ok() || dateText(parsed.value()) != text) return std::nullopt;
  return parsed.value();
}

std::vector<foundation::ModelColumn> KVReachGoalRow::makeColumns() {
  foundation::ModelColumn date;
  date.name = "date";
  date.type = foundation::ColumnType::Text;
  date.get = [](const foundation::DbObject& object) -> base::json {
    // The cast holds only because these columns are handed out by classes derived from
    // KVReachGoalRow.
    const auto& row = static_cast<const KVReachGoalRow&>(object);
    return row.date_ ? dateText(*row.date_) : std::string();
  };
  // Null and "" clear the date and count as success. Any other value that yields no date clears it
  // as well but returns false, so an old date never survives a failed read.
  date.set = [](foundation::DbObject& object, const base::json& value) -> bool {
    auto& row = static_cast<KVReachGoalRow&>(object);
    row.date_ = value.is_string() ? dateFromText(value.get_ref<const std::string&>()) : std::nullopt;
    return row.date_.has_value() || value.is_null() ||
           (value.is_string() && value.get_ref<const std::string&>().empty());
  };
  return {date, foundation::column("isReach", &KVReachGoalRow::isReach_)};
}

std::shared_ptr<foundation::ModelDatabase> KVStepReachGoal::getUsingDatabase() {
  return stepHandle().handleForPath(userDatabasePath());
}

const std::vector<foundation::ModelColumn>& KVStepReachGoal::columns() {
  static const auto* c = new std::vector<foundation::ModelColumn>(makeColumns());
  return *c;
}

void KVStepReachGoal::resetForTesting() { stepHandle().reset(); }

std::shared_ptr<foundation::ModelDatabase> KVBurnReachGoal::getUsingDatabase() {
  return burnHandle().handleForPath(userDatabasePath());
}

const std::vector<foundation::ModelColumn>& KVBurnReachGoal::columns() {
  static const auto* c = new std::vector<foundation::ModelColumn>(makeColumns());
  return *c;
}

void KVBurnReachGoal::resetForTesting() { burnHandle().reset(); }
