#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "discovery/KVDiscoveryActivityItem.h"
#include "discovery/KVDiscoveryShopItem.h"
#include "discovery/KVDiscoveryTableViewCellModel.h"
#include "platform/ui/TableView.h"
#include "ui/navigation/KVBaseViewController.h"

namespace base {
class Notification;
}
namespace platform::ui {
class Label;
class LayoutConstraint;
}  // namespace platform::ui
class KVDiscoveryAdvertisementView;
class KVDiscoveryServiceView;
class KVDiscoveryWebViewController;

// The discovery tab's root screen, from the interface file
// "KVDiscoveryViewController": the title, the banner carousel and the card
// strip in the table's header, and the entry rows: the points mall (while
// the energy gate is open), the campaigns and the shop (while a shop entry
// is cached). Everything comes from the per-user discovery cache, read again
// on every appearance and on every "kvDiscoveryNewItem" (also while
// hidden); the screen asks the network for nothing but the mall's signed
// request. Opening the campaign or shop row clears its new-item mark, seen
// at the next appearance. The carousel turns only while the screen shows.
// Usage events "DiscoveryShop" and "DiscoveryCampaignList". Registers the
// web user agent once per run. Lengths are design lengths. Main thread only.
class KVDiscoveryViewController : public KVBaseViewController,
                                  public platform::ui::TableViewDataSource,
                                  public platform::ui::TableViewDelegate {
 public:
  UI_CONTROLLER_CLASS(KVDiscoveryViewController, KVBaseViewController)
  static constexpr const char* kNibName = "KVDiscoveryViewController";
  static constexpr const char* kNewItemNotification = "kvDiscoveryNewItem";
  static constexpr const char* kTitleId = "discovery.title";
  static constexpr const char* kBarId = "discovery.bar";
  static constexpr const char* kTableId = "discovery.table";
  static constexpr const char* kHeaderId = "discovery.header";
  static constexpr const char* kAdViewId = "discovery.header.ad";
  static constexpr const char* kBannerLineId = "discovery.header.bannerline";
  static constexpr const char* kTopLineId = "discovery.header.topline";
  static constexpr const char* kBottomLineId = "discovery.header.bottomline";
  static constexpr const char* kThirdPartId = "discovery.header.thirdpart";
  static constexpr const char* kServiceLabelId = "discovery.header.caption";
  static constexpr const char* kServiceViewId = "discovery.header.strip";
  static constexpr const char* kGapId = "discovery.header.gap";
  static constexpr const char* kFooterId = "discovery.footer";
  static constexpr const char* kMallTitle = "福利";
  static constexpr const char* kMallSubtitle = "兑换福利 获取奖品";
  static constexpr const char* kMallIcon = "found_welfare_icon";
  static constexpr const char* kCampaignIcon = "discovery_activity_icon";
  static constexpr const char* kShopIcon = "discovery_shop_icon";
  // Row kinds.
  static constexpr int64_t kRowMall = 0;
  static constexpr int64_t kRowCampaigns = 1;
  static constexpr int64_t kRowShop = 2;
  // Design lengths.
  static constexpr double kHeaderHeight = 397;
  static constexpr double kAdHeight = 160;
  static constexpr double kThirdPartHeight = 204;
  static constexpr double kRowHeight = 80;
  static constexpr double kServiceLabelTop = 10;
  static constexpr double kServiceLabelLeading = 18;
  static constexpr double kServiceLabelBottom = 10;
  static constexpr double kServiceShopBottom = 15.5;
  static constexpr double kServiceMarginVertical = 16;
  static constexpr double kServiceBottom = 14;
  static constexpr double kBottomVertical = 14;
  // Points.
  static constexpr double kTableBottomInset = 50;
  static constexpr double kSectionSpacing = 0.1;
  static constexpr double kTitleFontSize = 17;

  KVDiscoveryViewController() : KVBaseViewController(kNibName) {}
  ~KVDiscoveryViewController() override;
  static std::shared_ptr<platform::ui::View> buildLayout();

  // Outlets of the interface file.
  std::weak_ptr<KVDiscoveryAdvertisementView> adView;
  std::weak_ptr<KVDiscoveryServiceView> serviceView;
  std::weak_ptr<platform::ui::TableView> activityShopView;
  std::weak_ptr<platform::ui::Label> thirdPartTopLine;
  std::weak_ptr<platform::ui::Label> thirdPartBottomLine;
  std::weak_ptr<platform::ui::LayoutConstraint> thirdPartTopLineHeightConstraint;
  std::weak_ptr<platform::ui::LayoutConstraint> thirdPartBottomLineHeightConstraint;
  std::weak_ptr<platform::ui::View> tableViewHeaderContainer;
  std::weak_ptr<platform::ui::LayoutConstraint> serviceShopBottomLineHeightConstraint;
  std::optional<std::vector<KVDiscoveryActivityItem>> activityArray;
  std::optional<std::vector<KVDiscoveryShopItem>> shoppingArray;
  std::weak_ptr<platform::ui::View> thirdPartViewContainer;
  std::weak_ptr<platform::ui::Label> titleLabel;
  std::weak_ptr<platform::ui::LayoutConstraint> adViewContainterHeightConstraint;
  std::weak_ptr<platform::ui::LayoutConstraint> serviceMarginVerticalConstraint;
  std::weak_ptr<platform::ui::LayoutConstraint> bottomVerticalHeightConstaraint;
  std::weak_ptr<platform::ui::LayoutConstraint> thirdPartViewContainerHeightConstraint;
  std::weak_ptr<platform::ui::Label> bannerLine;
  std::weak_ptr<platform::ui::LayoutConstraint> bannerLineHeightConstraint;
  std::weak_ptr<platform::ui::LayoutConstraint> serviceLabelLeadingConstraint;
  std::weak_ptr<platform::ui::LayoutConstraint> serviceLabelTopConstraint;
  std::weak_ptr<platform::ui::LayoutConstraint> serviceLabelBottomConstraint;
  std::weak_ptr<platform::ui::LayoutConstraint> serviceBottomConstraint;
  // One number per row shown; its length styles the separators.
  std::vector<int64_t> datasourceArray;
  std::weak_ptr<platform::ui::Label> serviceLabel;

  void loadDiscoveryDatas();
  void receiveNewItem(const base::Notification& notification);
  // The row of kind 1 (campaigns) or 2 (shop), from the list the screen
  // holds for that kind.
  KVDiscoveryTableViewCellModel getCellModelDataWithArrayWithModel(int64_t kind) const;
  // The name of the first campaign in list order whose end is later than
  // now; none when no campaign runs (or that one has no name).
  static std::optional<std::string> loadIntimeActivity(const std::optional<std::vector<KVDiscoveryActivityItem>>& list);
  KVDiscoveryTableViewCellModel getCellModelDataWithTypeWelfare() const;
  void addLoadWelfareWebView();
  static void addUserAgentForWebview();
  // The shop page, made on first use and reused.
  std::shared_ptr<KVDiscoveryWebViewController> kvDiscoveryWebViewController();
  void setupTableViewHeaderContainerHeight(double designLength);
  void setupColors();
  void setupConstraints();
  void configureForDifferentScreens();
  // The kind of the row at `row`: r with the energy gate open, else r + 1.
  static int64_t rowKind(size_t row);

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void viewWillLayoutSubviews() override;

  size_t tableViewNumberOfRowsInSection(platform::ui::TableView& tableView, size_t section) override;
  std::shared_ptr<platform::ui::TableViewCell> tableViewCellForRowAtIndexPath(
      platform::ui::TableView& tableView, const platform::ui::IndexPath& path) override;
  std::optional<double> tableViewHeightForRowAtIndexPath(platform::ui::TableView& tableView,
                                                         const platform::ui::IndexPath& path) override;
  std::optional<double> tableViewHeightForHeaderInSection(platform::ui::TableView& tableView, size_t section) override;
  std::optional<double> tableViewHeightForFooterInSection(platform::ui::TableView& tableView, size_t section) override;
  void tableViewDidSelectRowAtIndexPath(platform::ui::TableView& tableView,
                                        const platform::ui::IndexPath& path) override;

 private:
  std::shared_ptr<KVDiscoveryWebViewController> webPage_;
};
