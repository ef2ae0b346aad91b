#pragma once

#include <memory>
#include <optional>
#include <string>

#include "screens/run/detail/WatermarkStyle.h"

namespace platform::graphics {
class Image;
}

// Watermark style 2: the run's track, the distance as a large part and its
// last two characters small over the unit, a divider and the place in two
// lines broken in the middle. 240 x 60 when made, then as wide as its
// content: 167 + the place's width + 10, or 168 without a place. Inverts by
// the divider's colour, swapping the white and black tracks. Main thread.
class KVLocalStyleThreeView : public screens::run::detail::WatermarkStyle {
 public:
  UI_VIEW_CLASS(KVLocalStyleThreeView, WatermarkStyle)
  static constexpr platform::ui::Size kSize{240, 60};
  static constexpr platform::ui::Size kPlaceBox{134, 44};
  static constexpr double kPlaceX = 167;
  static constexpr double kPlaceY = 8;

  static std::shared_ptr<KVLocalStyleThreeView> create();
  KVLocalStyleThreeView();

  void updateInfoWithPlaceDistanceTrackImageBlackImage(const std::optional<std::string>& place,
                                                       const std::string& distance,
                                                       std::shared_ptr<const platform::graphics::Image> trackImage,
                                                       std::shared_ptr<const platform::graphics::Image> blackImage);
  void reverseColor() override;

  // The place with a line break at half of (length + 1) UTF-16 units,
  // moved past a character that the half would split.
  static std::string placeInTwoLines(const std::string& place);
  // The large and the small part of a distance: all but its last two
  // characters, and those two; a text of fewer than two is all large.
  static std::pair<std::string, std::string> splitDistance(const std::string& distance);

  std::shared_ptr<platform::ui::ImageView> trackImgView;
  std::shared_ptr<platform::ui::Label> bigDistanceLbl, smallDistanceLbl, unitLbl, placeLbl;
  std::shared_ptr<platform::ui::View> lineView;

 private:
  void build();

  std::shared_ptr<const platform::graphics::Image> whiteTrack_, blackTrack_;
};
