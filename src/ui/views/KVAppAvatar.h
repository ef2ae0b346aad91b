#pragma once

#include <memory>

namespace platform::ui {
class ImageView;
}

// Puts the signed-in user's avatar into an image view: the local avatar
// file when it loads; else, by the profile's gender, the placeholder
// "personal information_man" (a man) or "personal information_woman"
// (a woman), when the profile has no avatar address; else the web image cache's
// disk store's image of the address; else the address is loaded through the
// web image cache with the placeholder shown meanwhile (a failing download
// leaves it). Main thread only.
class KVAppAvatar {
 public:
  static void setImageViewAvatar(const std::shared_ptr<platform::ui::ImageView>& imageView);
};
