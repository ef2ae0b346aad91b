#pragma once

#include <memory>

#include "base/Json.h"
#include "platform/graphics/Path.h"
#include "platform/ui/View.h"

namespace platform::ui {
class ImageView;
class Label;
class LayoutConstraint;
}  // namespace platform::ui

// The tip card of the day cards: a panel at (16, 12, W − 32, h − 24) (W the
// screen's width, h the frame's height) with a 6-pt shadow and corners of
// radius 2, holding an icon, a title ("STHeitiSC-Medium" 16, sleep purple)
// and a paragraph (system 13, dark text, line spacing 5). The tip comes as a
// dictionary: "KVDayDetailTipImage" (an image name), "KVDayDetailTipTitle",
// "KVDayDetailTipContent". Subviews from the interface file
// "KVDayDetailTipsView". Main thread.
class KVDayDetailTipsView : public platform::ui::View {
 public:
  UI_VIEW_CLASS(KVDayDetailTipsView, View)
  static constexpr const char* kNibName = "KVDayDetailTipsView";
  static constexpr const char* kImageKey = "KVDayDetailTipImage";
  static constexpr const char* kTitleKey = "KVDayDetailTipTitle";
  static constexpr const char* kContentKey = "KVDayDetailTipContent";

  static std::shared_ptr<KVDayDetailTipsView> initWithFrameWithTipsInfo(const platform::ui::Rect& frame,
                                                                        const base::json& tipsInfo);
  static std::shared_ptr<platform::ui::View> buildLayout();

  void initContentView(const platform::ui::Rect& rect);
  void displayTipDatawithTipsInfo(const base::json& tipsInfo);
  // Black at alpha 0.28, offset 0, opacity 0.5, radius 6; the outline the
  // shadow follows is the view's bounds widened 6 pt left and right.
  void addShadowToView(platform::ui::View& view);

  std::shared_ptr<platform::ui::View> view, shadowView, tipViewContainer;
  std::shared_ptr<platform::ui::ImageView> tipImageView;
  std::shared_ptr<platform::ui::Label> tipTitleLabel, tipContentLabel;
  // What addShadowToView set (our layers draw their own shadow shape).
  platform::graphics::Path shadowPath;
};

// Four hairline grid lines behind the day cards' curves, "FA8F2B" at alpha
// 0.12 until recoloured, each one device pixel high. Subviews from the
// interface file "KVDayDetailLineView". Main thread.
class KVDayDetailLineView : public platform::ui::View {
 public:
  UI_VIEW_CLASS(KVDayDetailLineView, View)
  static constexpr const char* kNibName = "KVDayDetailLineView";

  static std::shared_ptr<KVDayDetailLineView> initWithFrame(const platform::ui::Rect& frame);
  static std::shared_ptr<platform::ui::View> buildLayout();

  void setLineColor(const platform::ui::Color& color);
  void updateConstraints();

  std::shared_ptr<platform::ui::View> contentView, headerLineView, centerLineView, footLineView, bottomLineView;
  std::shared_ptr<platform::ui::LayoutConstraint> headerLineHeightConstraint, centerLineHeightConstraint,
      footLineHeightConstraint, bottomLineHeightConstraint;

 protected:
  void layoutSubviews() override;

 private:
  void setupView();
  void setupColors();
  void setupConstraints();
};
