#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "push/XMPPIQ.h"
#include "push/XMPPModule.h"
#include "push/XMPPPingInfo.h"

class XMPPPing;

// Listeners of the ping module (both events optional).
class XMPPPingDelegate : public XMPPModuleDelegate {
 public:
  virtual void xmppPingDidReceivePongWithRTT(XMPPPing& /*sender*/, const XMPPIQ& /*pong*/, double /*rtt*/) {}
  virtual void xmppPingDidNotReceivePongDueToTimeout(XMPPPing& /*sender*/, const std::string& /*pingID*/,
                                                     double /*timeout*/) {}
};

// Sends pings and tracks their answers by id, answers the server's pings, and
// reports pings left unanswered. An "error" answer counts as a pong. The
// tracker lives on the module queue between activate and deactivate.
class XMPPPing : public XMPPModule {
 public:
  static constexpr double kPingTimeout = 30;
  static constexpr double kWakeupTimeout = 10;

  static std::shared_ptr<XMPPPing> init() { return initWithDispatchQueue(nullptr); }
  static std::shared_ptr<XMPPPing> initWithDispatchQueue(std::shared_ptr<platform::DispatchQueue> queue);
  explicit XMPPPing(std::shared_ptr<platform::DispatchQueue> queue);

  // Microseconds since 1970 as decimal digits; never the same id twice in a
  // process, even when the clock stands still.
  static std::string getPingElementId();

  bool activate(const std::shared_ptr<XMPPStream>& stream) override;
  void deactivate() override;

  bool respondsToQueries() const;
  void setRespondsToQueries(bool flag);

  void addPingTrackInfoWithPingIDTimeout(const std::string& pingID, double timeout);
  std::string generatePingIDWithTimeout(double timeout);
  std::string sendPingToServer() { return sendPingToServerWithTimeout(kPingTimeout); }
  std::string sendPingToServerWithTimeout(double timeout);
  std::string sendPingToJID(const XMPPJID& jid) { return sendPingToJIDWithTimeout(jid, kPingTimeout); }
  std::string sendPingToJIDWithTimeout(const XMPPJID& jid, double timeout);
  std::string sendPingFromJIDToJID(const XMPPJID& from, const XMPPJID& to) {
    return sendPingFromJIDToJIDInterval(from, to, 0);
  }
  std::string sendPingFromJIDToJIDInterval(const XMPPJID& from, const XMPPJID& to, int64_t interval);
  // Sends the ready element unchanged and untracked; nothing without one.
  void sendSleepPingFromJID(const std::shared_ptr<XMPPElement>& element);
  // Sends the ready element as an IQ tracked by its "id" for 10 s; an element
  // without "id" is sent untracked.
  void sendWakeupPingFromJID(const std::shared_ptr<XMPPElement>& element);

  void handlePongWithInfo(const std::optional<XMPPIQ>& pong, XMPPPingInfo& info);

  std::optional<bool> xmppStreamDidReceiveIQ(XMPPStream& sender, const XMPPIQ& iq) override;
  void xmppStreamDidDisconnectWithError(XMPPStream& sender, const std::optional<base::Error>& error) override;

  std::string moduleClassName() const override { return "XMPPPing"; }
  bool isKindOfModuleClass(const std::string& className) const override {
    return className == "XMPPPing" || XMPPModule::isKindOfModuleClass(className);
  }

  // Ids being tracked (module queue), for inspection.
  size_t trackedPingCount() const;

 private:
  void send(const std::shared_ptr<XMPPElement>& element);
  void clearTracker();

  bool respondsToQueries_ = true;                                                      // module queue
  std::unique_ptr<std::map<std::string, std::shared_ptr<XMPPPingInfo>>> pingTracker_;  // module queue
};
