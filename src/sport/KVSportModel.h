#pragma once

#include <memory>
#include <string>

namespace platform::objectstore {
class Model;
}

// The run store's object model "KVSportModel": run summaries and details
// under their abstract base, live points, the recovery row, heart-rate
// samples, statistics and personal bests. Version 1 lacked the summary's
// "minalt", "avg_stride_length" and "total_step"; a version 1 file is
// migrated by adding them.
class KVSportModel {
 public:
  static constexpr const char* kName = "KVSportModel";
  static constexpr const char* kResource = "KVSportModel.momd";
  static constexpr int kCurrentVersion = 2;

  static std::shared_ptr<const platform::objectstore::Model> modelWithVersion(int version);
  // The compiled model at a bundle location: the current model for a URL
  // whose last component is "KVSportModel.momd", none for any other.
  static std::shared_ptr<const platform::objectstore::Model> modelWithURL(const std::string& url);
  // Where the application bundle keeps it.
  static std::string bundleModelURL();
};
