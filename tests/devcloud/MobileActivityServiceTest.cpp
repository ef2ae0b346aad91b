/*
 * Posts app activities for a signed-in user and compares the replies with what the service kept.
 * SetUp builds in order: the router for user paths on the cloud, the activity service on that
 * router, then a session for the user id in the path and the token in the header. Posted
 * activities are kept even when they are refused, so the tests check the kept entries as well as
 * the status.
 */
#include "devcloud/MobileActivityService.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "CloudFixture.h"
#include "devcloud/UsersRouter.h"

namespace tarlin::test {
namespace {

using namespace devcloud;

// Thirty-two lower-case hex digits, the form the service accepts; the table below varies the case
// and the length.
constexpr const char* kDevice = "0123456789abcdef0123456789abcdef";

class MobileActivityServiceTest : public CloudTest {
 protected:
  void SetUp() override {
    CloudTest::SetUp();
    users = UsersRouter::install(cloud);
    activities = MobileActivityService::install(*users);
    alice = cloud.accounts().createIdSession(IdProfile{"wechat", "alice", "Alice", ""});
  }

  HttpAnswer post(const std::string& target, const std::string& body, const std::string& method = "POST") {
    return send({method, url(target), {"apptoken: " + alice.appToken.token}, body});
  }
  // The default query carries the activity type; passing an empty string leaves it out.
  std::string path(const std::string& query = "?activityType=DIAGNOSTICS") const {
    return "/users/" + alice.account.userId + "/mobileAppActivities/" + query;
  }
  // Text passed as details becomes a JSON string, so {"rebootCount":3} is sent as quoted text
  // inside the body, which is what the service wants. Passing a JSON object nests it instead and
  // gets 400.
  static std::string body(const base::json& details, const base::json& device = kDevice) {
    return base::json{{"details", details}, {"mobileDeviceId", device}}.dump();
  }

  std::shared_ptr<UsersRouter> users;
  std::shared_ptr<MobileActivityService> activities;
  IdLogin alice;
};

TEST_F(MobileActivityServiceTest, KeepsEachActivityWithItsTypeAndRefusesMalformedOnes) {
  struct Case {
    const char* name;
    std::string target;
    std::string body;
    long status;
  };
  const Case cases[] = {
      {"diagnostics", path(), body(R"({"rebootCount":3})"), 200},
      {"no type", path(""), body(R"({"rebootCount":3})"), 400},
      {"details an object, not its text", path(), body(base::json{{"rebootCount", 3}}), 400},
      {"details not JSON", path(), body("{rebootCount"), 400},
      {"upper-case device id", path(), body("{}", "0123456789ABCDEF0123456789ABCDEF"), 400},
      {"short device id", path(), body("{}", "0123"), 400},
      {"body not JSON", path(), "details=1", 400},
  };
  for (const Case& c : cases) EXPECT_EQ(post(c.target, c.body).status, c.status) << c.name;
  EXPECT_EQ(post(path(), body("{}"), "GET").status, 405);

  const auto kept = activities->activities();
  // All seven posts are kept, the six refused ones included, while the GET answered with 405 adds
  // none.
  ASSERT_EQ(kept.size(), std::size(cases));
  EXPECT_EQ(kept[0].userId, alice.account.userId);
  EXPECT_EQ(kept[0].activityType, "DIAGNOSTICS");
  EXPECT_EQ(kept[0].body, cases[0].body);
  // The second row had no activityType in its query and is kept with an empty type.
  EXPECT_EQ(kept[1].activityType, "");
}

TEST_F(MobileActivityServiceTest, ASetReplyAnswersInPlaceOfTheBuiltInOne) {
  activities->setReply(Reply::json(503, {{"message", "down for the test"}}));
  HttpAnswer answer = post(path(), body("{}"));
  EXPECT_EQ(answer.status, 503);
  // The set reply changes only the answer; the activity is still kept.
  EXPECT_EQ(activities->activities().size(), 1u);
}

}  // namespace
}  // namespace tarlin::test
