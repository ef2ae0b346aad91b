#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/Json.h"
#include "stats/RvASendMessageJsonBase.h"

// One measured request in the network report.
class RvASMJNetRequest : public RvASendMessageJsonBase {
 public:
  // Cost in seconds, start in seconds since 1970, the HTTP status, and the
  // network type, host address and description when there are any.
  RvASMJNetRequest(double cost, double startTime, int64_t stateCode, std::optional<std::string> netType,
                   std::optional<std::string> dns, std::optional<std::string> exception);

  // {"cost": whole milliseconds, cut toward zero; "t": the start in whole
  // milliseconds, rounded; "code"; and "net", "dns", "exception" when not empty}.
  std::optional<base::json> getSource() const override;

  const double nCostTime;
  const double nStartTime;
  const int64_t nStateCode;
  const std::optional<std::string> strNetType;
  const std::optional<std::string> strDNS;
  const std::optional<std::string> strException;
};

// The network report: the requests of each URL in the order they were added.
class RvASMJNetPackage : public RvASendMessageJsonBase {
 public:
  // Appends the request's content under the URL when it has any.
  void addItemWithKeyObject(const std::string& url, const RvASMJNetRequest& request);

  // The two form fields of the report: "time", now in whole milliseconds,
  // and "net_value", the compact JSON text of [{"url", "data": [requests]}]
  // ("[]" when empty).
  std::optional<base::json> getSource() const override;

  const std::map<std::string, std::vector<base::json>>& dicLists() const { return dicLists_; }

 private:
  std::map<std::string, std::vector<base::json>> dicLists_;
};
