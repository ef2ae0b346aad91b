/*
 * Builds paths and file URLs under the documents folder and the bundle resource folder, reads PNG
 * images from them, and creates, lists and deletes files and folders. The path builders feed the
 * rest: an image or URL request first resolves its path, then goes through readImage or fileURL.
 * Resizing reads the image at the given path and redraws it through one size-checked helper.
 * Failures come back as an empty optional, false or an empty list, and no state is kept between
 * calls.
 */
#include "foundation/FileHelper.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "foundation/detail/TextCoding.h"
#include "foundation/detail/UserPaths.h"
#include "platform/Files.h"

namespace fs = std::filesystem;

namespace {

std::string fileURL(const std::string& path) {
  // Escape each component but keep the separators.
  std::string url = "file://";
  size_t start = 0;
  while (start <= path.size()) {
    size_t slash = path.find('/', start);
    if (slash == std::string::npos) slash = path.size();
    url += foundation::detail::percentEscape(path.substr(start, slash - start));
    if (slash < path.size()) url += "/";
    start = slash + 1;
  }
  return url;
}

std::optional<platform::graphics::Image> readImage(const std::string& path) {
  base::Result<platform::graphics::Image> image = platform::graphics::Image::readPngFile(path);
  if (!image.ok()) return std::nullopt;
  return std::move(image).value();
}

// A new bitmap context of `size` points at scale 1, as the platform's
// drawing helpers make, with the image stretched over it.
std::optional<platform::graphics::Image> drawnInto(const platform::graphics::Image& image,
                                                   const platform::ui::Size& size) {
  // Written as negated comparisons so that NaN is refused along with zero and negative sizes.
  if (!(size.width > 0) || !(size.height > 0)) return std::nullopt;
  double width = std::ceil(size.width);
  double height = std::ceil(size.height);
  // Compared while still doubles: converting an infinite or huge value to int first would be
  // undefined behaviour.
  if (width > platform::graphics::Image::kMaxSide || height > platform::graphics::Image::kMaxSide) return std::nullopt;
  base::Result<platform::graphics::Image> drawn = image.drawnInto(static_cast<int>(width), static_cast<int>(height));
  if (!drawn.ok()) return std::nullopt;
  return std::move(drawn).value();
}

}  // namespace

std::string FileHelper::getContentsRootPath() {
  std::string path = platform::Files::documentsDirectory();
  return path.empty() ? "undefined" : path;
}

std::string FileHelper::getContentFilePath(const std::string& relativePath) {
  return getContentsRootPath() + "/" + relativePath;
}

std::string FileHelper::getContentFileURL(const std::string& relativePath) {
  return fileURL(getContentFilePath(relativePath));
}

std::optional<std::string> FileHelper::getResourceFilePath(const std::string& name) {
  if (name.empty()) return std::nullopt;
  std::string path = foundation::detail::appendPathComponent(platform::Files::bundleResourceDirectory(), name);
  std::error_code ec;
  // An error while looking, such as a folder that may not be read, counts as no resource.
  if (!fs::exists(path, ec)) return std::nullopt;
  return path;
}

std::optional<std::string> FileHelper::getResourceFileURL(const std::string& name) {
  std::optional<std::string> path = getResourceFilePath(name);
  if (!path) return std::nullopt;
  return fileURL(*path);
}

std::optional<platform::graphics::Image> FileHelper::getImageFromContentsPath(const std::string& relativePath) {
  return readImage(getContentFilePath(relativePath));
}

std::optional<platform::graphics::Image> FileHelper::getImageFromResource(const std::string& name) {
  std::optional<std::string> path = getResourceFilePath(name);
  if (!path) return std::nullopt;
  return readImage(*path);
}

std::optional<platform::graphics::Image> FileHelper::getImagePathWithSize(const std::string& path,
                                                                          const platform::ui::Size& size) {
  std::optional<platform::graphics::Image> image = readImage(path);
  if (!image) return std::nullopt;
  return drawnInto(*image, size);
}

std::optional<platform::graphics::Image> FileHelper::getImagePathWithScale(const std::string& path, double scale) {
  std::optional<platform::graphics::Image> image = readImage(path);
  if (!image) return std::nullopt;
  // The checks on the result are left to drawnInto, so a zero, negative or NaN scale gives no
  // image. A 100 x 50 point image at 0.25 asks for 25 x 12.5 and becomes 25 x 13 pixels.
  return drawnInto(*image, {image->size().width * scale, image->size().height * scale});
}

bool FileHelper::fileExist(const std::string& path) {
  std::error_code ec;
  return fs::exists(path, ec);
}

bool FileHelper::dirExist(const std::string& path) {
  std::error_code ec;
  return fs::is_directory(path, ec);
}

bool FileHelper::deleteFile(const std::string& path) {
  std::error_code ec;
  // Both tests are needed: a missing path removes 0 items without an error, while a failure
  // returns the largest unsigned value, which is also above 0.
  return fs::remove_all(path, ec) > 0 && !ec;
}

bool FileHelper::createDirectoryAtPath(const std::string& relativePath) {
  std::error_code ec;
  std::string path = getContentFilePath(relativePath);
  fs::create_directories(path, ec);
  // The return value of create_directories is no use here, as it is false for a folder that
  // already exists. Testing the outcome makes an existing folder count as success.
  return !ec && fs::is_directory(path, ec);
}

bool FileHelper::createFileWithPath(const std::string& relativePath) {
  return platform::Files::writeFileAtomically(getContentFilePath(relativePath), "").ok();
}

std::vector<std::string> FileHelper::showAllFileInPath(const std::string& relativePath) {
  std::vector<std::string> names;
  std::error_code ec;
  fs::directory_iterator it(getContentFilePath(relativePath), ec);
  if (ec) return names;
  for (const fs::directory_entry& entry : it) {
    std::error_code typeError;
    // A link to a folder is followed and left out; an entry whose type cannot be read is listed.
    if (!entry.is_directory(typeError)) names.push_back(entry.path().filename().string());
  }
  // Directory iteration has no defined order. The sort compares bytes, so "B.png" comes before
  // "a.png".
  std::sort(names.begin(), names.end());
  return names;
}

std::string NSStringKVPath::stringOfDocumentPathWithFileName(const std::string& fileName) {
  return foundation::detail::appendPathComponent(FileHelper::getContentsRootPath(), fileName);
}
