#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "base/Json.h"

#include "push/DLXmppHostInfo.h"

namespace platform {
class DispatchQueue;
}

// Which long-connection host to try next. Keeps the host resolver's lists
// (under "wifi" and "wap", each {"app": [host names]}), walks the one for the
// current network kind round-robin and falls back to the default host
// whenever it has nothing usable. The list is stored under
// "RVPUSH_SDK_C_HOST_CACHE_LIST" and read back only by a refresh.
//
// nextURL/nextHostInfo run on the caller's queue; the refresh asks the
// resolver on "com.ravoni.rvpush.smarthost" and installs a new list on the
// main queue. One lock covers the list and both positions, so a caller sees
// either the old list with its positions or the new one with both at 0. A
// refresh still running when the object goes away is dropped.
class DLSmartHost {
 public:
  DLSmartHost();
  ~DLSmartHost();
  DLSmartHost(const DLSmartHost&) = delete;
  DLSmartHost& operator=(const DLSmartHost&) = delete;

  // The built-in long-connection host (a deployment setting). Any thread.
  static void setDefaultHost(std::string host);
  static std::string defaultHost();

  // A new record with the next host and the public address "0.0.0.0".
  std::shared_ptr<DLXmppHostInfo> nextHostInfo();
  // The next host of the current network kind's list, else the default host.
  std::string nextURL();
  // Same as update().
  void resetHostInfo();
  // Loads the stored copy when the current list is unusable, then starts a
  // refresh in the background and returns at once. Only a successful reply
  // with a non-empty list replaces anything.
  void update();
  // The refresh queue, made on first use.
  std::shared_ptr<platform::DispatchQueue> getTaskQueue();

  // The pure step of nextURL: the entry at `position` of the section's "app"
  // list ("wifi" or "wap"), the position first wrapped to 0 when past the
  // end and then advanced; none, and the position untouched, without a usable
  // list; none, but advanced, for an entry that is no non-empty text.
  static std::optional<std::string> hostFromList(const base::json& hosts, bool wifi, int32_t& position);

  struct State;

 private:
  std::shared_ptr<State> state_;
  std::mutex queueMutex_;  // guards objTaskQueue_
  std::shared_ptr<platform::DispatchQueue> objTaskQueue_;
};
