#pragma once

#include <memory>
#include <vector>

#include "screens/weight/KVScaleModel.h"

// The rows of the scale device page: the merge setting alone, then firmware
// version, device id and MAC address of the bound scale. Each call builds
// them anew from the bound-scale record, so a page shows the scale bound
// when it opens, not the one of an earlier page. One factory for the run.
// Main thread.
class KVScaleModelFactory {
 public:
  using Sections = std::vector<std::vector<KVScaleModelPtr>>;

  static std::shared_ptr<KVScaleModelFactory> sharedInstance();

  // The two sections, every row's `enabled` the given connection state.
  Sections scaleCellModelsWithConnectingState(bool connected);
  // What the last call built.
  const Sections& scaleCellModels() const { return scaleCellModels_; }

 private:
  Sections scaleCellModels_;
};
