/*
 * Keeps builders in maps by name and runs the matching one when a view or a controller is asked
 * for. All registering and replacing passes through the add and replace templates, which check the
 * thread and refuse an empty builder. Failures come back as errors of one domain: 1 for an unknown
 * name, 2 for a name taken, 3 for an empty builder, 4 for a builder that returned null. The
 * registries keep nothing that was built, so each load runs the builder again.
 */
#include "platform/ui/NibRegistry.h"

#include "base/SharedInstance.h"
#include "platform/ui/UiThread.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"

namespace platform::ui {

namespace {

constexpr const char* kDomain = "platform.ui.registry";

base::Error unknown(const char* what, const std::string& name) {
  return base::Error{kDomain, 1, std::string("no ") + what + " named \"" + name + "\" is registered"};
}

base::Error twice(const char* what, const std::string& name) {
  return base::Error{kDomain, 2, std::string("the ") + what + " \"" + name + "\" is registered already"};
}

base::Error empty(const char* what, const std::string& name) {
  return base::Error{kDomain, 3, std::string("the ") + what + " \"" + name + "\" has no builder"};
}

// The builder is checked before the map is touched, so a refused empty one does not use up the
// name. emplace leaves an existing entry as it was, and its bool tells a new name from a taken
// one.
template <class Map, class Builder>
base::Status add(Map& map, const char* what, const std::string& name, Builder builder) {
  assertUiThread("NibRegistry");
  if (!builder) return empty(what, name);
  if (!map.emplace(name, std::move(builder)).second) return twice(what, name);
  return {};
}

template <class Map, class Builder>
base::Status replace(Map& map, const char* what, const std::string& name, Builder builder) {
  assertUiThread("NibRegistry");
  if (!builder) return empty(what, name);
  // find, not operator[], which would quietly create an entry for an unknown name.
  auto it = map.find(name);
  if (it == map.end()) return unknown(what, name);
  it->second = std::move(builder);
  return {};
}

}  // namespace

NibRegistry& NibRegistry::shared() {
  // The hook empties the maps and keeps the object, so references handed out by shared() stay
  // valid after a reset.
  static auto* registry = base::withResetHook(new NibRegistry, [] { NibRegistry::shared().reset(); });
  return *registry;
}

base::Status NibRegistry::registerNib(const std::string& name, ViewBuilder builder) {
  return add(nibs_, "interface file", name, std::move(builder));
}

base::Status NibRegistry::replaceNib(const std::string& name, ViewBuilder builder) {
  return replace(nibs_, "interface file", name, std::move(builder));
}

// A null view from the builder becomes error 4, so a successful result holds a view and callers
// need no null check of their own.
base::Result<std::shared_ptr<View>> NibRegistry::loadNibNamed(const std::string& name) const {
  auto it = nibs_.find(name);
  if (it == nibs_.end()) return unknown("interface file", name);
  auto view = it->second();
  if (!view) return base::Error{kDomain, 4, "the interface file \"" + name + "\" built no view"};
  return view;
}

base::Status NibRegistry::registerStoryboard(const std::string& name, ControllerBuilder builder) {
  return add(storyboards_, "storyboard", name, std::move(builder));
}

base::Status NibRegistry::replaceStoryboard(const std::string& name, ControllerBuilder builder) {
  return replace(storyboards_, "storyboard", name, std::move(builder));
}

base::Result<std::shared_ptr<ViewController>> NibRegistry::instantiateInitialViewController(
    const std::string& name) const {
  auto it = storyboards_.find(name);
  if (it == storyboards_.end()) return unknown("storyboard", name);
  auto controller = it->second();
  if (!controller) return base::Error{kDomain, 4, "the storyboard \"" + name + "\" built no controller"};
  return controller;
}

void NibRegistry::reset() {
  nibs_.clear();
  storyboards_.clear();
}

ClassRegistry& ClassRegistry::shared() {
  static auto* registry = base::withResetHook(new ClassRegistry, [] { ClassRegistry::shared().reset(); });
  return *registry;
}

base::Status ClassRegistry::registerClass(const std::string& name, Maker maker) {
  return add(makers_, "class", name, std::move(maker));
}

base::Status ClassRegistry::replaceClass(const std::string& name, Maker maker) {
  return replace(makers_, "class", name, std::move(maker));
}

// Follows the same path as the storyboards: an unknown name and a maker that returned null are
// separate errors, 1 and 4.
base::Result<std::shared_ptr<ViewController>> ClassRegistry::makeController(const std::string& name) const {
  auto it = makers_.find(name);
  if (it == makers_.end()) return unknown("class", name);
  auto controller = it->second();
  if (!controller) return base::Error{kDomain, 4, "the class \"" + name + "\" made no controller"};
  return controller;
}

}  // namespace platform::ui
