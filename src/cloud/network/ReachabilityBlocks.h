#pragma once

#include <functional>

#include "base/Subscription.h"

namespace platform {
class Reachability;
}

// Installs on `monitor` a status-change handler (replacing the one it had)
// that calls `reachableBlock` for the statuses 1 (mobile network) and 2
// (Wi-Fi) and `notReachableBlock` for 0 (not reachable) and -1 (not yet
// determined); a block that is empty is skipped, other statuses call nothing.
// The handler runs where the monitor reports (the main queue).
void setReachabilityStatusReachableBlockNotReachableBlock(platform::Reachability& monitor,
                                                          std::function<void()> reachableBlock,
                                                          std::function<void()> notReachableBlock);

// The same split as one more status observer of `monitor`: the handler it
// has (the launch's) stays, and ending the subscription removes the blocks.
base::Subscription observeReachabilityStatusReachableBlockNotReachableBlock(platform::Reachability& monitor,
                                                                            std::function<void()> reachableBlock,
                                                                            std::function<void()> notReachableBlock);
