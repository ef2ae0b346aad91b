/*
 * Forwards the public calls of the statistics client to the shared controller. The recording calls
 * all pass through record, which adds the point with the upload flag set, so the policy in force
 * decides at once whether the pool is sent. The device, version and category queries do not touch
 * the controller, whereas the first call that does creates and initialises it, with its observers
 * and first session.
 */
#include "stats/RvStatSDK.h"

#include <nlohmann/json.hpp>

#include "base/Format.h"
#include "stats/RvStatCoreParam.h"
#include "stats/RvStatSDKController.h"

namespace {

std::shared_ptr<RvStatSDKController> controller() { return RvStatSDKController::shareRvStatSDKSingletion(); }

void record(const std::string& key, RvAPointValue value, const std::optional<std::string>& category, int32_t type,
            const std::optional<base::json>& param = std::nullopt) {
  // The 1 is the upload flag: the controller runs checkAndCommit after adding the point, so under
  // a real-time policy a recording can start an upload.
  controller()->setPointWithKeyValueCategoryTypeUploadParam(key, std::move(value), category, type, 1, param);
}

}  // namespace

std::string RvStatSDK::getDeviceID() { return RvStatCoreParam::getDeviceID(); }

std::string RvStatSDK::getSDKVersion() { return RvStatCoreParam::getSDKVersion(); }

bool RvStatSDK::checkCategory(const std::optional<std::string>& category) {
  // No category passes, and the comparison minds case: "rvstat_x" is refused, "RVSTAT_x" is
  // accepted.
  return !category || !category->starts_with("rvstat_");
}

void RvStatSDK::registerRvStat(const std::optional<std::string>& channel) { controller()->setChannel(channel); }

void RvStatSDK::setUploadPolicyInterval(int32_t policy, int32_t interval) {
  std::shared_ptr<RvStatSDKController> made = controller();
  // Set before the policy, because setSendType starts the timer from the interval stored at that
  // moment. Converting to double first keeps the product from overflowing int32_t: 5 minutes
  // become 300.0 seconds, and an oversized result is clamped by setSendInterval.
  if (policy == RvStatUploadPolicyInterval) made->setSendInterval(static_cast<double>(interval) * 60.0);
  made->setSendType(policy);
}

void RvStatSDK::triggerUploadManually() {
  std::shared_ptr<RvStatSDKController> made = controller();
  if (made->getSendType() == RvStatUploadPolicyManual) made->commit();
}

void RvStatSDK::recordPage(const std::string& page) {
  // The key is the start time of the current session as whole-number text, and the page is the
  // value, which ties a page view to its session. A start of 1700000000.4 gives "1700000000".
  record(base::stringWithFormat("%.0f", controller()->getSessionValue()), page, std::nullopt, kRvAPointPageView);
}

void RvStatSDK::recordPropertyEventKeyString(const std::optional<std::string>& category, const std::string& key,
                                             const std::string& value) {
  record(key, value, category, kRvAPointTextProperty);
}

void RvStatSDK::recordPropertyEventKeyNumeric(const std::optional<std::string>& category, const std::string& key,
                                              int64_t value) {
  record(key, value, category, kRvAPointNumericProperty);
}

void RvStatSDK::recordCalculateEventKeyValue(const std::optional<std::string>& category, const std::string& key,
                                             int64_t value) {
  record(key, value, category, kRvAPointCalculatedEvent);
}

void RvStatSDK::recordCalculateEventKeyValueDictionary(const std::optional<std::string>& category,
                                                       const std::string& key, int64_t value,
                                                       const base::json& dictionary) {
  record(key, value, category, kRvAPointCalculatedEvent, dictionary);
}

void RvStatSDK::recordCountEventKey(const std::optional<std::string>& category, const std::string& key) {
  // Each call counts one occurrence, recorded as the value 1.
  record(key, int64_t{1}, category, kRvAPointCountedEvent);
}

void RvStatSDK::recordCountEventKeyDictionary(const std::optional<std::string>& category, const std::string& key,
                                              const base::json& dictionary) {
  record(key, int64_t{1}, category, kRvAPointCountedEvent, dictionary);
}

void RvStatNetwork::enableAnalyticsNetwork(std::weak_ptr<RvAAnalyticsNetworkDelegate> delegate) {
  // The delegate passed here replaces the one held before; with an empty one, URLs are recorded
  // unchanged.
  RvStatSDKController::shareRvStatSDKSingletion()->enableAnalyticsNetworkDelegate(true, std::move(delegate));
}

void RvStatNetwork::enableAnalyticsNetworkDelegate(bool enabled, std::weak_ptr<RvAAnalyticsNetworkDelegate> delegate) {
  RvStatSDKController::shareRvStatSDKSingletion()->enableAnalyticsNetworkDelegate(enabled, std::move(delegate));
}
