#pragma once

#include <memory>

#include "platform/ui/GradientLayer.h"
#include "platform/ui/View.h"

namespace platform::ui {
class Button;
class Label;
}  // namespace platform::ui

// The drawn background of the screens that have their own title bar: a
// white gradient with a soft shadow below and a one-pixel bottom line (a
// subview with tag kBottomLineTag). Drawing inserts the gradient layer once,
// below every other sublayer, and only re-frames it on later draws.
class KVNavigationBarView : public platform::ui::View {
 public:
  UI_VIEW_CLASS(KVNavigationBarView, platform::ui::View)
  static constexpr long kBottomLineTag = 1000;
  // The bar of a page with its own title bar: under the 20-point status bar,
  // 44 high; its back button is as wide as high.
  static constexpr double kStatusBarHeight = 20;
  static constexpr double kBarHeight = 44;
  static constexpr double kBackButtonWidth = 44;

  // Use create(), which runs the set-up.
  explicit KVNavigationBarView(const platform::ui::Rect& frame = {});
  // Every way of making one runs the same set-up (bottom line and its
  // constraints, clipping off).
  static std::shared_ptr<KVNavigationBarView> create(const platform::ui::Rect& frame = {});

  // A back button for such a bar, at its left under the status bar: a
  // left-pointing chevron in the application's tint.
  static std::shared_ptr<platform::ui::Button> backButton();
  // The title of such a bar `barWidth` wide: between the back button and its
  // mirror, bold 17 points in the dark text colour, centred.
  static std::shared_ptr<platform::ui::Label> titleLabel(double barWidth);

  // With yes removes the bottom line; with no does nothing (a removed line
  // is not restored).
  void setIsRemoveBottomLine(bool remove);
  // The gradient layer, once drawn (null before).
  const std::shared_ptr<platform::ui::GradientLayer>& gradientLayer() const { return gradient_; }

 protected:
  void drawRect(platform::graphics::GraphicsContext& context, const platform::ui::Rect& rect) override;
  // The set-up of every initialiser; subclasses extend it.
  virtual void setUp();

 private:
  std::shared_ptr<platform::ui::GradientLayer> gradient_;
};
