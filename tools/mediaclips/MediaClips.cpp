/*
 * Builds media files byte by byte in memory and writes the bundle's set to disk. The small append
 * helpers take the growing string first and add big-endian fields to its end, so the order of
 * calls is the file layout. Three builders rest on them: tagged silent audio, a movie made of
 * nested boxes, and a PNG made of checksummed chunks. Lengths come before contents in these
 * formats, so inner parts are finished as strings before the outer ones wrap them. The writer
 * takes the finished clips from bundleMedia and stops at the first failure.
 */
#include "mediaclips/MediaClips.h"

#include <cmath>
#include <fstream>

namespace mediaclips {

namespace {

void be32(std::string& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>(v >> shift));
}

void be16(std::string& out, uint16_t v) {
  out.push_back(static_cast<char>(v >> 8));
  out.push_back(static_cast<char>(v));
}

void be64(std::string& out, uint64_t v) {
  be32(out, static_cast<uint32_t>(v >> 32));
  be32(out, static_cast<uint32_t>(v));
}

// ID3 sizes keep the top bit of every byte clear, so each byte carries 7 bits and four carry 28:
// 200 becomes 00 00 01 48, that is 1 * 128 + 72.
void syncSafe(std::string& out, uint32_t v) {
  for (int shift = 21; shift >= 0; shift -= 7) out.push_back(static_cast<char>((v >> shift) & 0x7F));
}

// The size counts its own 8 bytes of length and type, so an empty body gives a box of size 8.
std::string box(const char* type, const std::string& body) {
  std::string out;
  be32(out, static_cast<uint32_t>(body.size() + 8));
  out += type;
  return out + body;
}

// Signed fixed point with `fraction` bits after the point; the cast through int32_t keeps
// negatives in two's complement, so -1 with 16 bits is FFFF0000.
void fixed(std::string& out, double value, int fraction) {
  be32(out, static_cast<uint32_t>(static_cast<int32_t>(std::lround(value * (1 << fraction)))));
}

// The six values fill the first two columns of a 3 by 3 matrix written row by row. The third
// column, 0, 0, 1, is constant and has 30 fraction bits instead of 16.
void matrix(std::string& out, const std::array<double, 6>& m) {
  fixed(out, m[0], 16);
  fixed(out, m[1], 16);
  fixed(out, 0, 30);
  fixed(out, m[2], 16);
  fixed(out, m[3], 16);
  fixed(out, 0, 30);
  fixed(out, m[4], 16);
  fixed(out, m[5], 16);
  fixed(out, 1, 30);
}

uint32_t crc32(const std::string& bytes) {
  uint32_t crc = 0xFFFFFFFFu;
  for (char c : bytes) {
    crc ^= static_cast<uint8_t>(c);
    // The subtraction turns the low bit into a mask of all ones or all zeros, so the polynomial is
    // applied only when a one is shifted out.
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

void chunk(std::string& out, const char* type, const std::string& data) {
  be32(out, static_cast<uint32_t>(data.size()));
  // The checksum covers the type and the data but not the length before them.
  const std::string typed = type + data;
  out += typed;
  be32(out, crc32(typed));
}

}  // namespace

std::string silentMpegAudio(double seconds, const std::string& title) {
  std::string out;
  if (!title.empty()) {
    std::string frame = std::string(1, '\x03') + title;  // UTF-8
    std::string frames = "TIT2";
    syncSafe(frames, static_cast<uint32_t>(frame.size()));
    frames += std::string(2, '\0') + frame;
    out = "ID3";
    // Built from a character list because a string literal would end at its first zero byte.
    out += std::string{'\x04', '\x00', '\x00'};
    // This size leaves out the tag's own 10 header bytes.
    syncSafe(out, static_cast<uint32_t>(frames.size()));
    out += frames;
  }
  // Rounded to whole frames: 0.54 s gives 15, and zero seconds still gives one.
  const long count = std::max(1L, std::lround(seconds / kFrameSeconds));
  // Sync, MPEG-2, layer III, no CRC; 8 kbit/s, 16 kHz; mono. The zero side
  // information asks for no main data: silence.
  const std::string frame = std::string{'\xFF', '\xF3', '\x18', '\xC0'} + std::string(32, '\0');
  out.reserve(out.size() + frame.size() * static_cast<size_t>(count));
  for (long i = 0; i < count; ++i) out += frame;
  return out;
}

std::string movie(const MovieShape& shape) {
  const uint64_t units = static_cast<uint64_t>(std::llround(shape.seconds * shape.timescale));
  std::string ftyp = "isom";
  be32(ftyp, 512);
  ftyp += "isomiso2mp41";

  std::string mvhd;
  be32(mvhd, static_cast<uint32_t>(shape.headerVersion) << 24);
  // Version 1 widens the two times and the duration to 64 bits; the timescale stays at 32 bits in
  // both layouts.
  if (shape.headerVersion == 1) {
    be64(mvhd, 0);
    be64(mvhd, 0);
    be32(mvhd, shape.timescale);
    be64(mvhd, units);
  } else {
    be32(mvhd, 0);
    be32(mvhd, 0);
    be32(mvhd, shape.timescale);
    be32(mvhd, static_cast<uint32_t>(units));
  }
  be32(mvhd, 0x00010000);  // rate 1
  be16(mvhd, 0x0100);      // volume 1
  mvhd += std::string(10, '\0');
  matrix(mvhd, {1, 0, 0, 1, 0, 0});
  mvhd += std::string(24, '\0');
  be32(mvhd, 2);  // next track

  std::string tkhd;
  be32(tkhd, 3);  // enabled, in the movie
  be32(tkhd, 0);
  be32(tkhd, 0);
  be32(tkhd, 1);  // track 1
  be32(tkhd, 0);
  be32(tkhd, static_cast<uint32_t>(units));
  tkhd += std::string(8, '\0');
  be16(tkhd, 0);
  be16(tkhd, 0);
  be16(tkhd, shape.video ? 0 : 0x0100);
  be16(tkhd, 0);
  matrix(tkhd, shape.matrix);
  fixed(tkhd, shape.video ? shape.width : 0, 16);
  fixed(tkhd, shape.video ? shape.height : 0, 16);

  std::string mdhd;
  be32(mdhd, 0);
  be32(mdhd, 0);
  be32(mdhd, 0);
  be32(mdhd, shape.timescale);
  be32(mdhd, static_cast<uint32_t>(units));
  be16(mdhd, 0x55C4);  // "und"
  be16(mdhd, 0);
  std::string hdlr;
  be32(hdlr, 0);
  be32(hdlr, 0);
  hdlr += shape.video ? "vide" : "soun";
  hdlr += std::string(12, '\0');
  // The length 13 takes in the literal's terminating zero, which ends the name in the file.
  hdlr += shape.video ? std::string("VideoHandler", 13) : std::string("SoundHandler", 13);

  const std::string trak = box("trak", box("tkhd", tkhd) + box("mdia", box("mdhd", mdhd) + box("hdlr", hdlr)));
  std::string userData;
  if (!shape.cover.empty()) {
    std::string data;
    be32(data, shape.coverIsPng ? 14 : 13);  // the well-known type of the picture
    be32(data, 0);                           // no locale
    std::string metaHandler(8, '\0');
    metaHandler += "mdirappl";
    metaHandler += std::string(9, '\0');
    const std::string list = box("ilst", box("covr", box("data", data + shape.cover)));
    // Unlike a plain container, "meta" has four bytes of version and flags before its children.
    userData = box("udta", box("meta", std::string(4, '\0') + box("hdlr", metaHandler) + list));
  }
  // Without a cover `userData` is empty, so no "udta" box appears at all.
  return box("ftyp", ftyp) + box("moov", box("mvhd", mvhd) + trak + userData) + box("mdat", "");
}

std::string png(int width, int height, const std::function<Rgb(int x, int y)>& pixel) {
  std::string raw;
  raw.reserve(static_cast<size_t>(height) * (static_cast<size_t>(width) * 3 + 1));
  for (int y = 0; y < height; ++y) {
    // Each row starts with a filter byte; 0 means its pixels are stored as they are.
    raw.push_back('\0');
    for (int x = 0; x < width; ++x) {
      const Rgb c = pixel(x, y);
      raw.push_back(static_cast<char>(c.r));
      raw.push_back(static_cast<char>(c.g));
      raw.push_back(static_cast<char>(c.b));
    }
  }
  std::string zlib = {'\x78', '\x01'};
  // A stored block holds at most 65535 bytes, so a 240 by 136 picture, 98056 raw bytes, takes
  // blocks of 65535 and 32521. The `at == 0` case still emits one final block when there are no
  // rows.
  for (size_t at = 0; at < raw.size() || at == 0; at += 65535) {
    const size_t length = std::min<size_t>(65535, raw.size() - at);
    const bool last = at + length >= raw.size();
    zlib.push_back(last ? '\x01' : '\x00');
    // The length and its complement go low byte first, unlike the big-endian fields elsewhere.
    zlib.push_back(static_cast<char>(length));
    zlib.push_back(static_cast<char>(length >> 8));
    zlib.push_back(static_cast<char>(~length));
    zlib.push_back(static_cast<char>(~length >> 8));
    zlib += raw.substr(at, length);
    if (last) break;
  }
  // Adler-32 of the raw rows, without the block headers. Both sums stay below 65521, so they fit
  // side by side in 32 bits.
  uint32_t a = 1, b = 0;
  for (char c : raw) {
    a = (a + static_cast<uint8_t>(c)) % 65521;
    b = (b + a) % 65521;
  }
  be32(zlib, b << 16 | a);

  std::string out = "\x89PNG\r\n\x1a\n";
  std::string header;
  be32(header, static_cast<uint32_t>(width));
  be32(header, static_cast<uint32_t>(height));
  header += std::string{'\x08', '\x02', '\x00', '\x00', '\x00'};
  chunk(out, "IHDR", header);
  chunk(out, "IDAT", zlib);
  chunk(out, "IEND", "");
  return out;
}

bool writeBundleMedia(const std::string& folder) {
  for (const Clip& clip : bundleMedia()) {
    std::ofstream out(folder + "/" + clip.fileName, std::ios::binary | std::ios::trunc);
    out.write(clip.bytes.data(), static_cast<std::streamsize>(clip.bytes.size()));
    // A file that did not open leaves the stream failed, so this check catches that too; clips
    // written before it stay in the folder.
    if (!out) return false;
  }
  return true;
}

}  // namespace mediaclips
