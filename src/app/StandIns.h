#pragma once

#include <memory>
#include <string>

#include "platform/ui/ViewController.h"

namespace app {

// A screen that is not built yet: a plain controller, as the shipped code
// falls back to, whose view names what it stands for ("stand-in <name>").
class StandInScreen : public platform::ui::ViewController {
 public:
  explicit StandInScreen(std::string name) : name_(std::move(name)) {}
  const char* className() const override { return "StandInScreen"; }
  const std::string& standsFor() const { return name_; }

 protected:
  void viewDidLoad() override;

 private:
  std::string name_;
};

// A stand-in that answers its class name, for code that looks a screen up
// in a stack by class (the URL router, the live-weight hook).
class NamedStandIn : public StandInScreen {
 public:
  using StandInScreen::StandInScreen;
  const char* className() const override { return standsFor().c_str(); }
};

}  // namespace app
