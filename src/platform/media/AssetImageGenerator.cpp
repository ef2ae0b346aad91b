/*
 * Answers a still of a movie from a stored picture. copyImageAtTime first rules out a missing,
 * unloadable or videoless movie and a time outside it, then has firstFrame read the picture, and
 * last turns it if asked to. Nothing is cached, so each call that passes the checks reads from
 * disk again. The failures all come back under the one code kErrorNoImage, and only the message
 * tells them apart.
 */
#include "platform/media/AssetImageGenerator.h"

#include <cmath>
#include <string_view>

#include "platform/Files.h"

namespace platform::media {

namespace {

base::Error noImage(const std::string& why) { return {kMediaErrorDomain, AssetImageGenerator::kErrorNoImage, why}; }

// The picture beside the movie, else the cover it carries.
base::Result<graphics::Image> firstFrame(const PlayerItem& movie) {
  base::Result<graphics::Image> beside =
      graphics::Image::readPngFile(AssetImageGenerator::framePathForMovie(movie.path()));
  // A picture that exists but cannot be read falls through to the cover just as a missing one
  // does; its error survives only in the message below.
  if (beside.ok()) return beside;
  const PlayerItem::Cover cover = movie.cover();
  if (cover.length == 0) return noImage("no first frame for " + movie.path() + ": " + beside.error().message);
  const base::Result<std::string> bytes = Files::readFile(movie.path());
  if (!bytes.ok()) return noImage(bytes.error().message);
  // The cover's place was noted earlier and the file may have shrunk since. Testing the offset
  // first keeps the subtraction from wrapping: with 100 bytes, offset 90 and length 20, 20 > 10 is
  // refused.
  if (cover.offset > bytes->size() || cover.length > bytes->size() - cover.offset) {
    return noImage(movie.path() + " changed since it loaded");
  }
  const std::string_view picture = std::string_view(*bytes).substr(cover.offset, cover.length);
  base::Result<graphics::Image> image =
      cover.png ? graphics::Image::fromPngData(picture) : graphics::Image::fromJpegData(picture);
  if (!image.ok()) return noImage("the cover of " + movie.path() + ": " + image.error().message);
  return image;
}

}  // namespace

std::optional<graphics::Image::Orientation> orientationOfTransform(const graphics::AffineTransform& t) {
  using O = graphics::Image::Orientation;
  struct Turn {
    double a, b, c, d;
    O orientation;
  };
  static const Turn kTurns[] = {
      {1, 0, 0, 1, O::up},
      {-1, 0, 0, -1, O::down},
      {0, 1, -1, 0, O::right},
      {0, -1, 1, 0, O::left},
      {-1, 0, 0, 1, O::upMirrored},
      {1, 0, 0, -1, O::downMirrored},
      {0, 1, 1, 0, O::rightMirrored},
      {0, -1, -1, 0, O::leftMirrored},
  };
  for (const Turn& turn : kTurns) {
    // The comparison is exact and leaves translation out, so a quarter turn that also moves the
    // picture still matches, while a scaled or slightly rounded one does not.
    if (t.a == turn.a && t.b == turn.b && t.c == turn.c && t.d == turn.d) return turn.orientation;
  }
  return std::nullopt;
}

std::string AssetImageGenerator::framePathForMovie(const std::string& moviePath) {
  const size_t slash = moviePath.rfind('/');
  const size_t dot = moviePath.rfind('.');
  // The dot must lie in the file name and not begin it: "/a/clip.mov" gives "/a/clip.frame.png",
  // but "/a.b/clip" and "/a/.clip" keep their whole name before the suffix.
  const bool extension = dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
  return (extension ? moviePath.substr(0, dot) : moviePath) + kFrameSuffix;
}

base::Result<graphics::Image> AssetImageGenerator::copyImageAtTime(double seconds) const {
  if (!asset_) return noImage("no movie");
  if (std::optional<base::Error> error = asset_->loadError()) return noImage(error->message);
  if (!asset_->hasVideo()) return noImage(asset_->path() + " has no video track");
  // Both ends count as inside, so a time equal to the duration still gets the picture.
  if (!std::isfinite(seconds) || seconds < 0 || seconds > asset_->duration()) {
    return noImage("no frame at " + std::to_string(seconds) + " s of " + asset_->path());
  }
  base::Result<graphics::Image> frame = firstFrame(*asset_);
  if (!frame.ok()) return frame.error();
  if (appliesPreferredTrackTransform) {
    const graphics::AffineTransform transform = asset_->preferredTransform();
    const std::optional<graphics::Image::Orientation> orientation = orientationOfTransform(transform);
    if (!orientation) return noImage(asset_->path() + " asks for a transform that is no quarter turn");
    // Only the orientation is set on the image; the transform's translation is not carried over.
    frame.value().setOrientation(*orientation);
  }
  return frame;
}

}  // namespace platform::media
