#pragma once

#include <memory>
#include <string>

#include "screens/run/detail/WatermarkStyle.h"

// Watermark style 0, 320 x 73: pace, time and distance in three columns,
// each a caption over its value, parted by two thin lines. Inverts by the
// distance value's colour. Main thread.
class KVLocalStyleOneView : public screens::run::detail::WatermarkStyle {
 public:
  UI_VIEW_CLASS(KVLocalStyleOneView, WatermarkStyle)
  static constexpr platform::ui::Size kSize{320, 73};

  static std::shared_ptr<KVLocalStyleOneView> create();
  KVLocalStyleOneView();

  void updateInfoWithPaceSpentTimeDistance(const std::string& pace, const std::string& spentTime,
                                           const std::string& distance);
  void reverseColor() override;

  std::shared_ptr<platform::ui::Label> paceTitleLbl, timeTitleLbl, distanceTitleLbl;
  std::shared_ptr<platform::ui::Label> paceLbl, timeLbl, distanceLbl;
  std::shared_ptr<platform::ui::View> leftLine, rightLine;

 private:
  void build();
};
