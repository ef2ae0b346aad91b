#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "discovery/KVDiscoveryTableViewCellModel.h"
#include "ui/lists/KVMDTableViewCell.h"

namespace platform::ui {
class ImageView;
class Label;
class LayoutConstraint;
}  // namespace platform::ui
class KVDiscoveryRedDotView;

// One entry row of the discovery screen, from the interface file
// "KVDiscoveryTableViewCell": the icon in a circle filled with the model's
// colour, the title over the subtitle in black at 0.87, the new-item dot and
// the disclosure arrow; the separators follow the row's place. Setting a
// model only draws it (none does nothing). Lengths are design lengths. Main
// thread only.
class KVDiscoveryTableViewCell : public KVMDTableViewCell {
 public:
  UI_VIEW_CLASS(KVDiscoveryTableViewCell, KVMDTableViewCell)
  static constexpr const char* kNibName = "KVDiscoveryTableViewCell";
  static constexpr const char* kReuseIdentifier = "KVDiscoveryTableViewCell";
  static constexpr const char* kArrowImage = "discovery_arrow_icon";
  // Design lengths.
  static constexpr double kTitleTop = 15;
  static constexpr double kArrowRight = 20;
  static constexpr double kLabelLeft = 13;
  static constexpr double kIconHeight = 40;
  static constexpr double kIconLeft = 16;
  static constexpr double kTitleCenterY = 0;
  // Accessibility identifiers of the interface file's parts.
  static constexpr const char* kIconContainerId = "discovery.row.iconback";
  static constexpr const char* kIconId = "discovery.row.icon";
  static constexpr const char* kTitleId = "discovery.row.title";
  static constexpr const char* kContentId = "discovery.row.subtitle";
  static constexpr const char* kRedDotId = "discovery.row.dot";
  static constexpr const char* kArrowId = "discovery.row.arrow";

  explicit KVDiscoveryTableViewCell(std::string reuseIdentifier = kReuseIdentifier);
  static std::shared_ptr<platform::ui::View> buildLayout();
  static std::shared_ptr<KVDiscoveryTableViewCell> fromNib();

  // Never filled: the model is drawn, not kept.
  std::shared_ptr<KVDiscoveryTableViewCellModel> cellModel;
  void setCellModel(const std::shared_ptr<const KVDiscoveryTableViewCellModel>& model);

  std::weak_ptr<KVDiscoveryRedDotView> iconContainerView;
  std::weak_ptr<platform::ui::ImageView> iconImageView;
  std::weak_ptr<platform::ui::Label> titleLabel;
  std::weak_ptr<platform::ui::Label> contentLabel;
  std::weak_ptr<platform::ui::LayoutConstraint> arrowRightConstraint;
  std::weak_ptr<platform::ui::LayoutConstraint> labelLeftConstraint;
  std::weak_ptr<KVDiscoveryRedDotView> redDotView;
  std::weak_ptr<platform::ui::LayoutConstraint> iconImageViewHeightConstraint;
  std::weak_ptr<platform::ui::LayoutConstraint> titleLabelTopConstraint;
  std::weak_ptr<platform::ui::LayoutConstraint> imageViewLeftConstraint;
  std::weak_ptr<platform::ui::LayoutConstraint> titleLabelCenterYConstraint;

 protected:
  void build() override;
  void layoutSubviews() override;

 private:
  std::shared_ptr<platform::ui::ImageView> arrow_;
  // The interface file's constraints, which layoutSubviews reads.
  std::vector<std::shared_ptr<platform::ui::LayoutConstraint>> layoutConstants_;
};
