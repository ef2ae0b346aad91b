/*
 * Turns text or separate parts into an address and back. Text is split at its separators, and
 * every way of parsing ends in jidWithUserDomainResource, which prepares each part with its own
 * profile and gives nothing if one fails. The joined forms use the prepared parts, so they can
 * differ from the text that came in.
 */
#include "push/XMPPJID.h"

#include <stringprep.h>

#include <ostream>
#include <vector>

namespace {

// RFC 6122 limits each part to 1023 bytes; stringprep works in place in a
// buffer of that size plus the terminator.
constexpr size_t kMaxPartBytes = 1023;

std::optional<std::string> prepare(const std::string& part, const Stringprep_profile* profile) {
  // stringprep reads a C string, so a NUL inside the part would silently cut it short. The size
  // limit leaves room for the terminator in the buffer.
  if (part.size() > kMaxPartBytes || part.find('\0') != std::string::npos) return std::nullopt;
  std::vector<char> buffer(kMaxPartBytes + 1, '\0');
  part.copy(buffer.data(), part.size());
  if (stringprep(buffer.data(), buffer.size(), STRINGPREP_NO_UNASSIGNED, profile) != STRINGPREP_OK) {
    return std::nullopt;
  }
  std::string prepared(buffer.data());
  if (prepared.size() > kMaxPartBytes) return std::nullopt;
  return prepared;
}

}  // namespace

std::optional<XMPPJID> XMPPJID::jidWithUserDomainResource(const std::string& user, const std::string& domain,
                                                          const std::string& resource) {
  if (domain.empty()) return std::nullopt;
  XMPPJID jid;
  if (!user.empty()) {
    auto prepared = prepare(user, stringprep_xmpp_nodeprep);
    // Preparation can remove characters, so a part that was not empty may come out empty.
    // Accepting it would turn a user's address into that of the bare domain.
    if (!prepared || prepared->empty()) return std::nullopt;
    jid.user_ = std::move(*prepared);
  }
  auto preparedDomain = prepare(domain, stringprep_nameprep);
  if (!preparedDomain || preparedDomain->empty()) return std::nullopt;
  jid.domain_ = std::move(*preparedDomain);
  if (!resource.empty()) {
    auto prepared = prepare(resource, stringprep_xmpp_resourceprep);
    if (!prepared || prepared->empty()) return std::nullopt;
    jid.resource_ = std::move(*prepared);
  }
  return jid;
}

std::optional<XMPPJID> XMPPJID::jidWithString(const std::string& text) {
  std::string rest = text;
  std::string resource;
  // The slash is looked for before the "@" because a resource may hold both: "a@b/c@d/e" gives
  // user "a", domain "b" and resource "c@d/e".
  if (auto slash = rest.find('/'); slash != std::string::npos) {
    resource = rest.substr(slash + 1);
    rest.resize(slash);
    if (resource.empty()) return std::nullopt;
  }
  std::string user;
  if (auto at = rest.find('@'); at != std::string::npos) {
    user = rest.substr(0, at);
    rest = rest.substr(at + 1);
    if (user.empty()) return std::nullopt;
  }
  return jidWithUserDomainResource(user, rest, resource);
}

std::optional<XMPPJID> XMPPJID::jidWithStringResource(const std::string& text, const std::string& resource) {
  auto base = jidWithString(text);
  if (!base) return std::nullopt;
  // A resource inside `text` is replaced, and an empty `resource` gives a bare address.
  return jidWithUserDomainResource(base->user_, base->domain_, resource);
}

std::string XMPPJID::bare() const { return user_.empty() ? domain_ : user_ + "@" + domain_; }

std::string XMPPJID::full() const { return resource_.empty() ? bare() : bare() + "/" + resource_; }

XMPPJID XMPPJID::bareJID() const {
  XMPPJID jid = *this;
  jid.resource_.clear();
  return jid;
}

std::ostream& operator<<(std::ostream& out, const XMPPJID& jid) { return out << jid.full(); }
