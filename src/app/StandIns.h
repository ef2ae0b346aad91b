#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "activity/KVDayDetailOpening.h"
#include "base/Result.h"
#include "platform/ui/ViewController.h"
#include "screens/common/KVProfileAvatarSource.h"
#include "shell/KVLoginScreens.h"
#include "shell/KVRunCameraInputs.h"
#include "shell/KVServiceWebScreen.h"
#include "sport/KVSportRunItem.h"

namespace ui {
class Gallery;
}
namespace platform::ui {
class Button;
class Label;
class TextField;
}  // namespace platform::ui

namespace app {

// A screen that is not built yet: a plain controller, as the shipped code
// falls back to, whose view names what it stands for ("stand-in <name>").
class StandInScreen : public platform::ui::ViewController {
 public:
  explicit StandInScreen(std::string name) : name_(std::move(name)) {}
  const char* className() const override { return "StandInScreen"; }
  const std::string& standsFor() const { return name_; }

 protected:
  void viewDidLoad() override;

 private:
  std::string name_;
};

// An e-mail sign-in for development, no longer the registered sign-in
// screen (kept until the e-mail log-in screen is built): an e-mail address,
// a password and a button that signs in as the e-mail account does (the e-mail account service's
// token, then the login manager with provider 5), telling each stage below
// the button. Main thread.
class SignInStandIn final : public StandInScreen, public KVLoginScreen {
 public:
  static constexpr const char* kEmailId = "signin.email";
  static constexpr const char* kPasswordId = "signin.password";
  static constexpr const char* kButtonId = "signin.button";
  static constexpr const char* kStatusId = "signin.status";

  SignInStandIn() : StandInScreen("KVLoginViewController") {}
  void setAnimationType(uint64_t type) override { animationType_ = type; }
  uint64_t animationType() const { return animationType_; }

  // The button's action.
  void signIn();
  const std::shared_ptr<platform::ui::TextField>& email() const { return email_; }
  const std::shared_ptr<platform::ui::TextField>& password() const { return password_; }
  const std::shared_ptr<platform::ui::Label>& status() const { return status_; }

 protected:
  void loadView() override;
  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;

 private:
  void tell(const std::string& status, bool busy);
  void signInWithToken(const std::string& access, const std::string& region);

  uint64_t animationType_ = 0;
  std::shared_ptr<platform::ui::Label> title_;
  std::shared_ptr<platform::ui::TextField> email_;
  std::shared_ptr<platform::ui::TextField> password_;
  std::shared_ptr<platform::ui::Button> button_;
  std::shared_ptr<platform::ui::Label> status_;
};

// A stand-in that answers its class name, for code that looks a screen up
// in a stack by class (the URL router, the live-weight hook).
class NamedStandIn : public StandInScreen {
 public:
  using StandInScreen::StandInScreen;
  const char* className() const override { return standsFor().c_str(); }
};

// The discovery service page's stand-in: keeps what it was given.
class ServiceWebStandIn final : public NamedStandIn, public KVServiceWebScreen {
 public:
  ServiceWebStandIn() : NamedStandIn(KVServiceWebScreen::kClassName) {}
  void setServiceTitle(const std::string& title) override { title_ = title; }
  void setServiceURL(const std::string& address) override { address_ = address; }
  void setNotificationMessage(bool fromPush) override { fromPush_ = fromPush; }
  const std::string& serviceTitle() const { return title_; }
  const std::string& serviceURL() const { return address_; }
  bool fromPush() const { return fromPush_; }

 private:
  std::string title_;
  std::string address_;
  bool fromPush_ = false;
};

// The day detail screen's stand-in: keeps the day it was opened on and the
// three models it was given.
class DayDetailStandIn final : public NamedStandIn, public KVDayDetailOpening {
 public:
  DayDetailStandIn() : NamedStandIn("KVDayDetailVC") {}
  void openDayDetail(base::Date currentDate, std::shared_ptr<const KVDayModel> left,
                     std::shared_ptr<const KVDayModel> middle, std::shared_ptr<const KVDayModel> right,
                     DisplayType displayType) override {
    currentDate_ = currentDate;
    left_ = std::move(left);
    middle_ = std::move(middle);
    right_ = std::move(right);
    displayType_ = displayType;
  }
  std::optional<base::Date> currentDate() const { return currentDate_; }
  const std::shared_ptr<const KVDayModel>& leftDayModel() const { return left_; }
  const std::shared_ptr<const KVDayModel>& middleDayModel() const { return middle_; }
  const std::shared_ptr<const KVDayModel>& rightDayModel() const { return right_; }
  DisplayType displayType() const { return displayType_; }

 private:
  std::optional<base::Date> currentDate_;
  std::shared_ptr<const KVDayModel> left_;
  std::shared_ptr<const KVDayModel> middle_;
  std::shared_ptr<const KVDayModel> right_;
  DisplayType displayType_ = kDisplayConsume;
};

// The profile form's avatar source until the avatar capture is built: it
// records the sheets asked for and the photos to store, and takes photos as
// they come.
class RecordingAvatarSource final : public KVProfileAvatarSource {
 public:
  void changeIcon(const std::shared_ptr<platform::ui::ViewController>&) override { ++sheetsAsked_; }
  std::shared_ptr<const platform::graphics::Image> fixOrientation(
      const std::shared_ptr<const platform::graphics::Image>& image) override {
    return image;
  }
  void saveAvatarImage(const std::shared_ptr<const platform::graphics::Image>& image) override {
    saved_.push_back(image);
  }
  int sheetsAsked() const { return sheetsAsked_; }
  const std::vector<std::shared_ptr<const platform::graphics::Image>>& saved() const { return saved_; }

 private:
  int sheetsAsked_ = 0;
  std::vector<std::shared_ptr<const platform::graphics::Image>> saved_;
};

// The run photo screen's stand-in: keeps what the run detail gave it.
class RunCameraStandIn final : public NamedStandIn, public KVRunCameraInputs {
 public:
  RunCameraStandIn() : NamedStandIn(KVRunCameraInputs::kClassName) {}
  void setShareInfo(const ShareInfo& shareInfo) override { shareInfo_ = shareInfo; }
  void setType(uint64_t type) override { type_ = type; }
  const ShareInfo& shareInfo() const { return shareInfo_; }
  std::optional<uint64_t> type() const { return type_; }

 private:
  ShareInfo shareInfo_;
  std::optional<uint64_t> type_;
};

// The sign-in stand-in for the gallery: empty, and refusing a sign-in without password.
[[nodiscard]] base::Status addStandInGalleryEntries(ui::Gallery& gallery);

}  // namespace app
