#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "devcloud/Http.h"

namespace devcloud {

class DevCloud;

// The statistics service, in memory, meant to be reached over HTTPS
// (startTls). Three form posts, every form recorded as sent:
//   POST /rvstats            the point upload ("stat_value" and the common fields)
//   POST /realtime_network   the network report ("time", "net_value", ...)
//   POST /rvcrash            a crash report
// Replies {"status":"ok"}; the network report's carries "data" with the
// entries set by setNetworkControl. A form that is empty, or whose "app_key"
// differs from the one set with setAppKey, is refused with
// {"status":"error","reason":...}. A test may refuse a path, or answer it
// with any status and body (an error page, a body that is not JSON).
// Thread-safe.
class StatService {
 public:
  static constexpr const char* kStatsPath = "/rvstats";
  static constexpr const char* kNetworkPath = "/realtime_network";
  static constexpr const char* kCrashPath = "/rvcrash";

  // What the network report's reply tells the client; unset entries are left out.
  struct NetworkControl {
    std::optional<double> banTime;      // "ban_time", seconds since 1970
    std::optional<int64_t> sampleRate;  // "sample_rate", ten-thousandths
    std::optional<int64_t> delay;       // "delay", milliseconds
  };

  // Adds the routes as built-in behaviour of `cloud`; they share the returned service.
  static std::shared_ptr<StatService> install(DevCloud& cloud);

  // --- replies
  // "" accepts any key (the default).
  void setAppKey(std::string appKey);
  void setNetworkControl(NetworkControl control);
  // From now on `path` answers {"status": status, "reason": reason}.
  void refuse(const std::string& path, std::string status, std::string reason);
  // From now on `path` answers `body` with `httpStatus` as it is.
  void answerRaw(const std::string& path, int httpStatus, std::string body, std::string contentType = "text/html");
  // Back to the built-in replies of every path.
  void restoreReplies();

  // --- what arrived, in order (refused and raw-answered forms included)
  std::vector<Fields> forms(const std::string& path) const;

 private:
  struct Override {
    int httpStatus = 200;
    std::string body;
    std::string contentType;
  };

  Reply answer(const std::string& path, const Request& request);

  mutable std::mutex mutex_;  // guards everything below
  std::string appKey_;
  NetworkControl control_;
  std::map<std::string, Override> overrides_;
  std::map<std::string, std::vector<Fields>> forms_;
};

}  // namespace devcloud
