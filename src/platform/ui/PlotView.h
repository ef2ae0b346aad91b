#pragma once

#include <memory>

#include "platform/ui/View.h"

namespace platform::ui {

// The base of the charts' plot views, as charting packages shape it: a view
// with a stroke colour and a line width for what it plots, and at most one
// detail pop-up of its own (a view it shows over the plot). Every redraw
// (drawRect) first removes that pop-up, so a detail never outlives the plot
// it described. Subclasses draw after calling PlotView::drawRect. Main thread.
class PlotView : public View {
 public:
  UI_VIEW_CLASS(PlotView, View)
  using View::View;

  const Color& strokeColor() const { return strokeColor_; }
  void setStrokeColor(const Color& color);
  double lineWidth() const { return lineWidth_; }
  void setLineWidth(double width);

  // Shows `popup` as this view's detail, replacing (removing) the one before.
  void showDetailPopup(std::shared_ptr<View> popup);
  const std::shared_ptr<View>& detailPopup() const { return detailPopup_; }

 protected:
  void drawRect(graphics::GraphicsContext& context, const Rect& rect) override;

 private:
  Color strokeColor_ = Color::clear();
  double lineWidth_ = 1;
  std::shared_ptr<View> detailPopup_;
};

}  // namespace platform::ui
