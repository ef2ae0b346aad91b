#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/PickerView.h"
#include "platform/ui/TableView.h"
#include "ui/navigation/KVBaseViewController.h"

namespace platform::ui {
class Button;
class Label;
class Switch;
}  // namespace platform::ui

// The incoming-call reminder: its switch and the vibration delay, chosen in
// a picker panel that slides up from the bottom (0.3 s). Every row reads the
// band store's setting ("-1" off, decimal seconds on; an empty one becomes
// "3" on first opening). A switch change or a confirmed delay is written
// through KVFunctionReminderHelper only while Bluetooth is on and the band
// connected; otherwise an alert says so, the switch springs back and the
// panel stays open. Created plainly; views from the interface file
// "KVPhoneReminderViewController". Main thread only.
class KVPhoneReminderViewController : public KVBaseViewController,
                                      public platform::ui::TableViewDataSource,
                                      public platform::ui::TableViewDelegate,
                                      public platform::ui::PickerViewDataSource,
                                      public platform::ui::PickerViewDelegate {
 public:
  UI_CONTROLLER_CLASS(KVPhoneReminderViewController, KVBaseViewController)
  static constexpr const char* kNibName = "KVPhoneReminderViewController";
  static constexpr const char* kTableId = "phoneReminder.table";
  static constexpr const char* kTipsId = "phoneReminder.tips";
  static constexpr const char* kDimmingId = "phoneReminder.dimming";
  static constexpr const char* kPickerBackgroundId = "phoneReminder.pickerBackground";
  static constexpr const char* kPickerContainerId = "phoneReminder.pickerContainer";
  static constexpr const char* kPickerId = "phoneReminder.picker";
  static constexpr const char* kPickerTitleId = "phoneReminder.pickerTitle";
  static constexpr const char* kCancelId = "phoneReminder.cancel";
  static constexpr const char* kConfirmId = "phoneReminder.confirm";
  static constexpr const char* kBackId = "phoneReminder.back";
  static constexpr const char* kEnergyEvent = "1100001";
  static constexpr double kRowHeight = 60;
  static constexpr double kPanelDuration = 0.3;
  static constexpr double kPanelBottom = 8;
  static constexpr double kDimmedAlpha = 0.5;
  static constexpr double kPickerRowFontSize = 19;
  static inline const std::vector<int64_t> kDelays = {3, 5, 10, 15, 20, 25, 30};

  KVPhoneReminderViewController() : KVBaseViewController(kNibName) {}
  static std::shared_ptr<platform::ui::View> buildLayout();

  const std::vector<int64_t>& pickerData() const { return pickerData_; }
  bool isPickerOpen() const;
  // The switch state last applied (shown when the row was set up, or the
  // last accepted change).
  bool appliedSwitchState() const { return applied_; }

  void switchValueChanged(platform::ui::Switch& sender);
  void openPickerView();
  void closePickerView();
  void confirmChangedTaget();
  void buttonBackTapped();

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidLayoutSubviews() override;

  size_t tableViewNumberOfRowsInSection(platform::ui::TableView& tableView, size_t section) override;
  std::shared_ptr<platform::ui::TableViewCell> tableViewCellForRowAtIndexPath(
      platform::ui::TableView& tableView, const platform::ui::IndexPath& path) override;
  std::optional<double> tableViewHeightForRowAtIndexPath(platform::ui::TableView& t,
                                                         const platform::ui::IndexPath& path) override;
  void tableViewDidSelectRowAtIndexPath(platform::ui::TableView& t, const platform::ui::IndexPath& path) override;

  long numberOfComponentsInPickerView(platform::ui::PickerView& picker) override;
  long pickerViewNumberOfRowsInComponent(platform::ui::PickerView& picker, long component) override;
  std::optional<std::shared_ptr<platform::ui::View>> pickerViewViewForRowForComponentReusingView(
      platform::ui::PickerView& picker, long row, long component,
      const std::shared_ptr<platform::ui::View>& reusing) override;

  // Outlets.
  std::shared_ptr<platform::ui::TableView> tableView;
  std::shared_ptr<platform::ui::View> dimmingView, pickerBackgroundView, pickerContainer;
  std::shared_ptr<platform::ui::PickerView> pickerView;
  std::shared_ptr<platform::ui::Label> pickerTitleLabel, titleLabel, tipsLabel;
  std::shared_ptr<platform::ui::Button> cancelButton, confirmButton;
  // The panel's distance above the screen's bottom (minus its height: closed).
  double pickerContainerBottomConstraint = 0;

 private:
  static bool bandTakesSettings();
  void showSettingFailure();
  double panelHeight() const;

  std::vector<int64_t> pickerData_;
  bool applied_ = false;
};
