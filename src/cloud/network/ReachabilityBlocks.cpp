/*
 * Sorts a monitor's status reports into two callbacks, one for reachable and one for not
 * reachable. Both entry points build the same handler with split and differ only in how they
 * attach it: one sets the monitor's change block, the other adds an observer tied to the returned
 * subscription.
 */
#include "cloud/network/ReachabilityBlocks.h"

#include "platform/Reachability.h"

namespace {

std::function<void(int)> split(std::function<void()> reachableBlock, std::function<void()> notReachableBlock) {
  // No earlier status is remembered: a report of Wi-Fi followed by one of the mobile network calls
  // reachableBlock twice.
  return [reachableBlock = std::move(reachableBlock), notReachableBlock = std::move(notReachableBlock)](int status) {
    switch (status) {
      case platform::Reachability::kStatusReachableViaWWAN:
      case platform::Reachability::kStatusReachableViaWiFi:
        if (reachableBlock) reachableBlock();
        break;
      case platform::Reachability::kStatusNotReachable:
      case platform::Reachability::kStatusUnknown:
        if (notReachableBlock) notReachableBlock();
        break;
      default:
        break;
    }
  };
}

}  // namespace

void setReachabilityStatusReachableBlockNotReachableBlock(platform::Reachability& monitor,
                                                          std::function<void()> reachableBlock,
                                                          std::function<void()> notReachableBlock) {
  monitor.setReachabilityStatusChangeBlock(split(std::move(reachableBlock), std::move(notReachableBlock)));
}

base::Subscription observeReachabilityStatusReachableBlockNotReachableBlock(platform::Reachability& monitor,
                                                                            std::function<void()> reachableBlock,
                                                                            std::function<void()> notReachableBlock) {
  return monitor.addStatusObserver(split(std::move(reachableBlock), std::move(notReachableBlock)));
}
