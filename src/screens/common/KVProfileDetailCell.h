#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/AttributedString.h"
#include "platform/ui/Color.h"
#include "screens/common/KVProfileDetailCellModel.h"
#include "ui/lists/KVMDTableViewCell.h"

class KVProfileDetailForm;
namespace platform::ui {
class Label;
class SegmentedControl;
}  // namespace platform::ui

// The text row of the profile forms: the title (16-point system font) and a
// value label. Value texts show their number runs in bold 17 points in the
// form's colour, spaced 14 points from the unit words, which stay small and
// grey. Highlighted, the content takes the cell selection colour. Make it
// with TableViewCell::make<KVProfileDetailCell>(style, "KVProfileDetailCell").
// Main thread.
class KVProfileDetailCell : public KVMDTableViewCell {
 public:
  UI_VIEW_CLASS(KVProfileDetailCell, KVMDTableViewCell)
  static constexpr const char* kReuseIdentifier = "KVProfileDetailCell";
  using KVMDTableViewCell::KVMDTableViewCell;

  std::weak_ptr<KVProfileDetailForm> controller;
  KVProfileDetailCellModelPtr model;
  const std::shared_ptr<platform::ui::Label>& labelItemName() const { return labelItemName_; }
  const std::shared_ptr<platform::ui::Label>& labelItemDetailName() const { return labelItemDetailName_; }
  // In the layout; the forms do not use it.
  const std::shared_ptr<platform::ui::SegmentedControl>& segmentedControl() const { return segmentedControl_; }

  void configureWithModel(const KVProfileDetailCellModelPtr& model);
  // The value label shows `text` as a value text in the controller's colour.
  void setCellLabelAttribute(const std::string& text);
  void setHighlighted(bool highlighted, bool animated) override;
  using KVMDTableViewCell::setHighlighted;

  // Ranges (UTF-16) of the runs of ASCII digits, '|' and '.' in order.
  static std::vector<platform::graphics::TextRange> searchNumberAndPointWithString(const std::string& text);
  // The value text: the text in system 12 (in `unitColor` when given), each
  // run bold 17 in `numberColor`, a 14-point space between runs and words.
  static platform::graphics::AttributedString valueText(const std::string& text,
                                                        const platform::graphics::Color& numberColor,
                                                        const std::optional<platform::graphics::Color>& unitColor);

  // The text with the label's alignment as its paragraph's (an attributed
  // text does not take the label's own).
  static platform::graphics::AttributedString alignedAs(const platform::ui::Label& label,
                                                        platform::graphics::AttributedString text);

  // The rows' value texts from the profile's values; none leaves the label
  // as it is (a birthday that is not two number runs, an unknown unit).
  static std::optional<std::string> birthdayText(const std::string& birthday);
  // Unit 0: centimetres; unit 1: whole feet and inches of `inches`.
  static std::optional<std::string> heightText(int64_t unit, double centimetres, double inches);
  // `weight` in that unit: kg to 0.25 within 3..635, pounds and jin to 0.5
  // within 6..1399 and 6..1270 (single precision, halves away from zero).
  static std::optional<std::string> weightText(int64_t unit, double weight);
  static std::string stepText(int64_t goal);

 protected:
  void build() override;
  void layoutSubviews() override;

 private:
  std::shared_ptr<platform::ui::Label> labelItemName_;
  std::shared_ptr<platform::ui::Label> labelItemDetailName_;
  std::shared_ptr<platform::ui::SegmentedControl> segmentedControl_;
};
