/*
 * Hands out server hosts in turn from a list with one section for WiFi and one for other networks,
 * falling back on a process-wide default when the list gives none. A reset loads the stored list
 * if none is in memory, then requests a fresh one on the task queue; a usable reply is stored and
 * installed on the main queue. The list and its positions share one mutex, and posted work holds
 * them weakly, so the object may go while a request runs.
 */
#include "push/DLSmartHost.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>

#include "platform/Dispatch.h"
#include "push/RvPushNetState.h"
#include "push/RvPushNetWorkUtils.h"
#include "push/RvPushSDKPreferenceUtil.h"

namespace {

constexpr const char* kQueueLabel = "com.ravoni.rvpush.smarthost";
constexpr const char* kPublicIp = "0.0.0.0";

std::mutex defaultHostMutex;  // guards defaultHostValue()
std::string& defaultHostValue() {
  static std::string host = "push.rvpush.ravoni.com";
  return host;
}

bool isNonEmptyMap(const base::json& value) { return value.is_object() && !value.empty(); }

}  // namespace

struct DLSmartHost::State {
  std::mutex mutex;     // guards everything below
  base::json dicHosts;  // null until a list is loaded or installed
  int32_t nXmppWIFI = 0;
  int32_t nXmppWWAN = 0;

  // Positions index into the list being replaced, so both start over with the new one, under the
  // same lock.
  void install(base::json hosts) {
    std::lock_guard lock(mutex);
    dicHosts = std::move(hosts);
    nXmppWIFI = 0;
    nXmppWWAN = 0;
  }
};

DLSmartHost::DLSmartHost() : state_(std::make_shared<State>()) {}
DLSmartHost::~DLSmartHost() = default;

void DLSmartHost::setDefaultHost(std::string host) {
  std::lock_guard lock(defaultHostMutex);
  defaultHostValue() = std::move(host);
}

std::string DLSmartHost::defaultHost() {
  std::lock_guard lock(defaultHostMutex);
  return defaultHostValue();
}

std::shared_ptr<DLXmppHostInfo> DLSmartHost::nextHostInfo() {
  auto info = std::make_shared<DLXmppHostInfo>();
  info->setMHost(nextURL());
  info->setMPublicIp(kPublicIp);
  return info;
}

// Expects hosts shaped as an object holding "wifi" and "wap" objects, each with an "app" array of
// strings; any other shape gives none. The caller holds the state's mutex, since position is
// advanced here.
std::optional<std::string> DLSmartHost::hostFromList(const base::json& hosts, bool wifi, int32_t& position) {
  if (!isNonEmptyMap(hosts)) return std::nullopt;
  auto section = hosts.find(wifi ? "wifi" : "wap");
  if (section == hosts.end() || !isNonEmptyMap(*section)) return std::nullopt;
  auto app = section->find("app");
  if (app == section->end() || !app->is_array() || app->empty()) return std::nullopt;
  // Wraps round: with three entries the calls use 0, 1, 2, and then position 3 goes back to 0.
  if (position < 0 || static_cast<size_t>(position) >= app->size()) position = 0;
  const base::json& entry = (*app)[static_cast<size_t>(position)];
  // Advanced before the entry is checked, so an empty or non-string entry costs one call, and the
  // next call moves past it.
  ++position;
  if (!entry.is_string() || entry.get_ref<const std::string&>().empty()) return std::nullopt;
  return entry.get<std::string>();
}

std::string DLSmartHost::nextURL() {
  // Any status but WiFi, including no connection, uses the "wap" section and its own position.
  bool wifi = RvPushNetState::sharedSingleton().getNetworkStatus() == RvPushNetState::kReachableViaWiFi;
  std::optional<std::string> chosen;
  {
    std::lock_guard lock(state_->mutex);
    chosen = hostFromList(state_->dicHosts, wifi, wifi ? state_->nXmppWIFI : state_->nXmppWWAN);
  }
  return chosen ? *chosen : defaultHost();
}

void DLSmartHost::resetHostInfo() { update(); }

void DLSmartHost::update() {
  {
    std::lock_guard lock(state_->mutex);
    // The stored list serves nextURL while the request is still running; a list already in memory
    // is not replaced by it.
    if (!isNonEmptyMap(state_->dicHosts)) {
      auto stored = RvPushSDKPreferenceUtil::getDictionaryWithKey(kRvPushHostCacheListKey);
      state_->dicHosts = stored ? *stored : base::json();
    }
  }
  std::weak_ptr<State> weak = state_;
  getTaskQueue()->async([weak] {
    // With the object gone there is nobody to use the answer, so the request is not made.
    if (weak.expired()) return;
    base::json input{{"ver", "3.0"}};
    base::json output = base::json::object();
    RvPushResultCode result = RvPushNetworkXMPPUtils::sharedNetworkSingleton()->doPerformRequestDictInputDictOutput(
        "getFallback:", input, output);
    // Anything but a successful, non-empty list leaves list, positions and
    // stored copy as they were; the next reset tries again.
    if (result != kRvPushResultSuccess || !isNonEmptyMap(output)) return;
    platform::mainQueue().async([weak, hosts = std::move(output)]() mutable {
      auto state = weak.lock();
      if (!state) return;
      // Stored first, because install takes the list by move and leaves nothing reliable behind.
      RvPushSDKPreferenceUtil::setKeyDictionaryValue(kRvPushHostCacheListKey, hosts);
      state->install(std::move(hosts));
    });
  });
}

// Created on first use; the lock keeps two threads from each making a queue.
std::shared_ptr<platform::DispatchQueue> DLSmartHost::getTaskQueue() {
  std::lock_guard lock(queueMutex_);
  if (!objTaskQueue_) objTaskQueue_ = platform::DispatchQueue::create(kQueueLabel);
  return objTaskQueue_;
}
