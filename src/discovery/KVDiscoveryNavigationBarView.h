#pragma once

#include <memory>
#include <optional>

#include "platform/ui/GradientLayer.h"
#include "platform/ui/View.h"

// The background of a custom title bar: a near-white vertical gradient (white
// at 0.94 to white at 0.98) in the bottom-most sublayer, a one-pixel hairline
// along the bottom and a soft light-grey shadow below (the view does not
// clip). A bar colour hides the gradient and becomes the background; none
// shows the gradient again over the colour set before. Hiding the gradient
// hides the hairline and removes the shadow too. Main thread only.
class KVDiscoveryNavigationBarView : public platform::ui::View {
 public:
  UI_VIEW_CLASS(KVDiscoveryNavigationBarView, platform::ui::View)
  static constexpr double kShadowOpacity = 0.2;
  static constexpr double kShadowRadius = 1;

  // Use create(), which runs initialize once.
  explicit KVDiscoveryNavigationBarView(const platform::ui::Rect& frame) : View(frame) {}
  static std::shared_ptr<KVDiscoveryNavigationBarView> create(const platform::ui::Rect& frame = {});

  void setBarViewColor(std::optional<platform::ui::Color> color);
  void setGradientHidden(bool hidden);

  const std::shared_ptr<platform::ui::GradientLayer>& gradient() const { return gradient_; }
  const std::shared_ptr<platform::ui::View>& bottomLineView() const { return bottomLineView_; }

 protected:
  void drawRect(platform::graphics::GraphicsContext& context, const platform::ui::Rect& rect) override;

 private:
  void initialize();
  void addGradientLayer();
  void applyShadow(bool shown);

  std::shared_ptr<platform::ui::GradientLayer> gradient_;
  std::shared_ptr<platform::ui::View> bottomLineView_;
};
