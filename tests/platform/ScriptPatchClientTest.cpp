/*
 * Runs the patch client against a simulated cloud and checks which signed script packages it
 * accepts, stores and runs. A test publishes a package, starts a client with the signer's public
 * key and syncs; starting another client then shows what was kept. The client that fetches a
 * package does not run it: the next one to start takes it from the store. Clients thus share state
 * through the file at storePath, and a failed sync must leave the accepted package in force.
 */
#include "platform/patch/ScriptPatchClient.h"

#include <nlohmann/json.hpp>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "devcloud/DevCloud.h"
#include "devcloud/PatchService.h"
#include "platform/Dispatch.h"
#include "platform/Files.h"
#include "platform/net/CurlHttpTransport.h"
#include "support/TestSupport.h"

namespace {

using platform::patch::Package;
using platform::patch::ScriptPatchClient;

constexpr const char* kAppKey = "0123456789abcdef";
constexpr const char* kVersion = "3.2.1";

// Key pairs take a while to make under the sanitizers: one of each for the suite.
const devcloud::PatchSigner& signer() {
  // Made on first use and never deleted, so it lasts for all tests in the process.
  static const auto* made = new devcloud::PatchSigner(2048);
  return *made;
}
const devcloud::PatchSigner& stranger() {
  // Started clients are given the other signer's key by default, so a package from this one is
  // properly signed but by the wrong key.
  static const auto* made = new devcloud::PatchSigner(2048);
  return *made;
}

class ScriptPatchClientTest : public tarlin::test::TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    service_ = devcloud::PatchService::install(cloud_);
    service_->setAppKey(kAppKey);
    ASSERT_TRUE(cloud_.start().ok());
  }
  void TearDown() override {
    // Pending callbacks run while the cloud is still up; the base class is torn down last, the
    // reverse of SetUp.
    platform::runUntilIdle();
    cloud_.stop();
    TempHome::TearDown();
  }

  // Each call makes a new client, which plays the part of a new start of the application.
  std::shared_ptr<ScriptPatchClient> started(const std::string& pem = signer().publicKeyPem()) {
    auto client = ScriptPatchClient::create(transport_, cloud_.baseUrl());
    EXPECT_TRUE(client->startWithAppKey(kAppKey, pem).ok());
    return client;
  }

  std::optional<base::Error> sync(ScriptPatchClient& client) {
    std::optional<base::Error> result;
    // An empty result means success, so a separate flag tells it from a callback that never came.
    // The callback writes to locals, so it has to arrive before this method returns.
    bool answered = false;
    client.sync(kVersion, [&](const std::optional<base::Error>& error) {
      answered = true;
      result = error;
    });
    platform::runUntilIdle();
    EXPECT_TRUE(answered);
    return result;
  }

  void acceptFirst() {
    service_->publish(kVersion, "p1", signer().package("p1", {{"main.js", "a = 1"}}));
    auto client = started();
    ASSERT_EQ(sync(*client), std::nullopt);
    ASSERT_TRUE(client->acceptedPackage());
  }

  devcloud::DevCloud cloud_;
  std::shared_ptr<devcloud::PatchService> service_;
  std::shared_ptr<platform::net::CurlHttpTransport> transport_ =
      std::make_shared<platform::net::CurlHttpTransport>(platform::net::CurlHttpTransport::Settings{});
};

