/*
 * Writes the calls a connection manager makes to its channels and to its delegate into a shared
 * log, as short texts with a prefix for the receiver. Because both recorders can hold the same
 * log, a test can check the order of channel events against manager events, not just that they
 * happened. The channel also supplies the bind record it is asked for, and can be switched to
 * supply none.
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "push/QNXmppChannelBindInfo.h"
#include "push/QNXmppChannelProtocol.h"
#include "push/QNXmppConnectionManager.h"
#include "push/XMPPIQ.h"
#include "push/XMPPMessage.h"
#include "support/CallRecorder.h"

namespace pushtest {

// The log the recorders share, on any queue.
using tarlin::test::CallRecorder;

// A channel that logs what the manager tells it as "C<id>:<event>" and binds
// with the given method and secret.
class RecordingChannel : public QNXmppChannelProtocol {
 public:
  // The log is shared, so several channels and a listener can write to it, and it stays readable
  // after they are destroyed.
  RecordingChannel(int32_t id, std::shared_ptr<CallRecorder> log, std::string method = "QNPUSH-PASS")
      : id_(id), log_(std::move(log)), method_(std::move(method)) {}

  // An element without an id is logged with nothing after the space.
  void onReceiveMessage(const XMPPMessage& m) override { add("message " + m.element()->elementID().value_or("")); }
  bool onReceiveIQ(const XMPPIQ& iq) override {
    add("iq " + iq.element()->elementID().value_or(""));
    return false;
  }
  void sendMessage(const std::shared_ptr<XMPPElement>&) override { add("sendMessage"); }
  void sendSleepPing() override { add("sleep"); }
  void sendWakeupPing() override { add("wakeup"); }
  void onServerWillConnect() override { add("willConnect"); }
  void onServerConnected(const base::json& object) override {
    // The plus marks a non-null object, so a test can tell whether data came with the event.
    add(object.is_null() ? "serverConnected" : "serverConnected+");
  }
  void onBecomeOnline() override { add("online"); }
  void onBecomeOffline(bool flag) override { add(flag ? "offline true" : "offline false"); }
  int32_t mChannelId() const override { return id_; }
  std::string mChannelDescription() const override { return "test channel " + std::to_string(id_); }
  std::shared_ptr<QNXmppChannelBindInfo> mBindInfo() override {
    add("bindInfo");
    // The request is logged before this check, so a channel that does not bind still shows that it
    // was asked.
    if (!binds) return nullptr;
    auto info = std::make_shared<QNXmppChannelBindInfo>(QNXmppChannelBindInfo::initByDefaultInfo());
    // For id 5 the record has chid 5, id b5 and token tok-5, so the binds of different channels
    // can be told apart.
    info->setDictBasicInfo(QNXmppChannelBindInfo::Map{{"chid", std::to_string(id_)},
                                                      {"from", "dev@push.test/phone"},
                                                      {"id", "b" + std::to_string(id_)},
                                                      {"to", "push.test"}});
    auto auth = info->dictAuthInfo();
    auth["method"] = method_;
    auth["sid"] = "c2VjcmV0";
    auth["token"] = "tok-" + std::to_string(id_);
    info->setDictAuthInfo(auth);
    return info;
  }

  bool binds = true;

 private:
  void add(const std::string& event) { log_->add("C" + std::to_string(id_) + ":" + event); }
  int32_t id_;
  std::shared_ptr<CallRecorder> log_;
  std::string method_;
};

// Logs the manager's events as "L:<event>".
class ManagerListener : public QNXmppConnectionDelegate {
 public:
  explicit ManagerListener(std::shared_ptr<CallRecorder> log) : log_(std::move(log)) {}
  void xmppNetworkNotAvailable(QNXmppConnectionManager&) override { log_->add("L:networkNotAvailable"); }
  void xmppWillConnect(QNXmppConnectionManager&) override { log_->add("L:willConnect"); }
  void xmppConnectionError(QNXmppConnectionManager&) override { log_->add("L:connectionError"); }
  void xmppDidConnect(QNXmppConnectionManager&) override { log_->add("L:didConnect"); }
  void xmppDidDisconnectWithError(QNXmppConnectionManager&, const std::optional<base::Error>& e) override {
    log_->add(e ? "L:didDisconnect error" : "L:didDisconnect none");
  }
  void xmppStreamDidAuthenticate(QNXmppConnectionManager&) override { log_->add("L:didAuthenticate"); }
  void xmppDidNotReceivePong(QNXmppConnectionManager&) override { log_->add("L:missedPong"); }
  void xmppStreamDidReceiveError(QNXmppConnectionManager&, const std::shared_ptr<XMPPElement>& e) override {
    // The whole element goes into the entry, so an exact check has to match its compact text; a
    // null element is logged as none.
    log_->add("L:error " + (e ? e->compactXMLString() : std::string("none")));
  }

 private:
  std::shared_ptr<CallRecorder> log_;
};

}  // namespace pushtest
