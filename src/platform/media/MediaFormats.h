#pragma once

#include <string_view>

#include "base/Result.h"
#include "platform/graphics/Geometry.h"

// What playback reads of a media file's own bytes: the kind, the length and,
// for a movie, its video track's preferred transform and size. Pure functions
// over outside bytes: a field that does not hold together is an error naming
// it, never a read past the end, a loop or an allocation the bytes ask for.
namespace platform::media {

inline constexpr const char* kMediaErrorDomain = "platform.media.format";
inline constexpr long kMediaErrorUnknownFormat = 1;
inline constexpr long kMediaErrorMalformed = 2;

enum class MediaKind { wave, mpegAudio, movie };

struct MediaInfo {
  MediaKind kind = MediaKind::wave;
  double duration = 0;  // seconds
  bool hasVideo = false;
  // Of the first video track: how its frames are turned for display, and
  // their size before turning; identity and zero without one.
  graphics::AffineTransform preferredTransform;
  graphics::Size naturalSize;
  // A movie's cover picture ("moov/udta/meta/ilst/covr/data"), where it
  // carries one: its bytes' place in the file and whether they are PNG
  // (else JPEG); a length of 0 without one.
  size_t coverOffset = 0;
  size_t coverLength = 0;
  bool coverIsPng = false;
};

// Told apart by the first bytes: "RIFF....WAVE", "....ftyp", or an ID3 tag
// or frame sync of MPEG audio.
base::Result<MediaInfo> probeMedia(std::string_view bytes);

// Data bytes over the byte rate of the format chunk.
base::Result<double> waveDuration(std::string_view bytes);
// The frames' samples over their sample rate, counting whole frames from the
// first one (after an ID3v2 tag) while their headers match its version,
// layer and rate; a trailer (an ID3v1 tag) or a frame cut off at the end ends
// the count. No whole frame is an error.
base::Result<double> mpegAudioDuration(std::string_view bytes);
// The movie header's duration over its time scale, the first video
// track's header (its matrix and size) found through its media handler, and
// the cover picture of the movie's metadata list when it is PNG or JPEG (of
// another kind, or in metadata that does not hold together, it is left out).
base::Result<MediaInfo> movieInfo(std::string_view bytes);

}  // namespace platform::media
