/*
 * Keeps one process-wide list of protocols behind a mutex and picks from it the one that takes a
 * given http or https request. Registering appends, so the list runs from oldest to newest, and
 * the lookup walks a copy of it backwards. Other schemes are turned away before the lock is taken.
 */
#include "platform/net/URLProtocol.h"

#include <strings.h>

#include <algorithm>
#include <mutex>
#include <vector>

#include "base/SharedInstance.h"

namespace platform::net {

namespace {

struct Registry {
  std::mutex mutex;                                     // guards protocols
  std::vector<std::shared_ptr<URLProtocol>> protocols;  // oldest first
};

void resetRegistry();

Registry& registry() {
  static auto* made = base::withResetHook(new Registry, &resetRegistry);
  return *made;
}

void resetRegistry() {
  std::lock_guard lock(registry().mutex);
  registry().protocols.clear();
}

bool isHttpURL(const std::string& url) {
  auto schemeIs = [&url](const char* scheme) {
    const size_t length = std::char_traits<char>::length(scheme);
    return url.size() > length && url[length] == ':' && ::strncasecmp(url.data(), scheme, length) == 0;
  };
  return schemeIs("http") || schemeIs("https");
}

}  // namespace

URLProtocol::~URLProtocol() = default;

void URLProtocolRegistry::registerClass(std::shared_ptr<URLProtocol> protocol) {
  if (!protocol) return;
  std::lock_guard lock(registry().mutex);
  // Registering again moves the protocol to the newest place, so it is asked first.
  std::erase(registry().protocols, protocol);
  registry().protocols.push_back(std::move(protocol));
}

void URLProtocolRegistry::unregisterClass(const std::shared_ptr<URLProtocol>& protocol) {
  std::lock_guard lock(registry().mutex);
  std::erase(registry().protocols, protocol);
}

std::shared_ptr<URLProtocol> URLProtocolRegistry::protocolForRequest(const HttpRequest& request) {
  if (!isHttpURL(request.url)) return nullptr;
  std::vector<std::shared_ptr<URLProtocol>> protocols;
  {
    // The copied pointers keep each protocol alive if another thread unregisters it during the
    // walk.
    std::lock_guard lock(registry().mutex);
    protocols = registry().protocols;
  }
  // Asked outside the lock: a protocol may create tasks of its own.
  for (auto it = protocols.rbegin(); it != protocols.rend(); ++it) {
    if ((*it)->canInitWithRequest(request)) return *it;
  }
  return nullptr;
}

}  // namespace platform::net
