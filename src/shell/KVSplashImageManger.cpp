/*
 * Saves a picture of a view to one file in the caches folder and reads it back; all methods meet
 * at splashImagePath.
 */
#include "shell/KVSplashImageManger.h"

#include "platform/Console.h"
#include "platform/Files.h"
#include "platform/graphics/Image.h"
#include "ui/views/UIViewSnapshots.h"

std::string KVSplashImageManger::splashImagePath() { return platform::Files::cachesDirectory() + "/" + kFileName; }

// Carries the first error through drawing, encoding and writing. If drawing or encoding fails,
// nothing is written and an earlier snapshot stays.
void KVSplashImageManger::cacheSplashSnapshot(platform::ui::View& view) {
  auto image = UIViewSBExtras::imageForSelf(view);
  auto jpeg = image ? image->jpegData(1.0) : base::Result<std::string>(image.error());
  base::Status written = jpeg ? platform::Files::writeFileAtomically(splashImagePath(), *jpeg) : jpeg.error();
  if (!written) platform::Console::write("KVSplashImageManger: " + written.error().message);
}

// The result is dropped on purpose, so a failed removal goes unreported.
void KVSplashImageManger::removeSplashSnapshot() { (void)platform::Files::fileSystem().removeFile(splashImagePath()); }

std::shared_ptr<const platform::graphics::Image> KVSplashImageManger::splashImage() {
  auto bytes = platform::Files::readFile(splashImagePath());
  if (!bytes) return nullptr;
  auto image = platform::graphics::Image::fromData(*bytes);
  // Bytes that do not decode give null, just like a missing file.
  if (!image) return nullptr;
  return std::make_shared<const platform::graphics::Image>(std::move(image).value());
}
