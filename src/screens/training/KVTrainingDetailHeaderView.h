#pragma once

#include <memory>
#include <string>

#include "platform/ui/Label.h"
#include "platform/ui/View.h"

// The title of one round in a training's detail ("第一轮", ...). From the
// interface file "KVTrainingDetailHeaderView" (its reuse identifier too).
// Main thread.
class KVTrainingDetailHeaderView : public platform::ui::View {
 public:
  UI_VIEW_CLASS(KVTrainingDetailHeaderView, View)
  static constexpr const char* kNibName = "KVTrainingDetailHeaderView";
  static constexpr const char* kIdentifier = "KVTrainingDetailHeaderView";
  static constexpr double kHeight = 45;

  using View::View;
  static std::shared_ptr<platform::ui::View> buildLayout();
  static std::shared_ptr<KVTrainingDetailHeaderView> fromNib(double width);

  void setTitleString(const std::string& text);

  std::weak_ptr<platform::ui::Label> title;

 protected:
  void layoutSubviews() override;
};
