#pragma once

#include <memory>

#include "screens/weight/AgeNoticeView.h"

// The child notice ("scale_remind_child"), stopped for good by the
// preference "kidShowSaveKey". From the interface file
// "KVScaleWeightKidPopView". Main thread.
class KVScaleWeightKidPopView : public screens::weight::AgeNoticeView {
 public:
  UI_VIEW_CLASS(KVScaleWeightKidPopView, AgeNoticeView)
  static constexpr const char* kNibName = "KVScaleWeightKidPopView";
  static constexpr const char* kTextKey = "scale_remind_child";
  static constexpr const char* kStopKey = "kidShowSaveKey";

  explicit KVScaleWeightKidPopView(const platform::ui::Rect& frame = {}) : AgeNoticeView(frame, kStopKey) {}
  static std::shared_ptr<KVScaleWeightKidPopView> initWithFrame(const platform::ui::Rect& frame) {
    auto notice = std::make_shared<KVScaleWeightKidPopView>(frame);
    notice->setUp(kNibName, KVScaleWeightKidPopView::kTextKey);
    return notice;
  }

  void showWeightKidView() { showUnlessStopped(); }
};
