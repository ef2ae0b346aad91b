#include "FamilyWorld.h"

#include <nlohmann/json.hpp>

#include "scale/KVDayDetailSuggestPercentDispose.h"
#include "scale/ScaleEnvironment.h"
#include "scalecontrol/KVBodyfatSuggestionTable.h"

namespace scalecontroltest {

void FamilyWorld::SetUp() {
  MakersCloudTest::SetUp();
  login_ = signIn();
  scale::Environment env;
  env.appLanguage = [] { return int64_t{2}; };
  env.userWeightUnit = [this] { return weightUnit; };
  env.randomIndex = [](uint64_t) { return uint64_t{0}; };
  scale::installEnvironment(std::move(env));
  KVBodyfatSuggestionTable::registerAtStartUp();
}

void FamilyWorld::TearDown() {
  scale::resetEnvironment();
  KVDayDetailSuggestPercentDispose::reset();
  MakersCloudTest::TearDown();
}

base::json FamilyWorld::memberDictionary(const std::string& memberId, const std::string& nickname,
                                         double createTime) {
  return {{"userId", "1000000001"}, {"memberId", memberId},  {"nickname", nickname},
          {"photoUrl", ""},         {"birthday", "1990-05"}, {"careerType", 1},
          {"status", 0},            {"gender", 1},           {"height", 172.5},
          {"weightGoal", 65},       {"createTime", createTime}, {"lastModifyTime", createTime}};
}

KVBodyfatSuggestion FamilyWorld::adviceRow(const std::string& value, const std::string& id,
                                           const std::string& version) {
  KVBodyfatSuggestion row;
  row.metric = "bodyfat";
  row.value = value;
  row.suggestionId = id;
  row.suggestionV = version;
  row.title = "title " + id;
  row.content = "advice " + id;
  row.languageType = 2;
  return row;
}

}  // namespace scalecontroltest
