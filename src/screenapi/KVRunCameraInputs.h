#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/location/Location.h"
#include "ui/navigation/ScreenNames.h"

namespace platform::graphics {
class Image;
}

// What the run detail gives the run photo screen ("KVRunCameraViewController",
// made by class name) before it pushes it: the camera type (0 a run photo)
// and the share info, entries in the order they were made ("kDistance",
// "kRunPace", "kRunDate", "kSpentTime", then "kLocation", "kTrackImage" and
// "kBlackTrackImage" when the track could be drawn). Main thread.
class KVRunCameraInputs {
 public:
  static constexpr const char* kClassName = ui::screen::KVRunCameraViewController;

  // One entry: a text, a place or a picture, by its key.
  struct ShareEntry {
    std::string key;
    std::string text;
    std::optional<platform::location::Location> location;
    std::shared_ptr<const platform::graphics::Image> image;
  };
  using ShareInfo = std::vector<ShareEntry>;

  virtual ~KVRunCameraInputs() = default;
  virtual void setShareInfo(const ShareInfo& shareInfo) = 0;
  virtual void setType(uint64_t type) = 0;
};
