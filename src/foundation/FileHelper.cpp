#include "foundation/FileHelper.h"

#include <algorithm>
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
  if (!fs::exists(path, ec)) return std::nullopt;
  return path;
}

std::optional<std::string> FileHelper::getResourceFileURL(const std::string& name) {
  std::optional<std::string> path = getResourceFilePath(name);
  if (!path) return std::nullopt;
  return fileURL(*path);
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
  return fs::remove_all(path, ec) > 0 && !ec;
}

bool FileHelper::createDirectoryAtPath(const std::string& relativePath) {
  std::error_code ec;
  std::string path = getContentFilePath(relativePath);
  fs::create_directories(path, ec);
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
    if (!entry.is_directory(typeError)) names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string NSStringKVPath::stringOfDocumentPathWithFileName(const std::string& fileName) {
  return foundation::detail::appendPathComponent(FileHelper::getContentsRootPath(), fileName);
}
