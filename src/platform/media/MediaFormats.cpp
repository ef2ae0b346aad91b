/*
 * Works out the playing time of WAVE, MPEG audio and movie bytes and, for a movie, the first video
 * track's matrix and size and the cover's place. probeMedia picks a parser from the first bytes
 * and wraps its answer in a MediaInfo. Movies are read by nested walks: forEachBox checks a box
 * against its container and hands it to a callback, which goes deeper by calling forEachBox on the
 * body. The integer readers check no bounds, so a caller must prove the length first. Nothing is
 * kept between calls, and errors travel up as a Status or Result.
 */
#include "platform/media/MediaFormats.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace platform::media {

namespace {

base::Error malformed(const std::string& what) { return {kMediaErrorDomain, kMediaErrorMalformed, what}; }

// Needs four bytes at `at`. The cast to uint8_t comes first because char may be signed: 0xF0 would
// otherwise widen to 0xFFFFFFF0 and flood the higher bytes.
uint32_t le32(std::string_view b, size_t at) {
  return static_cast<uint32_t>(static_cast<uint8_t>(b[at])) |
         static_cast<uint32_t>(static_cast<uint8_t>(b[at + 1])) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(b[at + 2])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(b[at + 3])) << 24;
}

uint32_t be32(std::string_view b, size_t at) {
  return static_cast<uint32_t>(static_cast<uint8_t>(b[at])) << 24 |
         static_cast<uint32_t>(static_cast<uint8_t>(b[at + 1])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(b[at + 2])) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(b[at + 3]));
}

// The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
uint64_t be64(std::string_view b, size_t at) { return static_cast<uint64_t>(be32(b, at)) << 32 | be32(b, at + 4); }

// --- MPEG audio

struct FrameHeader {
  int version = 0;  // 0 MPEG 2.5, 2 MPEG 2, 3 MPEG 1
  int layer = 0;    // 1 layer III, 2 layer II, 3 layer I
  int sampleRate = 0;
  size_t length = 0;
  int samples = 0;
};

// Decodes one frame header, or gives nullopt when the bytes cannot be one. FF FB 90 00 gives
// version 3, layer 1, bitrate index 9 (128 kbit/s) and 44100 Hz, so 144 * 128000 / 44100 = 417
// bytes and 1152 samples.
std::optional<FrameHeader> frameHeaderAt(std::string_view b, size_t at) {
  if (at + 4 > b.size()) return std::nullopt;
  const auto b0 = static_cast<uint8_t>(b[at]), b1 = static_cast<uint8_t>(b[at + 1]),
             b2 = static_cast<uint8_t>(b[at + 2]);
  // A header starts with eleven set bits: the whole first byte and the top three of the second.
  if (b0 != 0xFF || (b1 & 0xE0) != 0xE0) return std::nullopt;
  FrameHeader h;
  h.version = (b1 >> 3) & 3;
  h.layer = (b1 >> 1) & 3;
  const int bitrateIndex = b2 >> 4, rateIndex = (b2 >> 2) & 3, padding = (b2 >> 1) & 1;
  // Free-format frames (index 0) have no length of their own.
  if (h.version == 1 || h.layer == 0 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3) return std::nullopt;
  // In kbit/s. Column 0 is a filler, as index 0 was refused above; so was 15, which would lie past
  // the row.
  static const int kBitrates[5][15] = {
      {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},  // MPEG 1 layer I
      {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},     // MPEG 1 layer II
      {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},      // MPEG 1 layer III
      {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},     // MPEG 2 and 2.5 layer I
      {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},          // MPEG 2 and 2.5 layers II, III
  };
  // Rows are MPEG 2.5, 2 and 1. Version 1 is reserved and refused above, so versions 0, 2 and 3
  // map to rows 0, 1 and 2.
  static const int kRates[3][3] = {{11025, 12000, 8000}, {22050, 24000, 16000}, {44100, 48000, 32000}};
  const bool mpeg1 = h.version == 3;
  // The layer bits run backwards (3 is layer I), so 3 - layer gives rows 0 to 2 for MPEG 1.
  const int table = mpeg1 ? 3 - h.layer : (h.layer == 3 ? 3 : 4);
  const int bitrate = kBitrates[table][bitrateIndex] * 1000;
  h.sampleRate = kRates[h.version == 0 ? 0 : h.version - 1][rateIndex];
  if (h.layer == 3) {
    h.samples = 384;
    h.length = static_cast<size_t>((12 * bitrate / h.sampleRate + padding) * 4);
  } else {
    h.samples = h.layer == 2 || mpeg1 ? 1152 : 576;
    // The factor is the frame's samples over 8 bits: 1152 / 8 = 144, 576 / 8 = 72.
    const int factor = h.layer == 1 && !mpeg1 ? 72 : 144;
    h.length = static_cast<size_t>(factor * bitrate / h.sampleRate + padding);
  }
  return h;
}

