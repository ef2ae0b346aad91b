#pragma once

#include <cstdint>
#include <memory>

#include "platform/ui/View.h"

namespace platform::ui {
class Label;
}

// A section header of the missions list, from the interface file
// "KVEnergyMissionHeaderView": kind 1 reads "特殊任务", kind 0 "日常任务"
// followed by "  (仅当日领取有效)" in a lighter black; other kinds leave the
// text. Main thread only.
class KVEnergyMissionHeaderView : public platform::ui::View {
 public:
  UI_VIEW_CLASS(KVEnergyMissionHeaderView, platform::ui::View)
  static constexpr const char* kNibName = "KVEnergyMissionHeaderView";
  static constexpr const char* kTitleId = "energy.mission.header.title";
  static constexpr double kHeight = 36;

  explicit KVEnergyMissionHeaderView(const platform::ui::Rect& frame) : View(frame) {}
  static std::shared_ptr<platform::ui::View> buildLayout();
  // The file's last top-level object, its title connected.
  static std::shared_ptr<KVEnergyMissionHeaderView> fromNib();

  int64_t missionKind() const { return missionKind_; }
  void setMissionKind(int64_t kind);
  std::weak_ptr<platform::ui::Label> titleLbl;

 protected:
  void layoutSubviews() override;

 private:
  int64_t missionKind_ = 0;
};
