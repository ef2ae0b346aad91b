#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "base/Result.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"

namespace platform::graphics {

// The application's named images: PNG files in one folder (the repository's
// resources/images). A name is used verbatim, spaces included. Thread safe;
// loaded images are kept for the catalog's life.
//
// A missing asset is never null: a placeholder of the size listed for its
// name in placeholder-sizes.json of the folder ({"name": [width, height]} in
// points; else 30 x 30). A name listed in placeholder-glyphs.json of the
// folder ({"name": {"glyph": "f015", "color": "#151515"}}: a code point of
// the icon face in hex, and an optional colour "#RRGGBB" or "#RRGGBBAA",
// grey when left out, and an optional "count" of 1 to 5, the glyph repeated
// in as many equal cells side by side) is drawn as that glyph in that colour
// (see glyph());
// any other name, or a glyph the face lacks, is filled with a colour from a
// hash of the name, with a border and a diagonal. Either is the same pixels
// every run. A name that is empty or holds "/", "\" or ".." never reads a
// file and gets a placeholder too. Entries of either list that are not of
// their form are skipped with a console line.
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
  // Of those, the ones drawn as the bordered box with a diagonal (no glyph
  // listed or drawable): a picture a person would miss. Sorted.
  std::vector<std::string> boxedNames() const;

  // The placeholder of a name at a size (deterministic; no file read).
  static base::Result<Image> placeholder(std::string_view name, const Size& size, double scale);
  // The icon face's glyph of `codePoint`, its ink centred and as large as fits
  // the size less a tenth of the shorter side all round, on a clear image
  // named `name`; an error when the face has no such glyph.
  static base::Result<Image> glyph(std::string_view name, char32_t codePoint, const Color& color, const Size& size,
                                   double scale);
  static constexpr Color kDefaultGlyphColor{0.5, 0.5, 0.5, 1};
  static constexpr int kMaxGlyphCount = 5;
  // An image from a file path; null when the file is missing or not a PNG.
  // The last few decoded are kept with their file's bytes and given again
  // while the file holds the same bytes: screens read one full-screen
  // picture at every open, and decoding it costs more than a frame.
  static std::shared_ptr<const Image> contentsOfFile(const std::string& path);

 private:
  struct Glyph {
    char32_t codePoint;
    Color color;
    int count = 1;
  };
  // A listed glyph drawn `count` times in equal cells across the size.
  static base::Result<Image> glyphRow(std::string_view name, const Glyph& mapped, const Size& size, double scale);
  // The glyph or the drawn placeholder of a missing asset (mutex_ held).
  Image standIn(const std::string& name, double scale);
  Size placeholderSize(const std::string& name);
  std::optional<Glyph> placeholderGlyph(const std::string& name);
  // A listed JSON object of the folder; empty (with a console line) when the
  // file is not an object.
  nlohmann::json readList(const char* file) const;

  const std::string folder_;
  mutable std::mutex mutex_;                                    // guards the members below
  std::map<std::string, std::shared_ptr<const Image>> loaded_;  // by "<scale>/<name>"
  std::set<std::string> missing_;
  std::set<std::string> boxed_;
  bool sizesRead_ = false;
  std::map<std::string, Size> placeholderSizes_;
  bool glyphsRead_ = false;
  std::map<std::string, Glyph> placeholderGlyphs_;
};

}  // namespace platform::graphics