// --- movie boxes

struct Box {
  std::string type;
  size_t body = 0;  // where the contents start
  size_t end = 0;   // one past the last byte
};

// The boxes directly inside [from, to), in order.
base::Status forEachBox(std::string_view b, size_t from, size_t to,
                        const std::function<base::Status(const Box&)>& visit) {
  // `to` must not exceed b.size(). The first error, from a bad box or from `visit`, ends the walk
  // and is returned as it is.
  size_t at = from;
  while (at < to) {
    if (to - at < 8) return malformed("a box header cut off at byte " + std::to_string(at));
    uint64_t size = be32(b, at);
    Box box{std::string(b.substr(at + 4, 4)), at + 8, 0};
    // Size 1 means the real size is in the eight bytes after the type, which moves the body to 16;
    // size 0 means the box runs to the end of its container.
    if (size == 1) {
      if (to - at < 16) return malformed("a large box header cut off at byte " + std::to_string(at));
      size = be64(b, at + 8);
      box.body = at + 16;
    } else if (size == 0) {
      size = to - at;
    }
    // A size smaller than its own header is refused. This also guarantees progress, as `at` then
    // grows by at least 8 each round.
    if (size < box.body - at) {
      return malformed("a \"" + box.type + "\" box of " + std::to_string(size) + " bytes at byte " +
                       std::to_string(at));
    }
    // Compared with the space left rather than as at + size, which a 64-bit size could overflow.
    if (size > to - at) {
      return malformed("a \"" + box.type + "\" box of " + std::to_string(size) + " bytes at byte " +
                       std::to_string(at) + " runs past its container");
    }
    box.end = at + static_cast<size_t>(size);
    if (base::Status seen = visit(box); !seen.ok()) return seen;
    at = box.end;
  }
  return {};
}

// Signed 16.16 fixed point: 0x00010000 is 1.0 and 0xFFFF0000 is -1.0, as found in rotation
// matrices.
double fixed16(std::string_view b, size_t at) { return static_cast<int32_t>(be32(b, at)) / 65536.0; }

struct Track {
  bool video = false;
  // Set once a track header was read; the header and the media handler may come in either order,
  // and movieInfo wants both.
  bool headed = false;
  graphics::AffineTransform transform;
  graphics::Size size;
};

base::Status readTrackHeader(std::string_view b, const Box& box, Track& track) {
  const size_t length = box.end - box.body;
  if (length < 4) return malformed("a track header of " + std::to_string(length) + " bytes");
  const int version = static_cast<uint8_t>(b[box.body]);
  // Version 1 has 64-bit times and duration, 12 bytes more in all, which pushes the matrix from 40
  // to 52. The 44 bytes needed from there are nine matrix values and the width and height.
  const size_t matrixAt = box.body + (version == 1 ? 52 : 40);
  if (matrixAt + 44 > box.end) return malformed("a track header of " + std::to_string(length) + " bytes");
  // The matrix is stored in rows of three. The third value of each row (at 8, 20 and 32) is
  // skipped, as an affine transform has no place for it.
  track.transform = {fixed16(b, matrixAt),      fixed16(b, matrixAt + 4),  fixed16(b, matrixAt + 12),
                     fixed16(b, matrixAt + 16), fixed16(b, matrixAt + 24), fixed16(b, matrixAt + 28)};
  track.size = {fixed16(b, matrixAt + 36), fixed16(b, matrixAt + 40)};
  track.headed = true;
  return {};
}

base::Status readMedia(std::string_view b, const Box& media, Track& track) {
  return forEachBox(b, media.body, media.end, [&](const Box& box) -> base::Status {
    if (box.type != "hdlr") return {};
    if (box.end - box.body < 12)
      return malformed("a media handler of " + std::to_string(box.end - box.body) + " bytes");
    // The handler type follows four bytes of version and flags and four more bytes, hence offset 8
    // and the minimum of 12.
    track.video = b.substr(box.body + 8, 4) == "vide";
    return {};
  });
}

