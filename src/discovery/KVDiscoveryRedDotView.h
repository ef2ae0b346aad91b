#pragma once

#include <memory>
#include <optional>

#include "platform/ui/View.h"

// A filled dot, optionally with a shadow: the discovery tab's new-item dot,
// the icon circle of discovery rows and the banner carousel's current page.
// The disc is centred in the content view (from the interface file
// "KVDiscoveryRedDotView", pinned to the dot's size and centre; a plain view
// when the file is missing), its radius half the content view's width less
// 0.5, in the fill colour or the platform's red. With the shadow on, a fill
// colour casts a drop shadow (black at 0.32, 1.5 points down) and the red
// default a red glow of radius 2. Both views are clear. Main thread only.
class KVDiscoveryRedDotView : public platform::ui::View {
 public:
  UI_VIEW_CLASS(KVDiscoveryRedDotView, platform::ui::View)
  static constexpr const char* kNibName = "KVDiscoveryRedDotView";
  static constexpr double kDropShadowAlpha = 0.32;
  static constexpr double kDropShadowOffset = 1.5;
  static constexpr double kGlowRadius = 2;

  // Use create(), which sets the view up once.
  explicit KVDiscoveryRedDotView(const platform::ui::Rect& frame) : View(frame) {}
  static std::shared_ptr<KVDiscoveryRedDotView> create(const platform::ui::Rect& frame = {});
  // The interface file's content: a plain clear view.
  static std::shared_ptr<platform::ui::View> buildContentView();

  bool showShadow() const { return showShadow_; }
  void setShowShadow(bool show);
  const std::optional<platform::ui::Color>& fillColor() const { return fillColor_; }
  void setFillColor(std::optional<platform::ui::Color> color);
  const std::shared_ptr<platform::ui::View>& contentView() const { return contentView_; }

 protected:
  void drawRect(platform::graphics::GraphicsContext& context, const platform::ui::Rect& rect) override;

 private:
  void setupView();

  bool showShadow_ = false;
  std::shared_ptr<platform::ui::View> contentView_;
  std::optional<platform::ui::Color> fillColor_;
};
