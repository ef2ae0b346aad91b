/*
 * Adds a gallery entry showing the profile form just after a new photo was picked. The picker
 * itself is not opened: the entry puts the form on screen and then posts the picker's camera
 * notification with a bundled picture.
 */
#include "screens/profile/gallery/AvatarGallery.h"

#include <memory>

#include "base/NotificationCenter.h"
#include "platform/Files.h"
#include "platform/graphics/Image.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "screens/common/KVAvatarPhotoPicker.h"
#include "screens/profile/KVProfileDetailViewController.h"
#include "ui/Gallery.h"

namespace screens::profile {

base::Status addAvatarGalleryEntries(ui::Gallery& gallery) {
  ui::GalleryEntry entry;
  entry.name = "profile-form-new-avatar";
  entry.screen = "profile form";
  entry.state = "edit, a photo taken on its side just picked";
  entry.opensOnDataWorld = true;
  entry.build = [](const std::shared_ptr<platform::ui::Window>& window) -> std::shared_ptr<void> {
    auto form = std::make_shared<KVProfileDetailViewController>();
    form->setViewType(0);
    // The form goes on top of a blank root controller, and without animation, so it is in place
    // before the layout below.
    auto navigation = ui::showInNavigation(window, platform::ui::ViewController::create());
    navigation->pushViewController(form, false);
    window->layoutIfNeeded();
    // The fixture photo as a camera hands it over, turned on its side.
    auto read =
        platform::graphics::Image::readFile(platform::Files::bundleResourceDirectory() + "/photos/portrait.jpg");
    // If the picture cannot be read, the entry still opens, with the form as it was.
    if (read.ok()) {
      platform::graphics::Image photo = std::move(read).value();
      photo.setOrientation(platform::graphics::Image::Orientation::right);
      // The notification's object is a shared pointer to a const image, the type an observer has
      // to expect.
      base::NotificationCenter::defaultCenter().postNotificationNameObject(
          KVAvatarPhotoPicker::kNotificationCameraImageGet,
          std::make_shared<const platform::graphics::Image>(std::move(photo)));
    }
    // A second pass settles whatever the notification changed before the screen is shown.
    window->layoutIfNeeded();
    return navigation;
  };
  return gallery.add(std::move(entry));
}

}  // namespace screens::profile
