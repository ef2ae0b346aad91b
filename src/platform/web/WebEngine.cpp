/*
 * Keeps one process-wide record of mode and transport, which both setters replace as a whole, so
 * the two change together and going back to scripted mode also lets go of the transport.
 */
#include "platform/web/WebEngine.h"

#include <utility>

#include "base/SharedInstance.h"
#include "platform/Preferences.h"
#include "platform/net/HttpTransport.h"

namespace platform::web {

namespace {

struct Settings {
  WebEngine::Mode mode = WebEngine::Mode::scripted;
  std::shared_ptr<net::HttpTransport> transport;
};

Settings& settings() {
  static Settings* made = base::withResetHook(new Settings, [] { *made = Settings{}; });
  return *made;
}

}  // namespace

WebEngine::Mode WebEngine::mode() { return settings().mode; }

void WebEngine::useFetching(std::shared_ptr<net::HttpTransport> transport) {
  settings() = Settings{Mode::fetching, std::move(transport)};
}

void WebEngine::useScripted() { settings() = Settings{}; }

std::shared_ptr<net::HttpTransport> WebEngine::transport() { return settings().transport; }

std::string WebEngine::userAgent() {
  // An agent registered as an empty string counts as none, so the platform's own is given.
  std::optional<std::string> registered = Preferences::standard().stringForKey(kUserAgentKey);
  return registered && !registered->empty() ? *registered : kPlatformUserAgent;
}

}  // namespace platform::web
