#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "discovery/KVDiscoveryActivityItem.h"
#include "platform/ui/TableViewCell.h"

namespace platform::ui {
class ImageView;
class Label;
class LayoutConstraint;
}  // namespace platform::ui

// One campaign card of the activity list, from the interface file
// "KVDiscoveryActivityTableViewCell": the campaign's picture, the days-left
// badge over it (hidden until the picture has loaded), the participant line
// in a strip under the picture (running cards only) and the pressed
// overlay. The picture is asked for only when cached or the network is
// reachable. Lengths are design lengths. Main thread only.
class KVDiscoveryActivityTableViewCell : public platform::ui::TableViewCell {
 public:
  UI_VIEW_CLASS(KVDiscoveryActivityTableViewCell, TableViewCell)
  static constexpr const char* kNibName = "KVDiscoveryActivityTableViewCell";
  static constexpr const char* kReuseIdentifier = "KVDiscoveryActivityTableViewCell";
  static constexpr int64_t kRunningCard = 0;
  static constexpr int64_t kEndedCard = 1;
  static constexpr const char* kEndedIcon = "found_activity_end";
  static constexpr const char* kCountIcon = "found_activity_count";
  static constexpr const char* kEndedText = "已结束";
  // Design lengths.
  static constexpr double kStripHeight = 40;
  static constexpr double kBadgeWidth = 102;
  static constexpr double kBadgeHeight = 29;
  static constexpr double kTimeIconWidth = 14;
  static constexpr double kTimeIconLeft = 25;
  static constexpr double kBadgeLabelLeading = 7;
  static constexpr double kTextSize = 12;
  // Accessibility identifiers of the interface file's parts.
  static constexpr const char* kImageId = "activity.cell.image";
  static constexpr const char* kBadgeId = "activity.cell.badge";
  static constexpr const char* kBadgeIconId = "activity.cell.badge.icon";
  static constexpr const char* kBadgeLabelId = "activity.cell.badge.label";
  static constexpr const char* kStripId = "activity.cell.strip";
  static constexpr const char* kMembersId = "activity.cell.members";
  static constexpr const char* kAlphaId = "activity.cell.alpha";

  explicit KVDiscoveryActivityTableViewCell(std::string reuseIdentifier = kReuseIdentifier);
  static std::shared_ptr<platform::ui::View> buildLayout();
  static std::shared_ptr<KVDiscoveryActivityTableViewCell> fromNib();

  const std::optional<KVDiscoveryActivityItem>& activityItem() const { return activityItem_; }
  // Fills the card; none is ignored.
  void setActivityItem(const std::optional<KVDiscoveryActivityItem>& item);
  int64_t cellModel() const { return cellModel_; }
  // 0 gives the strip its height, 1 collapses it; any kind is stored.
  void setCellModel(int64_t kind);
  bool showAlphaView() const { return showAlphaView_; }
  void setShowAlphaView(bool show);

  std::shared_ptr<platform::ui::ImageView> cellImageView;
  std::weak_ptr<platform::ui::View> daysContainerView;
  std::weak_ptr<platform::ui::ImageView> timeIconBackgroundImageView;
  std::weak_ptr<platform::ui::Label> containerLabel;
  std::weak_ptr<platform::ui::Label> contentLabel;
  std::weak_ptr<platform::ui::View> bottomViewContainer;
  std::weak_ptr<platform::ui::Label> bottomLabel;
  std::weak_ptr<platform::ui::Label> topLine;
  std::weak_ptr<platform::ui::View> alphaView;
  std::weak_ptr<platform::ui::LayoutConstraint> topLineHeightConstraint;
  std::weak_ptr<platform::ui::LayoutConstraint> bottomLineHeightConstraint;
  std::weak_ptr<platform::ui::LayoutConstraint> bottomViewContainerHeightConstraint;
  std::weak_ptr<platform::ui::LayoutConstraint> daysContainerWidthConstraint;
  std::weak_ptr<platform::ui::LayoutConstraint> daysContainerHeightConstraint;
  std::weak_ptr<platform::ui::LayoutConstraint> timeIconWidthConstraint;
  std::weak_ptr<platform::ui::LayoutConstraint> timeIconLeftConstraint;
  std::weak_ptr<platform::ui::LayoutConstraint> containerLabelLeadingConstraint;

  void setHighlighted(bool highlighted, bool animated) override;
  using TableViewCell::setHighlighted;

 protected:
  void build() override;
  void layoutSubviews() override;

 private:
  std::optional<KVDiscoveryActivityItem> activityItem_;
  int64_t cellModel_ = kRunningCard;
  bool showAlphaView_ = false;
  // The interface file's constraints, which layoutSubviews reads.
  std::vector<std::shared_ptr<platform::ui::LayoutConstraint>> layoutConstants_;
};
