#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "discovery/KVHelpCellModel.h"
#include "platform/ui/TableView.h"
#include "ui/navigation/KVBaseViewController.h"
#include "ui/navigation/OwnTitleBar.h"

namespace platform::ui {
class Button;
class Label;
class LayoutConstraint;
}  // namespace platform::ui
class KVBottomGradientView;
class KVNavigationBarView;

// The help page of one subject, from the interface file
// "KVHelpViewController": its own title bar with a back button, one row per
// answer (KVHelpTableViewCell) and a button that opens the device shop.
// The opener sets viewType before the page loads:
//   0 band binding: title "band_connectHelp", own bar shown, gradient hidden,
//     table 64 below the top with content and indicator insets -18 at the top;
//   1 running step frequency: "help_steps", bar hidden, gradient shown, table
//     at the top (0), insets as laid out;
//   2 body-fat scale: "scale_adding_help", as kind 0;
//   any other: no answers, the interface file's title, bar and gradient, the
//     table as kind 0.
// Texts come from the string table "Localizable" when the page loads. Main
// thread only.
class KVHelpViewController : public KVBaseViewController,
                             public platform::ui::TableViewDataSource,
                             public platform::ui::TableViewDelegate {
 public:
  UI_CONTROLLER_CLASS(KVHelpViewController, KVBaseViewController)
  static constexpr const char* kNibName = "KVHelpViewController";
  static constexpr double kTableTopBelowBar = 64;
  static constexpr double kTableTopInset = -18;
  // Accessibility identifiers of the interface file's parts.
  static constexpr const char* kBarId = "help.bar";
  static constexpr const char* kBackId = "help.back";
  static constexpr const char* kTitleId = "help.title";
  static constexpr const char* kTableId = "help.table";
  static constexpr const char* kGradientId = "help.gradient";
  static constexpr const char* kBuyId = "help.buy";

  KVHelpViewController() : KVBaseViewController(kNibName) {}
  // The interface file.
  static std::shared_ptr<platform::ui::View> buildLayout();

  uint64_t viewType() const { return viewType_; }
  void setViewType(uint64_t viewType) { viewType_ = viewType; }

  // Outlets of the interface file.
  std::weak_ptr<KVBottomGradientView> bottomGradientView;
  std::weak_ptr<platform::ui::TableView> tableView;
  std::weak_ptr<platform::ui::Label> labelNavigationTitle;
  std::weak_ptr<platform::ui::Button> buyBandBtn;
  std::weak_ptr<KVNavigationBarView> navigationbarView;
  std::weak_ptr<platform::ui::LayoutConstraint> tableViewTopConstraint;

  const std::vector<KVHelpCellModel>& cellModels() const { return cellModels_; }
  void setCellModels(std::vector<KVHelpCellModel> cellModels) { cellModels_ = std::move(cellModels); }

  // The answers of each kind, in display order, texts looked up now.
  static std::vector<KVHelpCellModel> generateBindCellModels();
  static std::vector<KVHelpCellModel> generateRouteTrackerCellModels();
  static std::vector<KVHelpCellModel> generateBodyFatScaleCellModels();

  // Pushes the general web page of the first cached shop entry (its name and
  // address; empty texts without one), the tab bar hidden for it.
  void buttonPurchaseTapped();
  // Pops the page.
  void buttonBackTapped();

  void viewDidLoad() override;
  // The page's own bar stands in for the navigation bar (kind 1: the pager's).
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

  size_t tableViewNumberOfRowsInSection(platform::ui::TableView& tableView, size_t section) override;
  std::shared_ptr<platform::ui::TableViewCell> tableViewCellForRowAtIndexPath(
      platform::ui::TableView& tableView, const platform::ui::IndexPath& indexPath) override;
  std::optional<double> tableViewHeightForRowAtIndexPath(platform::ui::TableView& tableView,
                                                         const platform::ui::IndexPath& indexPath) override;

 private:
  uint64_t viewType_ = 0;
  std::vector<KVHelpCellModel> cellModels_;
  ui::OwnTitleBar ownTitleBar_;
};
