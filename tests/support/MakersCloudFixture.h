#pragma once

#include <memory>
#include <string>
#include <vector>

#include "support/IdServiceFixture.h"
#include "devcloud/UserSettingsService.h"

namespace tarlin::test {

// The ID service fixture with the makers' cloud at the loopback server too:
// every host of the custom environment points at it, a fresh shared client,
// fresh profile, database handles and goal history, English strings, and the
// user settings endpoint's built-in behaviour.
class MakersCloudTest : public IdServiceTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Signs in at the ID service (tokens installed and saved) and makes the
  // account's user id the current user, as sign-in does.
  devcloud::IdLogin signIn(const std::string& thirdId = "user-1");
  // The application host's base URL ("http://127.0.0.1:<port>/").
  std::string appHost() const;
  // The headers of `request` whose names are in `names`, in the order sent.
  static std::vector<std::pair<std::string, std::string>> headersNamed(const devcloud::Request& request,
                                                                       const std::vector<std::string>& names);
  static std::vector<std::string> headerNames(const std::vector<std::pair<std::string, std::string>>& headers);

  std::shared_ptr<devcloud::UserSettingsService> settings;
};

// The headers the request layers add, under the names they are sent with.
inline const std::vector<std::string> kLayerHeaderNames = {"appname", "callid",       "country",     "timezone",
                                                           "lang",    "channel",      "appplatform", "cv",
                                                           "v",       "Content-Type", "apptoken"};

}  // namespace tarlin::test
