#pragma once

#include <iosfwd>
#include <optional>
#include <string>

// An XMPP address: optional user (node), domain, optional resource. Every part
// is prepared with the XMPP string-preparation profiles (node, name and
// resource preparation), so two addresses that mean the same compare equal.
// A text that fails preparation, has an empty part after "@" or "/", or a part
// longer than 1023 bytes gives no address.
class XMPPJID {
 public:
  static std::optional<XMPPJID> jidWithString(const std::string& text);
  static std::optional<XMPPJID> jidWithStringResource(const std::string& text, const std::string& resource);
  static std::optional<XMPPJID> jidWithUserDomainResource(const std::string& user, const std::string& domain,
                                                          const std::string& resource);

  const std::string& user() const { return user_; }
  const std::string& domain() const { return domain_; }
  const std::string& resource() const { return resource_; }

  // "user@domain" (or "domain").
  std::string bare() const;
  // "user@domain/resource", leaving out what is empty.
  std::string full() const;
  XMPPJID bareJID() const;
  bool isBare() const { return resource_.empty(); }
  bool isFull() const { return !user_.empty() && !resource_.empty(); }

  bool operator==(const XMPPJID&) const = default;

 private:
  XMPPJID() = default;

  std::string user_;
  std::string domain_;
  std::string resource_;
};

std::ostream& operator<<(std::ostream& out, const XMPPJID& jid);
