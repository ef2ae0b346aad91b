#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/graphics/AttributedString.h"
#include "platform/ui/TableViewCell.h"
#include "screens/common/DYRulerView.h"
#include "screens/common/KVProfileDetailCellModel.h"

class KVFaimilyMemberToServerInfo;
class KVProfileDetailForm;

// The ruler row that opens under a birthday, height, weight, target weight
// or step target row. It gives its ruler the scale of its kind in the
// user's units, starts it at the number runs of the value label above
// (ASCII digits only; defaults without them; clamped into the scale) and
// turns every reported position into a value: shown at once in the label
// above, recorded as given, and written into the profile (own form; the
// step target into the band's goal) or into the member buffer (member
// editor). A birthday after the current month slides back to it. Make it
// with TableViewCell::make<KVProfileDetailRulerCell>(style, identifier).
// Main thread.
class KVProfileDetailRulerCell : public platform::ui::TableViewCell,
                                 public DYRulerViewDataSource,
                                 public DYRulerViewDelegate {
 public:
  UI_VIEW_CLASS(KVProfileDetailRulerCell, TableViewCell)
  static constexpr const char* kBirthdayIdentifier = "KVProfileDetailRulerCellBirthday";
  static constexpr const char* kHeightIdentifier = "KVProfileDetailRulerCellHeight";
  static constexpr const char* kWeightIdentifier = "KVProfileDetailRulerCellWeight";
  static constexpr const char* kTargetIdentifier = "KVProfileDetailRulerCellTarget";
  using TableViewCell::TableViewCell;

  // The scale of a row kind in the units (heights 0 cm, 1 feet and inches;
  // weights 0 kg, 1 pound, 2 jin); none for another kind or unit.
  struct Scale {
    int64_t majors = 0;
    int64_t minors = 0;
    double spacing = 0;
    bool showMinor = false;
  };
  static std::optional<Scale> scaleOf(int64_t itemType, int64_t heightUnit, int64_t weightUnit);
  // Where the ruler starts for a label text: major, and the minor when the
  // label gives one.
  static std::pair<int64_t, std::optional<int64_t>> startPosition(int64_t itemType, int64_t heightUnit,
                                                                  int64_t weightUnit, int64_t gender,
                                                                  const std::string& labelText, int year);
  // The identifier a row kind's ruler cell is made under.
  static const char* reuseIdentifierFor(int64_t itemType);

  std::weak_ptr<KVProfileDetailForm> controller;
  KVProfileDetailCellModelPtr model;
  const std::shared_ptr<DYRulerView>& rulerView() const { return rulerView_; }
  const std::shared_ptr<platform::ui::View>& imageViewCursor() const { return imageViewCursor_; }
  const std::shared_ptr<KVFaimilyMemberToServerInfo>& toServerInfo() const { return toServerInfo_; }

  // Keeps the model, reads the start from the form's label and reloads the
  // ruler there, which reports (and so writes) the start position.
  void configureWithModel(const KVProfileDetailCellModelPtr& model);

  // The runs of ASCII digits, as texts, in order.
  static std::vector<std::string> searchNumberWithString(const std::string& text);
  static std::vector<platform::graphics::TextRange> searchNumberAndPointWithString(const std::string& text);
  // A pick's value text: number runs bold 17 in the form's colour, the rest
  // system 12 in the label's own colour.
  platform::graphics::AttributedString getAttributeString(const std::string& text) const;

  // Ruler data source and delegate.
  int64_t numberOfMajorScaleInRulerView(DYRulerView& ruler) override;
  int64_t numberOfMinorScaleInRulerView(DYRulerView& ruler) override;
  std::string rulerViewTextOfMajorScaleAtIndex(DYRulerView& ruler, int64_t index) override;
  std::optional<double> spacingBetweenMinorScaleInRulerView(DYRulerView& ruler) override;
  std::optional<bool> rulerViewShouldShowMinorScale(DYRulerView& ruler) override;
  std::optional<platform::ui::Size> sizeForMajorScaleViewInRulerView(DYRulerView& ruler) override;
  std::optional<platform::ui::Size> sizeForMinorScaleViewInRulerView(DYRulerView& ruler) override;
  std::optional<platform::ui::Font> fontForMajorScaleInRulerView(DYRulerView& ruler) override;
  std::optional<platform::ui::Size> rulerViewSizeForPointerImageView(DYRulerView& ruler,
                                                                     platform::ui::View& pointer) override;
  void rulerViewDidChangeScaleWithMajorScaleMinorScaleIsScrollEnded(DYRulerView& ruler, int64_t major, int64_t minor,
                                                                    bool ended) override;

 protected:
  void build() override;
  void layoutSubviews() override;

 private:
  std::optional<Scale> currentScale() const;
  void show(const std::string& valueText);

  std::shared_ptr<DYRulerView> rulerView_;
  std::shared_ptr<platform::ui::View> imageViewCursor_;
  std::shared_ptr<KVFaimilyMemberToServerInfo> toServerInfo_;
};
