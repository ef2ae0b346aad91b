/*
 * Times a ping from the moment its record is made and reports a missing answer by calling the
 * handler with none.
 */
#include "push/XMPPPingInfo.h"

#include "platform/Clock.h"
#include "platform/Dispatch.h"

XMPPPingInfo::XMPPPingInfo(Handler handler, double timeout)
    : handler_(std::move(handler)), timeout_(timeout), timeSent_(platform::Clock::current().now()) {}

double XMPPPingInfo::rtt() const {
  return platform::Clock::current().now().secondsSince1970 - timeSent_.secondsSince1970;
}

void XMPPPingInfo::createTimerWithDispatchQueue(const std::shared_ptr<platform::DispatchQueue>& queue) {
  if (timeout_ <= 0) return;
  timerArmed_ = true;
  // A weak pointer lets an answered ping's record go before its timer fires.
  std::weak_ptr<XMPPPingInfo> weak = weak_from_this();
  queue->after(timeout_, [weak] {
    auto info = weak.lock();
    if (!info || !info->timerArmed_) return;
    info->timerArmed_ = false;
    info->invokeForElement(std::nullopt);
  });
}
