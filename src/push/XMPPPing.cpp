/*
 * Sends pings over the stream, matches answers to them by element id and answers pings from
 * others. Each tracked ping has a record with a timer in pingTracker_, which exists from activate
 * to deactivate and is used on the module queue. A matching answer or a callback without a pong
 * reaches handlePongWithInfo, which posts the result to the ping listeners.
 */
#include "push/XMPPPing.h"

#include <cstdio>
#include <mutex>

#include "base/SharedInstance.h"
#include "platform/Clock.h"
#include "platform/Dispatch.h"
#include "push/XMPPStream.h"

namespace {
constexpr const char* kPingNamespace = "urn:xmpp:ping";

std::shared_ptr<XMPPElement> pingChild() { return XMPPElement::elementWithName("ping", kPingNamespace); }
}  // namespace

std::shared_ptr<XMPPPing> XMPPPing::initWithDispatchQueue(std::shared_ptr<platform::DispatchQueue> queue) {
  return std::make_shared<XMPPPing>(std::move(queue));
}

XMPPPing::XMPPPing(std::shared_ptr<platform::DispatchQueue> queue) : XMPPModule(std::move(queue)) {}

std::string XMPPPing::getPingElementId() {
  // Ids are looked up by value: two pings in the same microsecond (a virtual
  // clock that stands still) would share one, so a repeat moves on by 1. The
  // last id is forgotten with the other shared state, as a test's clock
  // starts over.
  struct LastId {
    std::mutex mutex;  // guards value
    double value = 0;
  };
  // One value serves all modules of the process, so pings from two modules do not share an id
  // either.
  static LastId* last = base::withResetHook(new LastId, [] {
    std::lock_guard lock(last->mutex);
    last->value = 0;
  });
  double micros = platform::Clock::current().now().secondsSince1970 * 1000000.0;
  std::lock_guard lock(last->mutex);
  // Printing and reading back rounds to whole microseconds, so the comparison below works on the
  // very number that goes into the id.
  char text[64];
  std::snprintf(text, sizeof text, "%.0f", micros);
  double rounded = std::strtod(text, nullptr);
  // After 1000, a clock reading of 1000 or 990 gives 1001, so ids keep rising even when the clock
  // steps back.
  if (rounded <= last->value) rounded = last->value + 1;
  last->value = rounded;
  std::snprintf(text, sizeof text, "%.0f", rounded);
  return text;
}

bool XMPPPing::activate(const std::shared_ptr<XMPPStream>& stream) {
  // A refused activation returns before the tracker is made, so activating twice does not throw
  // away the pings being tracked.
  if (!XMPPModule::activate(stream)) return false;
  onModuleQueueSync(
      [this] { pingTracker_ = std::make_unique<std::map<std::string, std::shared_ptr<XMPPPingInfo>>>(); });
  return true;
}

void XMPPPing::deactivate() {
  // The tracker goes before the module detaches; an add still waiting on the queue then finds none
  // and does nothing.
  onModuleQueueSync([this] {
    clearTracker();
    pingTracker_.reset();
  });
  XMPPModule::deactivate();
}

// Drops the pending pings without calling handlePongWithInfo, so listeners are told neither of a
// pong nor of a time-out here. Call it on the module queue.
void XMPPPing::clearTracker() {
  if (!pingTracker_) return;
  for (auto& [id, info] : *pingTracker_) info->cancelTimer();
  pingTracker_->clear();
}

size_t XMPPPing::trackedPingCount() const {
  size_t count = 0;
  onModuleQueueSync([&] { count = pingTracker_ ? pingTracker_->size() : 0; });
  return count;
}

bool XMPPPing::respondsToQueries() const {
  bool flag = false;
  onModuleQueueSync([&] { flag = respondsToQueries_; });
  return flag;
}

void XMPPPing::setRespondsToQueries(bool flag) {
  std::weak_ptr<XMPPModule> weak = weak_from_this();
  auto work = [this, flag] { respondsToQueries_ = flag; };
  if (moduleQueue()->isCurrent()) {
    work();
  } else {
    moduleQueue()->async([weak, work] {
      if (weak.lock()) work();
    });
  }
}

void XMPPPing::addPingTrackInfoWithPingIDTimeout(const std::string& pingID, double timeout) {
  std::weak_ptr<XMPPModule> weak = weak_from_this();
  moduleQueue()->async([weak, pingID, timeout] {
    auto module = std::static_pointer_cast<XMPPPing>(weak.lock());
    if (!module || !module->pingTracker_) return;
    XMPPPing* self = module.get();
    // The callback holds no strong reference to the module: the module owns the tracker, the
    // tracker owns the record, and a strong one would close a cycle that keeps all of them alive.
    auto info = XMPPPingInfo::initWithTargetSelectorTimeout(
        [self, weak](const std::optional<XMPPIQ>& pong, XMPPPingInfo& record) {
          if (weak.lock()) self->handlePongWithInfo(pong, record);
        },
        timeout);
    info->setElementID(pingID);
    (*module->pingTracker_)[pingID] = info;
    info->createTimerWithDispatchQueue(module->moduleQueue());
  });
}

