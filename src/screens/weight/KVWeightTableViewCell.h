#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/graphics/AttributedString.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

class KVBodyFatScaleWeightChartView;
class KVDayDetailTipsView;
class KVWeightModel;

// Who hears a tap on one of the card's six indices (card index 0 BMI, 1 body
// fat, 2 muscle, 3 bone mass, 4 water, 5 visceral fat).
class KVWeightTableViewCellDelegate {
 public:
  virtual ~KVWeightTableViewCellDelegate() = default;
  virtual void selectedItemAtIndex(long index) = 0;
};

// The member card's one cell: name, latest weight, the differences to the
// previous weighing and to the goal with an up or down mark, BMI and five
// body-composition values with their bands coloured by band, the small
// weight curve with its goal line, and the advice card under the 450-point
// body. A weight-only record (body fat ≤ 0) leaves the five body-composition
// tiles at their layout texts with their buttons disabled; BMI stays. From
// the interface file "KVWeightTableViewCell", which holds two cells: the
// first for a member with weighings, the second for one without. Main thread.
class KVWeightTableViewCell : public platform::ui::TableViewCell {
 public:
  UI_VIEW_CLASS(KVWeightTableViewCell, TableViewCell)
  static constexpr const char* kNibName = "KVWeightTableViewCell";
  static constexpr const char* kIdentifier = "WeightCell";
  static constexpr const char* kEmptyValueText = "--";
  static constexpr double kBodyHeight = 450;
  static constexpr double kCurveTop = 112;
  static constexpr double kCurveHeight = 62;
  static constexpr double kTilesTop = 190;
  static constexpr double kTileHeight = 124;
  static constexpr int kIndexCount = 6;

  explicit KVWeightTableViewCell(bool withRecords = true);
  // A holder of the two cells, records first.
  static std::shared_ptr<platform::ui::View> buildLayout();
  // The cell of the interface file for a member with or without weighings.
  static std::shared_ptr<KVWeightTableViewCell> fromNib(bool withRecords);
  // The value of the index tile `index` (0 BMI, body fat, muscle, bone mass in
  // kilograms, water, then visceral fat), as the standards read it.
  static double indexValue(const KVWeightModel& model, size_t index);

  bool withRecords() const { return withRecords_; }

  void configWithModel(const KVWeightModel& model);
  void configLabelContent(const KVWeightModel& model);
  void configLabelState(const KVWeightModel& model);
  void showWeightGraph(const KVWeightModel& model);
  void drawTipsViewWithModel(const KVWeightModel& model);
  void configStatusLabelTextColor(const KVWeightModel& model);
  void configButtonStatus();
  void selectedItem(const platform::ui::Button& sender);

  // Value texts: the value in "AvenirNextCondensed-DemiBold" (45, 17 or 24
  // points) in dark text, then a blank and the unit in the system font 12
  // in light grey.
  static platform::graphics::AttributedString weightLabelAttributedWithContentUnit(const std::string& content,
                                                                                   const std::string& unit);
  static platform::graphics::AttributedString targetLabelAttributedWithContentUnit(const std::string& content,
                                                                                   const std::string& unit);
  static platform::graphics::AttributedString kpiLabelAttributedWithContentUnit(const std::string& content,
                                                                                const std::string& unit);
  // Match codes 1 and 2 in the low colour, 8 and 16 in the high colour,
  // anything else black at alpha 0.64.
  static platform::ui::Color getStatusLabelTextColorWithTypeNumber(int64_t gender, int64_t age, double weightKg,
                                                                   int64_t bodyIndexType, double number);

  bool onlyWeightData = false;
  double tipsViewHeight = 0;
  std::weak_ptr<KVWeightTableViewCellDelegate> delegate;

  std::shared_ptr<platform::ui::View> curveView, tipView;
  std::shared_ptr<platform::ui::Label> nameLabel, weightLabel, compareLastWeightContentLabel,
      compareWeightGoalContentLabel;
  std::shared_ptr<platform::ui::ImageView> lastWeightImageView, weightGoalImageView;
  std::shared_ptr<platform::ui::Label> BMIContentLabel, BMIStateLabel, BFRContentLabel, BFRStateLabel,
      muscleRateContentLabel, muscleRateStateLabel, boneMassContentLabel, boneMassStateLabel, waterContentLabel,
      waterStateLabel, visceralFatContentLabel, visceralFatStateLabel;
  std::shared_ptr<platform::ui::Button> BMIButton, fatRateButton, muscleRateButton, boneRateButton, waterRateButton,
      visceralRateButton;
  // The curve and the advice card the last configuration put in.
  std::shared_ptr<KVBodyFatScaleWeightChartView> weightChart;
  std::shared_ptr<KVDayDetailTipsView> tipsCard;

  // By card index.
  std::array<std::shared_ptr<platform::ui::Label>, kIndexCount> contentLabels() const;
  std::array<std::shared_ptr<platform::ui::Label>, kIndexCount> stateLabels() const;
  std::array<std::shared_ptr<platform::ui::Button>, kIndexCount> indexButtons() const;

 protected:
  void build() override;
  void layoutSubviews() override;

 private:
  void buildRecordsLayout();
  void buildEmptyLayout();

  bool withRecords_;
  std::shared_ptr<platform::ui::Label> lastCaption_, goalCaption_, emptyLabel_;
  std::array<std::shared_ptr<platform::ui::Label>, kIndexCount> captions_;
  std::array<std::shared_ptr<platform::ui::View>, 3> separators_;
};
