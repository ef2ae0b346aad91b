/*
 * Answers with the hosts set at run time and fills each empty one from the build's settings, or
 * leaves it empty when there is none.
 */
#include "social/ApiHosts.h"

#include "base/SharedInstance.h"
#include "platform/BundleInfo.h"

namespace social {

namespace {

ApiHosts& setHosts() {
  static auto* hosts = base::withResetHook(new ApiHosts, [] { setHosts() = ApiHosts{}; });
  return *hosts;
}

}  // namespace

ApiHosts apiHosts() {
  // A copy, so fallback values are not stored as set hosts.
  ApiHosts hosts = setHosts();
  if (hosts.qq.empty()) hosts.qq = platform::BundleInfo::stringForKey(ApiHosts::kQQSetting).value_or("");
  if (hosts.weibo.empty()) hosts.weibo = platform::BundleInfo::stringForKey(ApiHosts::kWeiboSetting).value_or("");
  return hosts;
}

void setApiHosts(ApiHosts hosts) { setHosts() = std::move(hosts); }

}  // namespace social
