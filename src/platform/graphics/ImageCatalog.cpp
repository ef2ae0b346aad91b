#include "platform/graphics/ImageCatalog.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "base/JsonParse.h"
#include "platform/Console.h"
#include "platform/Files.h"
#include "platform/graphics/detail/GlyphImage.h"

namespace platform::graphics {

namespace {

// The name becomes part of a path under folder_, so separators and ".." are refused. The test for
// ".." is plain text search, so "a..b" is refused as well. A NUL is refused because a C path would
// end there.
bool isSafeName(std::string_view name) {
  return !name.empty() && name.find('/') == std::string_view::npos && name.find('\\') == std::string_view::npos &&
         name.find("..") == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

// "#RRGGBB" or "#RRGGBBAA".
std::optional<Color> parseColor(const std::string& text) {
  if ((text.size() != 7 && text.size() != 9) || text[0] != '#') return std::nullopt;
  // Alpha starts at 1, so the seven-character form comes out opaque.
  double channels[4] = {0, 0, 0, 1};
  for (size_t i = 1, k = 0; i < text.size(); i += 2, ++k) {
    const std::string pair = text.substr(i, 2);
    // std::stoi would accept a sign or leading space and would throw on a pair without digits, so
    // both characters are checked first.
    if (pair.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) return std::nullopt;
    // Channels run from 0 to 1: "80" is 128, and 128 / 255 is about 0.502.
    channels[k] = std::stoi(pair, nullptr, 16) / 255.0;
  }
  return Color{channels[0], channels[1], channels[2], channels[3]};
}

// A code point in hex ("f015"), outside the surrogates and at most U+10FFFF.
std::optional<char32_t> parseCodePoint(const std::string& text) {
  // Six digits at most keep the value within 0xFFFFFF, so std::stoul below can neither overflow
  // nor throw.
  if (text.empty() || text.size() > 6 || text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
    return std::nullopt;
  }
  const unsigned long value = std::stoul(text, nullptr, 16);
  // Zero is refused too. "f015" gives 61461, which passes.
  if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return std::nullopt;
  return static_cast<char32_t>(value);
}

// The 32-bit FNV-1a hash, which gives the same value on every run and platform; std::hash promises
// neither. The loop takes unsigned chars so that bytes above 127 are not sign-extended, and the
// product wraps by design.
uint32_t fnv1a(std::string_view text) {
  uint32_t hash = 2166136261u;
  for (unsigned char c : text) {
    hash ^= c;
    hash *= 16777619u;
  }
  return hash;
}

}  // namespace

ImageCatalog::ImageCatalog(std::string folder) : folder_(std::move(folder)) {}

ImageCatalog& ImageCatalog::shared() {
  // Allocated once and not deleted, so references to it stay valid while other static objects are
  // destroyed at exit.
  static ImageCatalog* catalog = new ImageCatalog(Files::bundleResourceDirectory() + "/images");
  return *catalog;
}

std::shared_ptr<const Image> ImageCatalog::named(std::string_view name, double scale) {
  // The scale becomes 1, 2 or 3: 0.5 gives 1, 2.4 gives 2, 7 gives 3, and NaN or infinity gives 1.
  // The finite test comes first because std::lround has no defined result for NaN.
  const int wholeScale = std::isfinite(scale) ? static_cast<int>(std::lround(std::clamp(scale, 1.0, 3.0))) : 1;
  const std::string key = std::to_string(wholeScale) + "/" + std::string(name);
  {
    std::lock_guard lock(mutex_);
    // Placeholders are stored here as well, so a missing name is looked up on disk once per scale
    // and a file added later is not noticed.
    if (auto found = loaded_.find(key); found != loaded_.end()) return found->second;
  }
  std::shared_ptr<Image> image;
  if (isSafeName(name)) {
    std::vector<std::string> candidates;
    if (wholeScale > 1)
      candidates.push_back(folder_ + "/" + std::string(name) + "@" + std::to_string(wholeScale) + "x.png");
    candidates.push_back(folder_ + "/" + std::string(name) + ".png");
    for (const std::string& path : candidates) {
      std::error_code ec;
      if (!std::filesystem::is_regular_file(path, ec)) continue;
      base::Result<Image> read = Image::readPngFile(path);
      if (read.ok()) {
        image = std::make_shared<Image>(std::move(read).value());
        break;
      }
      // A file that exists but cannot be decoded is reported, and the next candidate still gets
      // its turn.
      Console::write("ImageCatalog: " + read.error().message);
    }
  }
  // Taken again only now, so slow decoding does not hold up other threads. It must be held before
  // standIn(), which changes the guarded members and does not lock by itself.
  std::lock_guard lock(mutex_);
  if (!image) {
    missing_.insert(std::string(name));
    image = std::make_shared<Image>(standIn(std::string(name), wholeScale));
  }
  image->setName(std::string(name));
  // Two threads may have loaded the same key at once. emplace() keeps the entry already there, so
  // both callers get the same image and the later copy is dropped.
  return loaded_.emplace(key, std::move(image)).first->second;
}

std::vector<std::string> ImageCatalog::missingNames() const {
  std::lock_guard lock(mutex_);
  return {missing_.begin(), missing_.end()};
}

std::vector<std::string> ImageCatalog::boxedNames() const {
  std::lock_guard lock(mutex_);
  return {boxed_.begin(), boxed_.end()};
}

// The glyph comes first and the box is the fallback. Only names that reach the box enter boxed_,
// which is what sets boxedNames() apart from missingNames().
Image ImageCatalog::standIn(const std::string& name, double scale) {
  const Size size = placeholderSize(name);
  if (const std::optional<Glyph> mapped = placeholderGlyph(name)) {
    base::Result<Image> drawn = glyphRow(name, *mapped, size, scale);
    if (drawn.ok()) return std::move(drawn).value();
    Console::write("ImageCatalog: \"" + name + "\": " + drawn.error().message);
  }
  boxed_.insert(name);
  base::Result<Image> drawn = placeholder(name, size, scale);
  // A listed size past the bitmap limits falls back to the default side.
  if (!drawn.ok()) drawn = placeholder(name, {kDefaultPlaceholderSide, kDefaultPlaceholderSide}, scale);
  return std::move(drawn).value();
}

nlohmann::json ImageCatalog::readList(const char* file) const {
  const std::string path = folder_ + "/" + file;
  base::Result<std::string> text = Files::readFile(path);
  // An absent list is normal and gives an empty object without a console line; only a file that is
  // there but holds something else is reported.
  if (!text.ok()) return nlohmann::json::object();
  nlohmann::json list = base::parseJson(text.value());
  if (list.is_object()) return list;
  Console::write("ImageCatalog: " + path + " is not a JSON object; it is not used");
  return nlohmann::json::object();
}

Size ImageCatalog::placeholderSize(const std::string& name) {
  if (!sizesRead_) {
    // Set before reading, so a missing or malformed list is not read again for each missing name.
    sizesRead_ = true;
    const nlohmann::json sizes = readList("placeholder-sizes.json");
    for (auto it = sizes.begin(); it != sizes.end(); ++it) {
      const nlohmann::json& v = it.value();
      // The type tests must come before get<double>(), which throws on a value of another type.
      // Zero and negative sides are refused along with them.
      if (v.is_array() && v.size() == 2 && v[0].is_number() && v[1].is_number() && v[0].get<double>() > 0 &&
          v[1].get<double>() > 0) {
        placeholderSizes_[it.key()] = {v[0].get<double>(), v[1].get<double>()};
      } else {
        Console::write("ImageCatalog: the size of \"" + it.key() +
                       "\" in placeholder-sizes.json is not [width, height]");
      }
    }
  }
  auto found = placeholderSizes_.find(name);
  return found != placeholderSizes_.end() ? found->second : Size{kDefaultPlaceholderSide, kDefaultPlaceholderSide};
}

std::optional<ImageCatalog::Glyph> ImageCatalog::placeholderGlyph(const std::string& name) {
  if (!glyphsRead_) {
    glyphsRead_ = true;
    const nlohmann::json glyphs = readList("placeholder-glyphs.json");
    for (auto it = glyphs.begin(); it != glyphs.end(); ++it) {
      const nlohmann::json& v = it.value();
      const auto text = [&](const char* key) {
        // Reading a key that is absent through a const json is undefined, so contains() must be
        // asked first.
        return v.is_object() && v.contains(key) && v[key].is_string() ? v[key].get<std::string>() : std::string();
      };
      const std::optional<char32_t> codePoint = parseCodePoint(text("glyph"));
      const bool coloured = v.is_object() && v.contains("color");
      // The default applies only when "color" is left out. A colour that is present but malformed
      // makes the whole entry invalid.
      const std::optional<Color> color = coloured ? parseColor(text("color")) : kDefaultGlyphColor;
      const bool counted = v.is_object() && v.contains("count");
      // A count that is not an integer becomes 0, which the range test below refuses. A count left
      // out means 1.
      const int count = !counted ? 1 : v["count"].is_number_integer() ? v["count"].get<int>() : 0;
      if (codePoint && color && count >= 1 && count <= kMaxGlyphCount) {
        placeholderGlyphs_[it.key()] = {*codePoint, *color, count};
      } else {
        Console::write("ImageCatalog: the glyph of \"" + it.key() +
                       "\" in placeholder-glyphs.json is not {\"glyph\": hex code point, \"color\": \"#RRGGBB[AA]\","
                       " \"count\": 1 to 5}");
      }
    }
  }
  auto found = placeholderGlyphs_.find(name);
  if (found == placeholderGlyphs_.end()) return std::nullopt;
  return found->second;
}

base::Result<Image> ImageCatalog::placeholder(std::string_view name, const Size& size, double scale) {
  base::Result<Image> made = Image::filled(Color::clear(), size, scale);
  if (!made.ok()) return made;
  Image& image = made.value();
  // A light colour from the name, so different missing images look different.
  const uint32_t hash = fnv1a(name);
  // The mask leaves at most 95, so each channel lies between 150 and 245. Each takes its own byte
  // of the hash.
  const Rgba fill{static_cast<uint8_t>(150 + (hash & 0x5F)), static_cast<uint8_t>(150 + ((hash >> 8) & 0x5F)),
                  static_cast<uint8_t>(150 + ((hash >> 16) & 0x5F)), 255};
  // Half the fill keeps the hue and is dark enough to show against it.
  const Rgba ink{static_cast<uint8_t>(fill.r / 2), static_cast<uint8_t>(fill.g / 2), static_cast<uint8_t>(fill.b / 2),
                 255};
  image.fill(fill);
  const int w = image.pixelWidth(), h = image.pixelHeight();
  // One point thick in pixels, and at least one pixel at small scales.
  const int line = std::max(1, static_cast<int>(std::lround(scale)));
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const bool border = x < line || y < line || x >= w - line || y >= h - line;
      // The diagonal from the top-left to the bottom-right corner.
      const double onDiagonal = std::abs(static_cast<double>(x) * h - static_cast<double>(y) * w) / std::hypot(w, h);
      // The distance is measured at right angles to the diagonal. For 30 x 30 at scale 1 the limit
      // is 1: pixel (6, 5) is 0.71 away and is inked, while (7, 5) is 1.41 away and is not.
      if (border || onDiagonal < line / 2.0 + 0.5) image.setPixel(x, y, ink);
    }
  }
  image.setName(std::string(name));
  image.setPlaceholder(true);
  return made;
}

