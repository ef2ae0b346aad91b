#pragma once

#include <cstdint>
#include <optional>
#include <string>

// The settings of one stream of the push long connection: where to connect,
// the protocol version to announce and the device facts of the opening
// header. Values only: no defaults (texts unset, port 0), no checks, no locks.
class QNXmppStreamConfig {
 public:
  using Text = std::optional<std::string>;

  const Text& xmppVersion() const { return xmppVersion_; }
  void setXmppVersion(Text value) { xmppVersion_ = std::move(value); }
  const Text& publicIp() const { return publicIp_; }
  void setPublicIp(Text value) { publicIp_ = std::move(value); }
  const Text& hostStr() const { return hostStr_; }
  void setHostStr(Text value) { hostStr_ = std::move(value); }
  const Text& hostJid() const { return hostJid_; }
  void setHostJid(Text value) { hostJid_ = std::move(value); }
  const Text& hostIp() const { return hostIp_; }
  void setHostIp(Text value) { hostIp_ = std::move(value); }
  uint16_t port() const { return port_; }
  void setPort(uint16_t value) { port_ = value; }
  const Text& netType() const { return netType_; }
  void setNetType(Text value) { netType_ = std::move(value); }
  const Text& platform() const { return platform_; }
  void setPlatform(Text value) { platform_ = std::move(value); }
  const Text& os() const { return os_; }
  void setOs(Text value) { os_ = std::move(value); }
  const Text& local() const { return local_; }
  void setLocal(Text value) { local_ = std::move(value); }
  const Text& cryptMethod() const { return cryptMethod_; }
  void setCryptMethod(Text value) { cryptMethod_ = std::move(value); }
  const Text& sKey() const { return sKey_; }
  void setSKey(Text value) { sKey_ = std::move(value); }

 private:
  Text xmppVersion_;
  Text publicIp_;
  Text hostStr_;
  Text hostJid_;
  Text hostIp_;
  uint16_t port_ = 0;
  Text netType_;
  Text platform_;
  Text os_;
  Text local_;
  Text cryptMethod_;
  Text sKey_;
};
