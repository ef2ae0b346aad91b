#pragma once

#include <memory>
#include <string>

#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutConstraint.h"
#include "screens/run/KVRunButtonIndicator.h"
#include "sport/KVSportLocationManager.h"
#include "ui/navigation/KVBaseViewController.h"
#include "ui/navigation/KVTabbarViewController.h"

namespace base {
class Notification;
}

// The entry of a run: checks on its first appearance that location may be
// used, watches the GPS signal through its own location source and shows
// it as one of four looks (unavailable, locating, strong, weak), and offers
// the round start control, which pushes the running screen, or raises the
// location permission alert when location may not be used. Two buttons
// open the run history and (simplified Chinese only) the run settings by
// class name. Presented in a navigation controller by the tab bar (its
// delegate) or a discovery page. From the interface file
// "KVRunHomeViewController". Main thread only.
class KVRunHomeViewController : public KVBaseViewController,
                                public KVRunHomeScreen,
                                public KVRunButtonIndicatorDelegate,
                                public KVSportLocationManagerDelegate,
                                public platform::ui::AlertViewDelegate {
 public:
  UI_CONTROLLER_CLASS(KVRunHomeViewController, KVBaseViewController)
  static constexpr const char* kNibName = "KVRunHomeViewController";
  static constexpr const char* kOpenSettingsURLString = "app-settings:";
  static constexpr const char* kCloseId = "run.home.close";
  static constexpr const char* kHistoryId = "run.home.history";
  static constexpr const char* kSettingsId = "run.home.settings";
  static constexpr const char* kDividerId = "run.home.divider";
  static constexpr const char* kWarningId = "run.home.warning";
  static constexpr const char* kStatusId = "run.home.status";
  static constexpr const char* kGpsImageId = "run.home.gpsImage";
  static constexpr const char* kStartId = "run.home.startControl";
  static constexpr const char* kHistoryLeadingId = "historyBtnXLeadingLC";
  static constexpr const char* kCloseBottomId = "closeButtonBottomConstraint";
  static constexpr double kButtonSpacing = 19;
  static constexpr double kInCallBarHeight = 40;
  static constexpr double kInCallShift = 20;
  static constexpr double kAppearDelay = 0.5;
  static constexpr double kFadeDuration = 0.3;

  // The four looks of the signal display.
  enum class Look { unavailable, locating, strong, weak };

  KVRunHomeViewController() : KVBaseViewController(kNibName) {}
  ~KVRunHomeViewController() override;
  static std::shared_ptr<platform::ui::View> buildLayout();

  void setDelegate(std::weak_ptr<KVRunHomeViewControllerDelegate> delegate) override {
    delegate_ = std::move(delegate);
  }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewDidDisappear(bool animated) override;
  void viewDidLayoutSubviews() override;

  void goRunBtnClicked() override;
  void runButtonStopAnimating() override;
  void kvLocationManagerDidChangeSignal(KVSportLocationManager& manager, KVSportGPSSignal signal) override;
  // Location services on, and a status that is undetermined or granted.
  static bool authorizationIsOk();
  void alertViewClickedButtonAtIndex(platform::ui::AlertView& alertView, long buttonIndex) override;

  void onBackBtn();
  void onGoHistoryBtn();
  void onGoSettingsBtn();
  void backToMainView();
  void handleEnteredBackground();
  void willResignActive();
  void applicationWillChangeStatusBarFrameNotification(const base::Notification& notification);
  void commitAppearAnimation();
  // Icon and title `offset` points apart.
  static void setButtonInsetsWithButtonOffset(platform::ui::Button& button, double offset);
  // The look for an answer of the location source; none leaves the screen as it is.
  void showLook(Look look);

  KVSportLocationManager& locationManager();
  bool hasLocationManager() const { return locationManager_ != nullptr; }
  const std::shared_ptr<platform::ui::AlertView>& permissionAlert() const { return alert_; }

  std::weak_ptr<platform::ui::LayoutConstraint> historyBtnXLeadingLC;
  std::weak_ptr<platform::ui::View> centerLineView;
  std::weak_ptr<platform::ui::Label> gpsUnableLbl;
  std::weak_ptr<platform::ui::Label> gpsStatusLbl;
  std::weak_ptr<platform::ui::ImageView> gpsImgView;
  std::weak_ptr<platform::ui::Button> historyBtn, runSettingBtn, closeBtn;
  std::weak_ptr<KVRunButtonIndicator> runStartBtn;
  std::weak_ptr<platform::ui::LayoutConstraint> closeButtonBottomConstraint;

 private:
  void locationCheck();
  void authorizationAnswered(platform::location::AuthorizationStatus status);
  void applyStatusBarHeight(double height);
  void stopControl();
  std::shared_ptr<platform::ui::View> blurView_;
  bool appeared_ = false;
  std::weak_ptr<KVRunHomeViewControllerDelegate> delegate_;
  std::unique_ptr<KVSportLocationManager> locationManager_;
  std::shared_ptr<platform::ui::AlertView> alert_;
};
