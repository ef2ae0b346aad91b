#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "screens/common/KVProfileFormScreen.h"
#include "screenapi/KVLoginScreens.h"
#include "ui/dialogs/KVActionSheet.h"

// The profile form under a round avatar: edit mode (view type 0, from the Me
// page: a back button; sex and nickname saved at once, leaving uploads in the
// background) and first completion (1, after a sign-in: a finish button
// enabled once nickname, birthday, height, weight and step target are given;
// finishing needs the network, uploads first, then routes to band search or
// the main screen through the login manager). Birthday, height, weight,
// target weight and step target are picked on a ruler row opened under the
// tapped row (at most one). Gender codes are the profile's (0 male). Main
// thread.
class KVProfileDetailViewController : public KVProfileFormScreen,
                                      public KVViewTypeScreen,
                                      public KVActionSheetDelegate {
 public:
  UI_CONTROLLER_CLASS(KVProfileDetailViewController, KVProfileFormScreen)
  static constexpr const char* kPhotoNotification = "kNotificationCameraImageGet";
  static constexpr const char* kTableId = "profile.table";
  static constexpr const char* kFinishId = "profile.finish";
  static constexpr const char* kCameraId = "profile.camera";

  KVProfileDetailViewController();
  ~KVProfileDetailViewController() override;

  uint64_t viewType = 0;
  void setViewType(uint64_t type) override { viewType = type; }

  std::shared_ptr<platform::ui::Label> labelWeight() const { return valueLabel(KVProfileDetailItemTypeWeight); }
  std::shared_ptr<platform::ui::Label> labelTarget() const { return valueLabel(KVProfileDetailItemTypeStepTarget); }
  // The own target-weight row's label; its picks show only there.
  std::shared_ptr<platform::ui::Label> labelTargetWeight() const {
    return valueLabel(KVProfileDetailItemTypeTargetWeight);
  }

  // Actions.
  void changeIcon();
  void buttonBackTapped() { finished(); }
  void finished();
  void updateBtnFinishedEnabled() override;
  // The photo of "kNotificationCameraImageGet", upright, in the header.
  void getPhotoImage(const std::shared_ptr<const platform::graphics::Image>& image);

  void actionSheetClickedButtonAtIndex(KVActionSheet& sheet, long index) override;

 protected:
  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void showValue(int64_t itemType, platform::ui::Label& label, KVProfileDetailCell& cell) override;
  void showSexSheet() override;
  void showCareerSheet() override;
  void pushNicknameScreen() override;
  bool rulerRowTapScrolls() const override { return true; }

 private:
  void configDataSource();
  void updateInfoSucess();
  void uploadFirstCompletion();
  std::shared_ptr<platform::ui::View> sheetHost();

  bool avatarLoaded_ = false;
  std::weak_ptr<KVActionSheet> sexSheet_;
  std::weak_ptr<KVActionSheet> careerSheet_;
};
