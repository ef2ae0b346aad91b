#pragma once

#include <memory>

#include "platform/ui/GradientLayer.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

struct KVSportStatItem;

// The run history's totals over an orange gradient: distance (its title in
// the user's unit), the number of runs and the calories. From the interface
// file "KVRunHistoryTableViewHeader". Main thread only.
class KVRunHistoryTableViewHeader : public platform::ui::View {
 public:
  UI_VIEW_CLASS(KVRunHistoryTableViewHeader, View)
  static constexpr const char* kNibName = "KVRunHistoryTableViewHeader";
  static constexpr double kHeight = 165;

  using View::View;
  // The interface file's header, set up; null when the file is missing.
  static std::shared_ptr<KVRunHistoryTableViewHeader> fromNib();
  static std::shared_ptr<platform::ui::View> buildLayout();

  void awakeFromNib();
  void updateWithItem(const KVSportStatItem& item);
  void drawRect(platform::graphics::GraphicsContext& context, const platform::ui::Rect& rect) override;

  std::weak_ptr<platform::ui::View> topBgView;
  std::weak_ptr<platform::ui::Label> distanceContent, distanceTitle, timeContent, timeTitle, calorieContent,
      calorieTitle;
  std::shared_ptr<platform::ui::GradientLayer> gradient;

 private:
  void connectOutlets();
};
