#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/Image.h"
#include "platform/ui/Geometry.h"

// Files of the documents folder and the bundle. Operations named "content"
// and the folder and file creators take paths relative to the documents
// folder; fileExist, dirExist, deleteFile and getImagePath take absolute
// paths. Images are PNG files; a missing or undecodable file gives no image.
// Any thread.
class FileHelper {
 public:
  // The documents folder, or "undefined" when the platform gives none.
  static std::string getContentsRootPath();
  // "<documents>/<relative path>".
  static std::string getContentFilePath(const std::string& relativePath);
  // The file URL of getContentFilePath.
  static std::string getContentFileURL(const std::string& relativePath);
  // The bundle resource of that name, or nothing when there is none.
  static std::optional<std::string> getResourceFilePath(const std::string& name);
  static std::optional<std::string> getResourceFileURL(const std::string& name);

  // The image in "<documents>/<relative path>".
  static std::optional<platform::graphics::Image> getImageFromContentsPath(const std::string& relativePath);
  // The image in the bundle resource of that name.
  static std::optional<platform::graphics::Image> getImageFromResource(const std::string& name);
  // The image at `path` drawn stretched into a new bitmap of exactly `size`
  // (pixels at scale 1, a fraction rounded up); nothing for a size that is
  // not positive or beyond the image limits.
  static std::optional<platform::graphics::Image> getImagePathWithSize(const std::string& path,
                                                                       const platform::ui::Size& size);
  // The image at `path` drawn into a bitmap of its size (in points) times
  // `scale`, as getImagePathWithSize; nothing for a factor that is not
  // positive.
  static std::optional<platform::graphics::Image> getImagePathWithScale(const std::string& path, double scale);

  static bool fileExist(const std::string& path);
  static bool dirExist(const std::string& path);
  // Whether the item (a file, or a folder with its contents) was removed.
  static bool deleteFile(const std::string& path);
  // Creates the folder with its intermediate folders.
  static bool createDirectoryAtPath(const std::string& relativePath);
  // Creates an empty file (an existing one is emptied).
  static bool createFileWithPath(const std::string& relativePath);
  // The names of the entries that are not folders, sorted; an unreadable
  // folder gives an empty list.
  static std::vector<std::string> showAllFileInPath(const std::string& relativePath);
};

// Paths under the documents folder.
class NSStringKVPath {
 public:
  // The documents folder with `fileName` appended as a path component.
  static std::string stringOfDocumentPathWithFileName(const std::string& fileName);
};