TEST_F(ScriptPatchClientTest, AcceptsASignedPackageAndRunsItAtTheNextStart) {
  service_->publish(kVersion, "p1", signer().package("p1", {{"main.js", "a = 1"}, {"extra.js", "b = 2"}}));
  auto client = started();
  EXPECT_FALSE(client->startedPackage());
  EXPECT_EQ(sync(*client), std::nullopt);
  ASSERT_TRUE(client->acceptedPackage());
  EXPECT_EQ(client->acceptedPackage()->scripts,
            (std::vector<platform::patch::Script>{{"main.js", "a = 1"}, {"extra.js", "b = 2"}}));
  EXPECT_FALSE(client->startedPackage()) << "runs from the next start on";
  auto latest = cloud_.lastRequest(ScriptPatchClient::kLatestPath);
  ASSERT_TRUE(latest);
  EXPECT_EQ(latest->param("appkey"), kAppKey);
  EXPECT_EQ(latest->param("version"), kVersion);

  auto next = started();
  ASSERT_TRUE(next->startedPackage());
  EXPECT_EQ(next->startedPackage()->id, "p1");
  // Drops the record of the first client's download, which would otherwise be found by the check
  // below.
  cloud_.clearRequests();
  EXPECT_EQ(sync(*next), std::nullopt);
  EXPECT_FALSE(cloud_.lastRequest("/patch/packages/p1")) << "the package in force is not fetched again";
}

TEST_F(ScriptPatchClientTest, AFailedPackageIsDiscardedAndTheEarlierOneStaysInForce) {
  struct Case {
    const char* name;
    std::function<void(devcloud::DevCloud&, devcloud::PatchService&)> arrange;
    long code;
  };
  const Case cases[] = {
      {"tampered",
       [](devcloud::DevCloud&, devcloud::PatchService& s) {
         auto doc = nlohmann::json::parse(signer().package("p2", {{"main.js", "a = 2"}}));
         // Edits the content after signing, so the signature still belongs to the old text.
         doc["scripts"][0]["content"] = "a = 666";
         s.publish(kVersion, "p2", doc.dump());
       },
       platform::patch::kErrorBadSignature},
      {"wrong key",
       [](devcloud::DevCloud&, devcloud::PatchService& s) {
         s.publish(kVersion, "p2", stranger().package("p2", {{"main.js", "a = 2"}}));
       },
       platform::patch::kErrorBadSignature},
      {"failed download",
       [](devcloud::DevCloud& c, devcloud::PatchService& s) {
         s.publish(kVersion, "p2", signer().package("p2", {{"main.js", "a = 2"}}));
         c.setPrefixHandler("GET", "/patch/packages/", [](const devcloud::Request&) {
           return devcloud::Reply::json(500, {{"error", "down"}});
         });
       },
       platform::patch::kErrorDownload},
      {"truncated",
       [](devcloud::DevCloud&, devcloud::PatchService& s) {
         std::string bytes = signer().package("p2", {{"main.js", "a = 2"}});
         // Half of the bytes no longer parse, so the failure is a malformed package and not a bad
         // signature.
         s.publish(kVersion, "p2", bytes.substr(0, bytes.size() / 2));
       },
       platform::patch::kErrorMalformedPackage},
      {"oversized",
       [](devcloud::DevCloud&, devcloud::PatchService& s) {
         // The script alone is as long as the limit, so the package around it exceeds it. This is
         // reported as a failed download.
         s.publish(kVersion, "p2",
                   signer().package("p2", {{"main.js", std::string(platform::patch::kMaxPackageBytes, 'x')}}));
       },
       platform::patch::kErrorDownload},
      {"unreadable answer",
       [](devcloud::DevCloud& c, devcloud::PatchService&) {
         c.setHandler("GET", ScriptPatchClient::kLatestPath, [](const devcloud::Request&) {
           return devcloud::Reply{200, {}, "<html/>", "text/html"};
         });
       },
       platform::patch::kErrorMalformedPackage},
      {"refused application key",
       [](devcloud::DevCloud&, devcloud::PatchService& s) { s.setAppKey("fedcba9876543210"); },
       platform::patch::kErrorDownload},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Earlier cases replace handlers or the service's key; both are put back first, or p1 could
    // not be accepted again.
    cloud_.restoreAllHandlers();
    service_->setAppKey(kAppKey);
    acceptFirst();
    c.arrange(cloud_, *service_);
    // This client starts with p1 in force and then meets the failure. It must still hold p1, and
    // the client started after it shows that the store was left alone too.
    auto client = started();
    auto error = sync(*client);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, c.code) << error->message;
    ASSERT_TRUE(client->acceptedPackage());
    EXPECT_EQ(client->acceptedPackage()->id, "p1");
    auto next = started();
    ASSERT_TRUE(next->startedPackage());
    EXPECT_EQ(next->startedPackage()->id, "p1");
  }
}

