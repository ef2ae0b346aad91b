/*
 * Stores a user's settings as one row that points to a unit row and a goal row by row id.
 * settingOfUser follows those references when loading, and saveToDB writes the nested rows before
 * the main row so that their ids are known. shareInstance gives a fresh copy for the current user
 * each time, so a change lasts only through saveToDB. The same data converts to and from a
 * dictionary, where the nested parts are objects and row ids do not appear.
 */
#include "cloud/user/KVUserSetting.h"

#include "base/Format.h"
#include "foundation/KVLogger.h"
#include "foundation/KVUserInfo.h"
#include "foundation/ModelColumns.h"

namespace {

// Without a reference the part is absent and the database is not asked; a reference to a row that
// is gone also reads as absent, not as an error.
template <typename Nested>
base::Result<std::optional<Nested>> loadNested(const std::optional<int64_t>& ref) {
  if (!ref) return std::optional<Nested>();
  return foundation::ModelStore<Nested>::searchSingleWithWhere(foundation::SqlWhere{"rowid = ?", {*ref}});
}

// Writes the nested row under the row id the stored row already references
// (so a replaced setting leaves no orphan), or deletes that row when the new
// setting has none. Answers the row id to reference.
template <typename Nested>
base::Result<std::optional<int64_t>> saveNested(std::optional<Nested>& nested, const std::optional<int64_t>& stored) {
  if (!nested) {
    if (stored) {
      base::Status removed =
          foundation::ModelStore<Nested>::deleteWithWhere(foundation::SqlWhere{"rowid = ?", {*stored}});
      if (!removed.ok()) return removed.error();
    }
    return std::optional<int64_t>();
  }
  // With row id 7 stored, the new values land in row 7 and 7 is returned; with none stored, the id
  // is read after the save, which sets it.
  if (stored) nested->setRowid(*stored);
  base::Status saved = foundation::ModelStore<Nested>::saveToDB(*nested);
  if (!saved.ok()) return saved.error();
  return std::optional<int64_t>(nested->rowid());
}

}  // namespace

const std::vector<foundation::ModelColumn>& KVUserSettingUnit::columns() {
  static const auto* c = new std::vector<foundation::ModelColumn>{
      foundation::column("distance", &KVUserSettingUnit::distance_),
      foundation::column("weight", &KVUserSettingUnit::weight_),
      foundation::column("height", &KVUserSettingUnit::height_),
  };
  return *c;
}

const std::vector<foundation::ModelColumn>& KVUserSettingGoal::columns() {
  static const auto* c = new std::vector<foundation::ModelColumn>{
      foundation::column("step", &KVUserSettingGoal::step_),
      foundation::column("consumption", &KVUserSettingGoal::consumption_),
      foundation::column("showType", &KVUserSettingGoal::showType_),
  };
  return *c;
}

const std::vector<foundation::ModelColumn>& KVUserSetting::columns() {
  static const auto* c = new std::vector<foundation::ModelColumn>{
      foundation::column("userID", &KVUserSetting::userID_),
      foundation::column("unit", &KVUserSetting::unitRef_),
      foundation::column("goal", &KVUserSetting::goalRef_),
  };
  return *c;
}

base::Result<std::optional<KVUserSetting>> KVUserSetting::settingOfUser(const std::string& userID) {
  auto found =
      foundation::ModelStore<KVUserSetting>::searchSingleWithWhere(foundation::SqlWhere{"userID = ?", {userID}});
  if (!found.ok()) return found.error();
  std::optional<KVUserSetting> setting = std::move(found.value());
  if (!setting) return setting;
  auto unit = loadNested<KVUserSettingUnit>(setting->unitRef_);
  // A failure in either part fails the whole load: a setting returned without its goal would
  // delete the stored goal at the next save.
  if (!unit.ok()) return unit.error();
  auto goal = loadNested<KVUserSettingGoal>(setting->goalRef_);
  if (!goal.ok()) return goal.error();
  setting->unit_ = std::move(unit.value());
  setting->goal_ = std::move(goal.value());
  return setting;
}

