#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/AttributedString.h"
#include "platform/ui/Color.h"
#include "platform/ui/View.h"

class KVChartSegmentView;
namespace platform::ui {
class Label;
}

// The body-index explanation pop-up: over a dark backdrop covering the
// window, a card with the index's title, its explanation and its segment
// chart. The card is as high as the explanation measured (system 14, line
// spacing 8, in the card's width less 110) plus 199. A touch that begins
// anywhere but on the card's own background (the backdrop, the chart)
// removes the pop-up; nothing else does. Colour scheme 0 (green, in force
// from creation) or 1 (orange). Parts from the interface file
// "KVScaleTipPopView". Main thread.
class KVScaleTipPopView : public platform::ui::View {
 public:
  UI_VIEW_CLASS(KVScaleTipPopView, View)
  static constexpr const char* kNibName = "KVScaleTipPopView";
  static constexpr double kCardInset = 24;
  static constexpr double kTextInset = 55;  // each side: the measured width is the card's less 110
  static constexpr double kFixedHeight = 199;
  static constexpr double kTitleTop = 24;
  static constexpr double kTitleHeight = 22;
  static constexpr double kTextTop = 60;
  static constexpr double kChartGap = 20;
  static constexpr double kChartHeight = 95;
  static constexpr double kChartInset = 20;

  explicit KVScaleTipPopView(const platform::ui::Rect& frame = {});
  static std::shared_ptr<KVScaleTipPopView> initWithFrame(const platform::ui::Rect& frame);
  static std::shared_ptr<platform::ui::View> buildLayout();

  // The explanation as shown: system 14, light grey, word wrapped, line
  // spacing 8, centred.
  static platform::graphics::AttributedString resultSubtitleWithText(const std::string& text);
  // The measured height of the explanation in a box `width` wide.
  static double contentLength(const std::string& text, double width);

  std::vector<double> scaleArray;
  int64_t colorType() const { return colorType_; }
  void setColorType(int64_t type);
  platform::ui::Color chartNormalColor, chartSelectedColor, dashLineNormalColor, dashLineSelectedColor, lineViewColor,
      dotFillColor, dotShadowColor;

  void scaleSegmentPopTypeWithResultGenderAge(int64_t type, double result, int64_t gender, int64_t age);
  // On the key window, in front of everything.
  void showScaleSegmentPopView();

  std::shared_ptr<platform::ui::View> contentView, showView;
  std::shared_ptr<platform::ui::Label> titleLabel, subTitleLabel;
  std::shared_ptr<KVChartSegmentView> chartView;
  double showViewHeight() const { return showViewHeight_; }

  std::shared_ptr<platform::ui::View> hitTest(const platform::ui::Point& point) override;
  void touchesBegan(const std::vector<platform::ui::Touch>& touches) override;

 protected:
  void layoutSubviews() override;

 private:
  void setupView();

  int64_t colorType_ = 0;
  double showViewHeight_ = kFixedHeight;
};
