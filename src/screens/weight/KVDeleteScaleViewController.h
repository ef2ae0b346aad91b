#pragma once

#include <cstdint>
#include <memory>

#include "base/Subscription.h"
#include "ui/dialogs/KVAlertView.h"
#include "ui/navigation/KVBaseViewController.h"
#include "ui/navigation/ScreenNames.h"

// Removes the bound scale: it asks for a connection as it appears (so stored
// weighings are read first), confirms the removal, warns when the scale is
// not connected or its synchronisation failed (unsynchronised weighings may
// be lost), unbinds through the scale controller and on success returns to
// the my-devices page below, which it asks to refresh
// ("UNBindBandRefreshDevicesUI"), or pops one screen when there is none.
// With Bluetooth off a confirmation only asks the system to offer switching
// it on. From the interface file "KVDeleteScaleViewController". Main thread.
class KVDeleteScaleViewController : public KVBaseViewController, public KVAlertViewDelegate {
 public:
  UI_CONTROLLER_CLASS(KVDeleteScaleViewController, KVBaseViewController)
  static constexpr const char* kNibName = "KVDeleteScaleViewController";
  static constexpr const char* kDeleteId = "deleteScale.delete";
  static constexpr const char* kBackId = "deleteScale.back";
  static constexpr const char* kTitleId = "deleteScale.title";
  static constexpr const char* kTipId = "deleteScale.tip";
  static constexpr const char* kMyDevicesClassName = ui::screen::KVMyDevicesViewController;
  static constexpr const char* kRefreshDevicesNotification = "UNBindBandRefreshDevicesUI";
  static constexpr long kConfirmAlertTag = 100;
  static constexpr long kWarningAlertTag = 101;
  // Texts the screen holds itself.
  static constexpr const char* kDeletingText = "删除中";
  static constexpr const char* kDeletedText = "删除成功";
  static constexpr const char* kDeleteFailedText = "删除失败";
  static constexpr const char* kNotConnectedWarning = "体脂秤未连接，继续删除可能丢失未同步的数据";
  static constexpr const char* kSyncFailedWarning = "同步失败，继续删除可能丢失未同步的数据";
  static constexpr const char* kContinueText = "继续删除";

  KVDeleteScaleViewController() : KVBaseViewController(kNibName) {}
  static std::shared_ptr<platform::ui::View> buildLayout();

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

  void deleteScaleButtonAction();
  // Leaves after the removal: to the first my-devices page of the stack
  // from the bottom (after posting the refresh), else one screen back.
  void back();
  // The first my-devices page from the bottom of the stack; null when none.
  std::shared_ptr<platform::ui::ViewController> navigationControllersContainsMyDevicesVC() const;
  void unbindWithSignal(int64_t state);
  void alertViewClickedButtonAtIndex(KVAlertView& alertView, long buttonIndex) override;

 private:
  void subscribeUnbindSignal();
  void unbind();
  void showWarning(const char* message);
  void pop();

  base::Subscription unBindDisposable_;
  std::weak_ptr<KVAlertView> unbindAlertView_;
};
