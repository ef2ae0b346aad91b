#pragma once

#include <memory>

#include "screens/weight/WeightNoticeView.h"

// The weight-only notice: a result panel (the layout's result and unit, a
// title and two lines of explanation) with cancel and I-know buttons, either
// of which closes it; nothing reports back and no operation fills its texts.
// From the interface file "KVScaleWeightOnlyPromptView". Main thread.
class KVScaleWeightOnlyPromptView : public screens::weight::WeightNoticeView {
 public:
  UI_VIEW_CLASS(KVScaleWeightOnlyPromptView, WeightNoticeView)
  static constexpr const char* kNibName = "KVScaleWeightOnlyPromptView";

  using WeightNoticeView::WeightNoticeView;
  static std::shared_ptr<KVScaleWeightOnlyPromptView> initWithFrame(const platform::ui::Rect& frame);
  static std::shared_ptr<platform::ui::View> buildLayout();

  void showWeightOnlyView() { showOnKeyWindow(); }
  void knowButtonClick() { close(); }
  void cancelButtonClick() { close(); }

  std::shared_ptr<platform::ui::Label> resultLabel, unitLabel, subTitleLabel, subleTitleNextLabel, titleLabel;
  std::shared_ptr<platform::ui::View> lineView, seperatorLine;
  std::shared_ptr<platform::ui::Button> cancelButton, knowButton;

 protected:
  double panelHeightForWidth(double width) const override;
  void layoutPanel(double width) override;
};
