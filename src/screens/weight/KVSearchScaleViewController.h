#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "base/Subscription.h"
#include "scale/ScaleDataModel.h"
#include "scalecontrol/ScaleBindLogic.h"
#include "screenapi/KVBindErrorEmbedding.h"
#include "ui/dialogs/KVAlertView.h"
#include "ui/navigation/KVBaseViewController.h"

class BLEPeripheralModal;
class RoundedWaitingView;
namespace platform::ui {
class Button;
class Label;
}  // namespace platform::ui

// Binds a body-composition scale to the account through the scale
// controller: searches for a scale advertising a reading, shows the readings
// in the user's weight unit until a scale is chosen, asks once to confirm the
// scale of the first stable reading, binds it, then leads on to the owner's
// member editor (a profile whose activity type is set but has no own member
// record yet) or the home tab. Every failure (no Bluetooth LE, Bluetooth off,
// no network, no scale, bind failed) shows the embedded bind error screen in
// its scale variant, or for a failed server bind while the phone has network
// an alert. It follows Bluetooth's state and the low battery while shown, and
// the network through an observer of the shared monitor from a search's start
// until the screen is left. From the interface file
// "KVSearchScaleViewController". Main thread.
class KVSearchScaleViewController : public KVBaseViewController,
                                    public KVBindErrorViewControllerDelegate,
                                    public ScaleBindDelegate,
                                    public KVAlertViewDelegate {
 public:
  UI_CONTROLLER_CLASS(KVSearchScaleViewController, KVBaseViewController)
  static constexpr const char* kNibName = "KVSearchScaleViewController";
  static constexpr const char* kTitleId = "scaleSearch.title";
  static constexpr const char* kBottomId = "scaleSearch.bottom";
  static constexpr const char* kResultId = "scaleSearch.result";
  static constexpr const char* kContainerId = "scaleSearch.container";
  static constexpr const char* kWaitingId = "scaleSearch.waiting";
  static constexpr const char* kSkipId = "scaleSearch.skip";
  static constexpr long kOutOfRangeAlertTag = 100;
  static constexpr long kFoundAlertTag = 101;
  static constexpr double kOutOfRangeKilograms = 150;
  static constexpr uint64_t kScaleHelpViewType = 2;
  static constexpr const char* kLowBatteryText = "电池电量低";
  static constexpr const char* kLowBatteryButton = "确定";
  // Failures, as errorType keeps them (the bind results 1 to 5).
  static constexpr int64_t kErrorConnect = 1;
  static constexpr int64_t kErrorNoScale = 2;
  static constexpr int64_t kErrorNoStableReading = 3;
  static constexpr int64_t kErrorBluetoothOff = 4;
  static constexpr int64_t kErrorNetwork = 5;

  KVSearchScaleViewController() : KVBaseViewController(kNibName) {}
  ~KVSearchScaleViewController() override;
  static std::shared_ptr<platform::ui::View> buildLayout();
  // The error screen's type for a failure; none: not the error screen.
  static std::optional<int64_t> errorScreenTypeFor(int64_t errorType, bool networkReachable);

  bool isNewRegister = false;
  bool isSearching() const { return isSearching_; }
  int64_t errorType() const { return errorType_; }
  const std::shared_ptr<BLEPeripheralModal>& peripheralModal() const { return peripheralModal_; }
  const std::optional<ScaleDataModel>& dataModel() const { return dataModel_; }
  const std::shared_ptr<KVBindErrorEmbedding>& bindErrorViewController() const { return bindErrorViewController_; }

  std::shared_ptr<platform::ui::Label> titleLabel() const { return titleLabel_.lock(); }
  std::shared_ptr<platform::ui::Label> bottomLabel() const { return bottomLabel_.lock(); }
  std::shared_ptr<platform::ui::Label> resultLabel() const { return resultLabel_.lock(); }
  std::shared_ptr<platform::ui::View> containerView() const { return containerView_.lock(); }
  std::shared_ptr<RoundedWaitingView> circularProgressView() const { return circularProgressView_.lock(); }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

  void skipBindScale();
  void startBind();
  void stopBind();
  void researchBind();
  void showBindError();
  void goNextViewController();
  // The owner's member record is to be completed: an activity type other
  // than unset (-1) and 0, and no member with the user's id.
  static bool isNeedFinishMemberInfo();

  // ScaleBindDelegate
  void scaleBindSendScaleData(const ScaleDataModel& model) override;
  void scaleBindReadyWithModel(const std::shared_ptr<BLEPeripheralModal>& peripheral,
                               const ScaleDataModel& model) override;
  void scaleBindResult(int64_t result) override;

  // KVBindErrorViewControllerDelegate
  void bindErrorViewControllerDidTapButtonSkipBind(KVBindErrorEmbedding& screen, platform::ui::Button* sender) override;
  void bindErrorViewControllerResearchWithSender(KVBindErrorEmbedding& screen, platform::ui::Button* sender) override;
  void bindErrorViewControllerOpenBluetoothWithSender(KVBindErrorEmbedding& screen,
                                                      platform::ui::Button* sender) override;
  void bindErrorViewControllerDidTapButtonGetHelp(KVBindErrorEmbedding& screen, platform::ui::Button* sender) override;

  void alertViewClickedButtonAtIndex(KVAlertView& alertView, long buttonIndex) override;

 private:
  void initBindErrorViewController();
  void configureReachabilityStatusChangeBlock();
  void didReceiveBLEBluetoothTurnedNotification(int64_t state);
  void subscribeLowBatterySignal();
  void setErrorScreenType(int64_t type);
  void showWeight(float kilograms);

  bool isSearching_ = false;
  int64_t errorType_ = 0;
  std::shared_ptr<BLEPeripheralModal> peripheralModal_;
  std::optional<ScaleDataModel> dataModel_;
  std::shared_ptr<KVBindErrorEmbedding> bindErrorViewController_;
  base::Subscription lowBatteryDisposable_;
  base::Subscription networkHandlers_;
  std::weak_ptr<platform::ui::Label> titleLabel_, bottomLabel_, resultLabel_;
  std::weak_ptr<platform::ui::View> containerView_;
  std::weak_ptr<RoundedWaitingView> circularProgressView_;
};
