/*
 * Supplies a variant of the shared age notice with its layout name, text key and stop preference,
 * and leaves loading the layout and the check before showing to the base class.
 */
#pragma once

#include <memory>

#include "screens/weight/AgeNoticeView.h"

// The elderly notice ("scale_remind_old_person"), stopped for good by the
// preference "oldShowSaveKey". From the interface file
// "KVScaleWeightOldPersonPrompteView". Main thread.
class KVScaleWeightOldPersonPrompteView : public screens::weight::AgeNoticeView {
 public:
  UI_VIEW_CLASS(KVScaleWeightOldPersonPrompteView, AgeNoticeView)
  static constexpr const char* kNibName = "KVScaleWeightOldPersonPrompteView";
  static constexpr const char* kTextKey = "scale_remind_old_person";
  static constexpr const char* kStopKey = "oldShowSaveKey";

  explicit KVScaleWeightOldPersonPrompteView(const platform::ui::Rect& frame = {}) : AgeNoticeView(frame, kStopKey) {}
  static std::shared_ptr<KVScaleWeightOldPersonPrompteView> initWithFrame(const platform::ui::Rect& frame) {
    auto notice = std::make_shared<KVScaleWeightOldPersonPrompteView>(frame);
    // Runs after construction, when a shared pointer already owns the notice; the constructor
    // itself only passes on the frame and the stop key.
    notice->setUp(kNibName, KVScaleWeightOldPersonPrompteView::kTextKey);
    return notice;
  }

  void showWeightOldView() { showUnlessStopped(); }
};
