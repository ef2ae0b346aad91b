#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "activity/KVDayDetailOpening.h"
#include "base/Result.h"
#include "platform/ui/ViewController.h"
#include "shell/KVRunCameraInputs.h"
#include "sport/KVSportRunItem.h"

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

// A stand-in that answers its class name, for code that looks a screen up
// in a stack by class (the URL router, the live-weight hook).
class NamedStandIn : public StandInScreen {
 public:
  using StandInScreen::StandInScreen;
  const char* className() const override { return standsFor().c_str(); }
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

}  // namespace app
