#include "stats/RvStatSDK.h"

#include "stats/RvStatCoreParam.h"

std::string RvStatSDK::getDeviceID() { return RvStatCoreParam::getDeviceID(); }

std::string RvStatSDK::getSDKVersion() { return RvStatCoreParam::getSDKVersion(); }

bool RvStatSDK::checkCategory(const std::optional<std::string>& category) {
  return !category || !category->starts_with("rvstat_");
}
