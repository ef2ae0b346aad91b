#pragma once

#include <memory>
#include <string>

namespace platform::graphics {
class Image;
}
namespace platform::ui {
class View;
}

// The splash snapshot: "splash.dat" in the caches folder, the view drawn as
// a JPEG at quality 1.0. A write that fails leaves no file (it is written
// atomically) and is logged; an unreadable file reads as none. Main thread.
class KVSplashImageManger {
 public:
  static constexpr const char* kFileName = "splash.dat";
  static std::string splashImagePath();
  static void cacheSplashSnapshot(platform::ui::View& view);
  static void removeSplashSnapshot();
  static std::shared_ptr<const platform::graphics::Image> splashImage();
};
