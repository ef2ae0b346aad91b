/*
 * Speaks to the development cloud's family routes over HTTP and checks the statuses, the stored
 * weight records, the photo files and the member records. Requests go out through send(), which
 * waits for the completion and hands back its Outcome; status() then reduces that to a number.
 * Tests prepare or inspect the cloud's side directly through family_, so a reply can be compared
 * with what was really stored.
 */
#include "devcloud/FamilyService.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "FamilyWorld.h"
#include "cloud/network/KVNetworkApiClient.h"

namespace scalecontroltest {
namespace {

// The development cloud's family routes, spoken to directly with the signed-in user's app token.
class FamilyServiceTest : public FamilyWorld {
 protected:
  std::shared_ptr<Outcome> send(const std::string& method, const std::string& target, const std::string& body = "") {
    platform::net::HttpRequest request;
    request.method = method;
    // Full addresses are used as they are and bare paths get the cloud's base address, so a getURI
    // or putURI from a reply can be passed straight back in.
    request.url = target.rfind("http", 0) == 0 ? target : cloud.baseUrl() + target;
    request.headers.emplace_back("apptoken", login_.appToken.token);
    if (!body.empty()) request.body = body;
    auto outcome = std::make_shared<Outcome>();
    KVNetworkApiClient::sharedClient()->dataTaskWithRequest(std::move(request), record(outcome));
    EXPECT_TRUE(finished(outcome));
    return outcome;
  }
  // The HTTP status a failed request reported, 200 for a success.
  int status(const std::shared_ptr<Outcome>& outcome) {
    // The status is recovered from the error text, which carries it in brackets, as in "(404)". An
    // error with none of the listed codes gives -1, which matches no expected status.
    if (!outcome->error) return 200;
    for (int code : {400, 401, 403, 404, 405}) {
      if (outcome->error->message.find("(" + std::to_string(code) + ")") != std::string::npos) return code;
    }
    return -1;
  }
};

TEST_F(FamilyServiceTest, RefusesMalformedRequestsWithTheirStatus) {
  const std::string uid = login_.appToken.userId;
  family_->setMember(uid, memberDictionary("m1", "Ann"));
  const std::string records = "/users/" + uid + "/members/m1/weightRecords";
  const std::string device = "?deviceType=1&deviceSource=101";
  struct Case {
    const char* method;
    std::string target;
    std::string body;
    int status;
  };
  // The first row is a good request, and the next rows each spoil one part of it: a wrong
  // deviceType, no toTime, an unknown member. The user's own id works as a member without being
  // stored first. Uploads need an array, a whole-number generatedTime and a deviceId. A record id
  // must be numeric, but deleting one that does not exist still gives 200, unlike deleting an
  // unknown member, which gives 404.
  const Case cases[] = {
      {"GET", records + device + "&fromTime=0&toTime=10", "", 200},
      {"GET", records + "?deviceType=2&deviceSource=101&fromTime=0&toTime=10", "", 400},
      {"GET", records + device + "&fromTime=0", "", 400},
      {"GET", "/users/" + uid + "/members/ghost/weightRecords" + device + "&fromTime=0&toTime=1", "", 404},
      {"GET", "/users/" + uid + "/members/" + uid + "/weightRecords" + device + "&fromTime=0&toTime=1", "", 200},
      {"POST", records + "/" + device + "&deviceId=d", R"({"summary": "{}"})", 400},
      {"POST", records + "/" + device + "&deviceId=d", R"([{"summary": "{}", "generatedTime": 1.5}])", 400},
      {"POST", records + "/" + device, R"([{"summary": "{}", "generatedTime": 1}])", 400},
      {"DELETE", records + device + "&recordIdStr=abc", "", 400},
      {"DELETE", records + device + "&recordIdStr=5", "", 200},
      {"PUT", "/users/" + uid + "/members", R"({"memberId": "ghost"})", 404},
      {"PUT", "/users/" + uid + "/members", "[]", 400},
      {"DELETE", "/users/" + uid + "/members", "", 400},
      {"DELETE", "/users/" + uid + "/members?memberId=ghost", "", 404},
      {"POST", "/users/" + uid + "/apps/Tarlin/fileAccessURIs", R"({"fileName": "x"})", 400},
      {"PUT", "/familyfiles/upload/never-issued", "bytes", 404},
      {"GET", "/familyfiles/never-issued", "", 404},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.method) + " " + c.target);
    EXPECT_EQ(status(send(c.method, c.target, c.body)), c.status);
  }
  // The refused uploads must leave nothing behind, not just report an error.
  EXPECT_TRUE(family_->weightRecords(uid, "m1").empty());
}

