#pragma once

#include <cstdlib>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "foundation/KVUserInfo.h"
#include "foundation/StoreCoder.h"
#include "support/FastFiles.h"
#include "support/FuzzCheck.h"

// What the guided-training fuzz targets share: a home of their own with a
// signed-in user, and the archive of a record as values to compare.
namespace trainingfuzz {

// Once per process: a fresh home named after the target, written without syncs.
inline void setUpOnce(const char* name) {
  static const bool done = [name] {
    fuzzing::fastRoot(name);
    KVUserInfo::defaultUserInfo()->updateUserId("1000000001");
    return true;
  }();
  (void)done;
}

template <class Record>
nlohmann::json archived(Record record) {
  foundation::StoreCoder coder;
  record.kvArchive_encodeWithCoder(&coder);
  return coder.values();
}

template <class Record>
nlohmann::json archivedList(const std::vector<Record>& list) {
  nlohmann::json out = nlohmann::json::array();
  for (const Record& record : list) out.push_back(archived(record));
  return out;
}

}  // namespace trainingfuzz
