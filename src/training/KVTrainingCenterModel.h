#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/Json.h"
#include "foundation/NSObjectKVArchiveData.h"

// One entry of a training-centre list: a training the user did (its history
// record), a recommended training, a popular topic or a training of a topic.
// Made from one reply item after the list's conversions (KVTrainingDataManager)
// and cached inside the lists "yourTrainingData", "recommendToYouData",
// "hotRecommendData" and "hotTopicDetailData<topic>". A null or missing key
// leaves a text nil and a number 0; numbers also come from numeric texts;
// `content` keeps an object as received (anything else: null). Archived by
// field name ("_listPageIllustrated", ...).
class KVTrainingCenterModel : public NSObjectKVArchiveData {
 public:
  static constexpr const char* kClassName = "KVTrainingCenterModel";

  static KVTrainingCenterModel initModel(const base::json& dict);

  int64_t id = 0;
  int64_t trainingId = 0;
  std::optional<std::string> name;
  std::optional<std::string> introduction;
  std::optional<std::string> listPageIllustrated;
  std::optional<std::string> detailsPageIllustrated;
  int64_t time = 0;  // milliseconds
  int64_t consumption = 0;
  int64_t participantNumber = 0;
  int64_t accumulationNumber = 0;
  int64_t accumulationTime = 0;
  int64_t accumulationConsumption = 0;
  int64_t updateTime = 0;
  int64_t gender = 0;
  std::optional<std::string> trainingIds;
  int64_t status = 0;
  int64_t difficultyDegree = 0;
  std::optional<std::string> instrument;
  std::optional<std::string> suitableGender;
  std::optional<std::string> function;
  std::optional<std::string> location;
  int64_t coachGender = 0;
  base::json content;

  std::vector<KVArchiveVariable> kvArchiveVariables() override;
};