std::string XMPPPing::generatePingIDWithTimeout(double timeout) {
  std::string id = getPingElementId();
  // The record is queued before the callers send the element, so it is already waiting on the
  // module queue when the answer is delivered there.
  addPingTrackInfoWithPingIDTimeout(id, timeout);
  return id;
}

void XMPPPing::send(const std::shared_ptr<XMPPElement>& element) {
  // Without a stream the element is dropped silently, and the sendPing methods still return their
  // id.
  if (auto stream = xmppStream()) stream->sendElement(element);
}

std::string XMPPPing::sendPingToServerWithTimeout(double timeout) {
  std::string id = generatePingIDWithTimeout(timeout);
  send(XMPPIQ("get", std::nullopt, id, pingChild()).element());
  return id;
}

std::string XMPPPing::sendPingToJIDWithTimeout(const XMPPJID& jid, double timeout) {
  std::string id = generatePingIDWithTimeout(timeout);
  send(XMPPIQ("get", jid, id, pingChild()).element());
  return id;
}

std::string XMPPPing::sendPingFromJIDToJIDInterval(const XMPPJID& from, const XMPPJID& to, int64_t interval) {
  std::string id = generatePingIDWithTimeout(kPingTimeout);
  auto child = pingChild();
  // An interval of 0 leaves the attribute out; 300 is written as interval="300".
  if (interval != 0) child->addAttribute("interval", std::to_string(interval));
  send(XMPPIQ::iqWithTypeChidFromToElementIDChild("get", "0", from, to, id, child).element());
  return id;
}

void XMPPPing::sendSleepPingFromJID(const std::shared_ptr<XMPPElement>& element) {
  // No record is made for this element, so it has no time-out of its own.
  if (element) send(element);
}

void XMPPPing::sendWakeupPingFromJID(const std::shared_ptr<XMPPElement>& element) {
  if (!element) return;
  auto iq = XMPPIQ::iqFromElement(element);
  // The caller's own id is tracked here instead of a generated one. An element without an id is
  // still sent, but its answer cannot be matched.
  if (auto id = element->elementID()) addPingTrackInfoWithPingIDTimeout(*id, kWakeupTimeout);
  send(iq.element());
}

void XMPPPing::handlePongWithInfo(const std::optional<XMPPIQ>& pong, XMPPPingInfo& info) {
  // The posted calls run later on the listeners' queues, so they hold the module through `self`
  // and take copies of the values from `info` rather than a reference to it.
  auto self = std::static_pointer_cast<XMPPPing>(shared_from_this());
  if (pong) {
    double rtt = info.rtt();
    XMPPIQ answer = *pong;
    multicastDelegate().invoke([self, answer, rtt](XMPPModuleDelegate& d) {
      // The list holds plain module delegates, so those that do not listen for pings are passed
      // over.
      if (auto* listener = dynamic_cast<XMPPPingDelegate*>(&d))
        listener->xmppPingDidReceivePongWithRTT(*self, answer, rtt);
    });
    return;
  }
  std::string id = info.elementID();
  double timeout = info.timeout();
  multicastDelegate().invoke([self, id, timeout](XMPPModuleDelegate& d) {
    if (auto* listener = dynamic_cast<XMPPPingDelegate*>(&d)) {
      listener->xmppPingDidNotReceivePongDueToTimeout(*self, id, timeout);
    }
  });
}

std::optional<bool> XMPPPing::xmppStreamDidReceiveIQ(XMPPStream& sender, const XMPPIQ& iq) {
  std::string type = iq.type();
  // An error answer also counts as a pong, since it shows that the other side replied. Answers
  // with an unknown id return false.
  if (type == "result" || type == "error") {
    auto id = iq.element()->elementID();
    if (!id || !pingTracker_) return false;
    auto it = pingTracker_->find(*id);
    if (it == pingTracker_->end()) return false;
    // This copy keeps the record alive past the erase, which goes by id so that it does not depend
    // on `it` after the callback.
    auto info = it->second;
    info->invokeForElement(iq);
    info->cancelTimer();
    pingTracker_->erase(*id);
    return true;
  }
  // The reply repeats the id and goes back to the sender; when "from" is absent or not a valid
  // address, it carries no "to".
  if (type == "get" && respondsToQueries_ && iq.element()->elementForName("ping", kPingNamespace)) {
    auto answer = XMPPIQ("result", iq.element()->from(), iq.element()->elementID());
    sender.sendElement(answer.element());
    return true;
  }
  return false;
}

void XMPPPing::xmppStreamDidDisconnectWithError(XMPPStream& /*sender*/, const std::optional<base::Error>& /*error*/) {
  // The tracker is emptied but kept, so pings can be tracked again after a reconnect without a new
  // activate().
  clearTracker();
}
