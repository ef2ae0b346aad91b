/*
 * Checks the requests behind the WeChat connection by sending them through the real task to a
 * simulated cloud and reading both ends. One helper runs a request and gathers what its completion
 * reported, while the cloud's recorded requests show what went over the wire. The fixture installs
 * the binding service and points the task's address setting at the cloud, which the requests need;
 * a test signs in when it wants them to go out. The steps post is covered too, though it reaches
 * neither the network nor its completion.
 */
#include "screens/profile/KVThirdPlatformConnectionTask.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "devcloud/WeChatBindingService.h"
#include "platform/BundleInfo.h"
#include "platform/Dispatch.h"
#include "platform/net/HttpTypes.h"
#include "support/MakersCloudFixture.h"

namespace {

using Task = KVThirdPlatformConnectionTask;
using tarlin::test::MakersCloudTest;

// Holds what one completion delivered. Calls is a count rather than a flag, so a completion that
// runs twice or not at all can be told from a single answer.
struct Outcome {
  int calls = 0;
  bool success = false;
  std::string message;
  base::json data;
  int64_t code = 0;
};

class KVThirdPlatformConnectionTaskTest : public MakersCloudTest {
 protected:
  // The base set-up comes first, since the service is installed into its cloud. The address
  // setting is read from the bundle, and one test removes it again to see the failure.
  void SetUp() override {
    MakersCloudTest::SetUp();
    service = devcloud::WeChatBindingService::install(cloud);
    platform::BundleInfo::setValueForKey(Task::kServiceSetting, appHost());
  }
  using Request = KVBaseNetworkTask::TaskPtr (Task::*)(KVBaseNetworkTask::Completion);
  // The completion shares ownership of the outcome, so even an answer that comes late writes to
  // live memory. The returned task handle is dropped, and draining the queue lets the answer
  // arrive before the outcome is handed back.
  std::shared_ptr<Outcome> send(Request request) {
    auto outcome = std::make_shared<Outcome>();
    Task task;
    (void)(task.*request)(
        [outcome](bool success, const std::optional<std::string>& message, const base::json& data, int64_t code) {
          ++outcome->calls;
          outcome->success = success;
          // An absent message becomes an empty string, so the outcome does not tell the two apart.
          outcome->message = message.value_or("");
          outcome->data = data;
          outcome->code = code;
        });
    platform::runUntilIdle();
    return outcome;
  }

  std::shared_ptr<devcloud::WeChatBindingService> service;
};

TEST_F(KVThirdPlatformConnectionTaskTest, EachRequestIsAGetOfItsPathWithTheApplicationsNameAndTheAppToken) {
  const devcloud::IdLogin login = signIn();
  struct Case {
    Request request;
    const char* path;
  };
  // The requests share one signature, so a pointer to member is enough to run them through the
  // same checks.
  const Case cases[] = {{&Task::getWeChatQRWithCompeletion, devcloud::WeChatBindingService::kQRCodePath},
                        {&Task::getWeChatUserInfoWithCompeletion, devcloud::WeChatBindingService::kUserInfoPath},
                        {&Task::getCancelWeChatBindWithCompeletion, devcloud::WeChatBindingService::kUnbindPath}};
  for (const Case& c : cases) {
    auto outcome = send(c.request);
    // Stops the test if there was no single answer, as the checks below would then read an
    // outcome's default values.
    ASSERT_EQ(outcome->calls, 1) << c.path;
    EXPECT_TRUE(outcome->success) << c.path;
    EXPECT_EQ(outcome->message, "ok");
    auto request = cloud.lastRequest(c.path);
    ASSERT_TRUE(request) << c.path;
    EXPECT_EQ(request->method, "GET");
    EXPECT_EQ(request->param("wxname"), "tl");
    // The user id and the token must be those of the sign-in made above, which ties the request to
    // the current session.
    EXPECT_EQ(request->param("userid"), login.appToken.userId);
    EXPECT_EQ(request->header("apptoken"), login.appToken.token);
  }
  auto ticket = send(&Task::getWeChatQRWithCompeletion);
  EXPECT_TRUE(ticket->data["ticket"].is_string());
  EXPECT_EQ(ticket->data["toUserName"], devcloud::WeChatBindingService::kOfficialAccount);
}

TEST_F(KVThirdPlatformConnectionTaskTest, FailuresCarryTheRepliesMessageAndCode) {
  signIn();
  // A non-success code makes the service refuse, and the task must hand on the reply's own text
  // and number, here "refused" and 7, instead of replacing them.
  service->setData(devcloud::WeChatBindingService::kUnbindPath, 7, nullptr);
  auto refused = send(&Task::getCancelWeChatBindWithCompeletion);
  EXPECT_FALSE(refused->success);
  EXPECT_EQ(refused->message, "refused");
  EXPECT_EQ(refused->code, 7);
}

// Two separate conditions stop a request before it leaves: no session, and a session without an
// address. The user signs in between them so that the second failure can come from the address
// alone.
TEST_F(KVThirdPlatformConnectionTaskTest, NothingIsSentWhileSignedOutOrWithoutTheServicesAddress) {
  auto signedOut = send(&Task::getWeChatUserInfoWithCompeletion);
  EXPECT_FALSE(signedOut->success);
  EXPECT_FALSE(cloud.lastRequest(devcloud::WeChatBindingService::kUserInfoPath));

  signIn();
  platform::BundleInfo::setValueForKey(Task::kServiceSetting, nullptr);
  auto noAddress = send(&Task::getWeChatQRWithCompeletion);
  // The completion still runs once although nothing was sent, so a caller waiting on it is not
  // left hanging.
  EXPECT_EQ(noAddress->calls, 1);
  EXPECT_FALSE(noAddress->success);
  EXPECT_EQ(noAddress->message, Task::kNoServiceMessage);
  EXPECT_EQ(noAddress->code, platform::net::kURLErrorBadURL);
  EXPECT_FALSE(cloud.lastRequest(devcloud::WeChatBindingService::kQRCodePath));
}

TEST_F(KVThirdPlatformConnectionTaskTest, TheDaysPostToThePartnersHealthServiceIsTakenAndNeverSent) {
  signIn();
  // Empties the list of recorded requests, so the check at the end covers the steps post alone.
  cloud.clearRequests();
  bool answered = false;
  // The call returns true, yet its completion is not run even once the queue is drained. Callers
  // must not wait for that callback to go on.
  EXPECT_TRUE(Task().postQQStepsWithTimeDistanceStepsDurationCaloriesAchieveTargetCompeletion(
      1772409600, 5200, 7400, 96, 310, 92, 8000, [&](bool) { answered = true; }));
  platform::runUntilIdle();
  EXPECT_FALSE(answered);
  EXPECT_TRUE(cloud.requests().empty());
}

}  // namespace
