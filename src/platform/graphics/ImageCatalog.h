#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/Result.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"

namespace platform::graphics {

// The application's named images: PNG files in one folder (the repository's
// resources/images). A name is used verbatim, spaces included. Thread safe;
// loaded images are kept for the catalog's life.
//
// A missing asset is never null: a placeholder of the size listed for its
// name in placeholder-sizes.json of the folder ({"name": [width, height]} in
// points; else 30 x 30), filled with a colour from a hash of the name, with a
// border and a diagonal; the same pixels every run. A name that is empty or
// holds "/", "\" or ".." never reads a file and gets a placeholder too.
class ImageCatalog {
 public:
  static constexpr double kDefaultPlaceholderSide = 30;

  explicit ImageCatalog(std::string folder);
  // The catalog over resources/images of the bundle.
  static ImageCatalog& shared();

  // The image for a screen of `scale`: <name>@<scale>x.png (scales 2 and
  // 3), then <name>.png; else the placeholder. Its name() is `name`.
  std::shared_ptr<const Image> named(std::string_view name, double scale);
  // The names that gave placeholders so far, sorted.
  std::vector<std::string> missingNames() const;

  // The placeholder of a name at a size (deterministic; no file read).
  static base::Result<Image> placeholder(std::string_view name, const Size& size, double scale);
  // An image from a file path; null when the file is missing or not a PNG.
  static std::shared_ptr<const Image> contentsOfFile(const std::string& path);

 private:
  Size placeholderSize(const std::string& name);

  const std::string folder_;
  mutable std::mutex mutex_;  // guards the members below
  std::map<std::string, std::shared_ptr<const Image>> loaded_;  // by "<scale>/<name>"
  std::set<std::string> missing_;
  bool sizesRead_ = false;
  std::map<std::string, Size> placeholderSizes_;
};

}  // namespace platform::graphics