// Logs a read error and then, as for a user with no row, answers an empty setting. That one has no
// user id, so the caller must set it before saving.
KVUserSetting KVUserSetting::shareInstance() {
  std::string userID = KVUserInfo::defaultUserInfo()->getUserId();
  base::Result<std::optional<KVUserSetting>> found = settingOfUser(userID);
  if (!found.ok()) {
    KVERR(base::stringWithFormat("cannot read the settings of user %@: %@", userID, found.error()));
    return KVUserSetting();
  }
  return found.value() ? std::move(*found.value()) : KVUserSetting();
}

base::Result<KVUserSetting> KVUserSetting::initWithDictionary(const base::json& dictionary) {
  if (!dictionary.is_object()) {
    return base::Error{foundation::ModelDatabase::kErrorDomain, 3, "a setting is mapped from a dictionary"};
  }
  KVUserSetting setting;
  auto text = dictionary.find("userID");
  // A missing key and null both leave a member unset; a value of the wrong type ends the mapping
  // with an error.
  if (text != dictionary.end() && !text->is_null()) {
    if (!text->is_string()) {
      return base::Error{foundation::ModelDatabase::kErrorDomain, 3, "key \"userID\" is not a text: " + text->dump()};
    }
    setting.userID_ = text->get<std::string>();
  }
  auto unit = dictionary.find("unit");
  if (unit != dictionary.end() && !unit->is_null()) {
    KVUserSettingUnit u;
    base::Status mapped = u.mergeFromDictionary(*unit);
    if (!mapped.ok()) return base::Error{mapped.error().domain, mapped.error().code, "unit: " + mapped.error().message};
    setting.unit_ = std::move(u);
  }
  auto goal = dictionary.find("goal");
  if (goal != dictionary.end() && !goal->is_null()) {
    KVUserSettingGoal g;
    base::Status mapped = g.mergeFromDictionary(*goal);
    if (!mapped.ok()) return base::Error{mapped.error().domain, mapped.error().code, "goal: " + mapped.error().message};
    setting.goal_ = std::move(g);
  }
  return setting;
}

void KVUserSetting::registerUnitSettingsReader() {
  // Each call reads the database and asks KVUserInfo for the user id, so the reader calls back
  // into the class it is registered with.
  KVUserInfo::setUnitSettingsReader([]() -> std::optional<KVUserUnitCodes> {
    KVUserSetting setting = shareInstance();
    if (!setting.unit_) return std::nullopt;
    return KVUserUnitCodes{KVDistanceUnit(setting.unit_->distance()), KVWeightUnit(setting.unit_->weight()),
                           KVHeightUnit(setting.unit_->height())};
  });
}

base::Status KVUserSetting::saveToDB() {
  if (!userID_) return base::Error{foundation::ModelDatabase::kErrorDomain, 3, "a setting without a user id"};
  // Nested rows go first. Should this row then fail, the stored row still
  // references the same row ids, now holding the new values: nothing is lost,
  // at worst the new unit shows beside the old goal.
  auto stored = settingOfUser(*userID_);
  // The row ids come from the database and not from this object, whose own references are empty
  // when it was built from a dictionary. If they cannot be read nothing is written, since new
  // nested rows would orphan the old ones.
  if (!stored.ok()) return stored.error();
  std::optional<int64_t> storedUnit = stored.value() ? stored.value()->unitRef_ : std::nullopt;
  std::optional<int64_t> storedGoal = stored.value() ? stored.value()->goalRef_ : std::nullopt;
  auto unitRef = saveNested(unit_, storedUnit);
  if (!unitRef.ok()) return unitRef.error();
  auto goalRef = saveNested(goal_, storedGoal);
  if (!goalRef.ok()) return goalRef.error();
  // Set only after both parts are saved, so an early return leaves this object's references as
  // they were.
  unitRef_ = unitRef.value();
  goalRef_ = goalRef.value();
  return foundation::ModelStore<KVUserSetting>::saveToDB(*this);
}

// Unset parts are left out, not written as null; initWithDictionary takes both the same way.
base::json KVUserSetting::dictionary() const {
  base::json out = base::json::object();
  if (unit_) out["unit"] = unit_->toDictionary();
  if (goal_) out["goal"] = goal_->toDictionary();
  if (userID_) out["userID"] = *userID_;
  return out;
}
