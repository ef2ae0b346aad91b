#pragma once

#include <memory>
#include <vector>

#include "base/Json.h"
#include "energy/TLEnergyEvent.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"
#include "screens/energy/KVEnergyMissionTableViewCell.h"

namespace platform::ui {
class ImageView;
class Label;
}  // namespace platform::ui
class KVEnergyMissionCellCache;

// The missions screen, from the interface file "KVEnergyMissionViewController":
// the total credit (a tap opens the history), the five daily and six one-time
// missions with their states, the claim of a finished mission, and the points
// mall. It shows the cached list ("events.plist") or the default one at once;
// with a network it uploads the finished missions, fetches today's statuses
// and shows the service's list (a reply without items keeps what is shown).
// Offline the failure view covers the list until a retry. Closing the mall
// ("RefreshMissionVC") reloads the total only. Descriptions are measured once
// (KVEnergyMissionCellCache); a row expands for good when its show-all button
// is pressed. A second claim waits until the first has answered. Usage events
// "MissionOpen", "MissionDetail", "MissionMall", "MissionAwards". Main thread
// only.
class KVEnergyMissionViewController : public platform::ui::ViewController,
                                      public platform::ui::TableViewDataSource,
                                      public platform::ui::TableViewDelegate,
                                      public KVEnergyMissionTableViewCellDelegate {
 public:
  UI_CONTROLLER_CLASS(KVEnergyMissionViewController, platform::ui::ViewController)
  static constexpr const char* kNibName = "KVEnergyMissionViewController";
  static constexpr const char* kTableId = "energy.mission.table";
  static constexpr const char* kTotalId = "energy.mission.total";
  static constexpr const char* kTopImageId = "energy.mission.top";
  static constexpr const char* kTitleId = "energy.mission.title";
  static constexpr const char* kBackId = "energy.mission.back";
  static constexpr const char* kMallId = "energy.mission.mall";
  static constexpr const char* kFailViewId = "energy.mission.fail";
  static constexpr const char* kRetryId = "energy.mission.fail.retry";
  static constexpr double kSectionHeaderHeight = 36;

  KVEnergyMissionViewController() : ViewController(kNibName) {}
  ~KVEnergyMissionViewController() override;
  static std::shared_ptr<platform::ui::View> buildLayout();

  std::weak_ptr<platform::ui::Label> totalScoreLbl;
  std::weak_ptr<platform::ui::ImageView> topBgView;
  std::weak_ptr<platform::ui::Label> titleLbl;
  std::weak_ptr<platform::ui::View> loadFailedView;
  std::weak_ptr<platform::ui::TableView> tableView;
  std::shared_ptr<KVEnergyMissionCellCache> cellCache;
  std::vector<platform::ui::IndexPath> cellClickedAry;
  std::vector<TLEnergyEvent> datasAry;

  void loadLogic();
  void refreshCredits();
  void updateDatas();
  // The merge of a status reply: a fresh default list with each listed
  // mission in its place; none when the reply lists no items.
  static std::optional<std::vector<TLEnergyEvent>> mergedList(const base::json& reply);
  TLEnergyEvent fetchEnergyEnventWithIndexPath(const platform::ui::IndexPath& path) const;
  bool needShowAllBtnOnCell(const platform::ui::IndexPath& path) const;
  bool isClaiming() const { return claiming_; }

  void onBackBtn();
  void onRetryBtn() { loadLogic(); }
  void onWealCenterBtn();
  void goEnergyDetailVC();
  void onShowAllBtnClickedWithIndexPath(const platform::ui::IndexPath& indexPath) override;
  void onGetBtn(const platform::ui::IndexPath& indexPath) override;

  void viewDidLoad() override;

  std::optional<size_t> numberOfSectionsInTableView(platform::ui::TableView& tableView) override;
  size_t tableViewNumberOfRowsInSection(platform::ui::TableView& tableView, size_t section) override;
  std::shared_ptr<platform::ui::TableViewCell> tableViewCellForRowAtIndexPath(
      platform::ui::TableView& tableView, const platform::ui::IndexPath& path) override;
  std::optional<double> tableViewHeightForRowAtIndexPath(platform::ui::TableView& tableView,
                                                         const platform::ui::IndexPath& path) override;
  std::optional<double> tableViewHeightForHeaderInSection(platform::ui::TableView& tableView, size_t section) override;
  std::optional<std::shared_ptr<platform::ui::View>> tableViewViewForHeaderInSection(platform::ui::TableView& tableView,
                                                                                     size_t section) override;
  void tableViewDidSelectRowAtIndexPath(platform::ui::TableView& tableView,
                                        const platform::ui::IndexPath& path) override;

 private:
  bool isExpanded(const platform::ui::IndexPath& path) const;
  bool claiming_ = false;
};