TEST_F(FamilyServiceTest, KeepsRecordsPerSecondAndServesAPhotoOnlyOnceItIsUp) {
  const std::string uid = login_.appToken.userId;
  const std::string records = "/users/" + uid + "/members/" + uid + "/weightRecords";
  const std::string device = "?deviceType=1&deviceSource=101";
  ASSERT_EQ(status(send("POST", records + "/" + device + "&deviceId=d",
                        R"([{"summary": "a", "generatedTime": 10}, {"summary": "b", "generatedTime": 20}])")),
            200);
  // A record is identified by its second: "c" at 10 replaces "a" rather than joining it. The path
  // is accepted with or without the slash before the query.
  ASSERT_EQ(status(send("POST", records + device + "&deviceId=d", R"([{"summary": "c", "generatedTime": 10}])")), 200);
  // The range 10 to 15 includes its lower end and leaves out the record at 20, so just the
  // replaced one comes back.
  auto down = send("GET", records + device + "&fromTime=10&toTime=15");
  ASSERT_FALSE(down->error);
  ASSERT_EQ(down->reply["data"].size(), 1u);
  EXPECT_EQ(down->reply["data"][0]["summary"], "c");
  EXPECT_EQ(down->reply["data"][0]["memberId"], uid);
  EXPECT_EQ(down->reply["data"][0]["deviceId"], "d");

  auto addresses = send("POST", "/users/" + uid + "/apps/Tarlin/fileAccessURIs",
                        R"({"fileName": "memberIcon", "fileType": "PICTURE"})");
  ASSERT_FALSE(addresses->error);
  const std::string getURI = addresses->reply["getURI"];
  // The address is handed out before any bytes exist, so reading it gives 404 and family_ holds no
  // file until the PUT to putURI has gone through.
  EXPECT_EQ(status(send("GET", getURI)), 404);
  EXPECT_FALSE(family_->file(getURI));
  ASSERT_EQ(status(send("PUT", addresses->reply["putURI"].get<std::string>(), "photo")), 200);
  EXPECT_EQ(family_->file(getURI), "photo");
}

// The application makes the owner's record itself: the cloud takes its first
// update as the record, and keeps it from then on.
TEST_F(FamilyServiceTest, TheOwnersOwnRecordIsStoredByItsFirstUpdate) {
  // Nothing calls setMember here, so the update itself has to create the record. That holds for
  // the user's own id alone: an unstored id such as "1" followed by the uid gets 404, as "ghost"
  // does in the first test.
  const std::string uid = login_.appToken.userId;
  auto updated = send("PUT", "/users/" + uid + "/members",
                      base::json{{"memberId", uid}, {"nickname", "Own"}, {"careerType", 2}, {"createTime", 5}}.dump());
  ASSERT_FALSE(updated->error);
  EXPECT_EQ(updated->reply["memberId"], uid);
  EXPECT_EQ(updated->reply["careerType"], 2);
  EXPECT_EQ(updated->reply["createTime"], 5);
  auto listed = family_->members(uid);
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0]["nickname"], "Own");
  EXPECT_EQ(status(send("PUT", "/users/" + uid + "/members", base::json{{"memberId", "1" + uid}}.dump())), 404)
      << "only the owner's own id";
}

}  // namespace
}  // namespace scalecontroltest
