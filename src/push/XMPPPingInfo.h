#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/Date.h"
#include "push/XMPPIQ.h"

namespace platform {
class DispatchQueue;
}

// The tracking record of one ping: the handler to call with the answer (or
// with none when the time-out passes first), the time-out, the ping's id, a
// one-shot timer and the time it was made.
class XMPPPingInfo : public std::enable_shared_from_this<XMPPPingInfo> {
 public:
  using Handler = std::function<void(const std::optional<XMPPIQ>&, XMPPPingInfo&)>;

  XMPPPingInfo(Handler handler, double timeout);
  static std::shared_ptr<XMPPPingInfo> initWithTargetSelectorTimeout(Handler handler, double timeout) {
    return std::make_shared<XMPPPingInfo>(std::move(handler), timeout);
  }

  double timeout() const { return timeout_; }
  const std::string& elementID() const { return elementID_; }
  void setElementID(std::string id) { elementID_ = std::move(id); }
  base::Date timeSent() const { return timeSent_; }
  // Seconds since timeSent.
  double rtt() const;

  void invokeForElement(const std::optional<XMPPIQ>& iq) {
    if (handler_) handler_(iq, *this);
  }
  // A one-shot timer on `queue` that calls the handler with none; nothing
  // when the time-out is not above 0.
  void createTimerWithDispatchQueue(const std::shared_ptr<platform::DispatchQueue>& queue);
  void cancelTimer() { timerArmed_ = false; }

 private:
  Handler handler_;
  double timeout_;
  std::string elementID_;
  base::Date timeSent_;
  bool timerArmed_ = false;  // the timer's queue only
};
