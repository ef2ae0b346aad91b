#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/Result.h"
#include "platform/ui/ViewController.h"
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
