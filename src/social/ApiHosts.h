#pragma once

#include <string>

namespace social {

// Where the platforms' web APIs live, each "scheme://host[:port]" without a
// final "/": the QQ open API (the profile at "/user/get_user_info") and the
// Weibo API (the profile at "/2/users/show.json"). Settings of the build:
// the information dictionary's "ZRQQApiHost" and "ZRWeiboApiHost", absent in
// the repository; setApiHosts replaces them (the development start-up points
// both at the loopback cloud). Forgotten between tests. Main thread.
struct ApiHosts {
  static constexpr const char* kQQSetting = "ZRQQApiHost";
  static constexpr const char* kWeiboSetting = "ZRWeiboApiHost";

  std::string qq;
  std::string weibo;
};

// The hosts set, or where one is empty, the build's setting.
ApiHosts apiHosts();
void setApiHosts(ApiHosts hosts);

}  // namespace social
