/*
 * Declares a page controller that is its own table data source, table delegate and action sheet
 * delegate. The view pointers are weak because the view tree owns the views, so each accessor may
 * return null and callers have to check. The connected_ flag and the row sections are the state
 * the callbacks share: scale states change them, and the table and scroll callbacks read them.
 */
#pragma once

#include <memory>
#include <optional>

#include "base/Subscription.h"
#include "platform/ui/TableView.h"
#include "screens/weight/KVScaleModelFactory.h"
#include "ui/dialogs/KVActionSheet.h"
#include "ui/navigation/KVBaseViewController.h"

// A forward declaration is enough for the weak pointer and accessor here; code that uses the table
// needs its full header.
class KVLimitTableView;
namespace platform::ui {
class Button;
class ImageView;
class Label;
}  // namespace platform::ui

// The bound scale's page: whether it is connected (the page asks for a
// connection when it finds the scale neither connected nor connecting), a
// low battery while connected, the merge setting and the scale's firmware,
// device id and MAC address, read when the page opens. Its header opens the
// weight screen; the delete button the removal screen. From the interface
// file "KVScaleViewController". Main thread.
class KVScaleViewController : public KVBaseViewController,
                              public platform::ui::TableViewDataSource,
                              public platform::ui::TableViewDelegate,
                              public KVActionSheetDelegate {
 public:
  UI_CONTROLLER_CLASS(KVScaleViewController, KVBaseViewController)
  static constexpr const char* kNibName = "KVScaleViewController";
  // buildLayout puts these identifiers on the views and viewDidLoad searches for them, so a view
  // whose identifier differs is not found and its outlet stays empty.
  static constexpr const char* kTableId = "scale.table";
  static constexpr const char* kHeaderId = "scale.header";
  static constexpr const char* kConnectedImageId = "scale.connectedImage";
  static constexpr const char* kStateId = "scale.state";
  static constexpr const char* kNaviStateId = "scale.naviState";
  static constexpr const char* kDeleteId = "scale.delete";
  static constexpr const char* kBackId = "scale.back";
  static constexpr const char* kTitleId = "scale.title";
  static constexpr const char* kScaleImage = "device_scale_connected";
  static constexpr double kMergeRowHeight = 80;
  static constexpr double kRowHeight = 50;
  static constexpr double kSectionHeaderHeight = 16;
  // The scroll distance over which the header picture goes from opaque to fully transparent.
  static constexpr double kFadeDistance = 100;

  KVScaleViewController() : KVBaseViewController(kNibName) {}
  ~KVScaleViewController() override;
  static std::shared_ptr<platform::ui::View> buildLayout();

  // True after a connected state or when the page appears with the scale connected; false again
  // after a failed sync, Bluetooth off or a disconnection.
  bool connected() const { return connected_; }
  const KVScaleModelFactory::Sections& dataSource() const { return dataSource_; }
  // Null before viewDidLoad and after the table is destroyed.
  std::shared_ptr<KVLimitTableView> scaleTableView() const { return scaleTableView_.lock(); }
  std::shared_ptr<platform::ui::ImageView> imageViewConnected() const { return imageViewConnected_.lock(); }
  std::shared_ptr<platform::ui::Label> connectedStateLabel() const { return connectedStateLabel_.lock(); }
  std::shared_ptr<platform::ui::Label> naviConnectedStateLabel() const { return naviConnectedStateLabel_.lock(); }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

  void deleteScaleButtonAction();
  void back();
  void showWeightVC();
  void showMergeActionSheet();
  // One state of the scale, as the page shows it.
  void handleScaleState(int64_t state);
  // Ignored while not connected. The low-power value shows a warning, and any other value hides
  // the state label.
  void handleBatteryReport(const std::string& report);

  std::optional<size_t> numberOfSectionsInTableView(platform::ui::TableView& table) override;
  size_t tableViewNumberOfRowsInSection(platform::ui::TableView& table, size_t section) override;
  std::shared_ptr<platform::ui::TableViewCell> tableViewCellForRowAtIndexPath(
      platform::ui::TableView& table, const platform::ui::IndexPath& path) override;
  std::optional<double> tableViewHeightForRowAtIndexPath(platform::ui::TableView& table,
                                                         const platform::ui::IndexPath& path) override;
  // The same gap applies above both sections, so neither argument is used.
  std::optional<double> tableViewHeightForHeaderInSection(platform::ui::TableView&, size_t) override {
    return kSectionHeaderHeight;
  }
  void tableViewDidSelectRowAtIndexPath(platform::ui::TableView& table, const platform::ui::IndexPath& path) override;
  void scrollViewDidScroll(platform::ui::ScrollView& scrollView) override;
  void actionSheetClickedButtonAtIndex(KVActionSheet& sheet, long index) override;

 private:
  void configScaleTableView();
  void configDataSource();
  void subscribeScaleState();
  void subscribeScaleBatteryLevel();
  void showState(const char* stateKey, const char* naviKey);

  // Starts false, so the rows built in viewDidLoad are marked not enabled until a connected state
  // rebuilds them.
  bool connected_ = false;
  KVScaleModelFactory::Sections dataSource_;
  // Renewed at each appearance and ended at each disappearance.
  base::Subscription scaleStateDisposable_;
  // Started once, after the first handled state, and not ended when the page disappears.
  base::Subscription batteryDisposable_;
  std::weak_ptr<KVLimitTableView> scaleTableView_;
  std::weak_ptr<platform::ui::ImageView> imageViewConnected_;
  std::weak_ptr<platform::ui::Label> connectedStateLabel_, naviConnectedStateLabel_;
};
