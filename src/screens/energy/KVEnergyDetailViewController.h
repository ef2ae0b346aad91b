#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/Json.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"
#include "screens/energy/KVEnergyHistoryEvent.h"

namespace platform::ui {
class Button;
class ImageView;
class Label;
class LayoutConstraint;
}  // namespace platform::ui
class KVRefreshArrowFooter;

// The credit history, from the interface file "KVEnergyDetailViewController":
// the total handed over by the missions screen, the records in the order the
// credit service sends them (rows of 84 points, not selectable), a pull-up
// footer that asks for 30 more records than the last longer reply had
// (30 × the page counter), and the energy explanation page. A reply replaces
// the list only when it is longer; an empty one shows "暂无能量明细记录".
// Offline the failure view asks to check the network, with a retry button.
// Main thread only.
class KVEnergyDetailViewController : public platform::ui::ViewController,
                                     public platform::ui::TableViewDataSource,
                                     public platform::ui::TableViewDelegate {
 public:
  UI_CONTROLLER_CLASS(KVEnergyDetailViewController, platform::ui::ViewController)
  static constexpr const char* kNibName = "KVEnergyDetailViewController";
  static constexpr const char* kTableId = "energy.detail.table";
  static constexpr const char* kTotalId = "energy.detail.total";
  static constexpr const char* kTopImageId = "energy.detail.top";
  static constexpr const char* kBackId = "energy.detail.back";
  static constexpr const char* kExplanationId = "energy.detail.explanation";
  static constexpr const char* kFailViewId = "energy.detail.fail";
  static constexpr const char* kFailImageId = "energy.detail.fail.image";
  static constexpr const char* kRetryId = "energy.detail.fail.retry";
  static constexpr const char* kFailLineId = "energy.detail.fail.line";
  static constexpr const char* kFailTextId = "energy.detail.fail.text";
  static constexpr const char* kFailImageConstraint = "failedImgLC";
  static constexpr const char* kExplanationResource = "energyIntroduction.html";
  static constexpr const char* kExplanationTitle = "能量说明";
  static constexpr long kPageSize = 30;
  static constexpr double kCentringWidth = 203;

  enum LoadStyle : int64_t { kLoading = 1, kNoNetwork = 2, kNoRecords = 3 };

  KVEnergyDetailViewController() : ViewController(kNibName) {}
  ~KVEnergyDetailViewController() override;
  static std::shared_ptr<platform::ui::View> buildLayout();

  std::string totalScoreString;
  std::weak_ptr<platform::ui::TableView> tableView;
  std::weak_ptr<platform::ui::Label> totalScoreLbl;
  std::weak_ptr<platform::ui::View> loadFailedView;
  std::weak_ptr<platform::ui::ImageView> topImgView;
  std::weak_ptr<platform::ui::Button> retryBtn;
  std::weak_ptr<platform::ui::ImageView> failedLineImgView;
  std::weak_ptr<platform::ui::Label> failedContentLbl;
  std::weak_ptr<platform::ui::LayoutConstraint> failedImgLC;
  std::shared_ptr<KVRefreshArrowFooter> footer;
  int64_t fetchCount = 1;
  std::vector<KVEnergyHistoryEvent> energyAry;

  int64_t loadStyle() const { return loadStyle_; }
  void setLoadStyle(int64_t style);
  void loadLogic();
  void getEnergyDetail();
  // What a reply does to the list and the counter.
  void applyHistoryReply(const base::json& reply);
  void onRetryBtn() { loadLogic(); }
  void onBackBtn();
  void onWealCenterBtn();
  // The text's box in the system font of 16, at most the screen's width
  // less 150 wide and 300 high.
  static platform::ui::Size calculateStringSizeWithString(const std::string& text);
  // The explanation page's HTML (the resource, as UTF-8); empty when missing.
  static std::string explanationHtml();

  void viewDidLoad() override;

  size_t tableViewNumberOfRowsInSection(platform::ui::TableView& tableView, size_t section) override;
  std::shared_ptr<platform::ui::TableViewCell> tableViewCellForRowAtIndexPath(
      platform::ui::TableView& tableView, const platform::ui::IndexPath& path) override;

 private:
  int64_t loadStyle_ = 0;
};
