#pragma once

#include <memory>

#include "screens/weight/WeightNoticeView.h"

// The unstable-reading notice: the person stepped off before the weight was
// final. A title and an I-know button under a 0.5-point line; the button
// closes it, nothing reports back. From the interface file
// "KVScaleWeightUnstabilizedView". Main thread.
class KVScaleWeightUnstabilizedView : public screens::weight::WeightNoticeView {
 public:
  UI_VIEW_CLASS(KVScaleWeightUnstabilizedView, WeightNoticeView)
  static constexpr const char* kNibName = "KVScaleWeightUnstabilizedView";
  static constexpr double kLineHeight = 0.5;

  using WeightNoticeView::WeightNoticeView;
  static std::shared_ptr<KVScaleWeightUnstabilizedView> initWithFrame(const platform::ui::Rect& frame);
  static std::shared_ptr<platform::ui::View> buildLayout();

  void showWeightUnstabilizedView() { showOnKeyWindow(); }
  void knowButtonClick() { close(); }

  std::shared_ptr<platform::ui::Label> titleLabel;
  std::shared_ptr<platform::ui::Button> knowButton;
  std::shared_ptr<platform::ui::View> lineView;

 protected:
  double panelHeightForWidth(double width) const override;
  void layoutPanel(double width) override;
};
