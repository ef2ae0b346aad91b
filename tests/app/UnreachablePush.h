#pragma once

#include "push/RvPushNetWorkBaseUtils.h"

// A push service on a loopback port nothing listens on: the launch
// registration of a bare start-up fails at once and never leaves the machine.
inline RvPushServiceConfig unreachablePushService() {
  RvPushServiceConfig config;
  config.productionRoot = config.sandboxRoot = "https://127.0.0.1:1";
  config.resolverAddress = "https://127.0.0.1:1/gslb/gslb/getbucket.asp";
  return config;
}
