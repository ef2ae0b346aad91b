#pragma once

#include <string>

// What the connection manager needs of a host to connect to.
class QNXmppHostProtocol {
 public:
  virtual ~QNXmppHostProtocol() = default;
  virtual const std::string& mHost() const = 0;
  virtual void setMHost(std::string value) = 0;
  virtual const std::string& mPublicIp() const = 0;
  virtual void setMPublicIp(std::string value) = 0;
};

// One long-connection host to try: the host name or address to connect to
// (also the stream header's host) and the client's public address as the
// host list gives it.
class DLXmppHostInfo : public QNXmppHostProtocol {
 public:
  const std::string& mHost() const override { return mHost_; }
  void setMHost(std::string value) override { mHost_ = std::move(value); }
  const std::string& mPublicIp() const override { return mPublicIp_; }
  void setMPublicIp(std::string value) override { mPublicIp_ = std::move(value); }

 private:
  std::string mHost_;
  std::string mPublicIp_;
};
