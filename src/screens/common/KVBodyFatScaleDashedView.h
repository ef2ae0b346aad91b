#pragma once

#include <memory>
#include <string>

#include "platform/ui/Color.h"
#include "platform/ui/View.h"

class KVDashLineView;
namespace platform::ui {
class Label;
}

// The weight charts' goal line: a dashed hairline (2 on, 2 off) through the
// vertical middle of the view, from its left edge to its right, with the goal
// text at its left end above it. Parts from the interface file
// "KVBodyFatScaleDashedView". Takes no touches. Main thread.
class KVBodyFatScaleDashedView : public platform::ui::View {
 public:
  UI_VIEW_CLASS(KVBodyFatScaleDashedView, View)
  static constexpr const char* kNibName = "KVBodyFatScaleDashedView";
  static constexpr double kLabelWidth = 80;
  static constexpr double kLabelHeight = 12;

  explicit KVBodyFatScaleDashedView(const platform::ui::Rect& frame = {});
  // Made and set up (the interface file loaded).
  static std::shared_ptr<KVBodyFatScaleDashedView> create(const platform::ui::Rect& frame = {});
  static std::shared_ptr<platform::ui::View> buildLayout();

  void setContentText(const std::string& text);
  void setLineColor(const platform::ui::Color& color);

  std::shared_ptr<platform::ui::View> contentView;
  std::shared_ptr<platform::ui::Label> weightLabel;
  std::shared_ptr<KVDashLineView> dashedLine;

  std::shared_ptr<platform::ui::View> hitTest(const platform::ui::Point& point) override;

 protected:
  void layoutSubviews() override;

 private:
  void setUp();
};
