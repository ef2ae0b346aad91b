/*
 * Prepares a signed-in user on a cloud that serves trainings, and gives tests the user's paths and
 * the reports received.
 */
#include "TrainingCloud.h"

#include "devcloud/UsersRouter.h"
#include "foundation/KVUserInfo.h"

namespace trainingtest {

void TrainingCloudTest::SetUp() {
  MakersCloudTest::SetUp();
  service = devcloud::TrainingService::install(cloud, *devcloud::UsersRouter::install(cloud));
  login = signIn();
  KVUserInfo::defaultUserInfo()->updateUserGender(0);
  KVUserInfo::defaultUserInfo()->updateUserBrithday("1990-05");
}

std::string TrainingCloudTest::userPath(const std::string& route) const {
  return "/users/" + KVUserInfo::defaultUserInfo()->getUserId() + "/" + route;
}

std::vector<devcloud::Request> TrainingCloudTest::reports() const {
  std::vector<devcloud::Request> found;
  for (const auto& request : cloud.requests()) {
    // The user is not compared, so reports from before and after switchUser are both found.
    if (request.method == "PATCH" && request.path.find("/trainings/") != std::string::npos) found.push_back(request);
  }
  return found;
}

// Unlike SetUp, this sets no birthday for the new account.
void TrainingCloudTest::switchUser(const std::string& thirdId) {
  login = signIn(thirdId);
  KVUserInfo::defaultUserInfo()->updateUserGender(0);
}

}  // namespace trainingtest
