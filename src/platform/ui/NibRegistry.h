#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "base/Result.h"

namespace platform::ui {

class View;
class ViewController;

// Interface files and storyboards by name: each name maps to a C++ builder
// that a library registers through an explicit call from the composition
// root (no static initialisers, no file format). Loading an unknown name is
// an error naming it; registering a name twice is refused. A builder is swapped
// only on purpose, with replace (a stand-in giving way to the real screen),
// which is refused for a name not registered yet. Main thread only; forgotten
// between tests.
class NibRegistry {
 public:
  using ViewBuilder = std::function<std::shared_ptr<View>()>;
  using ControllerBuilder = std::function<std::shared_ptr<ViewController>()>;

  static NibRegistry& shared();

  base::Status registerNib(const std::string& name, ViewBuilder builder);
  base::Status replaceNib(const std::string& name, ViewBuilder builder);
  bool hasNib(const std::string& name) const { return nibs_.count(name) != 0; }
  // A new view built by the nib's builder.
  base::Result<std::shared_ptr<View>> loadNibNamed(const std::string& name) const;

  // A storyboard's initial controller.
  base::Status registerStoryboard(const std::string& name, ControllerBuilder builder);
  base::Status replaceStoryboard(const std::string& name, ControllerBuilder builder);
  base::Result<std::shared_ptr<ViewController>> instantiateInitialViewController(const std::string& name) const;

  void reset();

 private:
  std::map<std::string, ViewBuilder> nibs_;
  std::map<std::string, ControllerBuilder> storyboards_;
};

// Controller classes by name, for screens made from a class name. Same rules
// as NibRegistry.
class ClassRegistry {
 public:
  using Maker = std::function<std::shared_ptr<ViewController>()>;

  static ClassRegistry& shared();

  base::Status registerClass(const std::string& name, Maker maker);
  base::Status replaceClass(const std::string& name, Maker maker);
  // A class made with its plain initialiser.
  template <class T>
  base::Status registerClassOf(const std::string& name) {
    return registerClass(name, [] { return std::shared_ptr<ViewController>(std::make_shared<T>()); });
  }
  template <class T>
  base::Status replaceClassOf(const std::string& name) {
    return replaceClass(name, [] { return std::shared_ptr<ViewController>(std::make_shared<T>()); });
  }
  bool hasClass(const std::string& name) const { return makers_.count(name) != 0; }
  // A new controller of the class, made with its plain initialiser.
  base::Result<std::shared_ptr<ViewController>> makeController(const std::string& name) const;

  void reset() { makers_.clear(); }

 private:
  std::map<std::string, Maker> makers_;
};

}  // namespace platform::ui
