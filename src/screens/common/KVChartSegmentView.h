#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/ui/Color.h"
#include "platform/ui/View.h"

class KVDayDetailDotView;
class KVScaleSegmentView;
namespace platform::ui {
class Label;
}

// The segment chart of one body index: equal bands for the boundaries, the
// boundary values between them, the band names under them and a marker (line,
// dot and value) at the value. Parts from the interface file
// "KVChartSegmentView": the drawing area over a label row. Filled once; the
// marker and labels are placed at each layout; a band name may take its
// band's width when that is more than 60 points. Main thread.
class KVChartSegmentView : public platform::ui::View {
 public:
  UI_VIEW_CLASS(KVChartSegmentView, View)
  static constexpr const char* kNibName = "KVChartSegmentView";
  // Two lines: the boundary values over the band names, so a long name
  // cannot run into the values beside it.
  static constexpr double kLabelRowHeight = 36;
  static constexpr double kLabelLineHeight = 18;
  static constexpr double kResultLabelHeight = 16;
  static constexpr double kStripTop = 22;
  static constexpr double kMarkerTop = 20;
  static constexpr double kLabelWidth = 60;
  static constexpr double kDotSide = 10;

  // Where the marker of a value goes on display boundaries b0..bn in an area
  // `width` wide: the first boundary bi at or above v gives the band index i
  // (raised to 1) and x = i·W on the boundary, W − W·(b1 − v)/b1 in the first
  // band, else (i − 1)·W + W·(v − b(i−1))/(bi − b(i−1)), W = width / n. A
  // value below b0 sits at x = 0. None when no boundary is at or above v.
  struct Marker {
    int64_t selectedIndex = 1;
    double x = 0;
  };
  static std::optional<Marker> markerFor(double value, const std::vector<double>& boundaries, double width);

  explicit KVChartSegmentView(const platform::ui::Rect& frame = {});
  static std::shared_ptr<KVChartSegmentView> create(const platform::ui::Rect& frame = {});
  static std::shared_ptr<platform::ui::View> buildLayout();

  std::vector<double> scaleArray;  // kilograms for bone mass
  platform::ui::Color chartNormalColor = platform::ui::Color::clear();
  platform::ui::Color chartSelectedColor = platform::ui::Color::clear();
  platform::ui::Color dashLineNormalColor = platform::ui::Color::clear();
  platform::ui::Color dashLineSelectedColor = platform::ui::Color::clear();
  platform::ui::Color lineViewColor = platform::ui::Color::clear();
  platform::ui::Color dotFillColor = platform::ui::Color::clear();
  platform::ui::Color dotShadowColor = platform::ui::Color::clear();

  void scaleSegmentPopTypeWithResultGenderAge(int64_t type, double result, int64_t gender, int64_t age);
  void calculutePointWithResultWithScaleArray(double result, const std::vector<double>& boundaries);

  std::shared_ptr<platform::ui::View> contentView, chartView, scaleView;
  std::shared_ptr<platform::ui::Label> resultLabel;
  // The value label's left edge in the drawing area.
  double resultLabelLeft() const { return resultLabelLeft_; }
  std::shared_ptr<KVScaleSegmentView> segmentView;
  std::shared_ptr<platform::ui::View> lineView;
  std::shared_ptr<KVDayDetailDotView> dotView;

  const std::vector<double>& kpiArray() const { return kpiArray_; }
  int64_t indexCount() const { return indexCount_; }
  double indexWidth() const { return indexWidth_; }
  double result() const { return result_; }
  int64_t selectedIndex() const { return selectedIndex_; }
  double selectedPointX() const { return selectedPointX_; }
  const std::vector<std::shared_ptr<platform::ui::Label>>& addedScaleLabelArray() const { return scaleLabels_; }
  const std::vector<std::shared_ptr<platform::ui::Label>>& addedNameLabelArray() const { return nameLabels_; }

 protected:
  void layoutSubviews() override;

 private:
  void setupView();
  void addchartViews();
  void addScaleViewWithScaleArray(const std::vector<double>& boundaries);
  void addScaleViewLabelTitleWithNameArray(const std::vector<std::string>& names);
  std::shared_ptr<platform::ui::Label> rowLabel(const std::string& text, const platform::ui::Color& color);

  std::vector<double> kpiArray_;
  int64_t indexCount_ = 0;
  double indexWidth_ = 0;
  double result_ = 0;
  int64_t selectedIndex_ = 1;
  double selectedPointX_ = 0;
  double resultLabelLeft_ = 0;
  std::vector<std::shared_ptr<platform::ui::Label>> scaleLabels_;
  std::vector<std::shared_ptr<platform::ui::Label>> nameLabels_;
};
