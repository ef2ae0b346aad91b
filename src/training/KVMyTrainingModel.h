#pragma once

#include <string>

class KVTrainingCenterModel;

// The display texts of one of the user's trainings, made from the centre's
// entry: `time` in whole minutes rounded up ("%.0f"), the counts and
// identifiers in decimal, the list picture's address as it is ("" when the
// entry has none).
class KVMyTrainingModel {
 public:
  static KVMyTrainingModel modelWithDict(const KVTrainingCenterModel& model);

  std::string name;
  std::string time;
  std::string number;
  std::string consume;
  std::string imageUrl;
  std::string trainingId;
  std::string updateTime;
};
