#pragma once

#include <string>
#include <vector>

#include "base/Json.h"
#include "ui/navigation/ScreenNames.h"

class KVTrainingActionModel;
class KVTrainingCenterModel;

// What the guided-training screens are given by the screens that open them,
// which make them by class name (the class registry) and set these before
// pushing them. Main thread.

// "KVTrainingDetailController": the training, as the decimal text of its
// identifier (or the identifier text the opener holds).
class KVTrainingDetailScreen {
 public:
  static constexpr const char* kClassName = ui::screen::KVTrainingDetailController;
  virtual ~KVTrainingDetailScreen() = default;
  virtual void setTrainingID(const std::string& trainingID) = 0;
};

// "KVHotTopicsViewController": the topic's identifier as decimal text (its
// load starts here), then its name.
class KVHotTopicsScreen {
 public:
  static constexpr const char* kClassName = ui::screen::KVHotTopicsViewController;
  virtual ~KVHotTopicsScreen() = default;
  virtual void setTrainingId(const std::string& trainingId) = 0;
  virtual void setNameTitle(const std::string& nameTitle) = 0;
};

// "KVMyTrainingController": all the user's trainings as the centre holds them.
class KVMyTrainingScreen {
 public:
  static constexpr const char* kClassName = ui::screen::KVMyTrainingController;
  virtual ~KVMyTrainingScreen() = default;
  virtual void setCellArray(const std::vector<KVTrainingCenterModel>& cellArray) = 0;
};

// "KVTrainingMovementDetailsController": {"cellArray": the movement entries
// of every action over all rounds, "index": the one shown first}.
class KVTrainingMovementScreen {
 public:
  static constexpr const char* kClassName = ui::screen::KVTrainingMovementDetailsController;
  virtual ~KVTrainingMovementScreen() = default;
  virtual void setMovementDic(const base::json& movementDic) = 0;
};

// "KVTrainingPlayController": the actions in playing order and the training
// summary {"consumption", "trainingName", "cellNumber", "time", "id"}.
class KVTrainingPlayScreen {
 public:
  static constexpr const char* kClassName = ui::screen::KVTrainingPlayController;
  virtual ~KVTrainingPlayScreen() = default;
  virtual void setTrainingArray(const std::vector<KVTrainingActionModel>& trainingArray) = 0;
  virtual void setTrainingDic(const base::json& trainingDic) = 0;
};

// "KVTotalTrainingViewController", the whole catalogue, takes nothing.
inline constexpr const char* kTotalTrainingClassName = ui::screen::KVTotalTrainingViewController;
