#pragma once

#include <memory>
#include <vector>

#include "platform/ui/TableView.h"
#include "screens/devices/KVWatchGuideCellModel.h"
#include "ui/navigation/KVBaseViewController.h"

namespace platform::ui {
class Button;
}

// How the sports watch works with the application, in four numbered steps
// with a picture each, and a button that opens the watch's own application
// through "korvawatch://" (asked of the system whether or not it is
// installed; nothing more happens when nothing opens it). Each appearance
// asks whether the scheme can be opened, keeps the answer and titles the
// button by it. Created plainly; views from the interface file
// "KVWatchGuideController". Main thread only.
class KVWatchGuideController : public KVBaseViewController,
                               public platform::ui::TableViewDataSource,
                               public platform::ui::TableViewDelegate {
 public:
  UI_CONTROLLER_CLASS(KVWatchGuideController, KVBaseViewController)
  static constexpr const char* kNibName = "KVWatchGuideController";
  static constexpr const char* kWatchURL = "korvawatch://";
  // Accessibility identifiers of the interface file's parts.
  static constexpr const char* kNavigationId = "watchGuide.navigation";
  static constexpr const char* kTitleId = "watchGuide.title";
  static constexpr const char* kBackId = "watchGuide.back";
  static constexpr const char* kTableId = "watchGuide.table";
  static constexpr const char* kLaunchId = "watchGuide.launch";

  KVWatchGuideController() : KVBaseViewController(kNibName) {}
  static std::shared_ptr<platform::ui::View> buildLayout();

  const std::vector<std::shared_ptr<KVWatchGuideCellModel>>& guideData() const { return guideData_; }
  bool isInstalledWatchApp() const { return installedWatchApp_; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidLayoutSubviews() override;

  void launchWatchAppButtonAction();
  void backButtonAction();
  void checkInstalledWatchApp();

  size_t tableViewNumberOfRowsInSection(platform::ui::TableView& tableView, size_t section) override;
  std::shared_ptr<platform::ui::TableViewCell> tableViewCellForRowAtIndexPath(
      platform::ui::TableView& tableView, const platform::ui::IndexPath& path) override;
  std::optional<double> tableViewHeightForRowAtIndexPath(platform::ui::TableView& tableView,
                                                         const platform::ui::IndexPath& path) override;
  void tableViewDidSelectRowAtIndexPath(platform::ui::TableView& tableView,
                                        const platform::ui::IndexPath& path) override;

  // Outlets.
  std::shared_ptr<platform::ui::TableView> tableView;
  std::shared_ptr<platform::ui::Button> launchWatchAppButton, backButton;
  std::shared_ptr<platform::ui::View> navigationContainer;

 private:
  std::vector<std::shared_ptr<KVWatchGuideCellModel>> guideData_;
  bool installedWatchApp_ = false;
};
