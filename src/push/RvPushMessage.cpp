/*
 * Collects a message's texts, numbers and extra items and writes them into a new JSON form on each
 * getMessage call. The two subclasses choose the field names and share numberText and addExtras,
 * so numbers are sent as text and extras go in last.
 */
#include "push/RvPushMessage.h"

#include <cmath>
#include <cstdio>

#include <nlohmann/json.hpp>

RvPushMessage::RvPushMessage(std::string title, std::string description)
    : title_(std::move(title)), description_(std::move(description)) {}

RvPushMessage::~RvPushMessage() = default;

std::shared_ptr<RvPushMessage> RvPushMessage::initWithTitleDescription(std::string title, std::string description) {
  return std::make_shared<RvPushMessage>(std::move(title), std::move(description));
}

void RvPushMessage::setTTL(double seconds) { timeToLive_ = seconds * 1000; }

// An empty value is ignored rather than clearing the item, so an earlier value under that name
// stays.
void RvPushMessage::addExtraItemValue(const std::string& name, const std::string& value) {
  if (name.empty() || value.empty()) return;
  extra_["extra." + name] = value;
}

std::optional<base::json> RvPushMessage::getMessage() const { return std::nullopt; }

std::string RvPushMessage::platform() const { return "android"; }

std::string RvPushMessage::numberText(double value) {
  // Below 1e15 a whole double is exact and fits long long, so the cast is lossless: setTTL(3600)
  // stores 3600000.0 and gives "3600000". Fractions, larger values and non-finite ones take the
  // %.15g path, where 1e15 becomes "1e+15".
  if (std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 1e15) {
    return std::to_string(static_cast<long long>(value));
  }
  char text[32];
  std::snprintf(text, sizeof text, "%.15g", value);
  return text;
}

void RvPushMessage::addExtras(base::json& form) const {
  // Last, so an extra item never replaces a base field (their keys all begin with "extra.").
  for (const auto& [key, value] : extra_) form[key] = value;
}

// Badge 0 is stored as well, because its text "0" is not empty.
void RvPushIOSMessage::setBadge(int32_t badge) { addExtraItemValue("badge", std::to_string(badge)); }

void RvPushIOSMessage::setSound(const std::string& sound) { addExtraItemValue("sound_url", sound); }

std::optional<base::json> RvPushIOSMessage::getMessage() const {
  base::json form = base::json::object();
  if (!description().empty()) form["description"] = description();
  form["timeToLive"] = timeToLive() ? numberText(*timeToLive()) : "0";
  addExtras(form);
  return form;
}

std::optional<base::json> RvPushAndroidMessage::getMessage() const {
  base::json form = base::json::object();
  auto text = [&form](const char* key, const std::string& value) {
    if (!value.empty()) form[key] = value;
  };
  // Taking optional<double> lets the int32_t fields share this path with the time to live; a
  // double holds every int32_t exactly.
  auto number = [&form](const char* key, std::optional<double> value) { form[key] = value ? numberText(*value) : "0"; };
  text("collapse_key", collapseKey_);
  text("payload", payload_);
  text("title", title());
  text("description", description());
  text("restricted_package_name", restrictedPackage_);
  number("notify_type", notifyType_);
  number("time_to_live", timeToLive());
  number("pass_through", passThrough_);
  number("notify_id", notifyId_);
  addExtras(form);
  return form;
}
