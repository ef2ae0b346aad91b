#pragma once

#include <memory>

#include "platform/ui/Layer.h"
#include "platform/ui/View.h"

namespace platform::ui {

// A layer that blurs what lies under it, within its bounds (rounded by its
// corner radius), before its own background is drawn over the blur: the
// renderer reads back what a Cairo target already holds. Into a target that
// keeps no pixels (a recording) only the background is drawn.
class BlurLayer : public Layer {
 public:
  BlurLayer() = default;
  static std::shared_ptr<BlurLayer> create() { return std::make_shared<BlurLayer>(); }
  const char* className() const override { return "BlurLayer"; }

  // Points; 0 blurs nothing.
  double blurRadius = 0;

 protected:
  BlurLayer(const BlurLayer&) = default;
  std::shared_ptr<Layer> clone() const override { return std::shared_ptr<Layer>(new BlurLayer(*this)); }
};

enum class BlurEffectStyle { extraLight };

// How a visual effect view looks.
struct BlurEffect {
  BlurEffectStyle style = BlurEffectStyle::extraLight;
  static BlurEffect effectWithStyle(BlurEffectStyle style) { return {style}; }
};

// Shows a blurred copy of what lies under it (the views behind it and the
// windows below), lightened by its style's tint, with its own subviews in
// contentView, which follows its bounds. The extra-light style blurs by
// kExtraLightBlurRadius and lays white at kExtraLightTintAlpha over it. The
// view's own background colour, if a screen sets one, is drawn over both.
class VisualEffectView : public View {
 public:
  UI_VIEW_CLASS(VisualEffectView, View)
  static constexpr double kExtraLightBlurRadius = 20;
  static constexpr double kExtraLightTintAlpha = 0.6;

  explicit VisualEffectView(BlurEffect effect, const Rect& frame = {});
  // Use create(), which also adds the content view.
  static std::shared_ptr<VisualEffectView> create(BlurEffect effect, const Rect& frame = {});

  const BlurEffect& effect() const { return effect_; }
  const std::shared_ptr<View>& contentView() const { return contentView_; }
  const std::shared_ptr<BlurLayer>& blurLayer() const { return blur_; }

 protected:
  void layoutSubviews() override;
  void frameDidChange() override { setNeedsLayout(); }

 private:
  BlurEffect effect_;
  std::shared_ptr<BlurLayer> blur_;
  std::shared_ptr<View> contentView_;
};

}  // namespace platform::ui
