/*
 * Connects the profile form to the photo picker and the avatar file. The picker is kept between
 * requests, while saving goes from image to file to profile, in that order.
 */
#include "screens/profile/KVProfileAvatarCapture.h"

#include "foundation/KVLogger.h"
#include "foundation/KVUserInfo.h"
#include "platform/graphics/Image.h"
#include "platform/ui/ViewController.h"
#include "screens/common/KVAvatarImage.h"
#include "screens/common/KVAvatarPhotoPicker.h"

void KVProfileAvatarCapture::changeIcon(const std::shared_ptr<platform::ui::ViewController>& form) {
  if (!form) return;
  // The form is held weakly, so one that has been destroyed compares unequal and the next form
  // gets its own picker.
  if (!picker_ || pickerForm_.lock() != form) {
    picker_ = KVAvatarPhotoPicker::forForm(form);
    pickerForm_ = form;
  }
  picker_->changeIcon(form->view());
}

std::shared_ptr<const platform::graphics::Image> KVProfileAvatarCapture::fixOrientation(
    const std::shared_ptr<const platform::graphics::Image>& image) {
  return KVAvatarImage::fixOrientation(image);
}

base::Status KVProfileAvatarCapture::saveAvatarImage(const std::shared_ptr<const platform::graphics::Image>& image) {
  if (!image) return base::Status();
  auto profile = KVUserInfo::defaultUserInfo();
  // The profile is updated only after the write succeeds, so it never points at a picture that was
  // not written.
  base::Result<std::string> written = KVAvatarImage::writeIconFile(profile->getUserId(), *image);
  if (!written.ok()) {
    KVERR("the avatar was not saved: " + written.error().message);
    return written.error();
  }
  profile->updateUserIcon(written.value());
  return base::Status();
}
