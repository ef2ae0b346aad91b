#pragma once

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "push/QNXmppChannelBindInfo.h"
#include "push/QNXmppChannelProtocol.h"
#include "push/QNXmppConnectionManager.h"
#include "push/XMPPIQ.h"
#include "push/XMPPMessage.h"

namespace pushtest {

// An ordered log shared by recorders on any queue.
class EventLog {
 public:
  void add(std::string event) {
    std::lock_guard lock(mutex_);
    events_.push_back(std::move(event));
  }
  std::vector<std::string> events() const {
    std::lock_guard lock(mutex_);
    return events_;
  }
  bool has(const std::string& event) const { return count(event) > 0; }
  int count(const std::string& event) const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(std::count(events_.begin(), events_.end(), event));
  }
  void clear() {
    std::lock_guard lock(mutex_);
    events_.clear();
  }

 private:
  mutable std::mutex mutex_;  // guards events_
  std::vector<std::string> events_;
};

// A channel that logs what the manager tells it as "C<id>:<event>" and binds
// with the given method and secret.
class RecordingChannel : public QNXmppChannelProtocol {
 public:
  RecordingChannel(int32_t id, std::shared_ptr<EventLog> log, std::string method = "QNPUSH-PASS")
      : id_(id), log_(std::move(log)), method_(std::move(method)) {}

  void onReceiveMessage(const XMPPMessage& m) override {
    add("message " + m.element()->elementID().value_or(""));
  }
  bool onReceiveIQ(const XMPPIQ& iq) override {
    add("iq " + iq.element()->elementID().value_or(""));
    return false;
  }
  void sendMessage(const std::shared_ptr<XMPPElement>&) override { add("sendMessage"); }
  void sendSleepPing() override { add("sleep"); }
  void sendWakeupPing() override { add("wakeup"); }
  void onServerWillConnect() override { add("willConnect"); }
  void onServerConnected(const base::json& object) override { add(object.is_null() ? "serverConnected" : "serverConnected+"); }
  void onBecomeOnline() override { add("online"); }
  void onBecomeOffline(bool flag) override { add(flag ? "offline true" : "offline false"); }
  int32_t mChannelId() const override { return id_; }
  std::string mChannelDescription() const override { return "test channel " + std::to_string(id_); }
  std::shared_ptr<QNXmppChannelBindInfo> mBindInfo() override {
    add("bindInfo");
    if (!binds) return nullptr;
    auto info = std::make_shared<QNXmppChannelBindInfo>(QNXmppChannelBindInfo::initByDefaultInfo());
    info->setDictBasicInfo(QNXmppChannelBindInfo::Map{
        {"chid", std::to_string(id_)}, {"from", "dev@push.test/phone"}, {"id", "b" + std::to_string(id_)}, {"to", "push.test"}});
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
  std::shared_ptr<EventLog> log_;
  std::string method_;
};

// Logs the manager's events as "L:<event>".
class ManagerListener : public QNXmppConnectionDelegate {
 public:
  explicit ManagerListener(std::shared_ptr<EventLog> log) : log_(std::move(log)) {}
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
    log_->add("L:error " + (e ? e->compactXMLString() : std::string("none")));
  }

 private:
  std::shared_ptr<EventLog> log_;
};

}  // namespace pushtest
