/*
 * Drives the per-user credit endpoints over HTTP and compares the replies with what the service
 * object holds. The fixture installs the router and then the credit service on the inherited
 * cloud, and opens a session for each of two accounts, so that a test can present one account's
 * token on the other's path. Steps within a test build on each other: missions are uploaded before
 * they are claimed, and the running total carries over from call to call.
 */
#include "devcloud/CreditService.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "CloudFixture.h"
#include "devcloud/UsersRouter.h"

namespace tarlin::test {
namespace {

using namespace devcloud;

// 2023-11-14 22:13:20 UTC, 06:13 on 2023-11-15 in the tests' zone (Shanghai).
constexpr int64_t kNow = 1700000000000;
// One day is 86,400,000 ms, so this is 06:13 on 2023-11-16 in the tests' zone: an upload with this
// time belongs to another day than one at kNow.
constexpr int64_t kNextDay = kNow + 86400000;

class CreditServiceTest : public CloudTest {
 protected:
  void SetUp() override {
    CloudTest::SetUp();
    users = UsersRouter::install(cloud);
    // The service's install takes the router as an argument, so the router has to be installed
    // first.
    credit = CreditService::install(cloud, *users);
    alice = cloud.accounts().createIdSession(IdProfile{"wechat", "alice", "Alice", ""});
    bob = cloud.accounts().createIdSession(IdProfile{"wechat", "bob", "Bob", ""});
  }

  // An empty token stands for alice's, so this helper cannot send a request without a token; pass
  // a wrong one to test a refusal.
  HttpAnswer call(const std::string& method, const std::string& target, std::optional<std::string> body = std::nullopt,
                  const std::string& token = "") {
    std::vector<std::string> headers;
    headers.push_back("apptoken: " + (token.empty() ? alice.appToken.token : token));
    return send({method, url(target), headers, std::move(body)});
  }
  // The rest is appended as it stands, so callers percent-encode it themselves and may add a query
  // string.
  std::string mine(const std::string& rest) const { return "/users/" + alice.account.userId + "/" + rest; }

  std::shared_ptr<UsersRouter> users;
  std::shared_ptr<CreditService> credit;
  IdLogin alice, bob;
};

TEST_F(CreditServiceTest, TheRouterChecksTheTokenAndTheAccountBeforeAnyService) {
  std::vector<std::string> seen;
  // The handler holds a reference to a local vector, so no request may reach "echo" once the test
  // body has ended.
  users->add("echo", [&seen](const Request&, const std::string& uid, const std::vector<std::string>& rest) {
    seen.push_back(uid);
    for (const auto& segment : rest) seen.push_back(segment);
    return Reply::json(200, base::json::object());
  });
  struct Case {
    std::string target;
    std::string token;  // empty: alice's
    long status;
  };
  // Only the first target may reach the handler. "echoes" shows that a service name must match
  // whole, not by its beginning. With "%2Fx" the escaped slash stays inside the user segment, so
  // the id is no longer alice's and the answer is 403, not 404.
  const Case cases[] = {
      {mine("echo/a%2Fb/"), "", 200},
      {mine("echoes"), "", 404},
      {"/users/" + alice.account.userId, "", 404},
      {"/users/" + alice.account.userId + "/", "", 404},
      {mine("echo"), "not-a-token", 401},
      {"/users/" + bob.account.userId + "/echo", "", 403},
      {"/users/" + alice.account.userId + "%2Fx/echo", "", 403},
      {"/user/" + alice.account.userId + "/echo", "", 404},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(call("GET", c.target, std::nullopt, c.token).status, c.status) << c.target;
  }
  // One call gives exactly three entries: the id and two segments. The trailing slash adds no
  // empty segment, and "a%2Fb" is split before it is decoded; the other order would give "a" and
  // "b" apart.
  EXPECT_EQ(seen, (std::vector<std::string>{alice.account.userId, "echo", "a/b"}));
  auto refused = call("GET", mine("echo"), std::nullopt, "not-a-token");
  EXPECT_EQ(refused.json()["error_code"], "0102");
  // Alice's own token worked above, so the 401 after this comes from its expiry alone.
  cloud.accounts().expireTokens(TokenKind::App);
  EXPECT_EQ(call("GET", mine("echo")).status, 401);
}

TEST_F(CreditServiceTest, MissionsGoFromUploadedToClaimableToClaimed) {
  // All or none: one bad entry refuses the upload.
  EXPECT_EQ(call("POST", mine("taskStatuses"),
                 R"([{"eventType": 10, "eventId": "1000001", "eventTime": 1}, {"eventId": 1000002}])")
                .status,
            400);
  // The first entry has the same fields as those accepted below, so an empty list shows that it
  // was dropped along with the bad one.
  EXPECT_TRUE(credit->taskStatuses(alice.account.userId).empty());
  // Of these five entries two are listed for today. The second upload of 1000001 does not replace
  // the first, so its time stays kNow and not kNow + 5; 1000003 is dated a day later, and 1200000
  // does not show up.
  const std::string missions = base::json::array({{{"eventType", 10}, {"eventId", "1000001"}, {"eventTime", kNow}},
                                                  {{"eventType", 11}, {"eventId", "1100002"}, {"eventTime", kNow}},
                                                  {{"eventType", 10}, {"eventId", "1000001"}, {"eventTime", kNow + 5}},
                                                  {{"eventType", 10}, {"eventId", "1000003"}, {"eventTime", kNextDay}},
                                                  {{"eventType", 12}, {"eventId", "1200000"}, {"eventTime", kNow}}})
                                   .dump();
  ASSERT_EQ(call("POST", mine("taskStatuses"), missions).status, 200);
  EXPECT_EQ(credit->uploads(alice.account.userId).size(), 2u) << "refused bodies are kept too";

  auto today = call("GET", mine("taskStatuses?eventTime=" + std::to_string(kNow)));
  ASSERT_EQ(today.status, 200);
  const base::json items = today.json()["items"];
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0]["eventId"], "1000001");
  EXPECT_EQ(items[0]["status"], 1);
  EXPECT_EQ(items[0]["standardEventTime"], kNow) << "the first upload of the day stands";
  EXPECT_EQ(items[0]["credit"], 5);
  EXPECT_EQ(items[1]["eventId"], "1100002");
  // Only one entry was uploaded with this time, yet two are listed, so the list for a day is not
  // limited to the entries dated on it.
  EXPECT_EQ(call("GET", mine("taskStatuses?eventTime=" + std::to_string(kNextDay))).json()["items"].size(), 2u);
  // The day has no default: a listing without eventTime is refused.
  EXPECT_EQ(call("GET", mine("taskStatuses")).status, 400);

