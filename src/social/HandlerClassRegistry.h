#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "base/Result.h"

class ZRSocialHandlerProtocol;

namespace social {

// A platform handler's class: its name, the plain creation call and its
// class-level `isInstalled` (empty when the class does not answer it).
struct HandlerClass {
  std::string name;
  std::function<std::shared_ptr<ZRSocialHandlerProtocol>()> make;
  std::function<bool()> isInstalled;
};

// The handler classes present in the program, by class name: how the hub
// finds a platform's class. The composition root registers the classes that
// exist; a name is registered once (a second registration is refused, as is
// a class without a name or a maker). Main thread only; emptied between tests.
class HandlerClassRegistry {
 public:
  static HandlerClassRegistry& shared();

  [[nodiscard]] base::Status registerClass(HandlerClass handlerClass);
  // The class of that name; none when it is not present.
  std::optional<HandlerClass> classNamed(const std::string& name) const;

  void reset() { classes_.clear(); }

 private:
  std::map<std::string, HandlerClass> classes_;
};

}  // namespace social
