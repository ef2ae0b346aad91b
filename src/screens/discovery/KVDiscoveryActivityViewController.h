#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "discovery/KVDiscoveryActivityItem.h"
#include "platform/ui/TableView.h"
#include "ui/navigation/KVBaseViewController.h"

namespace platform::ui {
class Label;
class LayoutConstraint;
}  // namespace platform::ui
class KVDiscoveryServiceWebViewController;

// The campaign list, from the interface file
// "KVDiscoveryActivityViewController": the list handed over is split once
// into running campaigns (end later than now) and ended ones; each campaign
// is a section of one card, the running first, the ended under a separator
// header. Without campaigns the empty view ("discover_noevent") is in front.
// Selecting a card records "DiscoveryCampaign" {"id"} and pushes a fresh
// campaign page (KVDiscoveryServiceWebViewController). Nothing is fetched
// here. Lengths are design lengths. Main thread only.
class KVDiscoveryActivityViewController : public KVBaseViewController,
                                          public platform::ui::TableViewDataSource,
                                          public platform::ui::TableViewDelegate {
 public:
  UI_CONTROLLER_CLASS(KVDiscoveryActivityViewController, KVBaseViewController)
  static constexpr const char* kNibName = "KVDiscoveryActivityViewController";
  static constexpr const char* kTitleId = "activity.title";
  static constexpr const char* kBackId = "activity.back";
  static constexpr const char* kTableId = "activity.table";
  static constexpr const char* kContainerId = "activity.container";
  static constexpr const char* kEmptyId = "activity.empty";
  static constexpr const char* kEmptyIconId = "activity.empty.icon";
  static constexpr const char* kEmptyLabelId = "activity.empty.label";
  static constexpr const char* kEmptyIcon = "discovery_activity_empty";
  static constexpr const char* kEventId = "DiscoveryCampaign";
  // Design lengths.
  static constexpr double kRunningRowHeight = 206.5;
  static constexpr double kEndedRowHeight = 165;
  static constexpr double kSeparatorHeight = 49;
  static constexpr double kCardGap = 16;
  static constexpr double kNoHeight = 0.1;
  static constexpr double kEmptyIconTop = 240;
  static constexpr double kEmptyIconBottom = 12;
  static constexpr double kEmptyIconWidth = 25;

  KVDiscoveryActivityViewController() : KVBaseViewController(kNibName) {}
  ~KVDiscoveryActivityViewController() override;
  static std::shared_ptr<platform::ui::View> buildLayout();

  const std::optional<std::vector<KVDiscoveryActivityItem>>& activityArray() const { return activityArray_; }
  // Keeps the list and splits it; none is ignored. Handed once, before the
  // screen shows.
  void setActivityArray(const std::optional<std::vector<KVDiscoveryActivityItem>>& list);
  const std::optional<std::vector<KVDiscoveryActivityItem>>& indateArray() const { return indateArray_; }
  const std::optional<std::vector<KVDiscoveryActivityItem>>& outdateArray() const { return outdateArray_; }
  const std::shared_ptr<KVDiscoveryServiceWebViewController>& kvDiscoveryWebViewController() const { return webPage_; }

  std::weak_ptr<platform::ui::Label> titleLabel;
  std::weak_ptr<platform::ui::TableView> tableView;
  std::weak_ptr<platform::ui::View> viewContainer;
  std::weak_ptr<platform::ui::View> emptyView;
  std::weak_ptr<platform::ui::Label> emptyLabel;
  std::weak_ptr<platform::ui::LayoutConstraint> iconEmptyTopConstraint;
  std::weak_ptr<platform::ui::LayoutConstraint> iconEmptyBottmConstraint;
  std::weak_ptr<platform::ui::LayoutConstraint> iconEmptyWidthConstraint;

  void backButtonClick();

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillLayoutSubviews() override;

  std::optional<size_t> numberOfSectionsInTableView(platform::ui::TableView& tableView) override;
  size_t tableViewNumberOfRowsInSection(platform::ui::TableView& tableView, size_t section) override;
  std::shared_ptr<platform::ui::TableViewCell> tableViewCellForRowAtIndexPath(
      platform::ui::TableView& tableView, const platform::ui::IndexPath& path) override;
  std::optional<double> tableViewHeightForRowAtIndexPath(platform::ui::TableView& tableView,
                                                         const platform::ui::IndexPath& path) override;
  std::optional<double> tableViewHeightForHeaderInSection(platform::ui::TableView& tableView, size_t section) override;
  std::optional<std::shared_ptr<platform::ui::View>> tableViewViewForHeaderInSection(platform::ui::TableView& tableView,
                                                                                     size_t section) override;
  std::optional<double> tableViewHeightForFooterInSection(platform::ui::TableView& tableView, size_t section) override;
  void tableViewDidSelectRowAtIndexPath(platform::ui::TableView& tableView,
                                        const platform::ui::IndexPath& path) override;

 private:
  size_t runningCount() const { return indateArray_ ? indateArray_->size() : 0; }
  size_t endedCount() const { return outdateArray_ ? outdateArray_->size() : 0; }
  // The campaign of a section, and whether it runs.
  const KVDiscoveryActivityItem* itemOfSection(size_t section, bool& running) const;

  std::optional<std::vector<KVDiscoveryActivityItem>> activityArray_;
  std::optional<std::vector<KVDiscoveryActivityItem>> indateArray_;
  std::optional<std::vector<KVDiscoveryActivityItem>> outdateArray_;
  std::shared_ptr<KVDiscoveryServiceWebViewController> webPage_;
};