  // A claim carries its numbers as texts, unlike the upload above, where eventType and eventTime
  // are numbers.
  const std::string claim = base::json{
      {"eventTime", std::to_string(kNow)},
      {"credit", "5"},
      {"clientTime", std::to_string(kNow)},
      {"eventId", "1000001"}}.dump();
  auto claimed = call("POST", mine("credit"), claim);
  ASSERT_EQ(claimed.status, 200) << claimed.body;
  EXPECT_EQ(claimed.json()["totalCredit"], 5);
  EXPECT_EQ(call("POST", mine("credit"), claim).status, 400) << "claimed already";
  // The eventTime of 0 is far from the day of the upload, and the claim for 1100002 still counts.
  // The total is 5 + 10 = 15, which also shows that the refused second claim of 1000001 added
  // nothing.
  auto once =
      call("POST", mine("credit"),
           base::json{{"eventTime", "0"}, {"credit", "10"}, {"clientTime", "1"}, {"eventId", "1100002"}}.dump());
  EXPECT_EQ(once.json()["totalCredit"], 15);
  EXPECT_EQ(call("GET", mine("taskStatuses?eventTime=" + std::to_string(kNow))).json()["items"][1]["status"], 2);
  // Bob sees nothing of Alice's.
  EXPECT_EQ(call("GET", "/users/" + bob.account.userId + "/credit?clientTime=1", std::nullopt, bob.appToken.token)
                .json()["totalCredit"],
            0);
}

