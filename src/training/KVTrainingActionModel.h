#pragma once

#include <cstdint>
#include <string>

#include "base/Json.h"

// What the workout player needs of one action, set once from a dictionary of
// the six keys "actionName", "actionAudioPath", "actionVideoPath",
// "keepType" (1 count mode, 0 time mode), "needRepeatCount" (repetitions or
// seconds) and "nextRestTime" (seconds). A missing or mistyped value reads as
// "" or 0.
class KVTrainingActionModel {
 public:
  static KVTrainingActionModel initWithTrainingData(const base::json& data);

  const std::string& actionName() const { return actionName_; }
  const std::string& actionAudioPath() const { return actionAudioPath_; }
  const std::string& actionVideoPath() const { return actionVideoPath_; }
  uint64_t keepType() const { return keepType_; }
  int64_t needRepeatCount() const { return needRepeatCount_; }
  int64_t nextRestTime() const { return nextRestTime_; }

 private:
  std::string actionName_;
  std::string actionAudioPath_;
  std::string actionVideoPath_;
  uint64_t keepType_ = 0;
  int64_t needRepeatCount_ = 0;
  int64_t nextRestTime_ = 0;
};
