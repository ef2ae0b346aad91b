#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "base/Error.h"
#include "platform/graphics/Geometry.h"
#include "platform/media/MediaFormats.h"

namespace platform::media {

enum class PlayerItemStatus { unknown = 0, readyToPlay = 1, failed = 2 };

// One sound or movie to play, from a file: a path, a "file://" address, or a
// media resource of the main bundle (resources/media/<name>.<type>). Made for
// any file, present or not; it loads (reads the file's headers, see
// MediaFormats.h) the first time its length or look is asked, or when a
// player starts it. Its status is unknown until a player started it, then
// ready or failed. An item that does not load fails when played, and a
// failed item never ends. An address of another scheme names no file here
// and fails the same way. Any thread.
class PlayerItem {
 public:
  static constexpr const char* kBundleMediaFolder = "media";
  static constexpr long kErrorCannotLoad = 10;

  static std::shared_ptr<PlayerItem> itemWithPath(const std::string& path);
  static std::shared_ptr<PlayerItem> itemWithURL(const std::string& address);
  static std::shared_ptr<PlayerItem> itemWithBundleResource(const std::string& name, const std::string& type);
  // Where the main bundle keeps that resource (whether or not it exists).
  static std::string bundleResourcePath(const std::string& name, const std::string& type);

  // The file it plays; empty for an address that names no file.
  const std::string& path() const { return path_; }
  // The path or address it was made from.
  const std::string& source() const { return source_; }

  // Whether the file loads: the error saying why not, or none.
  std::optional<base::Error> loadError() const;
  // Seconds; 0 for an item that does not load.
  double duration() const;
  bool hasVideo() const;
  graphics::AffineTransform preferredTransform() const;
  // The cover picture the movie carries in its metadata, as read from the
  // file when it loaded (see MediaFormats.h): offset 0 and length 0 without one.
  struct Cover {
    size_t offset = 0;
    size_t length = 0;
    bool png = false;
  };
  Cover cover() const;

  PlayerItemStatus status() const;
  std::optional<base::Error> error() const;
  // Called by a player starting it: ready or failed from then on.
  PlayerItemStatus prepareToPlay();

 private:
  PlayerItem(std::string path, std::string source) : path_(std::move(path)), source_(std::move(source)) {}
  const base::Result<MediaInfo>& loaded() const;

  std::string path_;
  std::string source_;
  mutable std::mutex mutex_;  // guards the members below
  mutable std::optional<base::Result<MediaInfo>> info_;
  PlayerItemStatus status_ = PlayerItemStatus::unknown;
};

// Posted on the main queue through the default notification centre when an
// item played to its end; the object is the item (std::shared_ptr<PlayerItem>).
inline constexpr const char* kPlayerItemDidPlayToEndTimeNotification = "PlayerItemDidPlayToEndTimeNotification";

}  // namespace platform::media
