// Feeds arbitrary bytes to what playback reads of a media file: the probe
// that tells WAVE, MPEG audio and movies apart, and each format's reader on
// its own. Whatever the bytes, an answer is an error or a length that is a
// number of seconds, and a movie's transform and size are numbers.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/media/MediaFormats.h"
#include "support/FuzzCheck.h"

namespace {

void checkInfo(const base::Result<platform::media::MediaInfo>& info) {
  if (!info.ok()) {
    check(!info.error().message.empty());
    return;
  }
  check(std::isfinite(info->duration) && info->duration >= 0);
  const auto& t = info->preferredTransform;
  check(std::isfinite(t.a) && std::isfinite(t.b) && std::isfinite(t.c) && std::isfinite(t.d) && std::isfinite(t.tx) &&
        std::isfinite(t.ty));
  check(std::isfinite(info->naturalSize.width) && std::isfinite(info->naturalSize.height));
  check(info->hasVideo || info->preferredTransform.isIdentity());
}

void checkSeconds(const base::Result<double>& seconds) {
  if (seconds.ok()) check(std::isfinite(*seconds) && *seconds >= 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const base::Result<platform::media::MediaInfo> probed = platform::media::probeMedia(bytes);
  checkInfo(probed);
  checkInfo(platform::media::movieInfo(bytes));
  checkSeconds(platform::media::mpegAudioDuration(bytes));
  checkSeconds(platform::media::waveDuration(bytes));
  // MPEG audio holds at most one frame of 1152 samples per 24 bytes.
  if (probed.ok() && probed->kind == platform::media::MediaKind::mpegAudio) {
    check(probed->duration <= static_cast<double>(size) / 24 * 1152 / 8000 + 1e-9);
  }
  return 0;
}
