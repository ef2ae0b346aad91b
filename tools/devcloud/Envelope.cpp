/*
 * Builds the common JSON envelope around service replies, and the error object and UTC text that
 * go with refusals.
 */
#include "devcloud/Envelope.h"

#include <atomic>
#include <cmath>
#include <ctime>

#include <nlohmann/json.hpp>

namespace devcloud {

namespace {
// Atomic, so that replies built in parallel get different numbers; the first is 1.
std::atomic<unsigned long long> gCorrelation{0};
}  // namespace

base::json envelope(int code, const std::optional<std::string>& message, const base::json& data) {
  base::json body;
  body["code"] = code;
  body["message"] = message ? base::json(*message) : base::json(nullptr);
  body["data"] = data;
  body["correlation_id"] = "devcloud-" + std::to_string(++gCorrelation);
  return body;
}

Reply envelopeReply(int code, const std::optional<std::string>& message, const base::json& data) {
  return Reply::json(200, envelope(code, message, data));
}

base::json idErrorObject(const IdRefusal& refusal) {
  base::json error{{"error_code", refusal.errorCode}, {"message", refusal.message}};
  // The time of the other login is given twice, as UTC text and in milliseconds, and only when it
  // is known.
  if (refusal.errorCode == kIdMutexLogin && refusal.otherDeviceLoginAt) {
    error["mutime"] = formatUtc(*refusal.otherDeviceLoginAt);
    error["mutime_long"] = std::llround(refusal.otherDeviceLoginAt->timeIntervalSince1970() * 1000.0);
  }
  return error;
}

std::string formatUtc(base::Date date) {
  // Rounds down, so times before 1970 stay right: -0.5 becomes -1, which is 23:59:59.
  std::time_t seconds = static_cast<std::time_t>(std::floor(date.timeIntervalSince1970()));
  std::tm parts{};
  gmtime_r(&seconds, &parts);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &parts);
  return text;
}

}  // namespace devcloud
