/*
 * Checks how an account is bound to a WeChat user: the cloud issues a ticket, completeBinding()
 * plays the part of the scan that redeems it, and the user info route then shows the bound profile
 * until the account unbinds. Two signed-in accounts show that a binding stays with its own
 * account. Refusals arrive as a code inside the JSON, and a test can replace a route's answer
 * until restoreReplies() is called.
 */
#include "devcloud/WeChatBindingService.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "CloudFixture.h"

namespace tarlin::test {
namespace {

using namespace devcloud;

class WeChatBindingServiceTest : public CloudTest {
 protected:
  void SetUp() override {
    CloudTest::SetUp();
    service = WeChatBindingService::install(cloud);
    alice = cloud.accounts().createIdSession(IdProfile{"wechat", "alice", "Alice", ""});
    bob = cloud.accounts().createIdSession(IdProfile{"wechat", "bob", "Bob", ""});
  }
  // Expects HTTP 200 whatever the outcome, because the service reports its refusals in the body's
  // "code". An answer with another status has to be fetched with send().
  base::json get(const char* path, const IdLogin& login, const std::string& wxname = "tl") {
    HttpAnswer answer = send(
        {"GET", url(std::string(path) + "?wxname=" + wxname), {"apptoken: " + login.appToken.token}, std::nullopt});
    EXPECT_EQ(answer.status, 200);
    return answer.json();
  }

  std::shared_ptr<WeChatBindingService> service;
  IdLogin alice, bob;
};

TEST_F(WeChatBindingServiceTest, ATicketBindsTheAccountItWasIssuedToUntilItUnbinds) {
  EXPECT_EQ(get(WeChatBindingService::kUserInfoPath, alice)["data"], (base::json{{"bind", 0}}));
  const base::json issued = get(WeChatBindingService::kQRCodePath, alice);
  ASSERT_EQ(issued["code"], 1);
  const std::string ticket = issued["data"]["ticket"];
  EXPECT_EQ(issued["data"]["toUserName"], WeChatBindingService::kOfficialAccount);
  // This request issues a second ticket, yet the first one still binds below: a newer ticket does
  // not cancel an older one.
  EXPECT_NE(get(WeChatBindingService::kQRCodePath, alice)["data"]["ticket"], ticket) << "a new ticket each time";

  // A ticket that was never issued is turned down and binds nobody.
  EXPECT_FALSE(service->completeBinding("tkt_never", {"Ann", "https://img.example/a.png"}));
  ASSERT_TRUE(service->completeBinding(ticket, {"Ann", "https://img.example/a.png"}));
  EXPECT_EQ(get(WeChatBindingService::kUserInfoPath, alice)["data"],
            (base::json{{"bind", 1}, {"nickname", "Ann"}, {"headimgurl", "https://img.example/a.png"}}));
  EXPECT_EQ(get(WeChatBindingService::kUserInfoPath, bob)["data"], (base::json{{"bind", 0}})) << "per account";

  const base::json unbound = get(WeChatBindingService::kUnbindPath, alice);
  EXPECT_EQ(unbound["code"], 1);
  EXPECT_EQ(unbound["message"], "ok");
  // After unbinding, the nickname and picture are gone from the answer too, not just the flag.
  EXPECT_EQ(get(WeChatBindingService::kUserInfoPath, alice)["data"], (base::json{{"bind", 0}}));
}

TEST_F(WeChatBindingServiceTest, RefusesAnotherApplicationAndADeadToken) {
  EXPECT_EQ(get(WeChatBindingService::kQRCodePath, alice, "other")["code"], 2);
  // The refusal comes before a ticket is made, so none is left behind.
  EXPECT_TRUE(service->tickets().empty());
  // Sent without an apptoken header, which get() cannot do. The answer has code 0 and names the
  // reason in error_code.
  HttpAnswer noToken =
      send({"GET", url(std::string(WeChatBindingService::kUserInfoPath) + "?wxname=tl"), {}, std::nullopt});
  EXPECT_EQ(noToken.json()["code"], 0);
  EXPECT_EQ(noToken.json()["data"]["error_code"], "0102");
}

TEST_F(WeChatBindingServiceTest, RepliesSetByTheTestUntilRestored) {
  // The data goes out as given, so a test can try shapes the service itself would not send here,
  // such as a text for "bind" or a null nickname.
  service->setData(WeChatBindingService::kUserInfoPath, 1, {{"bind", "1"}, {"nickname", nullptr}});
  EXPECT_EQ(get(WeChatBindingService::kUserInfoPath, alice)["data"],
            (base::json{{"bind", "1"}, {"nickname", nullptr}}));
  // A code of 7 with null data makes the message "refused", where a successful unbinding says
  // "ok".
  service->setData(WeChatBindingService::kUnbindPath, 7, nullptr);
  EXPECT_EQ(get(WeChatBindingService::kUnbindPath, alice)["message"], "refused");
  service->answerRaw(WeChatBindingService::kQRCodePath, 502, "<html>bad gateway</html>");
  // Goes past get(), whose check for status 200 would fail on this 502.
  EXPECT_EQ(send({"GET",
                  url(std::string(WeChatBindingService::kQRCodePath) + "?wxname=tl"),
                  {"apptoken: " + alice.appToken.token},
                  std::nullopt})
                .status,
            502);
  // Alice was never bound in this test, so the service's own answer is again an unbound account.
  service->restoreReplies();
  EXPECT_EQ(get(WeChatBindingService::kUserInfoPath, alice)["data"], (base::json{{"bind", 0}}));
}

}  // namespace
}  // namespace tarlin::test
