#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "band/control/BandBindLogic.h"
#include "base/Date.h"
#include "base/Subscription.h"
#include "screenapi/KVBindErrorEmbedding.h"
#include "screenapi/KVLoginScreens.h"
#include "ui/dialogs/KVAlertView.h"
#include "ui/navigation/KVBaseViewController.h"

namespace platform::ui {
class Button;
class ImageView;
class Label;
class Timer;
}  // namespace platform::ui
class KVMDCircularProgressView;

// Finds the band nearest to the phone and binds it to the signed-in account
// through its own BandBindLogic: the searching view with rotating tips, the
// knock prompt with its frame animation, the progress text while the binding
// is registered, and the embedded bind error screen. On success it closes
// and offers the firmware update once when the band's firmware is older than
// the carried image. View type 0: opened inside the application (closing
// dismisses it, telling the delegate after a bind); 1: after sign-in
// (closing leads to the main screen). Views from the interface file
// "KVBandSearchViewController". Main thread only.
//
// The screen listens to the network through an observer of the shared
// monitor (the launch's hook stays) from loading until it closes.
class KVBandSearchViewController : public KVBaseViewController,
                                   public KVBandSearchScreen,
                                   public BandBindDelegate,
                                   public KVBindErrorViewControllerDelegate,
                                   public KVAlertViewDelegate {
 public:
  UI_CONTROLLER_CLASS(KVBandSearchViewController, KVBaseViewController)
  static constexpr const char* kNibName = "KVBandSearchViewController";
  static constexpr const char* kKnockFrameFormat = "敲击手环序列_%05ld.png";
  static constexpr long kFirstKnockFrame = 9;
  static constexpr long kLastKnockFrame = 54;
  static constexpr double kKnockFrameInterval = 0.06;
  static constexpr double kFirstTipDelay = 1;
  static constexpr double kTipInterval = 10;
  static constexpr int kTipCount = 6;
  static constexpr double kOuterRingSide = 184.32;
  static constexpr double kInnerRingSide = 45;
  // Accessibility identifiers of the interface file's parts.
  static constexpr const char* kSearchContainerId = "search.container";
  static constexpr const char* kSearchTitleId = "search.title";
  static constexpr const char* kSearchSubtitleId = "search.subtitle";
  static constexpr const char* kTipLabelId = "search.tip";
  static constexpr const char* kOuterRingId = "progressViewSearch";
  static constexpr const char* kInnerRingId = "searchBandCenter";
  static constexpr const char* kSkipId = "search.skip";
  static constexpr const char* kSkipLabelId = "search.skipLabel";
  static constexpr const char* kConnectContainerId = "connect.container";
  static constexpr const char* kConnectTitleId = "connect.title";
  static constexpr const char* kConnectSubtitleId = "connect.subtitle";
  static constexpr const char* kBandImageId = "connect.band";
  static constexpr const char* kNotVibratedId = "connect.notVibrated";
  static constexpr const char* kNotVibratedLabelId = "connect.notVibratedLabel";

  KVBandSearchViewController() : KVBaseViewController(kNibName) {}
  static std::shared_ptr<platform::ui::View> buildLayout();
  // The file of a knock frame in the bundle's images.
  static std::string knockFramePath(long index);

  // KVBandSearchScreen
  void setViewType(uint64_t type) override { viewType_ = type; }
  uint64_t viewType() const override { return viewType_; }
  void setDelegate(std::weak_ptr<KVBandSearchDelegate> delegate) override { delegate_ = std::move(delegate); }
  bool bandSuccess() const override { return bandSuccess_; }

  bool isSearching() const { return isSearching_; }
  bool hasClickFit() const { return hasClickFit_; }
  const std::shared_ptr<BandBindLogic>& bindLogic() const { return bindLogic_; }
  const std::shared_ptr<KVBindErrorEmbedding>& bindErrorViewController() const { return bindErrorViewController_; }
  const std::vector<std::shared_ptr<BLEPeripheralModal>>& nearbyDevices() const { return nearbyDevices_; }
  long animationIndex() const { return animationIndex_; }
  bool hasAnimationTimer() const { return animationTimer_ != nullptr; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void viewDidDisappear(bool animated) override;
  void viewDidLayoutSubviews() override;

  // BandBindDelegate
  void BandBindLogicSearchedDevices(BandBindLogic& logic,
                                    const std::vector<std::shared_ptr<BLEPeripheralModal>>& devices) override;
  void BandBindLogicNeedKnock(BandBindLogic& logic, const std::shared_ptr<BLEPeripheralModal>& peripheral) override;
  void BandBindLogicWaitingServerForBind(BandBindLogic& logic) override;
  void BandBindLogicBindedSuccessWith(BandBindLogic& logic,
                                      const std::shared_ptr<BLEPeripheralModal>& peripheral) override;
  void BandBindLogicBindFailWithError(BandBindLogic& logic, BandBindErrorType error) override;

  // KVBindErrorViewControllerDelegate
  void bindErrorViewControllerDidTapButtonSkipBind(KVBindErrorEmbedding& screen, platform::ui::Button* sender) override;
  void bindErrorViewControllerResearchWithSender(KVBindErrorEmbedding& screen, platform::ui::Button* sender) override;
  void bindErrorViewControllerOpenBluetoothWithSender(KVBindErrorEmbedding& screen,
                                                      platform::ui::Button* sender) override;
  void bindErrorViewControllerDidTapButtonGetHelp(KVBindErrorEmbedding& screen, platform::ui::Button* sender) override;

  // KVAlertViewDelegate
  void alertViewClickedButtonAtIndex(KVAlertView& alertView, long buttonIndex) override;

  void buttonSearchSkipBindTapped();
  void buttonConnectNotVibratedTapped();

  void researchBand();
  void stopBind();
  void startTipsTimer();
  void stopTipsTimer();
  void showSearchTips(int index);
  static std::string searchTipSequence(int index);
  void runAnimation();
  void showSearchContainer();
  void showConnectContainer();
  void showRotationHUDWithTitle(const std::string& title);
  bool isBluetoothOn() const;
  void dismissBandSearchViewControllerAccordingToViewType();

  // Outlets.
  std::shared_ptr<platform::ui::View> searchContainer, connectContainer;
  std::shared_ptr<platform::ui::Label> labelSearchMainTitle, labelSearchSubTitle, labelSearchTip, labelSkip;
  std::shared_ptr<platform::ui::Label> labelConnectMainTitle, labelConnectSubTitle, labelNotVibrated;
  std::shared_ptr<KVMDCircularProgressView> progressViewSearch, searchBandCenter;
  std::shared_ptr<platform::ui::ImageView> imageViewBand;
  std::shared_ptr<platform::ui::Button> buttonSkip, buttonNotVibrated;

 private:
  void connectOutlets();
  void styleViews();
  void installNetworkHooks();
  void setErrorType(int64_t type);
  int64_t errorType() const;
  void handleBluetoothState(int64_t state);
  void stopKnockAnimation();
  void offerFirmwareUpdate();

  uint64_t viewType_ = 0;
  std::weak_ptr<KVBandSearchDelegate> delegate_;
  bool bandSuccess_ = false;
  bool isSearching_ = false;
  bool hasClickFit_ = false;
  bool isAlreayTipFwUpgradeAtLowPower_ = false;
  // A run this screen cancelled is still working: its error 8 is not shown.
  bool cancelledRunPending_ = false;
  bool closed_ = false;
  bool firmwareOfferPending_ = false;
  std::shared_ptr<BandBindLogic> bindLogic_;
  std::shared_ptr<KVBindErrorEmbedding> bindErrorViewController_;
  std::vector<std::shared_ptr<BLEPeripheralModal>> nearbyDevices_;
  base::Date searchStartDate_;
  double searchTime_ = 0;
  // The tips timer: a firing belongs to the timer of its generation only.
  uint64_t tipsGeneration_ = 0;
  bool tipsTimerRunning_ = false;
  int tipCounter_ = 0;
  std::shared_ptr<platform::ui::Timer> animationTimer_;
  long animationIndex_ = kFirstKnockFrame;
  base::Subscription networkHooks_;
};
