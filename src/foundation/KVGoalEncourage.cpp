/*
 * Describes the stored properties as model columns and checks the pictures value on its way in.
 * The text and number columns bind straight to their members, while the pictures column writes
 * through setPicturesFromJson, so a value of the wrong shape is refused there. x_ has no column
 * here.
 */
#include "foundation/KVGoalEncourage.h"

#include "foundation/ModelColumns.h"

namespace {

// An array whose every element is a dictionary, kept as JSON text.
foundation::ModelColumn picturesColumn() {
  foundation::ModelColumn c;
  c.name = "pictures";
  c.type = foundation::ColumnType::Json;
  c.get = [](const foundation::DbObject& object) -> base::json {
    const auto& pictures = static_cast<const KVGoalEncourage&>(object).pictures();
    return pictures ? *pictures : base::json(nullptr);
  };
  c.set = [](foundation::DbObject& object, const base::json& value) {
    auto& row = static_cast<KVGoalEncourage&>(object);
    return row.setPicturesFromJson(value);
  };
  return c;
}

}  // namespace

const std::vector<foundation::ModelColumn>& KVGoalEncourage::columns() {
  static const auto* c = new std::vector<foundation::ModelColumn>{
      foundation::column("title", &KVGoalEncourage::title_),
      foundation::column("unit", &KVGoalEncourage::unit_),
      picturesColumn(),
      foundation::column("startcolor", &KVGoalEncourage::startcolor_),
      foundation::column("endcolor", &KVGoalEncourage::endcolor_),
  };
  return *c;
}

bool KVGoalEncourage::setPicturesFromJson(const base::json& value) {
  if (value.is_null()) {
    pictures_.reset();
    return true;
  }
  if (!value.is_array()) return false;
  // Each element is checked before pictures_ is touched, so a refused array such as [{}, 3] leaves
  // the old value in place; an empty array passes.
  for (const base::json& picture : value) {
    if (!picture.is_object()) return false;
  }
  pictures_ = value;
  return true;
}
