/*
 * Owns one connector and push channel pair and swaps it as a unit. start builds and connects a new
 * pair and then publishes it under the mutex; stop takes the pair out under the mutex and winds it
 * down outside it, on the connector's own queue.
 */
#include "push/RvPushXmppLongConnection.h"

#include "platform/Console.h"
#include "platform/Dispatch.h"
#include "push/RvPushXmppChannel.h"

namespace {

// Disconnects on the connection queue and lets the connector go there, after
// the disconnect has run.
void retire(std::shared_ptr<DLXmppConnector> connector, std::shared_ptr<RvPushXmppChannel> channel) {
  // Cleared first, so notifications still waiting on the main queue find no delegate.
  if (channel) channel->setObjConnectDelegate(nullptr);
  if (!connector) return;
  // Fetched before the lambda takes the connector, which is null here afterwards.
  auto queue = connector->connectionQueue();
  queue->async([connector = std::move(connector)]() mutable {
    connector->disconnectServer();
    connector.reset();
  });
}

}  // namespace

RvPushXmppLongConnection::RvPushXmppLongConnection(DLXmppConnector::Services services)
    : services_(std::move(services)) {}

RvPushXmppLongConnection::~RvPushXmppLongConnection() { stop(); }

void RvPushXmppLongConnection::start(const std::string& userId, const std::string& domain, const std::string& resource,
                                     RvPushSDKDelegate* delegate) {
  // Checked before stop(), so an unusable address leaves a running connection as it was.
  auto jid = XMPPJID::jidWithUserDomainResource(userId, domain, resource);
  if (!jid) {
    platform::Console::write("RvPushXmppLongConnection: no push address for the stored user");
    return;
  }
  // Must stay outside the lock below: stop() takes the same non-recursive mutex.
  stop();
  auto connector = DLXmppConnector::initWithJID(*jid, services_);
  auto channel = std::make_shared<RvPushXmppChannel>();
  channel->setObjXmppConnector(connector);
  channel->setObjConnectDelegate(delegate);
  connector->addXmppChannel(channel);
  connector->connectServer();
  std::lock_guard lock(mutex_);
  connector_ = std::move(connector);
  channel_ = std::move(channel);
}

// Moving leaves both members null, so a second call, or the destructor's, does nothing.
void RvPushXmppLongConnection::stop() {
  std::shared_ptr<DLXmppConnector> connector;
  std::shared_ptr<RvPushXmppChannel> channel;
  {
    std::lock_guard lock(mutex_);
    connector = std::move(connector_);
    channel = std::move(channel_);
  }
  retire(std::move(connector), std::move(channel));
}

void RvPushXmppLongConnection::checkConnectionWhileBecomeActive() {
  if (auto c = connector()) c->checkConnectionWhileBecomeActive();
}

void RvPushXmppLongConnection::checkConnectionWhileResignActive() {
  if (auto c = connector()) c->checkConnectionWhileResignActive();
}

std::shared_ptr<DLXmppConnector> RvPushXmppLongConnection::connector() const {
  std::lock_guard lock(mutex_);
  return connector_;
}

std::shared_ptr<RvPushXmppChannel> RvPushXmppLongConnection::channel() const {
  std::lock_guard lock(mutex_);
  return channel_;
}