base::Result<Image> ImageCatalog::glyphRow(std::string_view name, const Glyph& mapped, const Size& size, double scale) {
  if (mapped.count == 1) return glyph(name, mapped.codePoint, mapped.color, size, scale);
  base::Result<Image> made = Image::filled(Color::clear(), size, scale);
  if (!made.ok()) return made;
  Image& row = made.value();
  const Size cell{size.width / mapped.count, size.height};
  // The glyph is drawn once at cell size and copied, so all the cells look the same.
  base::Result<Image> one = glyph(name, mapped.codePoint, mapped.color, cell, scale);
  if (!one.ok()) return one;
  for (int i = 0; i < mapped.count; ++i) {
    // Each left edge is rounded from the whole width, so errors do not add up. Five cells in 32
    // pixels start at 0, 6, 13, 19 and 26.
    const int left = static_cast<int>(std::lround(i * row.pixelWidth() / static_cast<double>(mapped.count)));
    for (int y = 0; y < std::min(one.value().pixelHeight(), row.pixelHeight()); ++y) {
      // A cell's width may be rounded up, so the last one is cut at the right edge of the row.
      for (int x = 0; x < one.value().pixelWidth() && left + x < row.pixelWidth(); ++x) {
        row.setPixel(left + x, y, one.value().pixel(x, y));
      }
    }
  }
  row.setName(std::string(name));
  row.setPlaceholder(true);
  return made;
}

