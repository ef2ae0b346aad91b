/*
 * Sets up a long connection end to end on loopback: a real registration supplies the user, a
 * stream server with a push channel server on top accepts the bind, and static settings point the
 * SDK at it. makeConnector wires connector, listener and channel without connecting, and
 * connectOnline goes on until the state has settled. Teardown lets the connector go first and the
 * servers after it, then resets static settings that would outlive the test.
 */
#include "LongConnectionFixture.h"

#include <nlohmann/json.hpp>

#include "StreamFixture.h"
#include "platform/Dispatch.h"
#include "push/DLSmartHost.h"
#include "push/RvPushSDK.h"
#include "push/RvPushSDKCoreParam.h"
#include "push/RvPushSDKPreferenceUtil.h"
#include "push/RvPushXmppCategoryNSData.h"

namespace pushtest {

void LongConnectionTest::SetUp() {
  PushTest::SetUp();
  RvPushSDK::registerRvPushTypeConnect(&delegate, 0, false);
  settle();
  auto registered = delegate.of("registerRvPush:type:connect:");
  ASSERT_EQ(registered.size(), 1u);
  ASSERT_EQ(registered[0].code, 0) << registered[0].data.dump();
  userId = RvPushSDKPreferenceUtil::getStringWithKey(kRvPushUserIdKey).value_or("");
  ASSERT_FALSE(userId.empty());

  auto issued = service;
  server.setBindCheck([issued](const std::string& token) { return issued->channelForToken(token); });
  server.setChallenge("srv-challenge-7");
  ASSERT_TRUE(server.start(false, {"127.0.0.2", "127.0.0.3", "127.0.0.4"}).ok());
  channelServer = std::make_unique<devcloud::PushChannelServer>(server, service);
  // The channel server and the SDK are given the same IV, since data encrypted on one side has to
  // be decrypted on the other.
  channelServer->setAesIv(kAesIv);
  RvPushXmppCategoryNSData::setAesMaterial(
      {base::Bytes(16, 0x11), base::Bytes(kAesIv, kAesIv + 16), base::Bytes(16, '7')});

  RvPushSDKCoreParam::setXMPPPort(static_cast<uint16_t>(server.port()));
  RvPushSDKCoreParam::setXMPPDomain("push.test");
  DLSmartHost::setDefaultHost("127.0.0.2");
  // The default host is left out of these lists, so the address of a connection tells whether the
  // default or a list entry was used.
  service->setHostLists(base::json{{"wifi", {{"app", {"127.0.0.3", "127.0.0.4"}}}}, {"wap", {{"app", {"127.0.0.4"}}}}});
}

void LongConnectionTest::TearDown() {
  if (connector) {
    connector->removeConnectionDelegate(&listener);
    // The queue handle is taken before connector is moved into the task. Disconnect and release
    // then happen on the connection queue, and the settle below lets them run before the servers
    // go.
    auto queue = connector->connectionQueue();
    queue->async([c = std::move(connector)]() mutable {
      c->disconnectServer();
      c.reset();
    });
  }
  channel.reset();
  settle();
  channelServer.reset();
  server.stop();
  DLSmartHost::setDefaultHost("push.rvpush.ravoni.com");
  RvPushXmppCategoryNSData::setAesMaterial({});
  PushTest::TearDown();
}

void LongConnectionTest::makeConnector() {
  DLXmppConnector::Services services;
  // jitter is read at each call, so a test can change it after the connector exists.
  services.random01 = [this] { return jitter; };
  auto jid = XMPPJID::jidWithUserDomainResource(userId, RvPushSDKCoreParam::getXMPPDomain(),
                                                RvPushSDKCoreParam::getResourceID());
  ASSERT_TRUE(jid);
  connector = DLXmppConnector::initWithJID(*jid, services);
  connector->addConnectionDelegate(&listener, mainQueueHandle());
  channel = std::make_shared<RvPushXmppChannel>();
  channel->setObjXmppConnector(connector);
  channel->setObjConnectDelegate(&delegate);
  connector->addXmppChannel(channel);
}

void LongConnectionTest::connectOnline() {
  makeConnector();
  connector->connectServer();
  // The first reachability report reconnects once; online after that.
  ASSERT_TRUE(
      pumpUntil([&] { return log->has("K:didConnect") && connector->state() == DLXmppConnector::kStateOnline; }));
  // Having been online once is not enough, as that reconnect may still be under way; running the
  // queues out and waiting again gives tests a steady start.
  settle();
  ASSERT_TRUE(waitForState(DLXmppConnector::kStateOnline));
}

std::string LongConnectionTest::lastAddress() const {
  auto addresses = server.connectionAddresses();
  return addresses.empty() ? std::string() : addresses.back();
}

void LongConnectionTest::onConnectionQueue(const std::function<void()>& work) {
  // Returns after the work has run. With an empty function it serves to wait for what was queued
  // earlier.
  connector->connectionQueue()->sync(work);
}

std::vector<devcloud::PushChannelServer::Action> LongConnectionTest::receivedOf(int32_t action) const {
  std::vector<devcloud::PushChannelServer::Action> found;
  for (auto& a : channelServer->received()) {
    if (a.action == action) found.push_back(a);
  }
  return found;
}

}  // namespace pushtest
