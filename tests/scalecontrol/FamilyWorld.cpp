/*
 * Sets up a signed-in user against the loopback cloud, with a pinned language and a weight unit
 * the test can choose, and supplies helpers to record completions, wait for them and build sample
 * data. A test passes record(outcome) as the completion and then calls finished(outcome), which
 * pumps until the call has arrived.
 */
#include "FamilyWorld.h"

#include <nlohmann/json.hpp>

#include "devcloud/UsersRouter.h"
#include "platform/Dispatch.h"
#include "scale/KVDayDetailSuggestPercentDispose.h"
#include "scale/ScaleEnvironment.h"
#include "scalecontrol/KVBodyfatSuggestionTable.h"

namespace scalecontroltest {

void FamilyWorld::SetUp() {
  MakersCloudTest::SetUp();
  // The family service is built on the users router, so the router is installed first, and both
  // are in place before the sign-in.
  family_ = devcloud::FamilyService::install(cloud, *devcloud::UsersRouter::install(cloud));
  if (signInAtSetUp_) login_ = signIn();
  scale::Environment env;
  env.appLanguage = [] { return int64_t{2}; };
  // Reads the fixture's member at each call, so a test can change weightUnit midway. It also means
  // the hook must not outlive the fixture, which is why TearDown resets the environment.
  env.userWeightUnit = [this] { return weightUnit; };
  scale::installEnvironment(std::move(env));
  KVBodyfatSuggestionTable::registerAtStartUp();
}

void FamilyWorld::TearDown() {
  scale::resetEnvironment();
  KVDayDetailSuggestPercentDispose::reset();
  MakersCloudTest::TearDown();
}

std::function<void(const base::json&, const std::optional<base::Error>&)> FamilyWorld::record(
    const std::shared_ptr<Outcome>& outcome) {
  // The completion shares ownership of the outcome, so a late call still has somewhere to write.
  // The inside hook runs last and finds the other fields filled in.
  return [outcome](const base::json& reply, const std::optional<base::Error>& error) {
    ++outcome->calls;
    outcome->reply = reply;
    outcome->error = error;
    outcome->onMainThread = platform::isMainThread();
    if (outcome->inside) outcome->inside();
  };
}

bool FamilyWorld::finished(const std::shared_ptr<Outcome>& outcome) {
  // Waits at most 240 x 0.25 = 60, then 1 more for a repeated call. The result only says that a
  // call came; a test that cares about repeats checks calls itself.
  for (int i = 0; i < 240 && outcome->calls == 0; ++i) platform::runFor(0.25);
  platform::runFor(1);
  return outcome->calls > 0;
}

std::vector<devcloud::Request> FamilyWorld::requestsTo(const std::string& path) const {
  std::vector<devcloud::Request> out;
  for (const auto& request : cloud.requests()) {
    if (request.path == path) out.push_back(request);
  }
  return out;
}

std::string FamilyWorld::userPath(const std::string& rest) const {
  return "/users/" + login_.appToken.userId + "/" + rest;
}

base::json FamilyWorld::memberDictionary(const std::string& memberId, const std::string& nickname, double createTime) {
  return {{"userId", "1000000001"},
          {"memberId", memberId},
          {"nickname", nickname},
          {"photoUrl", ""},
          {"birthday", "1990-05"},
          {"careerType", 1},
          {"status", 0},
          {"gender", 1},
          {"height", 172.5},
          {"weightGoal", 65},
          {"createTime", createTime},
          {"lastModifyTime", createTime}};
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
  // Matches the language code 2 installed in SetUp.
  row.languageType = 2;
  return row;
}

}  // namespace scalecontroltest