base::Result<Image> ImageCatalog::glyph(std::string_view name, char32_t codePoint, const Color& color, const Size& size,
                                        double scale) {
  base::Result<Image> made = detail::glyphImage(codePoint, color, size, scale);
  if (!made.ok()) return made;
  made.value().setName(std::string(name));
  made.value().setPlaceholder(true);
  return made;
}

std::shared_ptr<const Image> ImageCatalog::contentsOfFile(const std::string& path) {
  struct Decoded {
    std::string path;
    std::string bytes;
    std::shared_ptr<const Image> image;
  };
  // A few full-screen pictures; the most recent first.
  static constexpr size_t kKept = 4;
  static std::mutex mutex;
  // Allocated and not deleted, so a late call during exit still finds it.
  static auto* kept = new std::vector<Decoded>;
  base::Result<std::string> bytes = Files::readFile(path);
  if (!bytes.ok()) return nullptr;
  {
    std::lock_guard lock(mutex);
    for (auto it = kept->begin(); it != kept->end(); ++it) {
      // The file is read on every call and its bytes compared, so a changed file is noticed even
      // if its size and time are the same. The path must match too, because the image's scale
      // comes from the file name.
      if (it->path != path || it->bytes != bytes.value()) continue;
      // Moves the hit to the front and shifts the earlier ones back by one: A B C with a hit on C
      // becomes C A B.
      std::rotate(kept->begin(), it, it + 1);
      return kept->front().image;
    }
  }
  base::Result<Image> read = Image::fromPngData(bytes.value(), Image::scaleOfFileName(path));
  if (!read.ok()) return nullptr;
  auto image = std::make_shared<const Image>(std::move(read).value());
  std::lock_guard lock(mutex);
  // Drops older contents of this path, or the copy another thread stored while this one was
  // decoding, so a path has one entry at most.
  std::erase_if(*kept, [&](const Decoded& d) { return d.path == path; });
  kept->insert(kept->begin(), Decoded{path, std::move(bytes).value(), image});
  // The entry at the back is the one used longest ago.
  if (kept->size() > kKept) kept->pop_back();
  return image;
}

}  // namespace platform::graphics
