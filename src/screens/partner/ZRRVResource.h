#pragma once

#include <memory>
#include <string>

namespace platform::graphics {
class Image;
}

// The sign-in module's resource bundle "ZRRVResource" (resources/
// ZRRVResource.bundle): its strings table "ZRRVLocalizable", keyed by the
// Chinese text, which is also what shows when a language has no entry; and
// its images, named "zr_rv_...". Any thread.
class ZRRVResource {
 public:
  static constexpr const char* kBundleName = "ZRRVResource";
  static constexpr const char* kStringsTable = "ZRRVLocalizable";
  // The key whose text is the locale code the partner's pages take ("cn").
  static constexpr const char* kLocaleKey = "cn";

  // The bundle's folder.
  static std::string bundlePath();
  // Tests: another folder as the bundle's (empty: the shipped one again).
  // Forgotten between tests.
  static void setBundlePath(std::string path);
  // The text of `key` in the module's table; the key itself when none.
  static std::string localizedString(const std::string& key);
  // The image of the file imageFilePathWithImageName finds; while the bundle
  // has no such file, the placeholder its catalog draws for the name (see
  // placeholder-glyphs.json in the bundle). Never null.
  static std::shared_ptr<const platform::graphics::Image> imageNamed(const std::string& name);
};

// The module's image files.
class NSStringZRRV {
 public:
  // The bundle's path joined with `name` when that file exists; else the
  // first that exists of the name with ".png", ".jpg", "@2x.png", "@2x.jpg",
  // "@3x.png" and "@3x.jpg" appended; else the last of those (which holds no
  // image).
  static std::string imageFilePathWithImageName(const std::string& name);
};
