#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/Date.h"
#include "platform/graphics/AttributedString.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TableViewCell.h"
#include "scalecontrol/KVWeightModel.h"

class KVBodyFatScaleDashedView;
class KVBodyFatScaleWeightChartView;

// Who hears the time of the weighing being read.
class KVWeightHistoryCellDelegate {
 public:
  virtual ~KVWeightHistoryCellDelegate() = default;
  virtual void createTimeForCurrentWeightRecord(base::Date date) = 0;
};

// One member's weighings as six curves stacked 221 points apart (weight with
// BMI, body fat, muscle, bone mass, water, visceral fat) sharing one
// horizontal strip: one point per weighing d = (C − 16) / 9 apart, newest at
// the right, the strip starting at its right end. A fixed column 16 points
// from the screen's right edge reads the weighing under it (its point within
// ± 7.5, both ends included): each curve's dot and line move to it over
// 0.3 s, the labels show its values and bands, and the delegate hears its
// time once per curve. A member without weighings gets an empty state per
// index. From the interface file "KVWeightHistoryCell" (reuse identifier
// "WeightHistoryCell"), 1326 points high. Main thread.
class KVWeightHistoryCell : public platform::ui::TableViewCell, public platform::ui::ScrollViewDelegate {
 public:
  UI_VIEW_CLASS(KVWeightHistoryCell, TableViewCell)
  static constexpr const char* kNibName = "KVWeightHistoryCell";
  static constexpr const char* kIdentifier = "WeightHistoryCell";
  static constexpr int kGraphCount = 6;
  static constexpr double kCellHeight = 1326;
  static constexpr double kSectionHeight = 221;
  static constexpr double kCurveTop = 121;
  static constexpr double kCurveHeight = 100;
  static constexpr double kColumnInset = 16;
  static constexpr double kPointHalf = 7.5;  // half the dot's 15 points
  static constexpr double kMoveDuration = 0.3;

  KVWeightHistoryCell() : TableViewCell(platform::ui::TableViewCellStyle::plain, kIdentifier) {}
  static std::shared_ptr<platform::ui::View> buildLayout();
  static std::shared_ptr<KVWeightHistoryCell> fromNib();

  // Graph type g to the body-index type of its band: 5, 3, 2, 0, 1, 4; any
  // other number 0.
  static int64_t kpiTypeWithGraphType(int64_t graphType);
  // The column spacing for a cell `cellWidth` wide.
  static double pointDistance(double cellWidth) { return (cellWidth - kColumnInset) / 9; }
  // The value label's text: the value in "AvenirNextCondensed-DemiBold" 45,
  // then a blank and the unit in "PingFang-SC-Light" 12.
  static platform::graphics::AttributedString kpiLabelAttributedWithContentUnit(const std::string& content,
                                                                                const std::string& unit);

  void configRecordsGraph(const KVWeightModel& model);
  void scrollViewDidScroll(platform::ui::ScrollView& scrollView) override;
  void showKPIZeroViewWityKpiTypeEnable(int64_t graphType, bool enable);
  void showKPIZeroGraphView();
  void resetpositionWithTypeScrollOffsetX(int64_t graphType, double offsetX);
  // The value and band labels of graph type `graphType` for the weighing at
  // `index` of the model's series.
  void configWeightContentLabelStateForLabelGraphTypeDataArrayAtIndex(int64_t graphType, size_t index);
  // The band name of a body-index value for the member (empty when none).
  static std::string kpiStateWithMemberGenderMemberAgeMemberWeightKpiTypeKpiValue(int64_t memberGender,
                                                                                  int64_t memberAge,
                                                                                  double memberWeight, int64_t kpiType,
                                                                                  double kpiValue);
  void setLastPoint();

  std::shared_ptr<platform::ui::ScrollView> curveScrollView;
  std::array<std::shared_ptr<platform::ui::View>, kGraphCount> cureViews;  // BMI, BFR, MuscleRate, ...
  std::array<std::shared_ptr<KVBodyFatScaleWeightChartView>, kGraphCount> charts;
  std::array<std::shared_ptr<platform::ui::View>, kGraphCount> pointViews;  // 15-point dots
  // The dots' top constants (the point's y − 7.5 in the curve area).
  std::array<double, kGraphCount> pointViewTopConstants{};
  std::array<std::shared_ptr<platform::ui::View>, kGraphCount> lines;
  std::array<std::shared_ptr<platform::ui::Label>, kGraphCount> contentLabels;  // weight, BFR, MR, BR, WR, VR
  std::array<std::shared_ptr<platform::ui::Label>, kGraphCount> stateLabels;    // BMI, BFR, MR, BR, WR, VR
  std::array<std::shared_ptr<platform::ui::View>, kGraphCount> zeroViews;
  std::array<std::shared_ptr<platform::ui::Label>, kGraphCount> zeroLabels;
  std::array<std::shared_ptr<platform::ui::ImageView>, kGraphCount> zeroGraphs;
  // The line, empty state and empty picture of each curve by their layout names.
  const std::shared_ptr<platform::ui::View>& line_BMI() const { return lines[0]; }
  const std::shared_ptr<platform::ui::View>& line_BFR() const { return lines[1]; }
  const std::shared_ptr<platform::ui::View>& line_MR() const { return lines[2]; }
  const std::shared_ptr<platform::ui::View>& line_BR() const { return lines[3]; }
  const std::shared_ptr<platform::ui::View>& line_WR() const { return lines[4]; }
  const std::shared_ptr<platform::ui::View>& line_VR() const { return lines[5]; }
  const std::shared_ptr<platform::ui::View>& zero_BMI() const { return zeroViews[0]; }
  const std::shared_ptr<platform::ui::View>& zero_BFR() const { return zeroViews[1]; }
  const std::shared_ptr<platform::ui::View>& zero_MR() const { return zeroViews[2]; }
  const std::shared_ptr<platform::ui::View>& zero_BR() const { return zeroViews[3]; }
  const std::shared_ptr<platform::ui::View>& zero_WR() const { return zeroViews[4]; }
  const std::shared_ptr<platform::ui::View>& zero_VR() const { return zeroViews[5]; }
  const std::shared_ptr<platform::ui::ImageView>& zero_graph_BMI() const { return zeroGraphs[0]; }
  const std::shared_ptr<platform::ui::ImageView>& zero_graph_BFR() const { return zeroGraphs[1]; }
  const std::shared_ptr<platform::ui::ImageView>& zero_graph_MR() const { return zeroGraphs[2]; }
  const std::shared_ptr<platform::ui::ImageView>& zero_graph_BR() const { return zeroGraphs[3]; }
  const std::shared_ptr<platform::ui::ImageView>& zero_graph_WR() const { return zeroGraphs[4]; }
  const std::shared_ptr<platform::ui::ImageView>& zero_graph_VR() const { return zeroGraphs[5]; }
  std::shared_ptr<KVBodyFatScaleDashedView> dashView;
  std::array<std::vector<platform::ui::Point>, kGraphCount> pointArrays;
  std::optional<KVWeightModel> weightModel;
  std::weak_ptr<KVWeightHistoryCellDelegate> delegate;

 protected:
  void build() override;
  void layoutSubviews() override;

 private:
  void setScrollGraphView();
  void setupGraphViewsWithModel();
  void configWeightGraphViewWithTypeDataModel(int64_t graphType, const KVWeightModel& model);
  // The overlays over each curve area that hold the dot and line.
  std::array<std::shared_ptr<platform::ui::View>, kGraphCount> overlays_;
  std::array<std::shared_ptr<platform::ui::Label>, kGraphCount> captions_;
};
