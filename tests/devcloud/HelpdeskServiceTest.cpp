/*
 * Posts support tickets over TLS in two JSON shapes, each to its own path with its own account,
 * and checks the reply, the recorded bodies and the number filed. SetUp starts TLS, installs the
 * service and sets both accounts; the tests then take the matching Authorization values from the
 * service and send them through post. Recording and filing are separate: a refused body is still
 * recorded for its path but doesn't raise the filed count.
 */
#include "devcloud/HelpdeskService.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "CloudFixture.h"

namespace tarlin::test {
namespace {

using namespace devcloud;

// Over HTTPS, as the feedback page reaches it.
class HelpdeskServiceTest : public CloudTest {
 protected:
  void SetUp() override {
    CloudTest::SetUp();
    // A fatal failure leaves SetUp at once and GoogleTest then skips the test body, so no test
    // goes on to use the null service pointer.
    ASSERT_TRUE(cloud.startTls().ok());
    service = HelpdeskService::install(cloud);
    service->setKf5Account(HelpdeskService::Account{"desk@kf5.example", "0123456789abcdef0123456789abcd"});
    service->setZendeskAccount(HelpdeskService::Account{"desk@zendesk.example", "s3cretPw9"});
  }
  HttpAnswer post(const char* path, const std::string& authorization, const std::string& body) {
    HttpCall call{"POST", cloud.tlsBaseUrl() + path, {"Content-Type: application/json"}, body};
    // An empty authorization sends no header at all, which is how the table below asks for a
    // request without credentials.
    if (!authorization.empty()) call.headers.push_back("Authorization: " + authorization);
    // The client checks the server against the cloud's own CA certificate, so startTls has to come
    // before any post.
    call.caPem = cloud.caCertificatePem();
    return send(call);
  }

  std::shared_ptr<HelpdeskService> service;
};

TEST_F(HelpdeskServiceTest, FilesATicketOfEachShapeWithItsAccountsBasicAuthentication) {
  EXPECT_EQ(service->kf5Authorization(),
            "Basic ZGVza0BrZjUuZXhhbXBsZS90b2tlbjowMTIzNDU2Nzg5YWJjZGVmMDEyMzQ1Njc4OWFiY2Q=")
      << "user \"<e-mail>/token\", the token as password";
  const std::string kf5 = R"({"request":{"title":"Sync","comment":{"content":"It fails"}}})";
  HttpAnswer request = post(HelpdeskService::kKf5Path, service->kf5Authorization(), kf5);
  EXPECT_EQ(request.status, 201) << request.error;
  EXPECT_EQ(request.json()["request"]["title"], "Sync");

  const std::string zendesk = R"({"ticket":{"subject":"Sync","comment":"It fails"}})";
  HttpAnswer ticket = post(HelpdeskService::kZendeskPath, service->zendeskAuthorization(), zendesk);
  EXPECT_EQ(ticket.status, 201) << ticket.error;
  // This is the first ticket on its path but has id 2, because the kf5 request filed just before
  // counts in the same sequence.
  EXPECT_EQ(ticket.json()["ticket"]["id"], 2);
  // bodies looks at one path, while filedCount takes both together: one body here, two filed.
  EXPECT_EQ(service->bodies(HelpdeskService::kZendeskPath), std::vector<std::string>{zendesk});
  EXPECT_EQ(service->filedCount(), 2u);
}

TEST_F(HelpdeskServiceTest, RefusesOtherCredentialsAndOtherShapesButRecordsThem) {
  const std::string kf5 = R"({"request":{"title":"Sync","comment":{"content":"It fails"}}})";
  struct Case {
    const char* path;
    std::string authorization;
    std::string body;
    long status;
  };
  // The first three rows fail on credentials, including each account's used on the other's path.
  // The last two authenticate and fail on the body: kf5 wants comment as an object holding
  // content, so the plain string that suits the other path gets 422.
  const Case cases[] = {
      {HelpdeskService::kKf5Path, "", kf5, 401},
      {HelpdeskService::kKf5Path, service->zendeskAuthorization(), kf5, 401},
      {HelpdeskService::kZendeskPath, service->kf5Authorization(), R"({"ticket":{"subject":"a","comment":"b"}})", 401},
      {HelpdeskService::kKf5Path, service->kf5Authorization(), R"({"request":{"title":"a","comment":"b"}})", 422},
      {HelpdeskService::kZendeskPath, service->zendeskAuthorization(), "not json", 422},
  };
  for (const Case& c : cases) EXPECT_EQ(post(c.path, c.authorization, c.body).status, c.status) << c.body;
  // Rows one, two and four went to the kf5 path, so their bodies are kept despite 401, 401 and
  // 422.
  EXPECT_EQ(service->bodies(HelpdeskService::kKf5Path).size(), 3u);
  EXPECT_EQ(service->filedCount(), 0u);

  service->setZendeskAccount(std::nullopt);
  EXPECT_EQ(service->zendeskAuthorization(), "");
  EXPECT_EQ(post(HelpdeskService::kZendeskPath, "Basic Og==", R"({"ticket":{"subject":"a","comment":"b"}})").status,
            401)
      << "no account: nothing matches, an empty pair neither";
}

TEST_F(HelpdeskServiceTest, AnswersWhatTheTestSetsUntilRestored) {
  // The set answer wins even over a request that is valid in credentials and shape, and would
  // otherwise get 201.
  service->answerRaw(HelpdeskService::kKf5Path, 200, "<html>maintenance</html>", "text/html");
  const std::string kf5 = R"({"request":{"title":"Sync","comment":{"content":"It fails"}}})";
  HttpAnswer raw = post(HelpdeskService::kKf5Path, service->kf5Authorization(), kf5);
  EXPECT_EQ(raw.status, 200);
  EXPECT_EQ(raw.body, "<html>maintenance</html>");
  service->restoreReplies();
  EXPECT_EQ(post(HelpdeskService::kKf5Path, service->kf5Authorization(), kf5).status, 201);
}

}  // namespace
}  // namespace tarlin::test