// The cover picture of the movie's user data: "meta" (a full box, four
// bytes of version and flags first) holds the item list "ilst", whose
// "covr" item holds a "data" box: a four-byte type (13 JPEG, 14 PNG), four
// bytes of locale, then the picture.
base::Status readCover(std::string_view b, const Box& userData, MediaInfo& info) {
  return forEachBox(b, userData.body, userData.end, [&](const Box& meta) -> base::Status {
    if (meta.type != "meta") return {};
    if (meta.end - meta.body < 4)
      return malformed("a metadata box of " + std::to_string(meta.end - meta.body) + " bytes");
    return forEachBox(b, meta.body + 4, meta.end, [&](const Box& list) -> base::Status {
      if (list.type != "ilst") return {};
      return forEachBox(b, list.body, list.end, [&](const Box& item) -> base::Status {
        if (item.type != "covr") return {};
        return forEachBox(b, item.body, item.end, [&](const Box& data) -> base::Status {
          // The first usable picture wins: once coverLength is set, later ones are passed over.
          if (data.type != "data" || info.coverLength > 0) return {};
          if (data.end - data.body < 8)
            return malformed("a cover of " + std::to_string(data.end - data.body) + " bytes");
          const uint32_t kind = be32(b, data.body) & 0xFFFFFF;
          // The top byte of the type field is masked off. A box of exactly 8 bytes holds no
          // picture and is skipped, so a length of 0 keeps meaning "none".
          if ((kind != 13 && kind != 14) || data.end - data.body == 8) return {};
          info.coverOffset = data.body + 8;
          info.coverLength = data.end - info.coverOffset;
          info.coverIsPng = kind == 14;
          return {};
        });
      });
    });
  });
}

}  // namespace

base::Result<double> waveDuration(std::string_view bytes) {
  if (bytes.size() < 12 || bytes.substr(0, 4) != "RIFF" || bytes.substr(8, 4) != "WAVE") {
    return base::Error{kMediaErrorDomain, kMediaErrorUnknownFormat, "not a RIFF WAVE file"};
  }
  uint32_t byteRate = 0;
  std::optional<uint32_t> dataSize;
  size_t at = 12;
  // The walk covers the whole file, so the format chunk may come before or after the data. The
  // loop condition also keeps `body` within the file for the subtraction below.
  while (at + 8 <= bytes.size()) {
    const std::string_view id = bytes.substr(at, 4);
    const uint32_t size = le32(bytes, at + 4);
    const size_t body = at + 8;
    if (id == "fmt " && size >= 16 && body + 16 <= bytes.size()) byteRate = le32(bytes, body + 8);
    // A data size larger than the file, as in a cut-off recording, counts only the bytes present.
    if (id == "data") dataSize = static_cast<uint32_t>(std::min<size_t>(size, bytes.size() - body));
    // Chunks are padded to an even length, and the pad byte is not part of the size: a chunk of 5
    // bytes advances by 6.
    at = body + size + (size % 2);
  }
  // Refused before the division below. 352800 data bytes at 176400 bytes a second give 2 seconds.
  if (byteRate == 0) return malformed("no format chunk with a byte rate");
  if (!dataSize) return malformed("no data chunk");
  return static_cast<double>(*dataSize) / byteRate;
}

base::Result<double> mpegAudioDuration(std::string_view bytes) {
  size_t at = 0;
  if (bytes.substr(0, 3) == "ID3") {
    if (bytes.size() < 10) return malformed("an ID3 tag header cut off");
    uint32_t size = 0;
    // The size is four bytes of seven bits each, highest first: 00 00 02 01 is 2 * 128 + 1 = 257.
    // It leaves out the ten-byte header and the optional ten-byte footer, which are added below.
    for (size_t i = 6; i < 10; ++i) {
      const auto byte = static_cast<uint8_t>(bytes[i]);
      if (byte & 0x80) return malformed("an ID3 tag size that is not sync-safe");
      size = size << 7 | byte;
    }
    const bool footer = (static_cast<uint8_t>(bytes[5]) & 0x10) != 0;
    at = 10 + static_cast<size_t>(size) + (footer ? 10 : 0);
    if (at > bytes.size()) return malformed("an ID3 tag of " + std::to_string(size) + " bytes runs past the file");
  }
  const std::optional<FrameHeader> first = frameHeaderAt(bytes, at);
  if (!first) return malformed("no MPEG audio frame header at byte " + std::to_string(at));
  double seconds = 0;
  // Every frame is measured by itself, so a changing bitrate is counted correctly. A decoded
  // length is above zero, as bitrate index 0 is refused, so the loop moves on.
  while (std::optional<FrameHeader> frame = frameHeaderAt(bytes, at)) {
    if (frame->version != first->version || frame->layer != first->layer || frame->sampleRate != first->sampleRate) {
      break;
    }
    if (frame->length > bytes.size() - at) break;
    seconds += static_cast<double>(frame->samples) / frame->sampleRate;
    at += frame->length;
  }
  if (seconds == 0) return malformed("the first MPEG audio frame is cut off");
  return seconds;
}