TEST_F(CreditServiceTest, TheEnergySlotSetsTheExchangeAndTheHistoryListsTheLatestFirst) {
  auto before = call("GET", mine("credit?clientTime=" + std::to_string(kNow)));
  ASSERT_EQ(before.status, 200);
  // The whole object is compared, so an added or missing key fails too. The exchange time is null,
  // not 0, until a first exchange sets it.
  EXPECT_EQ(before.json(),
            (base::json{{"totalCredit", 0}, {"step", 0}, {"runDistance", 0.0}, {"energyExchangeTime", nullptr}}));
  EXPECT_EQ(call("GET", mine("credit")).status, 400);

  struct Case {
    base::json body;
    long status;
  };
  // Only the first body is accepted. The second differs from it just in eventTime being a number,
  // and the third lacks step and runDistance, which event 1300000 needs besides its credit.
  const Case cases[] = {
      {{{"eventTime", "5"},
        {"credit", "27"},
        {"step", "2500"},
        {"runDistance", "3250"},
        {"clientTime", "5"},
        {"eventId", "1300000"}},
       200},
      {{{"eventTime", 5},
        {"credit", "27"},
        {"step", "2500"},
        {"runDistance", "3250"},
        {"clientTime", "5"},
        {"eventId", "1300000"}},
       400},  // numbers where texts belong
      {{{"eventTime", "5"}, {"credit", "27"}, {"clientTime", "5"}, {"eventId", "1300000"}}, 400},
      {{{"clientTime", "5"}, {"eventId", "1200001"}}, 400},
      {{{"credit", "5"}, {"eventId", "1000001"}}, 400},
      {base::json::array(), 400},
  };
  for (const Case& c : cases) EXPECT_EQ(call("POST", mine("credit"), c.body.dump()).status, c.status) << c.body.dump();
  // All six bodies are kept, the five refused ones included, while the credit below holds the
  // numbers of the first alone.
  EXPECT_EQ(credit->transfers(alice.account.userId).size(), 6u);
  const CreditService::Credit held = credit->credit(alice.account.userId);
  EXPECT_EQ(held.totalCredit, 27);
  EXPECT_EQ(held.step, 2500);
  EXPECT_EQ(held.runDistance, 3250);
  EXPECT_EQ(held.energyExchangeTime, 5);

  // Overwrites the held credit directly. It leaves no line in the history, which lists just the
  // two exchanges, of 27 and 3, further down.
  credit->setCredit(alice.account.userId, {100, 0, 0, std::nullopt});
  ASSERT_EQ(call("POST", mine("credit"),
                 base::json{{"eventTime", "9"},
                            {"credit", "3"},
                            {"step", "1"},
                            {"runDistance", "0"},
                            {"clientTime", "9"},
                            {"eventId", "1300000"}}
                     .dump())
                .status,
            200);
  // Two exchanges are on record by now; a count of 1 has to return the later one, with credit 3.
  auto history = call("GET", mine("creditHistory?count=1"));
  ASSERT_EQ(history.status, 200);
  ASSERT_EQ(history.json()["items"].size(), 1u);
  EXPECT_EQ(history.json()["items"][0]["credit"], 3);
  EXPECT_EQ(history.json()["items"][0]["eventId"], "1300000");
  EXPECT_EQ(call("GET", mine("creditHistory?count=30")).json()["items"].size(), 2u);
  EXPECT_EQ(call("GET", mine("creditHistory?count=0")).status, 400);
}

TEST_F(CreditServiceTest, ARepliesSetForARouteStandsInForTheBuiltInOne) {
  credit->setReply("GET", "credit", Reply{200, {}, "[1, 2]", "application/json"});
  EXPECT_EQ(call("GET", mine("credit?clientTime=1")).body, "[1, 2]");
  EXPECT_EQ(call("GET", mine("creditHistory?count=1")).status, 200) << "other routes keep theirs";
  // Alice's token on bob's path is refused although a fixed reply is set for this very route.
  EXPECT_EQ(call("GET", "/users/" + bob.account.userId + "/credit", std::nullopt, alice.appToken.token).status, 403)
      << "the router still checks first";
  // An empty optional removes the fixed reply, and the computed answer is back.
  credit->setReply("GET", "credit", std::nullopt);
  EXPECT_EQ(call("GET", mine("credit?clientTime=1")).json()["totalCredit"], 0);
  // A known route with a method it lacks gives 405, an unknown path below it 404.
  EXPECT_EQ(call("DELETE", mine("credit")).status, 405);
  EXPECT_EQ(call("GET", mine("credit/other")).status, 404);
  EXPECT_EQ(call("POST", mine("credit/login"), "{}").status, 404) << "the entry page is read only";
}

TEST_F(CreditServiceTest, TheMallsEntryPageNeedsTheAppTokenAndCarriesItsShareElement) {
  // The other fields keep their defaults; the page has to show the 128 set here, so it is filled
  // from the account's current credit.
  credit->setCredit(alice.account.userId, {.totalCredit = 128});
  const auto page = call("GET", mine("credit/login"));
  EXPECT_EQ(page.status, 200);
  EXPECT_NE(page.body.find("<title>积分商城</title>"), std::string::npos);
  EXPECT_NE(page.body.find("id=\"duiba-share-url\""), std::string::npos);
  EXPECT_NE(page.body.find("id=\"total\">128</p>"), std::string::npos);
  EXPECT_EQ(call("GET", "/users/" + alice.account.userId + "/credit/login", std::nullopt, "at_unknown").status, 401);
}

}  // namespace
}  // namespace tarlin::test
