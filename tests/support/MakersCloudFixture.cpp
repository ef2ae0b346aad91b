/*
 * Extends the ID service fixture to the application's own network layer. Set-up needs the base
 * fixture's running cloud, because the application hosts are built from its address; teardown
 * drains queued work and removes the observer before the base fixture drops the shared instances.
 */
#include "support/MakersCloudFixture.h"

#include <strings.h>

#include <algorithm>

#include "base/NotificationCenter.h"
#include "cloud/network/KVNetworkCommon.h"
#include "foundation/KVUserInfo.h"
#include "platform/Dispatch.h"
#include "platform/Preferences.h"

namespace tarlin::test {

void MakersCloudTest::SetUp() {
  IdServiceTest::SetUp();
  settings = devcloud::UserSettingsService::install(cloud);
  std::string host = appHost();
  // The four custom hosts share one base URL, so requests can be told apart by path but not by
  // host.
  ASSERT_TRUE(KVNetworkCommon::setCustomUrls({host, host, host, host}));
  KVNetworkCommon::setEnv(KVApiEnvironmentCustom);
}

void MakersCloudTest::TearDown() {
  platform::runUntilIdle();
  base::NotificationCenter::defaultCenter().removeObserver(this);
  IdServiceTest::TearDown();
}

devcloud::IdLogin MakersCloudTest::signIn(const std::string& thirdId) {
  devcloud::IdLogin login = signInDirectly(thirdId);
  // The user id goes both to the stored preferences and to the live user object, so the two agree.
  platform::Preferences::standard().setObjectForKey(login.appToken.userId, "TARLIN_USERINFO_SAVE_STR");
  KVUserInfo::defaultUserInfo()->updateUserId(login.appToken.userId);
  return login;
}

std::string MakersCloudTest::appHost() const { return cloud.baseUrl() + "/"; }

std::vector<std::pair<std::string, std::string>> MakersCloudTest::headersNamed(const devcloud::Request& request,
                                                                               const std::vector<std::string>& names) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto& header : request.headers) {
    const std::string& name = header.first;
    // HTTP header names ignore case, so the match does too; the result keeps the spelling that was
    // sent.
    bool wanted = std::any_of(names.begin(), names.end(),
                              [&](const std::string& n) { return ::strcasecmp(n.c_str(), name.c_str()) == 0; });
    if (wanted) out.emplace_back(name, header.second);
  }
  return out;
}

std::vector<std::string> MakersCloudTest::headerNames(const std::vector<std::pair<std::string, std::string>>& headers) {
  std::vector<std::string> names;
  for (const auto& header : headers) names.push_back(header.first);
  return names;
}

}  // namespace tarlin::test