base::Result<MediaInfo> movieInfo(std::string_view bytes) {
  MediaInfo info;
  info.kind = MediaKind::movie;
  std::optional<double> duration;
  std::optional<Track> video;
  // Top-level boxes other than "moov" are stepped over but still checked, so one running past the
  // end fails the whole movie.
  base::Status walked = forEachBox(bytes, 0, bytes.size(), [&](const Box& top) -> base::Status {
    if (top.type != "moov") return {};
    return forEachBox(bytes, top.body, top.end, [&](const Box& box) -> base::Status {
      if (box.type == "mvhd") {
        const size_t length = box.end - box.body;
        if (length < 4) return malformed("a movie header of " + std::to_string(length) + " bytes");
        const int version = static_cast<uint8_t>(bytes[box.body]);
        // Version 1 widens both times and the duration to 64 bits: the time scale moves from 12 to
        // 20 and the duration from 16 to 24.
        const size_t need = version == 1 ? 32 : 20;
        if (length < need) return malformed("a movie header of " + std::to_string(length) + " bytes");
        const uint32_t scale = be32(bytes, box.body + (version == 1 ? 20 : 12));
        const uint64_t units = version == 1 ? be64(bytes, box.body + 24) : be32(bytes, box.body + 16);
        if (scale == 0) return malformed("a movie time scale of 0");
        // Units over units per second: 4500 at a scale of 600 is 7.5 seconds.
        duration = static_cast<double>(units) / scale;
        return {};
      }
      // Metadata that does not hold together costs the cover, not the movie.
      if (box.type == "udta" && !readCover(bytes, box, info).ok()) info.coverOffset = info.coverLength = 0;
      if (box.type == "udta") return {};
      // After the first video track is found, further tracks are not opened, so damage inside them
      // goes unnoticed.
      if (box.type != "trak" || video) return {};
      Track track;
      base::Status read = forEachBox(bytes, box.body, box.end, [&](const Box& part) -> base::Status {
        if (part.type == "tkhd") return readTrackHeader(bytes, part, track);
        if (part.type == "mdia") return readMedia(bytes, part, track);
        return {};
      });
      if (!read.ok()) return read;
      // Copied only after the whole track was read, since either part may come last. A video track
      // without a header leaves the place to a later one.
      if (track.video && track.headed) video = track;
      return {};
    });
  });
  if (!walked.ok()) return walked.error();
  if (!duration) return malformed("no movie header");
  info.duration = *duration;
  if (video) {
    info.hasVideo = true;
    info.preferredTransform = video->transform;
    info.naturalSize = video->size;
  }
  return info;
}

base::Result<MediaInfo> probeMedia(std::string_view bytes) {
  if (bytes.size() >= 12 && bytes.substr(0, 4) == "RIFF" && bytes.substr(8, 4) == "WAVE") {
    base::Result<double> seconds = waveDuration(bytes);
    if (!seconds.ok()) return seconds.error();
    MediaInfo info;
    info.duration = *seconds;
    return info;
  }
  if (bytes.size() >= 8 && bytes.substr(4, 4) == "ftyp") return movieInfo(bytes);
  // Only a quick test of the sync bits; mpegAudioDuration checks the full header and may still
  // refuse the bytes.
  const bool sync =
      bytes.size() >= 2 && static_cast<uint8_t>(bytes[0]) == 0xFF && (static_cast<uint8_t>(bytes[1]) & 0xE0) == 0xE0;
  if (bytes.substr(0, 3) == "ID3" || sync) {
    base::Result<double> seconds = mpegAudioDuration(bytes);
    if (!seconds.ok()) return seconds.error();
    MediaInfo info;
    info.kind = MediaKind::mpegAudio;
    info.duration = *seconds;
    return info;
  }
  return base::Error{kMediaErrorDomain, kMediaErrorUnknownFormat,
                     "neither WAVE, MPEG audio nor a movie (" + std::to_string(bytes.size()) + " bytes)"};
}

}  // namespace platform::media
