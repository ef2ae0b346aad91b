#pragma once

#include <memory>
#include <vector>

#include "base/Subscription.h"
#include "platform/ui/TableView.h"
#include "screens/devices/KVFunctionReminderCell.h"
#include "screens/devices/KVFunctionReminderErrorView.h"
#include "ui/navigation/KVBaseViewController.h"
#include "ui/navigation/ScreenNames.h"

namespace platform::ui {
class Label;
}

// The reminder hub: the call reminder and alarm rows under a 44-point
// connecting container with the connection banner. Rows are enabled only
// while the band is connected; the container slides away (0.382 s) when it
// connects. Follows the band's states while shown; uploads changed settings
// after it disappears. Made by the storyboard "KVFunctionReminderViewController"
// (no code creates it). Main thread only.
class KVFunctionReminderViewController : public KVBaseViewController,
                                         public platform::ui::TableViewDataSource,
                                         public platform::ui::TableViewDelegate,
                                         public KVFunctionReminderCellDelegate,
                                         public KVFunctionReminderErrorDelegate {
 public:
  UI_CONTROLLER_CLASS(KVFunctionReminderViewController, KVBaseViewController)
  static constexpr const char* kNibName = "KVFunctionReminderViewController";
  static constexpr const char* kTableId = "reminderHub.table";
  static constexpr const char* kContainerId = "reminderHub.connecting";
  static constexpr const char* kAlarmClassName = ui::screen::KVAlarmClockViewController;
  static constexpr const char* kPhoneReminderClassName = ui::screen::KVPhoneReminderViewController;
  static constexpr double kSlideDuration = 0.382;
  static constexpr double kContainerHeight = 44;
  static constexpr double kRowHeight = 79;
  // The navigation bar over the screen's view, with the status bar.
  static constexpr double kNavigationBarHeight = 64;

  KVFunctionReminderViewController() : KVBaseViewController(kNibName) {}
  static std::shared_ptr<platform::ui::View> buildLayout();

  bool connected() const { return connected_; }
  void setConnectingContainerHiddenAnimated(bool hidden, bool animated);
  void subscribeBandState();
  void reconnect() override;

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void viewDidDisappear(bool animated) override;
  void viewDidLayoutSubviews() override;

  size_t tableViewNumberOfRowsInSection(platform::ui::TableView& tableView, size_t section) override;
  std::optional<size_t> numberOfSectionsInTableView(platform::ui::TableView& tableView) override;
  std::shared_ptr<platform::ui::TableViewCell> tableViewCellForRowAtIndexPath(
      platform::ui::TableView& tableView, const platform::ui::IndexPath& path) override;
  std::optional<double> tableViewHeightForRowAtIndexPath(platform::ui::TableView& t,
                                                         const platform::ui::IndexPath& path) override;
  std::optional<double> tableViewHeightForHeaderInSection(platform::ui::TableView& t, size_t section) override;
  void tableViewDidSelectRowAtIndexPath(platform::ui::TableView& t, const platform::ui::IndexPath& path) override;
  void functionReminderCellSwitchFunctionReminderValueDidChanged(KVFunctionReminderCell& cell,
                                                                 platform::ui::Switch& sender) override;

  // Outlets.
  std::shared_ptr<KVFunctionReminderErrorView> errorView;
  std::shared_ptr<platform::ui::TableView> tableView;
  std::shared_ptr<platform::ui::View> connectingContainer;
  std::shared_ptr<platform::ui::Label> navigationTitle;
  // The container's top offset: 0 shown, -44 hidden.
  double connectingContainerTopConstraint = 0;

  const KVFunctionReminderCellModelFactory::Sections& dataSource() const { return dataSource_; }

 private:
  void handleBandState(int64_t state);
  // What the navigation bar covers of the view's top (0 without one).
  double barHeight() const;
  void pushClassNamed(const char* name);

  KVFunctionReminderCellModelFactory::Sections dataSource_;
  bool connected_ = false;
  base::Subscription bandStateDisposable_;
};
