#pragma once

#include <memory>

#include "screens/common/KVProfileAvatarSource.h"

class KVAvatarPhotoPicker;

// The profile form's avatar: the sheet and the photo paths of
// KVAvatarPhotoPicker for the form that asks, photos turned upright, and on
// finishing the picture written as "icon.jpg" in the folder of the user id
// (a plain number only) in the documents folder, after which the profile's
// local avatar is that file, marked for the next profile upload. A write
// that fails is logged and answered, and the profile keeps its avatar.
// Main thread.
class KVProfileAvatarCapture final : public KVProfileAvatarSource {
 public:
  void changeIcon(const std::shared_ptr<platform::ui::ViewController>& form) override;
  std::shared_ptr<const platform::graphics::Image> fixOrientation(
      const std::shared_ptr<const platform::graphics::Image>& image) override;
  [[nodiscard]] base::Status saveAvatarImage(const std::shared_ptr<const platform::graphics::Image>& image) override;

 private:
  // The picker of the form it was made for; a sheet for another form makes a new one.
  std::shared_ptr<KVAvatarPhotoPicker> picker_;
  std::weak_ptr<platform::ui::ViewController> pickerForm_;
};
