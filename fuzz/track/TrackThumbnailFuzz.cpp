// Feeds arbitrary run detail texts to the track pictures: the coordinate and
// flag strings of a detail (first two lines) through the thumbnail maker with
// a white and a black line, and the decoded coordinates through the
// coordinate picture maker. Whatever the texts, the answer is an error and no
// picture, or one picture per colour of the same size, 10 points larger than
// the track each way; never a crash or a picture of a size that is no size.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Dispatch.h"
#include "platform/graphics/Image.h"
#include "platform/ui/DeviceProfile.h"
#include "screens/run/FSPolylinesImageMaker.h"
#include "screens/run/KVSportTrackThumbnail.h"
#include "sport/KVSportDetailDecoder.h"
#include "sport/KVSportRunItem.h"
#include "support/FuzzCheck.h"

namespace {

void checkPicture(const std::shared_ptr<const platform::graphics::Image>& image) {
  check(image != nullptr);
  check(image->pixelWidth() >= 1 && image->pixelHeight() >= 1);
  check(image->size().width >= 10 && image->size().height >= 10);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A screen of one pixel a point: a quarter of the pixels to draw and copy,
  // the same arithmetic and drawing calls.
  static const bool oneToOne = [] {
    platform::ui::DeviceProfile profile = platform::ui::DeviceProfile::phone4Point7Inch();
    profile.scale = 1;
    platform::ui::DeviceProfile::install(profile);
    return true;
  }();
  (void)oneToOne;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const size_t newline = text.find('\n');
  KVSportRunDetailItem detail;
  detail.longitude_latitude = std::string(text.substr(0, newline));
  detail.flag = newline == std::string_view::npos ? std::string() : std::string(text.substr(newline + 1));

  static KVSportTrackThumbnail* thumbnail = new KVSportTrackThumbnail();
  bool answered = false;
  thumbnail->trackThumbnailWithRunDetailItemLineColorsFinishBlock(
      detail, {platform::graphics::Color::white(), platform::graphics::Color::black()},
      [&answered](const KVSportTrackThumbnail::Images& images, const auto& location, const auto& error) {
        answered = true;
        check(error.has_value() == images.empty());
        check(error.has_value() != location.has_value());
        if (error) return;
        check(images.size() == 2);
        checkPicture(images[0]);
        checkPicture(images[1]);
        check(images[0]->pixelWidth() == images[1]->pixelWidth());
        check(images[0]->pixelHeight() == images[1]->pixelHeight());
      });
  platform::runUntilIdle();
  check(answered);

  std::vector<platform::maps::Coordinate2D> coordinates;
  KVSportDetailDecoder::decoderCoordinate2DsFromLongitudeLatitudeStringFlagsHandler(
      *detail.longitude_latitude, "", [&](const auto& decoded, const auto&, const auto&) {
        for (const auto& c : decoded) coordinates.push_back({c.latitude, c.longitude});
      });
  // A small map: the same framing and drawing, a sixteenth of the pixels.
  static std::shared_ptr<FSPolylinesImageMaker> maker = FSPolylinesImageMaker::initWithSize({80, 80});
  bool made = false;
  maker->fsCreatePolylinesImageFromCoordinatesWithBlock(coordinates,
                                                        [&made](const auto& error, auto white, auto black) {
                                                          made = true;
                                                          check(error.has_value() == (white == nullptr));
                                                          if (error) return;
                                                          checkPicture(white);
                                                          checkPicture(black);
                                                        });
  platform::runUntilIdle();
  check(made);
  return 0;
}
