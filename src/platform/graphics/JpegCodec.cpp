// JPEG reading and writing for Image, over libjpeg-turbo.
//
// libjpeg reports errors by calling error_exit, which here longjmps back to
// the call that started the work. Every C++ object the work touches lives in
// a state struct made by the caller before setjmp, so nothing with a
// destructor is skipped and nothing read after the jump was held in a
// register.
#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

// After <cstdio>: the library's header uses FILE and size_t without including them.
#include <jpeglib.h>

#include "platform/graphics/Image.h"
#include "platform/graphics/detail/CairoImage.h"

namespace platform::graphics {

namespace {

// libjpeg's own working memory for one image (progressive coefficient
// buffers included); past it the decode fails rather than grow.
constexpr long kMaxJpegWorkingBytes = 96L * 1024 * 1024;
// EXIF data travels in APP1 segments. Both directions use this marker: decode() to save them,
// encode() to write one.
constexpr int kExifMarker = JPEG_APP0 + 1;

base::Error error(long code, std::string message) { return {Image::kErrorDomain, code, std::move(message)}; }

// pub must stay the first member: libjpeg keeps only a pointer to it, and onJpegError() casts that
// pointer back to the whole struct.
struct ErrorManager {
  jpeg_error_mgr pub;
  jmp_buf jump;
  char message[JMSG_LENGTH_MAX] = {};
};

// libjpeg requires that error_exit does not return. The text is formatted into the manager before
// the jump, because the code after setjmp builds its error from it.
[[noreturn]] void onJpegError(j_common_ptr info) {
  auto* manager = reinterpret_cast<ErrorManager*>(info->err);
  (*info->err->format_message)(info, manager->message);
  std::longjmp(manager->jump, 1);
}

// Warnings (level -1) mean corrupt or missing data that libjpeg would paper
// over with grey; the decode stops there instead. Trace messages are dropped.
void onJpegMessage(j_common_ptr info, int level) {
  if (level < 0) onJpegError(info);
}

// Must run before the jpeg_create_ call, which can already report errors through info->err.
// jpeg_std_error() fills in every hook, so the two replacements have to come after it.
void installErrorManager(j_common_ptr info, ErrorManager& manager) {
  info->err = jpeg_std_error(&manager.pub);
  manager.pub.error_exit = onJpegError;
  manager.pub.emit_message = onJpegMessage;
}

// Values from 1 to 8 are the ones EXIF defines; 0, 9 and the rest count as up, so a bad tag does
// not fail the decode.
Image::Orientation orientationOfExifValue(unsigned value) {
  switch (value) {
    case 2:
      return Image::Orientation::upMirrored;
    case 3:
      return Image::Orientation::down;
    case 4:
      return Image::Orientation::downMirrored;
    case 5:
      return Image::Orientation::leftMirrored;
    case 6:
      return Image::Orientation::right;
    case 7:
      return Image::Orientation::rightMirrored;
    case 8:
      return Image::Orientation::left;
    default:
      return Image::Orientation::up;
  }
}

// The inverse of orientationOfExifValue(): 6 reads as right and right writes as 6. Change the two
// together, or a photo saved and read again will turn.
unsigned exifValueOfOrientation(Image::Orientation orientation) {
  switch (orientation) {
    case Image::Orientation::up:
      return 1;
    case Image::Orientation::upMirrored:
      return 2;
    case Image::Orientation::down:
      return 3;
    case Image::Orientation::downMirrored:
      return 4;
    case Image::Orientation::leftMirrored:
      return 5;
    case Image::Orientation::right:
      return 6;
    case Image::Orientation::rightMirrored:
      return 7;
    case Image::Orientation::left:
      return 8;
  }
  // Reached only by a value outside the enum.
  return 1;
}

// The orientation tag (0x0112) of the first image directory of an EXIF
// segment; up when the segment holds none or is malformed.
Image::Orientation exifOrientation(const uint8_t* data, size_t size) {
  static constexpr char kHeader[] = {'E', 'x', 'i', 'f', 0, 0};
  // Six bytes of header and eight of TIFF header are the least that the fixed reads below touch,
  // so 14 bytes are needed before any of them.
  if (size < sizeof kHeader + 8 || std::memcmp(data, kHeader, sizeof kHeader) != 0) return Image::Orientation::up;
  const uint8_t* tiff = data + sizeof kHeader;
  const size_t length = size - sizeof kHeader;
  // The first two TIFF bytes give the byte order of every number that follows.
  bool little;
  if (tiff[0] == 'I' && tiff[1] == 'I') {
    little = true;
  } else if (tiff[0] == 'M' && tiff[1] == 'M') {
    little = false;
  } else {
    return Image::Orientation::up;
  }
  // Neither reader checks bounds; each caller makes sure that the bytes lie within length. The
  // bytes 0x12 0x01 read as 0x0112 in little-endian order.
  auto read16 = [&](size_t at) -> unsigned {
    return little ? tiff[at] | tiff[at + 1] << 8 : tiff[at] << 8 | tiff[at + 1];
  };
  auto read32 = [&](size_t at) -> uint32_t {
    return little ? uint32_t{tiff[at]} | uint32_t{tiff[at + 1]} << 8 | uint32_t{tiff[at + 2]} << 16 |
                        uint32_t{tiff[at + 3]} << 24
                  : uint32_t{tiff[at]} << 24 | uint32_t{tiff[at + 1]} << 16 | uint32_t{tiff[at + 2]} << 8 |
                        uint32_t{tiff[at + 3]};
  };
  // 42 is the fixed number that marks a TIFF header.
  if (read16(2) != 42) return Image::Orientation::up;
  // Offsets count from the TIFF header, not from the start of the segment.
  const uint32_t directory = read32(4);
  // The first test keeps the unsigned subtraction in the second from wrapping. Two bytes are
  // needed for the entry count.
  if (directory > length || length - directory < 2) return Image::Orientation::up;
  const unsigned entries = read16(directory);
  for (unsigned i = 0; i < entries; ++i) {
    // Entries are 12 bytes each and follow the two-byte count: with the directory at 8 they start
    // at 10, 22, 34 and so on.
    const size_t entry = directory + 2 + size_t{i} * 12;
    // The count comes from the file and may promise more entries than there are bytes, so the walk
    // stops at the first one that does not fit.
    if (entry + 12 > length) break;
    constexpr unsigned kOrientationTag = 0x0112, kShortType = 3;
    if (read16(entry) == kOrientationTag && read16(entry + 2) == kShortType && read32(entry + 4) == 1) {
      // A single SHORT is stored in the entry itself, in the first two of its four value bytes, in
      // either byte order.
      return orientationOfExifValue(read16(entry + 8));
    }
  }
  return Image::Orientation::up;
}

// A little-endian EXIF segment with the orientation tag alone.
std::vector<uint8_t> exifSegment(Image::Orientation orientation) {
  const unsigned value = exifValueOfOrientation(orientation);
  // 32 bytes in all: 6 of header, 8 of TIFF header, 2 of count, one entry of 12 and 4 for the next
  // directory. exifOrientation() finds the entry at 10 and the value at 18, counted from the TIFF
  // header. The value is at most 8, so its low byte is enough.
  return {'E',
          'x',
          'i',
          'f',
          0,
          0,
          'I',
          'I',
          42,
          0,
          8,
          0,
          0,
          0,  // TIFF header, directory at 8
          1,
          0,  // one entry
          0x12,
          0x01,
          3,
          0,
          1,
          0,
          0,
          0,  // orientation, SHORT, count 1
          static_cast<uint8_t>(value),
          0,
          0,
          0,  // its value
          0,
          0,
          0,
          0};  // no next directory
}

// Owned by the caller of decode(), who must call jpeg_destroy_decompress() when created is set,
// whether decoding worked or not. cmykRow is here and not in decode() so that a jump cannot skip
// its destructor.
struct DecodeState {
  jpeg_decompress_struct info;
  ErrorManager errors;
  std::optional<Image> image;
  std::vector<uint8_t> cmykRow;
  bool created = false;
};

// Adobe writes CMYK inverted and says so with its marker.
void cmykToRgba(const uint8_t* cmyk, uint8_t* rgba, JDIMENSION width, bool inverted) {
  for (JDIMENSION x = 0; x < width; ++x, cmyk += 4, rgba += 4) {
    // Either way k and ink end up as light, with 255 for no ink at all.
    const unsigned k = inverted ? cmyk[3] : 255 - cmyk[3];
    for (int c = 0; c < 3; ++c) {
      const unsigned ink = inverted ? cmyk[c] : 255 - cmyk[c];
      // Adding 127 rounds to the nearest value. Ink 200 with k 128 gives (25600 + 127) / 255 =
      // 100.
      rgba[c] = static_cast<uint8_t>((ink * k + 127) / 255);
    }
    rgba[3] = 255;
  }
}

// The largest reduction libjpeg offers (1/8, 1/4, 1/2) that keeps the long
// side at least `minimumLongSide`; 1 when none does or none is asked for.
unsigned shrinkDenominator(int64_t width, int64_t height, int minimumLongSide) {
  if (minimumLongSide <= 0) return 1;
  const int64_t longSide = std::max(width, height);
  for (unsigned d : {8u, 4u, 2u}) {
    // Rounds up, as libjpeg does for its reduced sizes. For a long side of 4000 and a minimum of
    // 1000, 1/8 gives 500, which is too small, and 1/4 gives exactly 1000, so the answer is 4.
    if ((longSide + d - 1) / d >= minimumLongSide) return d;
  }
  return 1;
}

// The side limit applies to the size in the file, the pixel limit to the size after shrinking.
// fromCameraStillData() passes its own pair.
struct DecodeLimits {
  int64_t side = Image::kMaxDecodedSide;
  int64_t pixels = Image::kMaxDecodedPixels;
};

// Fills state.image; an error message when it cannot. With a minimum long
// side, libjpeg shrinks the picture while decoding (see shrinkDenominator).
std::optional<base::Error> decode(DecodeState& state, std::string_view bytes, double scale, int minimumLongSide = 0,
                                  DecodeLimits limits = {}) {
  jpeg_decompress_struct& info = state.info;
  installErrorManager(reinterpret_cast<j_common_ptr>(&info), state.errors);
  // Returns 0 at first and 1 when onJpegError() jumps back here. From then on only state may be
  // relied on, and releasing libjpeg's memory is left to the caller.
  if (setjmp(state.errors.jump)) {
    return error(Image::kErrorUndecodable, std::string("the JPEG image cannot be decoded: ") + state.errors.message);
  }
  jpeg_create_decompress(&info);
  // Stays false when jpeg_create_decompress() itself fails, so the caller does not destroy a
  // struct that was not set up.
  state.created = true;
  // The memory manager exists only after jpeg_create_decompress(), so the limit cannot be set
  // sooner.
  info.mem->max_memory_to_use = kMaxJpegWorkingBytes;
  // libjpeg reads from the caller's bytes without copying them, so they must stay alive until
  // decoding ends.
  jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<unsigned long>(bytes.size()));
  // Must come before jpeg_read_header(), which otherwise skips these segments. 0xFFFF keeps a
  // segment at its full length.
  jpeg_save_markers(&info, kExifMarker, 0xFFFF);
  jpeg_read_header(&info, TRUE);
  // 64-bit, so that the product of two sides below cannot overflow.
  const int64_t fileWidth = info.image_width, fileHeight = info.image_height;
  const bool sidesFit = fileWidth >= 1 && fileHeight >= 1 && fileWidth <= limits.side && fileHeight <= limits.side;
  const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
  // libjpeg does not convert CMYK or YCCK to RGB, so those come out as CMYK and are converted row
  // by row below. Both choices give four bytes per pixel.
  info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBA;
  if (sidesFit) {
    info.scale_num = 1;
    info.scale_denom = shrinkDenominator(fileWidth, fileHeight, minimumLongSide);
    // Gives the output size without starting to decode, so a picture that is too large is refused
    // before its pixels are allocated.
    jpeg_calc_output_dimensions(&info);
  }
  // The area limit holds for what is decoded, so a shrunk photo may pass it.
  const int64_t width = info.output_width, height = info.output_height;
  if (!sidesFit || width * height > limits.pixels) {
    return error(Image::kErrorInvalidSize, "a JPEG image of " + std::to_string(fileWidth) + " x " +
                                               std::to_string(fileHeight) + " pixels is refused (sides up to " +
                                               std::to_string(limits.side) + " pixels, at most " +
                                               std::to_string(limits.pixels) + " pixels decoded)");
  }
  {
    // Gone before libjpeg runs again: a jump must skip no destructor.
    base::Result<Image> blank = Image::blank(static_cast<int>(width), static_cast<int>(height), scale);
    if (!blank.ok()) return blank.error();
    state.image.emplace(std::move(blank).value());
  }
  for (jpeg_saved_marker_ptr marker = info.marker_list; marker != nullptr; marker = marker->next) {
    if (marker->marker == kExifMarker) {
      state.image->setOrientation(exifOrientation(marker->data, marker->data_length));
      break;
    }
  }
  jpeg_start_decompress(&info);
  // The image was allocated from the size calculated earlier. Another size or pixel layout here
  // would make the rows overrun it.
  if (info.output_width != width || info.output_height != height || info.output_components != 4) {
    return error(Image::kErrorUndecodable, "the JPEG image decodes to an unexpected layout");
  }
  uint8_t* pixels = detail::ImagePixels::rgbaOf(*state.image);
  if (cmyk) state.cmykRow.resize(static_cast<size_t>(width) * 4);
  while (info.output_scanline < info.output_height) {
    // The address is worked out before the read, because jpeg_read_scanlines() advances
    // output_scanline.
    uint8_t* row = pixels + static_cast<size_t>(info.output_scanline) * width * 4;
    JSAMPROW target = cmyk ? state.cmykRow.data() : row;
    if (jpeg_read_scanlines(&info, &target, 1) != 1) {
      return error(Image::kErrorUndecodable, "the JPEG image ends early");
    }
    if (cmyk) cmykToRgba(state.cmykRow.data(), row, info.output_width, info.saw_Adobe_marker);
  }
  jpeg_finish_decompress(&info);
  return std::nullopt;
}

// The counterpart of DecodeState. output is allocated by libjpeg with malloc, so the caller has to
// free() it after failure as well as success.
struct EncodeState {
  jpeg_compress_struct info;
  ErrorManager errors;
  std::vector<uint8_t> row;
  std::vector<uint8_t> exif;
  unsigned char* output = nullptr;
  unsigned long outputSize = 0;
  bool created = false;
};

std::optional<base::Error> encode(EncodeState& state, const Image& image, double quality) {
  jpeg_compress_struct& info = state.info;
  installErrorManager(reinterpret_cast<j_common_ptr>(&info), state.errors);
  if (setjmp(state.errors.jump)) {
    return error(Image::kErrorDrawing, std::string("the image cannot be encoded as JPEG: ") + state.errors.message);
  }
  jpeg_create_compress(&info);
  state.created = true;
  // A null pointer and a size of 0 make libjpeg allocate the buffer and grow it as needed.
  jpeg_mem_dest(&info, &state.output, &state.outputSize);
  info.image_width = static_cast<JDIMENSION>(image.pixelWidth());
  info.image_height = static_cast<JDIMENSION>(image.pixelHeight());
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  // Looks at in_color_space to choose its settings, so the input format must be set before it and
  // the quality after it.
  jpeg_set_defaults(&info);
  // NaN would pass through std::clamp and has no defined rounding, so it counts as 0. 0.85 gives
  // quality 85, and 0 gives 1, the lowest libjpeg uses.
  const double clamped = std::isnan(quality) ? 0 : std::clamp(quality, 0.0, 1.0);
  jpeg_set_quality(&info, std::max(1, static_cast<int>(std::lround(clamped * 100))), TRUE);
  jpeg_start_compress(&info, TRUE);
  // An image that is up needs no tag, since readers take a missing one as up. The marker must be
  // written after jpeg_start_compress() and before the first row.
  if (image.orientation() != Image::Orientation::up) {
    state.exif = exifSegment(image.orientation());
    jpeg_write_marker(&info, kExifMarker, state.exif.data(), static_cast<unsigned>(state.exif.size()));
  }
  const uint8_t* pixels = detail::ImagePixels::rgbaOf(image);
  const size_t width = static_cast<size_t>(image.pixelWidth());
  state.row.resize(width * 3);
  while (info.next_scanline < info.image_height) {
    const uint8_t* in = pixels + static_cast<size_t>(info.next_scanline) * width * 4;
    for (size_t x = 0; x < width; ++x, in += 4) {
      // JPEG has no alpha, so colours are multiplied by it and clear pixels turn black: 200 at
      // alpha 128 becomes (25600 + 127) / 255 = 100.
      for (int c = 0; c < 3; ++c) state.row[x * 3 + c] = static_cast<uint8_t>((in[c] * in[3] + 127) / 255);
    }
    JSAMPROW row = state.row.data();
    jpeg_write_scanlines(&info, &row, 1);
  }
  // Writes out the remaining data and sets the final output and outputSize, which are not to be
  // read before this.
  jpeg_finish_compress(&info);
  return std::nullopt;
}

}  // namespace

