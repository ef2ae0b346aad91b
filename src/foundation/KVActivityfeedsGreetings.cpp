#include "foundation/KVActivityfeedsGreetings.h"

#include "foundation/ModelColumns.h"

const std::vector<foundation::ModelColumn>& KVActivityfeedsGreetings::columns() {
  static const auto* c = new std::vector<foundation::ModelColumn>{
      foundation::column("title", &KVActivityfeedsGreetings::title_),
      foundation::column("starttime", &KVActivityfeedsGreetings::starttime_),
      foundation::column("endtime", &KVActivityfeedsGreetings::endtime_),
  };
  return *c;
}

base::Result<KVActivityfeedsGreetings> KVActivityfeedsGreetings::initWithDictionary(const base::json& dictionary) {
  KVActivityfeedsGreetings row;
  if (base::Status mapped = row.mergeFromDictionary(dictionary); !mapped.ok()) return mapped.error();
  return row;
}

base::Result<std::vector<KVActivityfeedsGreetings>> KVActivityfeedsGreetings::searchAll() {
  return foundation::ModelStore<KVActivityfeedsGreetings>::searchWithWhere();
}