TEST_F(ScriptPatchClientTest, RefusesWeakOrUnreadableKeys) {
  // The key is well formed but too short; the 2048 bit keys of the other tests are accepted.
  devcloud::PatchSigner weak(1024);
  struct Case {
    std::string pem;
    long code;
  };
  const Case cases[] = {
      {weak.publicKeyPem(), platform::patch::kErrorWeakKey},
      {"-----BEGIN PUBLIC KEY-----\nAAAA\n-----END PUBLIC KEY-----\n", platform::patch::kErrorUnreadableKey},
      {"", platform::patch::kErrorUnreadableKey},
  };
  for (const auto& c : cases) {
    auto client = ScriptPatchClient::create(transport_, cloud_.baseUrl());
    auto status = client->startWithAppKey(kAppKey, c.pem);
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error().code, c.code) << status.error().message;
    std::optional<base::Error> error;
    // The queue is not drained here: a client that failed to start answers within the call itself,
    // and no request reaches the cloud.
    client->sync(kVersion, [&](const std::optional<base::Error>& e) { error = e; });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, platform::patch::kErrorNotStarted);
  }
  EXPECT_TRUE(cloud_.requests().empty());
}

TEST_F(ScriptPatchClientTest, AStoredPackageChangedOnDiskIsNotRunAndNoPatchChangesNothing) {
  acceptFirst();
  auto stored = platform::Files::readFile(ScriptPatchClient::storePath());
  ASSERT_TRUE(stored.ok());
  std::string changed = *stored;
  // The new text has the same length and keeps the file well formed, so the change shows only
  // against the signature. The client still starts without an error, just with no package.
  changed.replace(changed.find("a = 1"), 5, "a = 9");
  ASSERT_TRUE(platform::Files::writeFileAtomically(ScriptPatchClient::storePath(), changed).ok());
  EXPECT_FALSE(started()->startedPackage());

  // With nothing published the sync succeeds, and no package is accepted.
  service_->withdraw(kVersion);
  auto client = started();
  EXPECT_EQ(sync(*client), std::nullopt);
  EXPECT_FALSE(client->acceptedPackage());
}

TEST(PatchPackageTest, ParsesOnlyWellFormedPackages) {
  const std::string good = signer().package("p", {{"n", "c"}});
  auto parsed = Package::parse(good);
  ASSERT_TRUE(parsed.ok());
  // Each part is written as its length, a colon and its text, in the order id, name, content. The
  // lengths keep the borders clear: "ab" then "c" gives 2:ab1:c, while "a" then "bc" gives
  // 1:a2:bc.
  EXPECT_EQ(parsed->signedMessage(), "1:p1:n1:c");
  // The last four inputs each break one rule: an empty id, no scripts, a name that is a number,
  // and a signature that is not base64.
  for (const char* bad :
       {"", "[]", "{\"id\":\"p\"}",
        "{\"id\":\"\",\"scripts\":[{\"name\":\"n\",\"content\":\"c\"}],\"signature\":\"AA==\"}",
        "{\"id\":\"p\",\"scripts\":[],\"signature\":\"AA==\"}",
        "{\"id\":\"p\",\"scripts\":[{\"name\":1,\"content\":\"c\"}],\"signature\":\"AA==\"}",
        "{\"id\":\"p\",\"scripts\":[{\"name\":\"n\",\"content\":\"c\"}],\"signature\":\"not base64\"}"}) {
    auto refused = Package::parse(bad);
    ASSERT_FALSE(refused.ok()) << bad;
    EXPECT_EQ(refused.error().code, platform::patch::kErrorMalformedPackage) << bad;
  }
}

}  // namespace
