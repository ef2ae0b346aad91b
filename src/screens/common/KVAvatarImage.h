#pragma once

#include <memory>
#include <string>

#include "base/Result.h"

namespace platform::graphics {
class Image;
}

// The pictures the avatar forms keep (the profile form's own avatar and a
// family member's photo): turned upright, and written as "icon.jpg" in the
// folder of a user or member id in the documents folder. Any thread.
class KVAvatarImage {
 public:
  static constexpr const char* kErrorDomain = "screens.avatar";
  static constexpr long kErrorBadId = 1;
  static constexpr const char* kIconFileName = "icon.jpg";
  // The smallest file: the forms keep a thumbnail-sized picture anyway.
  static constexpr double kJpegQuality = 0.0;

  // fixOrientation: the image itself when it is upright, else a copy whose
  // pixels show as the image shows (turned and mirrored by its orientation)
  // with the orientation up, the same scale and the upright pixel size.
  static std::shared_ptr<const platform::graphics::Image> fixOrientation(
      const std::shared_ptr<const platform::graphics::Image>& image);

  // Only such an id names a folder: 1 to 20 ASCII digits, as the cloud
  // gives user and member ids; anything else could leave the documents
  // folder ("../x") or collide with the application's own folders.
  static bool isPlainNumericId(const std::string& id);
  // "<documents>/<id>/icon.jpg"; an error naming the id when it is not plain
  // numeric.
  static base::Result<std::string> iconFilePath(const std::string& id);
  // Writes the picture there as a JPEG at quality 0 (the folder made with its
  // parents, an earlier file replaced whole). A picture larger than what the
  // image decoder reads back is scaled down to fit first, so the file can
  // always be shown again. The path, or the error of the id or the write
  // (nothing is written then).
  static base::Result<std::string> writeIconFile(const std::string& id, const platform::graphics::Image& image);
};
