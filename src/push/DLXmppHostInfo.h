#pragma once

#include <string>

// One long-connection host to try: the host name or address to connect to
// (also the stream header's host) and the client's public address as the
// host list gives it.
class DLXmppHostInfo {
 public:
  const std::string& mHost() const { return mHost_; }
  void setMHost(std::string value) { mHost_ = std::move(value); }
  const std::string& mPublicIp() const { return mPublicIp_; }
  void setMPublicIp(std::string value) { mPublicIp_ = std::move(value); }

 private:
  std::string mHost_;
  std::string mPublicIp_;
};
