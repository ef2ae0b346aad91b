#pragma once

#include <memory>
#include <string>

#include "screens/run/detail/WatermarkStyle.h"

// Watermark style 1, 160 x 120: a large distance under its unit, set in an
// ornament line, and the run's date below. Inverts by the distance's colour,
// swapping the ornament's white and black pictures. Main thread.
class KVLocalStyleTwoView : public screens::run::detail::WatermarkStyle {
 public:
  UI_VIEW_CLASS(KVLocalStyleTwoView, WatermarkStyle)
  static constexpr platform::ui::Size kSize{160, 120};
  static constexpr const char* kLineImage = "run_photo_line";
  static constexpr const char* kBlackLineImage = "run_photo_lineblack";

  static std::shared_ptr<KVLocalStyleTwoView> create();
  KVLocalStyleTwoView();

  void updateInfoWithdateDistance(const std::string& date, const std::string& distance);
  void reverseColor() override;

  std::shared_ptr<platform::ui::Label> distanceLbl, dateLbl, unitLbl;
  std::shared_ptr<platform::ui::ImageView> lineImgView;

 private:
  void build();
};
