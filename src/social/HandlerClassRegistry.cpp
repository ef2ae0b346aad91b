/*
 * Holds handler classes in a map by name, which registerClass fills after its checks and
 * classNamed searches.
 */
#include "social/HandlerClassRegistry.h"

#include "base/SharedInstance.h"

namespace social {

namespace {

constexpr const char* kErrorDomain = "social.handlers";

}  // namespace

HandlerClassRegistry& HandlerClassRegistry::shared() {
  static auto* registry = base::withResetHook(new HandlerClassRegistry, [] { shared().reset(); });
  return *registry;
}

base::Status HandlerClassRegistry::registerClass(HandlerClass handlerClass) {
  if (handlerClass.name.empty() || !handlerClass.make) {
    return base::Error{kErrorDomain, 1, "a handler class needs a name and a maker (\"" + handlerClass.name + "\")"};
  }
  if (classes_.count(handlerClass.name) != 0) {
    return base::Error{kErrorDomain, 2, "the handler class " + handlerClass.name + " is registered already"};
  }
  // The key needs its own string, because the class, name included, is moved into the map's value.
  std::string name = handlerClass.name;
  classes_.emplace(std::move(name), std::move(handlerClass));
  return {};
}

// Returns a copy, which stays usable after reset has emptied the map.
std::optional<HandlerClass> HandlerClassRegistry::classNamed(const std::string& name) const {
  auto it = classes_.find(name);
  if (it == classes_.end()) return std::nullopt;
  return it->second;
}

}  // namespace social
