#include "platform/graphics/ImageCatalog.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "base/JsonParse.h"
#include "platform/Console.h"
#include "platform/Files.h"

namespace platform::graphics {

namespace {

bool isSafeName(std::string_view name) {
  return !name.empty() && name.find('/') == std::string_view::npos && name.find('\\') == std::string_view::npos &&
         name.find("..") == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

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
  static ImageCatalog* catalog = new ImageCatalog(Files::bundleResourceDirectory() + "/images");
  return *catalog;
}

std::shared_ptr<const Image> ImageCatalog::named(std::string_view name, double scale) {
  const int wholeScale = std::isfinite(scale) ? static_cast<int>(std::lround(std::clamp(scale, 1.0, 3.0))) : 1;
  const std::string key = std::to_string(wholeScale) + "/" + std::string(name);
  {
    std::lock_guard lock(mutex_);
    if (auto found = loaded_.find(key); found != loaded_.end()) return found->second;
  }
  std::shared_ptr<Image> image;
  if (isSafeName(name)) {
    std::vector<std::string> candidates;
    if (wholeScale > 1) candidates.push_back(folder_ + "/" + std::string(name) + "@" + std::to_string(wholeScale) + "x.png");
    candidates.push_back(folder_ + "/" + std::string(name) + ".png");
    for (const std::string& path : candidates) {
      std::error_code ec;
      if (!std::filesystem::is_regular_file(path, ec)) continue;
      base::Result<Image> read = Image::readPngFile(path);
      if (read.ok()) {
        image = std::make_shared<Image>(std::move(read).value());
        break;
      }
      Console::write("ImageCatalog: " + read.error().message);
    }
  }
  std::lock_guard lock(mutex_);
  if (!image) {
    missing_.insert(std::string(name));
    base::Result<Image> stand = placeholder(name, placeholderSize(std::string(name)), wholeScale);
    // A listed size past the bitmap limits falls back to the default side.
    if (!stand.ok()) stand = placeholder(name, {kDefaultPlaceholderSide, kDefaultPlaceholderSide}, wholeScale);
    image = std::make_shared<Image>(std::move(stand).value());
  }
  image->setName(std::string(name));
  return loaded_.emplace(key, std::move(image)).first->second;
}

std::vector<std::string> ImageCatalog::missingNames() const {
  std::lock_guard lock(mutex_);
  return {missing_.begin(), missing_.end()};
}

Size ImageCatalog::placeholderSize(const std::string& name) {
  if (!sizesRead_) {
    sizesRead_ = true;
    const std::string path = folder_ + "/placeholder-sizes.json";
    base::Result<std::string> text = Files::readFile(path);
    if (text.ok()) {
      const nlohmann::json sizes = base::parseJson(text.value());
      if (!sizes.is_object()) Console::write("ImageCatalog: " + path + " is not a JSON object; placeholders are 30 x 30");
      for (auto it = sizes.begin(); sizes.is_object() && it != sizes.end(); ++it) {
        const nlohmann::json& v = it.value();
        if (v.is_array() && v.size() == 2 && v[0].is_number() && v[1].is_number() && v[0].get<double>() > 0 &&
            v[1].get<double>() > 0) {
          placeholderSizes_[it.key()] = {v[0].get<double>(), v[1].get<double>()};
        } else {
          Console::write("ImageCatalog: the size of \"" + it.key() + "\" in " + path + " is not [width, height]");
        }
      }
    }
  }
  auto found = placeholderSizes_.find(name);
  return found != placeholderSizes_.end() ? found->second : Size{kDefaultPlaceholderSide, kDefaultPlaceholderSide};
}

base::Result<Image> ImageCatalog::placeholder(std::string_view name, const Size& size, double scale) {
  base::Result<Image> made = Image::filled(Color::clear(), size, scale);
  if (!made.ok()) return made;
  Image& image = made.value();
  // A light colour from the name, so different missing images look different.
  const uint32_t hash = fnv1a(name);
  const Rgba fill{static_cast<uint8_t>(150 + (hash & 0x5F)), static_cast<uint8_t>(150 + ((hash >> 8) & 0x5F)),
                  static_cast<uint8_t>(150 + ((hash >> 16) & 0x5F)), 255};
  const Rgba ink{static_cast<uint8_t>(fill.r / 2), static_cast<uint8_t>(fill.g / 2), static_cast<uint8_t>(fill.b / 2),
                 255};
  image.fill(fill);
  const int w = image.pixelWidth(), h = image.pixelHeight();
  const int line = std::max(1, static_cast<int>(std::lround(scale)));
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const bool border = x < line || y < line || x >= w - line || y >= h - line;
      // The diagonal from the top-left to the bottom-right corner.
      const double onDiagonal = std::abs(static_cast<double>(x) * h - static_cast<double>(y) * w) / std::hypot(w, h);
      if (border || onDiagonal < line / 2.0 + 0.5) image.setPixel(x, y, ink);
    }
  }
  image.setName(std::string(name));
  image.setPlaceholder(true);
  return made;
}

std::shared_ptr<const Image> ImageCatalog::contentsOfFile(const std::string& path) {
  base::Result<Image> read = Image::readPngFile(path);
  if (!read.ok()) return nullptr;
  return std::make_shared<Image>(std::move(read).value());
}

}  // namespace platform::graphics
