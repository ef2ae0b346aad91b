#include "scalecontrol/KVFamilyMemberManager.h"

#include <fstream>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "FamilyWorld.h"
#include "cloud/network/KVNetworkApiClient.h"
#include "platform/Files.h"
#include "scale/ScaleDataModel.h"
#include "scalecontrol/KVBodyfatHandler.h"
#include "scalecontrol/KVFamilyMemberHandler.h"

namespace scalecontroltest {
namespace {

constexpr double kT = 1772409600;  // 2026-03-02 08:00:00 in Asia/Shanghai

using Manager = KVFamilyMemberManager;

class KVFamilyMemberManagerTest : public FamilyWorld {
 protected:
  static std::shared_ptr<Manager> manager() { return Manager::defaultManager(); }

  // Stores a local record of `memberId` at `time`.
  static void storeRecord(const std::string& memberId, double time, float kg) {
    ScaleDataModel reading;
    reading.time = time;
    reading.kgWeight = kg;
    // A fatal assertion in a helper leaves only the helper, so a test calling it goes on after a
    // failed insert. No figures are passed, so everything but the weight is zero.
    ASSERT_TRUE(KVBodyfatHandler::insertBodyfatWithScaleDataModelBodyfatModelMemberid(reading, std::nullopt, memberId));
  }

  // The path is fixed, so a second call overwrites the first photo. Binary mode keeps the bytes
  // unchanged, and the temporary stream closes at the end of its statement, so the file is
  // complete before the path is returned.
  std::string writePhoto(const std::string& bytes) {
    std::string path = platform::Files::documentsDirectory() + "/photo.jpg";
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  // The order of the input is kept, which lets the tests compare the order of the table as well as
  // its content.
  static std::vector<std::string> ids(const std::vector<KVFamilyMember>& members) {
    std::vector<std::string> out;
    for (const auto& m : members) out.push_back(m.memberid());
    return out;
  }
};

TEST_F(KVFamilyMemberManagerTest, TheMemberListIsStoredBeforeTheCompletion) {
  const std::string uid = login_.appToken.userId;
  for (int i = 0; i < 3; ++i) {
    // Creation times 100 to 102 come after the 50 of the local-only member, which settles the
    // order expected below.
    family_->setMember(uid, memberDictionary("s" + std::to_string(i), "N" + std::to_string(i), 100 + i));
  }
  ASSERT_TRUE(KVFamilyMemberHandler::insertFamilyMemberWithMember(memberDictionary("local-only", "L", 50)));
  auto outcome = std::make_shared<Outcome>();
  std::vector<std::string> seenInside;
  // The table is read inside the completion, so the test proves the members are stored by then and
  // not merely by the time the wait ends. The captured reference stays valid because the test
  // waits for the call in this same scope.
  outcome->inside = [&] { seenInside = ids(KVFamilyMemberHandler::allFamilyMembers()); };
  manager()->getFamilyMemberListCompeletion(record(outcome));
  ASSERT_TRUE(finished(outcome));
  EXPECT_EQ(outcome->calls, 1);
  EXPECT_FALSE(outcome->error);
  EXPECT_TRUE(outcome->onMainThread);
  // The download adds to the table and removes nothing: a member unknown to the server stays.
  EXPECT_EQ(seenInside, (std::vector<std::string>{"local-only", "s0", "s1", "s2"}));

  auto sent = requestsTo(userPath("members"));
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].method, "GET");
  EXPECT_TRUE(sent[0].header("apptoken"));
  EXPECT_EQ(sent[0].param("userid"), uid);
  // Only the presence of r and t is checked, as the test sets no expected value for them.
  EXPECT_TRUE(sent[0].param("r"));
  EXPECT_TRUE(sent[0].param("t"));
}

TEST_F(KVFamilyMemberManagerTest, AddUpdateAndDeleteKeepTheTableInStepWithTheServer) {
  const std::string uid = login_.appToken.userId;
  // The form has no member id; the server assigns one and the test takes it from the reply. The
  // stored user id likewise comes from outside the form.
  base::json form = {{"nickname", "Mia"}, {"photoUrl", ""},  {"birthday", "2015-04"}, {"gender", 0},
                     {"careerType", 1},   {"height", 131.5}, {"weightGoal", 0}};
  auto added = std::make_shared<Outcome>();
  manager()->addFamilyMemberWithMemberInfoDicCompeletion(form, record(added));
  ASSERT_TRUE(finished(added));
  ASSERT_FALSE(added->error);
  const std::string id = added->reply["memberId"].get<std::string>();
  auto post = requestsTo(userPath("members"));
  ASSERT_EQ(post.size(), 1u);
  EXPECT_EQ(post[0].method, "POST");
  EXPECT_EQ(base::json::parse(post[0].body), form);
  EXPECT_EQ(post[0].body.find('\n'), std::string::npos);
  auto stored = KVFamilyMemberHandler::familyMemberWithMemberId(id);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->nickname(), "Mia");
  EXPECT_EQ(stored->userid(), uid);
  EXPECT_DOUBLE_EQ(stored->height(), 131.5);

