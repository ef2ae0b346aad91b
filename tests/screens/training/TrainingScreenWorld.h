#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/NavigationController.h"
#include "screens/training/KVTrainingScreenInputs.h"
#include "support/ui/ScreenWorld.h"
#include "training/KVTrainingActionModel.h"
#include "training/KVTrainingCenterModel.h"
#include "training/TrainingCloud.h"
#include "ui/navigation/KVBaseViewController.h"

namespace trainingscreens {

// Screens the training screens open, in their place: each answers its class
// name and keeps what it was given.
class OpenedScreen : public KVBaseViewController {
 public:
  explicit OpenedScreen(std::string name) : name_(std::move(name)) {}
  const char* className() const override { return name_.c_str(); }

 private:
  std::string name_;
};

class OpenedDetail final : public OpenedScreen, public KVTrainingDetailScreen {
 public:
  OpenedDetail() : OpenedScreen(kClassName) {}
  void setTrainingID(const std::string& id) override { trainingID = id; }
  std::optional<std::string> trainingID;
};

class OpenedTopic final : public OpenedScreen, public KVHotTopicsScreen {
 public:
  OpenedTopic() : OpenedScreen(kClassName) {}
  void setTrainingId(const std::string& id) override { trainingId = id; }
  void setNameTitle(const std::string& name) override { nameTitle = name; }
  std::optional<std::string> trainingId;
  std::optional<std::string> nameTitle;
};

class OpenedMyTrainings final : public OpenedScreen, public KVMyTrainingScreen {
 public:
  OpenedMyTrainings() : OpenedScreen(kClassName) {}
  void setCellArray(const std::vector<KVTrainingCenterModel>& list) override { cellArray = list; }
  std::vector<KVTrainingCenterModel> cellArray;
};

class OpenedPlayer final : public OpenedScreen, public KVTrainingPlayScreen {
 public:
  OpenedPlayer() : OpenedScreen(kClassName) {}
  void setTrainingArray(const std::vector<KVTrainingActionModel>& actions) override { trainingArray = actions; }
  void setTrainingDic(const base::json& summary) override { trainingDic = summary; }
  std::vector<KVTrainingActionModel> trainingArray;
  base::json trainingDic;
};

class OpenedMovement final : public OpenedScreen, public KVTrainingMovementScreen {
 public:
  OpenedMovement() : OpenedScreen(kClassName) {}
  void setMovementDic(const base::json& dict) override { movementDic = dict; }
  base::json movementDic;
};

// The training cloud signed in, a screen world of the kit with the training
// screens registered (and, by `openedInPlaceOf`, recorders in place of the
// screens they open), the network monitored on Wi-Fi.
class TrainingScreenTest : public trainingtest::TrainingCloudTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A recorder for each class name, in place of its screen where one is
  // registered.
  void openedInPlaceOf(const std::vector<std::string>& classNames);
  // The network as the monitor reports it (the reachability statuses).
  void network(int status);
  // Lets the replies in flight land and the screen settle, and half a
  // second pass (a dismissed HUD is gone then).
  void settle();
  // The status the progress HUD shows; "" when none shows.
  static std::string hudText();
  // The top of a navigation stack, as T.
  template <class T>
  std::shared_ptr<T> top(const platform::ui::NavigationController& navigation) const {
    return std::dynamic_pointer_cast<T>(navigation.topViewController());
  }

  // The world's options (the phone), set before SetUp.
  tarlin::test::ScreenWorld::Options worldOptions;
  std::optional<tarlin::test::ScreenWorld> world;
};

}  // namespace trainingscreens
