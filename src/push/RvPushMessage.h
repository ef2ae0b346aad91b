#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "base/Json.h"

// A message for the server send interface: title, description, time to live
// and extra items; the subclasses turn it into the send request's form. The
// class picks the platform ("ios" for RvPushIOSMessage, else "android") and so
// the secret that authenticates the send. getMessage builds a new form each
// time and leaves the message as it was.
class RvPushMessage {
 public:
  RvPushMessage(std::string title, std::string description);
  virtual ~RvPushMessage();

  static std::shared_ptr<RvPushMessage> initWithTitleDescription(std::string title, std::string description);

  // Time to live = seconds x 1000, in milliseconds.
  void setTTL(double seconds);
  // Stores the value under "extra." + name when both are non-empty, replacing an earlier one.
  void addExtraItemValue(const std::string& name, const std::string& value);
  // The form fields; none for the base class.
  virtual std::optional<base::json> getMessage() const;
  // "ios" or "android".
  virtual std::string platform() const;

  const std::string& title() const { return title_; }
  const std::string& description() const { return description_; }
  std::optional<double> timeToLive() const { return timeToLive_; }
  const std::map<std::string, std::string>& extra() const { return extra_; }

 protected:
  // A number's form text: "3600000", "1500", "0.5".
  static std::string numberText(double value);
  void addExtras(base::json& form) const;

 private:
  std::string title_;
  std::string description_;
  std::optional<double> timeToLive_;
  std::map<std::string, std::string> extra_;  // keyed "extra.<name>"
};

// For devices reached through the platform's notification service.
class RvPushIOSMessage final : public RvPushMessage {
 public:
  using RvPushMessage::RvPushMessage;

  void setBadge(int32_t badge);
  void setSound(const std::string& sound);
  // "description" (when non-empty), "timeToLive" ("0" when unset), the extra items.
  std::optional<base::json> getMessage() const override;
  std::string platform() const override { return "ios"; }
};

// For Android devices.
class RvPushAndroidMessage final : public RvPushMessage {
 public:
  using RvPushMessage::RvPushMessage;

  void setCollapseKey(std::string key) { collapseKey_ = std::move(key); }
  void setPayload(std::string payload) { payload_ = std::move(payload); }
  void setRestrictedPackage(std::string package) { restrictedPackage_ = std::move(package); }
  void setNotifyType(int32_t type) { notifyType_ = type; }
  void setPassThrough(int32_t passThrough) { passThrough_ = passThrough; }
  void setNotifyId(int32_t id) { notifyId_ = id; }
  // The non-empty texts, the four numbers ("0" when unset), the extra items.
  std::optional<base::json> getMessage() const override;

 private:
  std::string collapseKey_;
  std::string payload_;
  std::string restrictedPackage_;
  std::optional<int32_t> notifyType_;
  std::optional<int32_t> passThrough_;
  std::optional<int32_t> notifyId_;
};
