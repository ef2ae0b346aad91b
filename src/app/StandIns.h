#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/Result.h"
#include "platform/ui/ViewController.h"
#include "screens/common/KVProfileAvatarSource.h"
#include "screens/weight/KVFamilyProfileInputs.h"
#include "screens/training/KVTrainingScreenInputs.h"
#include "sport/KVSportRunItem.h"
#include "training/KVTrainingActionModel.h"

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

// The family member editor's stand-in: keeps what the family list and the
// member picker gave it.
class FamilyProfileStandIn final : public NamedStandIn, public KVFamilyProfileInputs {
 public:
  FamilyProfileStandIn() : NamedStandIn(KVFamilyProfileInputs::kClassName) {}
  void setMemberInfo(std::optional<KVFamilyMember> member) override { member_ = std::move(member); }
  void setViewType(int64_t viewType) override { viewType_ = viewType; }
  void setFromViewControllerType(int64_t type) override { fromType_ = type; }
  const std::optional<KVFamilyMember>& memberInfo() const { return member_; }
  std::optional<int64_t> viewType() const { return viewType_; }
  std::optional<int64_t> fromViewControllerType() const { return fromType_; }

 private:
  std::optional<KVFamilyMember> member_;
  std::optional<int64_t> viewType_;
  std::optional<int64_t> fromType_;
};

// The workout player's stand-in: keeps the actions and the training summary
// the detail page gave it.
class TrainingPlayStandIn final : public NamedStandIn, public KVTrainingPlayScreen {
 public:
  TrainingPlayStandIn() : NamedStandIn(KVTrainingPlayScreen::kClassName) {}
  void setTrainingArray(const std::vector<KVTrainingActionModel>& trainingArray) override {
    trainingArray_ = trainingArray;
  }
  void setTrainingDic(const base::json& trainingDic) override { trainingDic_ = trainingDic; }
  const std::vector<KVTrainingActionModel>& trainingArray() const { return trainingArray_; }
  const base::json& trainingDic() const { return trainingDic_; }

 private:
  std::vector<KVTrainingActionModel> trainingArray_;
  base::json trainingDic_;
};

}  // namespace app