  base::json change = form;
  change["memberId"] = id;
  // A member update writes a field that is missing as 0, so the creation time is carried along
  // with the change.
  change["createTime"] = stored->createTime();
  change["nickname"] = "Mia B";
  auto updated = std::make_shared<Outcome>();
  manager()->updateFamilyMemberWithMemberInfoDicCompeletion(change, record(updated));
  ASSERT_TRUE(finished(updated));
  ASSERT_FALSE(updated->error);
  // Add, update and delete share one path and the request log keeps growing, so the newest entry
  // is the one to look at.
  EXPECT_EQ(requestsTo(userPath("members")).back().method, "PUT");
  EXPECT_EQ(KVFamilyMemberHandler::familyMemberWithMemberId(id)->nickname(), "Mia B");
  EXPECT_EQ(family_->members(uid).at(0)["nickname"], "Mia B");

  auto deleted = std::make_shared<Outcome>();
  manager()->deleteFamilyMemberWithMemberIDCompeletion(id, record(deleted));
  ASSERT_TRUE(finished(deleted));
  ASSERT_FALSE(deleted->error);
  EXPECT_EQ(requestsTo(userPath("members")).back().method, "DELETE");
  // The delete names its member in the query, while add and update send theirs in the body.
  EXPECT_EQ(requestsTo(userPath("members")).back().param("memberId"), id);
  EXPECT_FALSE(KVFamilyMemberHandler::familyMemberWithMemberId(id));
  EXPECT_TRUE(family_->members(uid).empty());
}

