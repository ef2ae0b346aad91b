/*
 * Exercises the loading of captcha pictures against a loopback passport service, and checks both
 * the requests sent and what the completion receives. Each load writes into a shared record
 * through a completion made by one helper, and the test reads that record once the queues are
 * idle. A load goes either by account, which builds the address, or by a given address, which must
 * be a path on the account host.
 */
#include "screens/partner/ZRRVDownLoader.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/Dispatch.h"
#include "platform/Sync.h"
#include "support/TestSupport.h"
#include "support/partner/PartnerCloud.h"

namespace {

using devcloud::PassportService;

struct Loaded {
  int calls = 0;
  // Starts as true, so a completion that never ran fails the check for a background thread.
  bool onMain = true;
  size_t bytes = 0;
  std::optional<long> error;
};

// The closure shares ownership of the record, so a completion that arrives late still writes to
// live memory. Missing data counts as 0 bytes.
ZRRVDownLoader::Completion recordInto(const std::shared_ptr<Loaded>& loaded) {
  return [loaded](const std::optional<base::Bytes>& data, const std::optional<social::PartnerError>& error) {
    ++loaded->calls;
    loaded->onMain = platform::isMainThread();
    loaded->bytes = data ? data->size() : 0;
    if (error) loaded->error = error->code();
  };
}

class ZRRVDownLoaderTest : public tarlin::test::TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    partner = std::make_unique<tarlin::test::PartnerCloud>();
  }
  void TearDown() override {
    // Taken down in the reverse order of SetUp, so the cloud is gone before the temporary home is.
    partner.reset();
    TempHome::TearDown();
  }
  std::unique_ptr<tarlin::test::PartnerCloud> partner;
};

TEST_F(ZRRVDownLoaderTest, LoadsCaptchasByAccountOffTheMainThread) {
  auto login = std::make_shared<Loaded>();
  ZRRVDownLoader::loadLoginCodeImageWithURLStringAccountCompleteHandle(std::nullopt, "+86 138&x=1", recordInto(login));
  platform::runUntilIdle();  // one after the other: the record's order
  auto registration = std::make_shared<Loaded>();
  ZRRVDownLoader::loadRegisterCodeImageWithAccountCompleteHandle("13800138000", recordInto(registration));
  platform::runUntilIdle();
  for (const auto& loaded : {login, registration}) {
    EXPECT_EQ(loaded->calls, 1);
    EXPECT_FALSE(loaded->onMain) << "on the session's loading queue";
    EXPECT_GT(loaded->bytes, 100u);
    EXPECT_FALSE(loaded->error);
  }
  auto sent = partner->requestsTo(PassportService::kCaptchaPath);
  ASSERT_EQ(sent.size(), 2u);
  // An unencoded "&" would end the phone value and turn "x=1" into a parameter of its own; the
  // next line shows the original text arriving whole.
  EXPECT_EQ(sent[0].target, "/pass/getCode?icodeType=login&phone=%2B86%20138%26x%3D1") << "the phone is encoded";
  EXPECT_EQ(sent[0].param("phone"), "+86 138&x=1");
  EXPECT_EQ(sent[1].target, "/pass/getCode?icodeType=register&phone=13800138000");
}

TEST_F(ZRRVDownLoaderTest, ACaptchaAddressIsAPathOnTheAccountHost) {
  auto loaded = std::make_shared<Loaded>();
  // With an address given, the account is left out: the target below carries no phone.
  ZRRVDownLoader::loadLoginCodeImageWithURLStringAccountCompleteHandle("/pass/getCode?icodeType=login", "ignored",
                                                                       recordInto(loaded));
  platform::runUntilIdle();
  EXPECT_GT(loaded->bytes, 100u);
  EXPECT_EQ(partner->requestsTo(PassportService::kCaptchaPath).at(0).target, "/pass/getCode?icodeType=login");

  // None of these is a plain path: "//" and "https:" name a host of their own, and "@" makes
  // whatever stands before it user information. There is no wait before the checks, so the
  // completion must run before the call returns, with neither data nor error.
  for (const char* address : {"@evil.example/p.png", "//evil.example/p.png", "https://evil.example/p.png"}) {
    auto refused = std::make_shared<Loaded>();
    ZRRVDownLoader::loadLoginCodeImageWithURLStringAccountCompleteHandle(address, "a", recordInto(refused));
    EXPECT_EQ(refused->calls, 1) << address;
    EXPECT_EQ(refused->bytes, 0u) << address;
    EXPECT_FALSE(refused->error) << address;
  }
  // Still the one request from above; the refused addresses sent nothing.
  EXPECT_EQ(partner->cloud().requests().size(), 1u);
}

TEST_F(ZRRVDownLoaderTest, OnlyTheLoadByAccountTellsATransportError) {
  // With the cloud stopped both loads fail alike, but the one by address reports only missing
  // data, while the one by account passes the error on.
  partner->cloud().stop();
  auto byAddress = std::make_shared<Loaded>();
  ZRRVDownLoader::loadLoginCodeImageWithURLStringAccountCompleteHandle("/pass/getCode", "a", recordInto(byAddress));
  auto byAccount = std::make_shared<Loaded>();
  ZRRVDownLoader::loadLoginCodeImageWithURLStringAccountCompleteHandle(std::nullopt, "a", recordInto(byAccount));
  platform::runUntilIdle();
  EXPECT_EQ(byAddress->calls, 1);
  EXPECT_FALSE(byAddress->error);
  EXPECT_EQ(byAccount->calls, 1);
  EXPECT_EQ(byAccount->error, -1004);
}

}  // namespace
