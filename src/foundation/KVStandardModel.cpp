/*
 * Ties the three reference tables to their column names and reads the one row that holds them; the
 * static and the virtual column lists are the same object.
 */
#include "foundation/KVStandardModel.h"

#include "base/Format.h"
#include "foundation/KVLogger.h"
#include "foundation/ModelColumns.h"

std::string KVStandardModel::getTableName() { return "KVStandardModel"; }

const std::vector<foundation::ModelColumn>& KVStandardModel::columns() {
  static const std::vector<foundation::ModelColumn> kColumns = {
      foundation::column("calory", &KVStandardModel::calory_),
      foundation::column("sleep", &KVStandardModel::sleep_),
      foundation::column("step", &KVStandardModel::step_),
  };
  return kColumns;
}

const std::vector<foundation::ModelColumn>& KVStandardModel::modelColumns() const { return columns(); }

KVStandardModel KVStandardModel::shareInstance() {
  auto row = foundation::ModelStore<KVStandardModel>::searchSingleWithWhere({"rowid = ?", {int64_t{1}}});
  if (!row.ok()) {
    KVERR(base::stringWithFormat("reading the reference values failed: %@", row.error()));
    return KVStandardModel();
  }
  // A missing row ends here without a log, while a failed read is logged above. Both give an
  // object without tables, so callers must handle absent ones.
  return row.value().value_or(KVStandardModel());
}
