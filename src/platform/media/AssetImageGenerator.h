#pragma once

#include <memory>
#include <string>

#include "base/Result.h"
#include "platform/graphics/Image.h"
#include "platform/media/PlayerItem.h"

namespace platform::media {

// Stills of a movie. No video is decoded here: a movie's first frame is the
// picture "<movie path without its extension>.frame.png" beside it or, with
// none there, the cover picture the movie carries in its metadata (a
// downloaded movie comes alone), and it stands for the frame at every time
// within the movie's length. Applying the preferred track transform turns it
// (quarter turns and mirrors; any other transform is an error). A movie that
// does not load, has no video, has neither picture, or a time outside it
// gives an error. Synchronous; any thread.
class AssetImageGenerator {
 public:
  static constexpr const char* kFrameSuffix = ".frame.png";
  static constexpr long kErrorNoImage = 20;

  explicit AssetImageGenerator(std::shared_ptr<PlayerItem> asset) : asset_(std::move(asset)) {}
  static std::string framePathForMovie(const std::string& moviePath);

  bool appliesPreferredTrackTransform = false;

  base::Result<graphics::Image> copyImageAtTime(double seconds) const;

 private:
  std::shared_ptr<PlayerItem> asset_;
};

// The orientation that shows a bitmap as `transform` turns it; none for a
// transform that is no quarter turn or mirror.
std::optional<graphics::Image::Orientation> orientationOfTransform(const graphics::AffineTransform& transform);

}  // namespace platform::media
