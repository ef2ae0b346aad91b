#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace foundation {
class StoreCoder;
}

// One measured web request of the application, as the network pool keeps it
// until the network report takes it.
class RvANetRequestModel {
 public:
  // Archive keys.
  static constexpr const char* kURLKey = "URL";
  static constexpr const char* kTimeKey = "TIME";
  static constexpr const char* kCostKey = "COST";
  static constexpr const char* kNetTypeKey = "NET_TYPE";
  static constexpr const char* kStateCodeKey = "STATE_CODE";
  static constexpr const char* kDescKey = "DESC";
  static constexpr const char* kDNSKey = "DNS";
  static constexpr const char* kFlowKey = "FLOW";
  static constexpr const char* kFlowStatusKey = "FLOW_STATUS";
  static constexpr const char* kRIDKey = "RID";
  static constexpr const char* kFirstTimeByteKey = "FIRST_BYTE_T";

  std::optional<std::string> strURL;
  double nStart = 0;  // seconds since 1970
  double nCost = 0;   // seconds
  std::optional<std::string> strNetType;
  int64_t nStateCode = 0;  // the HTTP status; 0 without a response
  std::optional<std::string> strDesc;
  std::optional<std::string> strDNS;  // the host's address
  int64_t nFlow = 0;
  int64_t nFlowStatus = 0;
  int64_t nRID = 0;
  int64_t nFirstTimeByte = 0;

  // Texts that are none are not written; reading, a missing key or a value
  // of another kind leaves the field none or 0.
  void encodeWithCoder(foundation::StoreCoder& coder) const;
  static RvANetRequestModel initWithCoder(const foundation::StoreCoder& coder);

  // "url(dns) (net:start,cost)(state:code) desc (flow,flowStatus,rid,firstByte)".
  std::string description() const;

  bool operator==(const RvANetRequestModel&) const = default;
};
