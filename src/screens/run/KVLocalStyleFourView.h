#pragma once

#include <memory>
#include <string>

#include "screens/run/detail/WatermarkStyle.h"

// Watermark style 3, 240 x 120: a congratulation picture with the distance
// and its unit above it. Inverts by the distance's colour, swapping the
// picture's white and black versions. Main thread.
class KVLocalStyleFourView : public screens::run::detail::WatermarkStyle {
 public:
  UI_VIEW_CLASS(KVLocalStyleFourView, WatermarkStyle)
  static constexpr platform::ui::Size kSize{240, 120};
  static constexpr const char* kGoodImage = "run_camera_good";
  static constexpr const char* kBlackGoodImage = "run_camera_good_black";

  static std::shared_ptr<KVLocalStyleFourView> create();
  KVLocalStyleFourView();

  void updateInfoWithDistance(const std::string& distance);
  void reverseColor() override;

  std::shared_ptr<platform::ui::ImageView> goodImgView;
  std::shared_ptr<platform::ui::Label> distanceLbl;

 private:
  void build();
};