// Every operation is run against a server that answers 500. The member, its photo address and its
// reading must come through each case unchanged, which also means that all cases start from the
// same state without any reset between them.
TEST_F(KVFamilyMemberManagerTest, AFailedRequestChangesNoTableAndCompletesOnce) {
  const std::string uid = login_.appToken.userId;
  ASSERT_TRUE(KVFamilyMemberHandler::insertFamilyMemberWithMember(memberDictionary("m1", "Ann")));
  ASSERT_TRUE(KVFamilyMemberHandler::updateFamilyMemberWithMemberIdPhotoUrl("m1", "old.jpg"));
  family_->setMember(uid, memberDictionary("m1", "Ann"));
  storeRecord("m1", kT, 60);
  const std::string photo = writePhoto("jpeg bytes");
  auto failWith500 = [](const devcloud::Request&) { return devcloud::Reply::json(500, {{"message", "down"}}); };
  cloud.setPrefixHandler("GET", "/users/", failWith500);
  cloud.setPrefixHandler("POST", "/users/", failWith500);
  cloud.setPrefixHandler("PUT", "/users/", failWith500);
  cloud.setPrefixHandler("DELETE", "/users/", failWith500);
  // The photo bytes go to a path outside "/users/", so that upload needs a failing handler of its
  // own.
  cloud.setPrefixHandler("PUT", "/familyfiles/", failWith500);

  struct Case {
    const char* name;
    std::function<void(Manager::Completion)> run;
  };
  base::json renamed = memberDictionary("m1", "Renamed");
  const Case cases[] = {
      {"member list", [&](auto done) { manager()->getFamilyMemberListCompeletion(done); }},
      {"add",
       [&](auto done) { manager()->addFamilyMemberWithMemberInfoDicCompeletion(memberDictionary("m2", "B"), done); }},
      {"update", [&](auto done) { manager()->updateFamilyMemberWithMemberInfoDicCompeletion(renamed, done); }},
      {"delete", [&](auto done) { manager()->deleteFamilyMemberWithMemberIDCompeletion("m1", done); }},
      {"photo address",
       [&](auto done) { manager()->uploadMemberIconWithMemberIdPhotoPathCompeletion("m1", photo, done); }},
      {"weight records",
       [&](auto done) {
         manager()->getFamilyMemberWeightRecordsWithMemberIdFromTimeToTimeCompeletion("m1", 0, kT + 10, done);
       }},
      {"delete record",
       [&](auto done) {
         manager()->deleteFamilyMemberWeightRecordsWithMemberIdDeleteGeneratedTimeCompeletion("m1", base::Date{kT},
                                                                                              done);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto outcome = std::make_shared<Outcome>();
    c.run(record(outcome));
    ASSERT_TRUE(finished(outcome));
    EXPECT_EQ(outcome->calls, 1);
    ASSERT_TRUE(outcome->error);
    // On failure the completion gets the error alone; the body of the 500 reply is not handed on
    // as a reply.
    EXPECT_TRUE(outcome->reply.is_null());
    auto members = KVFamilyMemberHandler::allFamilyMembers();
    ASSERT_EQ(ids(members), std::vector<std::string>{"m1"});
    EXPECT_EQ(members[0].nickname(), "Ann");
    EXPECT_EQ(members[0].photoUrl(), "old.jpg");
    EXPECT_EQ(KVBodyfatHandler::bodyfatsWithMemberID("m1").size(), 1u);
  }

  // The address comes, the upload of the bytes fails: the old photo stays.
  cloud.restorePrefixHandler("POST", "/users/");
  auto outcome = std::make_shared<Outcome>();
  manager()->uploadMemberIconWithMemberIdPhotoPathCompeletion("m1", photo, record(outcome));
  ASSERT_TRUE(finished(outcome));
  EXPECT_EQ(outcome->calls, 1);
  ASSERT_TRUE(outcome->error);
  // One request comes from the "photo address" case in the loop and one from here, as the log was
  // not cleared. A repeated attempt would raise the number.
  EXPECT_EQ(requestsTo(userPath("apps/Tarlin/fileAccessURIs")).size(), 2u);
  EXPECT_EQ(KVFamilyMemberHandler::familyMemberWithMemberId("m1")->photoUrl(), "old.jpg");
}

TEST_F(KVFamilyMemberManagerTest, MalformedMemberRepliesAreNeverHalfApplied) {
  struct Case {
    const char* name;
    base::json reply;
    bool error;
  };
  // A valid member stands before a broken one. The empty table expected below shows that "a" is
  // not stored when a later entry fails.
  base::json goodAndBad = {{"members", {memberDictionary("a", "A"), {{"memberId", {1, 2}}}}}};
  // A reply that carries no member list at all is no error: it is passed on as it came and nothing
  // is stored. Once "members" is there, it has to be a list of valid members.
  const Case cases[] = {
      {"no members", {{"total", 0}}, false},
      {"not an object", base::json::array({memberDictionary("a", "A")}), false},
      {"members not a list", {{"members", "a"}}, true},
      {"one bad member", goodAndBad, true},
      {"member without id", {{"members", {{{"nickname", "x"}}}}}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cloud.setPrefixHandler("GET", "/users/",
                           [&](const devcloud::Request&) { return devcloud::Reply::json(200, c.reply); });
    auto outcome = std::make_shared<Outcome>();
    manager()->getFamilyMemberListCompeletion(record(outcome));
    ASSERT_TRUE(finished(outcome));
    EXPECT_EQ(outcome->calls, 1);
    EXPECT_EQ(outcome->error.has_value(), c.error);
    if (!c.error) {
      EXPECT_EQ(outcome->reply, c.reply);
    }
    EXPECT_TRUE(KVFamilyMemberHandler::allFamilyMembers().empty());
  }

  // The status is 200, yet the empty member id makes the new member impossible to store, so the
  // add has to end in an error instead of reporting success.
  cloud.setPrefixHandler("POST", "/users/", [](const devcloud::Request&) {
    return devcloud::Reply::json(200, {{"memberId", ""}, {"nickname", "x"}});
  });
  auto added = std::make_shared<Outcome>();
  manager()->addFamilyMemberWithMemberInfoDicCompeletion({{"nickname", "x"}}, record(added));
  ASSERT_TRUE(finished(added));
  EXPECT_EQ(added->calls, 1);
  EXPECT_TRUE(added->error);
  EXPECT_TRUE(KVFamilyMemberHandler::allFamilyMembers().empty());
}

TEST_F(KVFamilyMemberManagerTest, ThePhotoIsUploadedInTwoStepsWithTheTokenOnlyOnTheApplicationHost) {
  const std::string uid = login_.appToken.userId;
  ASSERT_TRUE(KVFamilyMemberHandler::insertFamilyMemberWithMember(memberDictionary("m1", "Ann")));
  // The length is given because building the string from a plain pointer would stop at the
  // embedded zero byte. The 15 bytes are four leading ones, five for " jpeg", the zero, four for
  // "data" and the literal's own terminating zero.
  const std::string bytes = std::string("\xFF\xD8\xFF\xE0 jpeg\0data", 15);
  const std::string photo = writePhoto(bytes);

  auto outcome = std::make_shared<Outcome>();
  manager()->uploadMemberIconWithMemberIdPhotoPathCompeletion("m1", photo, record(outcome));
  ASSERT_TRUE(finished(outcome));
  ASSERT_FALSE(outcome->error) << outcome->error->toString();
  const std::string getURI = outcome->reply["getURI"].get<std::string>();
  // The address for reading goes into the member's record; the one for writing is only used for
  // the upload.
  EXPECT_EQ(KVFamilyMemberHandler::familyMemberWithMemberId("m1")->photoUrl(), getURI);
  EXPECT_EQ(family_->file(getURI), bytes);

  auto address = requestsTo(userPath("apps/Tarlin/fileAccessURIs"));
  ASSERT_EQ(address.size(), 1u);
  EXPECT_EQ(address[0].method, "POST");
  EXPECT_EQ(base::json::parse(address[0].body), (base::json{{"fileName", "memberIcon"}, {"fileType", "PICTURE"}}));
  EXPECT_NE(address[0].body.find('\n'), std::string::npos);  // pretty-printed
  // The upload path is known only from the address reply, so the PUT is picked out of the whole
  // log by its method and then compared with putURI.
  std::vector<devcloud::Request> puts;
  for (const auto& r : cloud.requests()) {
    if (r.method == "PUT") puts.push_back(r);
  }
  ASSERT_EQ(puts.size(), 1u);
  EXPECT_EQ(cloud.baseUrl() + puts[0].path, outcome->reply["putURI"].get<std::string>());
  EXPECT_EQ(puts[0].body, bytes);
  // Passes both when the header is absent and when it is empty; what matters is that no type is
  // filled in by default.
  EXPECT_EQ(puts[0].header("Content-Type").value_or(""), "");
  EXPECT_TRUE(puts[0].header("apptoken"));

  // Storage elsewhere gets the bytes without the app token.
  cloud.setPrefixHandler("POST", "/users/", [this](const devcloud::Request& request) {
    devcloud::Reply reply = cloud.defaultReply(request);
    base::json addresses = base::json::parse(reply.body);
    std::string put = addresses["putURI"];
    addresses["putURI"] = "http://localhost" + put.substr(put.find(':', 5));
    return devcloud::Reply::json(200, addresses);
  });
  // The first upload did send the token, so its PUT has to leave the log before the loop below
  // checks that none carries it.
  cloud.clearRequests();
  auto second = std::make_shared<Outcome>();
  manager()->uploadMemberIconWithMemberIdPhotoPathCompeletion("m1", photo, record(second));
  ASSERT_TRUE(finished(second));
  ASSERT_FALSE(second->error) << second->error->toString();
  // The loop that follows would also pass with no PUT at all; finding the bytes on the server
  // shows that the second upload took place.
  EXPECT_EQ(family_->file(second->reply["getURI"].get<std::string>()), bytes);
  for (const auto& r : cloud.requests()) {
    if (r.method == "PUT") {
      EXPECT_FALSE(r.header("apptoken"));
    }
  }
  (void)uid;
}

// Without putURI the bytes have nowhere to go. The getURI in the reply must not be stored then, or
// the member would point to a photo that was never uploaded.
TEST_F(KVFamilyMemberManagerTest, AnAddressReplyWithoutPutURIIsAnError) {
  ASSERT_TRUE(KVFamilyMemberHandler::insertFamilyMemberWithMember(memberDictionary("m1", "Ann")));
  cloud.setPrefixHandler("POST", "/users/", [](const devcloud::Request&) {
    return devcloud::Reply::json(200, {{"getURI", "http://x/p"}});
  });
  auto outcome = std::make_shared<Outcome>();
  manager()->uploadMemberIconWithMemberIdPhotoPathCompeletion("m1", writePhoto("x"), record(outcome));
  ASSERT_TRUE(finished(outcome));
  EXPECT_EQ(outcome->calls, 1);
  EXPECT_TRUE(outcome->error);
  EXPECT_EQ(KVFamilyMemberHandler::familyMemberWithMemberId("m1")->photoUrl(), "");
}

// Follows two readings through upload, local deletion, download and the deletion of one of them.
// The weights 70.5 and 70.25 are exact in binary, so they survive the float and the JSON text and
// can be compared directly.
TEST_F(KVFamilyMemberManagerTest, WeightRecordsGoUpAndComeBackDown) {
  const std::string uid = login_.appToken.userId;
  const std::string member = "o'brien/2";  // quote and slash: escaped as one path segment
  family_->setMember(uid, memberDictionary(member, "OB"));
  storeRecord(member, kT, 70.5f);
  storeRecord(member, kT + 60, 70.25f);
  auto local = KVBodyfatHandler::bodyfatsWithMemberID(member);
  ASSERT_EQ(local.size(), 2u);
  // This changes the copy returned by the query, not the table, and the upload is built from the
  // copies passed in.
  local[1].setSuggestionId(std::nullopt);  // a record without advice ids goes with "0"

  auto up = std::make_shared<Outcome>();
  manager()->addFamilyMemberWeightRecordsWithMemberIdBodyfatArrayDeviceIdCompeletion(member, local, "dev-7",
                                                                                     record(up));
  ASSERT_TRUE(finished(up));
  ASSERT_FALSE(up->error) << up->error->toString();
  auto posts = requestsTo(userPath("members/" + member + "/weightRecords/"));
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(posts[0].method, "POST");
  // The target is the raw form as sent. An unescaped slash would split the member id into two path
  // segments and address a different route.
  EXPECT_NE(posts[0].target.find("/members/o%27brien%2F2/weightRecords/?"), std::string::npos) << posts[0].target;
  EXPECT_EQ(posts[0].param("deviceType"), "1");
  EXPECT_EQ(posts[0].param("deviceSource"), "101");
  EXPECT_EQ(posts[0].param("deviceId"), "dev-7");
  EXPECT_EQ(posts[0].body.find('\n'), std::string::npos);
  base::json body = base::json::parse(posts[0].body);
  ASSERT_EQ(body.size(), 2u);
  EXPECT_EQ(body[0]["generatedTime"], static_cast<int64_t>(kT));
  EXPECT_EQ(body[0]["deviceId"], "dev-7");
  EXPECT_EQ(body[1]["suggestionId"], "0");
  EXPECT_EQ(body[1]["suggestionV"], "0");
  // The summary here is the reading's full JSON form as text, with its own field names, unlike the
  // shorter summary with renamed keys that bodyfatsUploadedForServer builds.
  EXPECT_EQ(base::json::parse(body[0]["summary"].get<std::string>()), local[0].toJSONDictionary());
  EXPECT_EQ(family_->weightRecords(uid, member).size(), 2u);
  // Uploading marks nothing: the caller does.
  EXPECT_FALSE(KVBodyfatHandler::bodyfatsWithMemberID(member)[0].isUploaded());

  // Down again into an empty table: both come back marked uploaded; a record the table refuses stays out.
  ASSERT_TRUE(KVBodyfatHandler::deleteBodyfatWithDate(base::Date{kT}));
  ASSERT_TRUE(KVBodyfatHandler::deleteBodyfatWithDate(base::Date{kT + 60}));
  family_->setMember(uid, memberDictionary("other", "O"));
  auto down = std::make_shared<Outcome>();
  // The end time equals the time of the later reading, which is still expected back: the range
  // includes its end.
  manager()->getFamilyMemberWeightRecordsWithMemberIdFromTimeToTimeCompeletion(member, 0, static_cast<int64_t>(kT + 60),
                                                                               record(down));
  ASSERT_TRUE(finished(down));
  ASSERT_FALSE(down->error);
  auto gets = requestsTo(userPath("members/" + member + "/weightRecords"));
  ASSERT_EQ(gets.size(), 1u);
  EXPECT_EQ(gets[0].param("fromTime"), "0");
  EXPECT_EQ(gets[0].param("toTime"), std::to_string(static_cast<int64_t>(kT + 60)));
  EXPECT_EQ(gets[0].param("deviceType"), "1");
  auto back = KVBodyfatHandler::bodyfatsWithMemberID(member);
  ASSERT_EQ(back.size(), 2u);
  // The uploaded summary says "uploaded": false, but on import the presence of the key is what
  // counts, so both readings come back marked.
  EXPECT_TRUE(back[0].isUploaded());
  EXPECT_DOUBLE_EQ(back[0].weight(), 70.5);
  EXPECT_DOUBLE_EQ(back[1].weight(), 70.25);

  // Deleting the record of 08:00:00 sends its whole seconds and removes that second only.
  auto del = std::make_shared<Outcome>();
  manager()->deleteFamilyMemberWeightRecordsWithMemberIdDeleteGeneratedTimeCompeletion(member, base::Date{kT},
                                                                                       record(del));
  ASSERT_TRUE(finished(del));
  ASSERT_FALSE(del->error);
  auto dels = requestsTo(userPath("members/" + member + "/weightRecords"));
  // The earlier download used the same path, so the DELETE is the last entry and not the only one.
  EXPECT_EQ(dels.back().method, "DELETE");
  EXPECT_EQ(dels.back().param("recordIdStr"), "1772409600");
  back = KVBodyfatHandler::bodyfatsWithMemberID(member);
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(back[0].timestamp(), static_cast<int64_t>(kT + 60));
  EXPECT_EQ(family_->weightRecords(uid, member).size(), 1u);
}

// In contrast to the member list, a bad entry here is skipped and the good ones around it are
// kept, with no error. Only a "data" member that is not a list fails the whole reply.
TEST_F(KVFamilyMemberManagerTest, DownloadedRecordsAreJudgedOneByOne) {
  struct Case {
    const char* name;
    base::json reply;
    bool error;
    size_t stored;
  };
  base::json good = {{"summary", base::json{{"weight", 60}}.dump()}, {"generatedTime", kT}, {"memberId", "m1"}};
  base::json zeroTime = good;
  zeroTime["generatedTime"] = 0;
  base::json brokenSummary = good;
  brokenSummary["summary"] = "{";
  // The broken record gets a second of its own: if it were stored by mistake, it would add a row
  // instead of hiding behind the good one.
  brokenSummary["generatedTime"] = kT + 1;
  const Case cases[] = {
      {"no data", {{"code", 1}}, false, 0},
      {"data not a list", {{"data", {{"a", 1}}}}, true, 0},
      {"good, zero time, broken summary, null", {{"data", {good, zeroTime, brokenSummary, nullptr}}}, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The good record sits at kT, the only row a case can rightly leave behind, so deleting that
    // second is enough to start the next case empty.
    ASSERT_TRUE(KVBodyfatHandler::deleteBodyfatWithDate(base::Date{kT}));
    cloud.setPrefixHandler("GET", "/users/",
                           [&](const devcloud::Request&) { return devcloud::Reply::json(200, c.reply); });
    auto outcome = std::make_shared<Outcome>();
    manager()->getFamilyMemberWeightRecordsWithMemberIdFromTimeToTimeCompeletion("m1", 0, kT + 5, record(outcome));
    ASSERT_TRUE(finished(outcome));
    EXPECT_EQ(outcome->calls, 1);
    EXPECT_EQ(outcome->error.has_value(), c.error);
    EXPECT_EQ(KVBodyfatHandler::bodyfatsWithMemberID("m1").size(), c.stored);
  }
}

// Whole seconds are written without a decimal point and fractions keep just the digits they need,
// so 1772409600.5 is not rounded to a neighbouring record's id.
TEST_F(KVFamilyMemberManagerTest, RecordIdsAndDeletionListsHaveTheirTextForms) {
  const std::pair<double, const char*> ids[] = {
      {1772409600, "1772409600"}, {1772409600.5, "1772409600.5"}, {0, "0"}, {1.25, "1.25"}};
  for (const auto& [seconds, text] : ids) EXPECT_EQ(Manager::recordIdStr(base::Date{seconds}), text);

  base::json dict = {{"keep", 1}};
  ScaleNetWorkTask::addDeleteFamilyMemberToDictMemberIDs(dict, {"a", "", "b\"c"});
  EXPECT_EQ(dict["keep"], 1);
  // The list is stored as JSON text under "jsondata" next to the existing keys. The empty id is
  // left out and the quote in b"c is escaped, so the text still parses.
  EXPECT_EQ(dict["jsondata"], R"([{"fuid":"a"},{"fuid":"b\"c"}])");
}

TEST_F(KVFamilyMemberManagerTest, TheFamilyRoutesRefuseAMissingOrStaleToken) {
  const std::string uid = login_.appToken.userId;
  // Goes past the manager straight to the network client, so that the token can be chosen freely;
  // with no value the header is left out altogether. The check inside is non-fatal because a fatal
  // one cannot be used in a function that returns a value.
  auto send = [&](std::optional<std::string> token, const std::string& path) {
    platform::net::HttpRequest request;
    request.method = "GET";
    request.url = cloud.baseUrl() + path;
    if (token) request.headers.emplace_back("apptoken", *token);
    auto outcome = std::make_shared<Outcome>();
    KVNetworkApiClient::sharedClient()->dataTaskWithRequest(std::move(request), record(outcome));
    EXPECT_TRUE(finished(outcome));
    return outcome;
  };
  // The same token and path succeed here, so the refusals that follow are due to the missing
  // token, the foreign path or the expiry alone.
  EXPECT_FALSE(send(login_.appToken.token, "/users/" + uid + "/members")->error);
  EXPECT_TRUE(send(std::nullopt, "/users/" + uid + "/members")->error);
  EXPECT_TRUE(send(login_.appToken.token, "/users/1999/members")->error);  // another account's path
  cloud.accounts().expireTokens(devcloud::TokenKind::App);
  EXPECT_TRUE(send(login_.appToken.token, "/users/" + uid + "/members")->error);
}

class SignedOutFamilyTest : public KVFamilyMemberManagerTest {
 protected:
  // Set in the constructor because gtest runs it before SetUp; later would be too late to prevent
  // the sign-in.
  SignedOutFamilyTest() { signInAtSetUp_ = false; }
};

// Without a session each call must still complete, so that no caller is left waiting, but nothing
// may be sent and the table must not change. The delete and the update both aim at the stored
// "m1", so the final check on Ann covers them.
TEST_F(SignedOutFamilyTest, EveryRequestCompletesOnceWithAnErrorAndSendsNothing) {
  ASSERT_TRUE(KVFamilyMemberHandler::insertFamilyMemberWithMember(memberDictionary("m1", "Ann")));
  const std::vector<std::function<void(Manager::Completion)>> calls = {
      [](auto done) { Manager::defaultManager()->getFamilyMemberListCompeletion(done); },
      [](auto done) { Manager::defaultManager()->deleteFamilyMemberWithMemberIDCompeletion("m1", done); },
      [](auto done) {
        Manager::defaultManager()->addFamilyMemberWithMemberInfoDicCompeletion({{"nickname", "x"}}, done);
      },
      [](auto done) {
        Manager::defaultManager()->updateFamilyMemberWithMemberInfoDicCompeletion(memberDictionary("m1", "Z"), done);
      },
      [](auto done) {
        Manager::defaultManager()->deleteFamilyMemberWeightRecordsWithMemberIdDeleteGeneratedTimeCompeletion(
            "m1", base::Date{kT}, done);
      },
  };
  for (size_t i = 0; i < calls.size(); ++i) {
    SCOPED_TRACE(i);
    auto outcome = std::make_shared<Outcome>();
    calls[i](record(outcome));
    ASSERT_TRUE(finished(outcome));
    EXPECT_EQ(outcome->calls, 1);
    EXPECT_TRUE(outcome->error);
  }
  // Checked after all the calls have completed, so a request sent by any of them would be in the
  // log.
  EXPECT_TRUE(cloud.requests().empty());
  EXPECT_EQ(KVFamilyMemberHandler::familyMemberWithMemberId("m1")->nickname(), "Ann");
}

}  // namespace
}  // namespace scalecontroltest
