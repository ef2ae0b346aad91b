#pragma once

#include <memory>

#include "base/Result.h"

namespace platform::graphics {
class Image;
}
namespace platform::ui {
class ViewController;
}

// Where the profile form's avatar comes from and goes to: the avatar sheet
// (camera or photo library), turning a received photo upright, and writing
// the picked photo as the user's avatar file when the form finishes. The
// photo itself comes back through "kNotificationCameraImageGet". Set once at
// start-up by the composition root; none set: the form offers no sheet and
// keeps photos as they come. Main thread.
class KVProfileAvatarSource {
 public:
  virtual ~KVProfileAvatarSource() = default;
  // changeIcon: the avatar sheet over `form`.
  virtual void changeIcon(const std::shared_ptr<platform::ui::ViewController>& form) = 0;
  // fixOrientation: an upright copy (the image itself when already upright).
  virtual std::shared_ptr<const platform::graphics::Image> fixOrientation(
      const std::shared_ptr<const platform::graphics::Image>& image) = 0;
  // Writes the image as the user's avatar file and points the profile at it;
  // on failure the profile is left as it was and the error answered.
  [[nodiscard]] virtual base::Status saveAvatarImage(const std::shared_ptr<const platform::graphics::Image>& image) = 0;

  static std::shared_ptr<KVProfileAvatarSource> current();
  static void setCurrent(std::shared_ptr<KVProfileAvatarSource> source);
};