namespace {

base::Result<Image> decodeWithin(std::string_view bytes, double scale, DecodeLimits limits) {
  // The length is tested first so that the two start bytes can be read.
  if (bytes.size() < 4 || static_cast<uint8_t>(bytes[0]) != 0xFF || static_cast<uint8_t>(bytes[1]) != 0xD8) {
    return error(Image::kErrorUndecodable, "not a JPEG image (" + std::to_string(bytes.size()) + " bytes)");
  }
  // Made here, outside decode(), so that it outlives a jump.
  DecodeState state;
  std::optional<base::Error> failed = decode(state, bytes, scale, 0, limits);
  if (state.created) jpeg_destroy_decompress(&state.info);
  if (failed) return *failed;
  return std::move(*state.image);
}

}  // namespace

base::Result<Image> Image::fromJpegData(std::string_view bytes, double scale) { return decodeWithin(bytes, scale, {}); }

base::Result<Image> Image::fromCameraStillData(std::string_view bytes, double scale) {
  return decodeWithin(bytes, scale, {kMaxCameraStillSide, kMaxCameraStillPixels});
}

base::Result<DecodedImage> decodeShrinking(std::string_view bytes, int minimumLongSide) {
  // Data without the JPEG start bytes goes to Image::fromData() and is not shrunk, so its own size
  // is also reported as the file's size.
  if (bytes.size() < 3 || static_cast<uint8_t>(bytes[0]) != 0xFF || static_cast<uint8_t>(bytes[1]) != 0xD8 ||
      static_cast<uint8_t>(bytes[2]) != 0xFF) {
    base::Result<Image> png = Image::fromData(bytes);
    if (!png.ok()) return png.error();
    // Read before the image is moved out in the return below.
    const int width = png.value().pixelWidth(), height = png.value().pixelHeight();
    return DecodedImage{std::move(png).value(), width, height};
  }
  DecodeState state;
  std::optional<base::Error> failed = decode(state, bytes, 1, minimumLongSide);
  int fileWidth = 0, fileHeight = 0;
  if (!failed) {
    // The size in the file, not the shrunk one in the image. It is taken from info before that is
    // destroyed.
    fileWidth = static_cast<int>(state.info.image_width);
    fileHeight = static_cast<int>(state.info.image_height);
  }
  if (state.created) jpeg_destroy_decompress(&state.info);
  if (failed) return *failed;
  return DecodedImage{std::move(*state.image), fileWidth, fileHeight};
}

base::Result<std::string> Image::jpegData(double quality) const {
  EncodeState state;
  std::optional<base::Error> failed = encode(state, *this, quality);
  if (state.created) jpeg_destroy_compress(&state.info);
  std::string bytes;
  // Copied before the buffer is freed, and only on success, since after a failure the buffer may
  // be incomplete.
  if (!failed) bytes.assign(reinterpret_cast<const char*>(state.output), state.outputSize);
  std::free(state.output);
  if (failed) return *failed;
  return bytes;
}

}  // namespace platform::graphics
