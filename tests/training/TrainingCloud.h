#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/Error.h"
#include "base/Json.h"
#include "devcloud/TrainingService.h"
#include "support/MakersCloudFixture.h"
#include "training/KVTrainingCenterModel.h"

namespace trainingtest {

// What a list completion was called with, and how often.
struct ListOutcome {
  int calls = 0;
  std::vector<KVTrainingCenterModel> list;
  std::optional<base::Error> error;
};

// The makers' cloud with the guided-training service on it and a user
// signed in (profile gender 0, a man, born 1990-05), whose folder the
// training cache uses.
class TrainingCloudTest : public tarlin::test::MakersCloudTest {
 protected:
  void SetUp() override;

  // "/users/<user>/<route>".
  std::string userPath(const std::string& route) const;
  // The training reports (PATCH users/<user>/trainings/<id>) in arrival order.
  std::vector<devcloud::Request> reports() const;
  // Makes another account the signed-in user, as a sign-in does.
  void switchUser(const std::string& thirdId);

  devcloud::IdLogin login;
  std::shared_ptr<devcloud::TrainingService> service;
};

}  // namespace trainingtest
