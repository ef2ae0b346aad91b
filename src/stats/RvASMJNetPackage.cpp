/*
 * Turns measured requests into the two form fields of the network report. Each request becomes
 * JSON when it is added and is grouped under its URL; getSource then writes the groups as one JSON
 * text and stamps it with the current time. Costs are cut while start times are rounded, which is
 * why there are two conversion helpers.
 */
#include "stats/RvASMJNetPackage.h"

#include <charconv>
#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "platform/Clock.h"
#include "stats/RvStatJSONUtil.h"
#include "stats/detail/Milliseconds.h"

namespace {

bool hasText(const std::optional<std::string>& text) { return text && !text->empty(); }

// Seconds × 1000 cut toward zero; out of range or not a number gives 0.
int64_t truncatedMilliseconds(double seconds) {
  const double milliseconds = std::trunc(seconds * 1000.0);
  // The limit lies just under 2^63 (about 9.223e18), so the cast below is always in range; NaN and
  // infinity are caught first.
  if (!std::isfinite(milliseconds) || std::fabs(milliseconds) >= 9.2e18) return 0;
  return static_cast<int64_t>(milliseconds);
}

// The "%.0f" text read back as a number, so the same rounding as every other time.
base::json roundedMilliseconds(double seconds) {
  const std::string text = stats::detail::millisecondsText(seconds);
  int64_t whole = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), whole);
  // The whole text must be consumed for an integer result. Text too large for int64_t falls
  // through to stod and becomes a floating-point number instead.
  if (error == std::errc() && end == text.data() + text.size()) return whole;
  return std::stod(text);
}

}  // namespace

RvASMJNetRequest::RvASMJNetRequest(double cost, double startTime, int64_t stateCode, std::optional<std::string> netType,
                                   std::optional<std::string> dns, std::optional<std::string> exception)
    : nCostTime(cost),
      nStartTime(startTime),
      nStateCode(stateCode),
      strNetType(std::move(netType)),
      strDNS(std::move(dns)),
      strException(std::move(exception)) {}

std::optional<base::json> RvASMJNetRequest::getSource() const {
  // A cost of 0.0129 s gives 12, cut from 12.9, while a start of 1.0007 s gives 1001, rounded from
  // 1000.7.
  base::json source{
      {"cost", truncatedMilliseconds(nCostTime)}, {"t", roundedMilliseconds(nStartTime)}, {"code", nStateCode}};
  if (hasText(strNetType)) source["net"] = *strNetType;
  if (hasText(strDNS)) source["dns"] = *strDNS;
  if (hasText(strException)) source["exception"] = *strException;
  return source;
}

void RvASMJNetPackage::addItemWithKeyObject(const std::string& url, const RvASMJNetRequest& request) {
  std::optional<base::json> source = request.getSource();
  if (!source || !source->is_object() || source->empty()) return;
  // The first request of a URL creates its list here, after the check above, so no URL is stored
  // with an empty list.
  dicLists_[url].push_back(std::move(*source));
}

std::optional<base::json> RvASMJNetPackage::getSource() const {
  base::json lists = base::json::array();
  // The map yields URLs in sorted order, not in the order they were added.
  for (const auto& [url, requests] : dicLists_) lists.push_back({{"url", url}, {"data", requests}});
  // The clock is read on every call, so two calls can differ in "time" even when the requests are
  // the same.
  return base::json{{"time", stats::detail::millisecondsText(platform::Clock::current().now().secondsSince1970)},
                    {"net_value", RvStatJSONUtil::tranToJsonWithObject(lists).value_or("[]")}};
}
