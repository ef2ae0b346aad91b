/*
 * Loads a media file on first need and keeps the outcome, whether headers or an error, for the
 * item's lifetime. The factories only store strings; the first query or prepareToPlay() reads and
 * probes the file through loaded(), and later calls reuse info_. Public queries take mutex_ before
 * touching info_ or status_. Asking for the duration does not move status_, so an item can have
 * failed to load and still report unknown.
 */
#include "platform/media/PlayerItem.h"

#include "platform/Files.h"

namespace platform::media {

namespace {

constexpr const char* kFileScheme = "file://";

}  // namespace

std::shared_ptr<PlayerItem> PlayerItem::itemWithPath(const std::string& path) {
  return std::shared_ptr<PlayerItem>(new PlayerItem(path, path));
}

std::shared_ptr<PlayerItem> PlayerItem::itemWithURL(const std::string& address) {
  const std::string scheme = kFileScheme;
  const bool file = address.compare(0, scheme.size(), scheme) == 0;
  return std::shared_ptr<PlayerItem>(new PlayerItem(file ? address.substr(scheme.size()) : "", address));
}

std::shared_ptr<PlayerItem> PlayerItem::itemWithBundleResource(const std::string& name, const std::string& type) {
  return itemWithPath(bundleResourcePath(name, type));
}

std::string PlayerItem::bundleResourcePath(const std::string& name, const std::string& type) {
  return Files::bundleResourceDirectory() + "/" + kBundleMediaFolder + "/" + name + (type.empty() ? "" : "." + type);
}

// The caller must hold mutex_, which is not recursive, so this must not call the public queries.
// Failures are kept too: a file that appears after the first attempt is not tried again.
const base::Result<MediaInfo>& PlayerItem::loaded() const {
  if (!info_) {
    if (path_.empty()) {
      info_ = base::Error{kMediaErrorDomain, kErrorCannotLoad, "cannot load " + source_ + ": no file to play"};
    } else {
      const base::Result<std::string> bytes = Files::readFile(path_);
      base::Result<MediaInfo> info = bytes.ok() ? probeMedia(*bytes) : base::Result<MediaInfo>(bytes.error());
      if (info.ok()) {
        info_ = std::move(info);
      } else {
        info_ = base::Error{kMediaErrorDomain, kErrorCannotLoad, "cannot load " + path_ + ": " + info.error().message};
      }
    }
  }
  return *info_;
}

std::optional<base::Error> PlayerItem::loadError() const {
  std::lock_guard lock(mutex_);
  const base::Result<MediaInfo>& info = loaded();
  return info.ok() ? std::nullopt : std::optional<base::Error>(info.error());
}

double PlayerItem::duration() const {
  std::lock_guard lock(mutex_);
  const base::Result<MediaInfo>& info = loaded();
  return info.ok() ? info->duration : 0;
}

bool PlayerItem::hasVideo() const {
  std::lock_guard lock(mutex_);
  const base::Result<MediaInfo>& info = loaded();
  return info.ok() && info->hasVideo;
}

graphics::AffineTransform PlayerItem::preferredTransform() const {
  std::lock_guard lock(mutex_);
  const base::Result<MediaInfo>& info = loaded();
  return info.ok() ? info->preferredTransform : graphics::AffineTransform{};
}

PlayerItem::Cover PlayerItem::cover() const {
  std::lock_guard lock(mutex_);
  const base::Result<MediaInfo>& info = loaded();
  if (!info.ok()) return {};
  return {info->coverOffset, info->coverLength, info->coverIsPng};
}

PlayerItemStatus PlayerItem::status() const {
  std::lock_guard lock(mutex_);
  return status_;
}

std::optional<base::Error> PlayerItem::error() const {
  std::lock_guard lock(mutex_);
  if (status_ != PlayerItemStatus::failed) return std::nullopt;
  // Safe to take the error here: failed is set only when loaded() held one, and info_ is not
  // replaced once filled.
  return loaded().error();
}

PlayerItemStatus PlayerItem::prepareToPlay() {
  std::lock_guard lock(mutex_);
  // Only the first call decides; later ones return the same status.
  if (status_ == PlayerItemStatus::unknown)
    status_ = loaded().ok() ? PlayerItemStatus::readyToPlay : PlayerItemStatus::failed;
  return status_;
}

}  // namespace platform::media
