#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/ViewController.h"

namespace tarlin::test {

using CallbackLog = std::vector<std::string>;

// A controller that writes every life-cycle callback into a shared log as
// "<name>.<callback>": load, willAppear, didAppear, willDisappear,
// didDisappear, willMove / didMove (to a parent) and willMove(null) /
// didMove(null). Its class name is its name, so stacks read as names.
class RecordingController : public platform::ui::ViewController {
 public:
  RecordingController(std::string name, std::shared_ptr<CallbackLog> log, std::string nib = {})
      : ViewController(std::move(nib)), name_(std::move(name)), log_(std::move(log)) {}
  static std::shared_ptr<RecordingController> make(std::string name, std::shared_ptr<CallbackLog> log) {
    return std::make_shared<RecordingController>(std::move(name), std::move(log));
  }
  const char* className() const override { return name_.c_str(); }

  void viewDidLoad() override { note("load"); }
  void viewWillAppear(bool) override { note("willAppear"); }
  void viewDidAppear(bool) override { note("didAppear"); }
  void viewWillDisappear(bool) override { note("willDisappear"); }
  void viewDidDisappear(bool) override { note("didDisappear"); }
  void willMoveToParentViewController(platform::ui::ViewController* parent) override {
    note(parent ? "willMove" : "willMove(null)");
  }
  void didMoveToParentViewController(platform::ui::ViewController* parent) override {
    note(parent ? "didMove" : "didMove(null)");
  }
  void note(const std::string& what) { log_->push_back(name_ + "." + what); }

 private:
  std::string name_;
  std::shared_ptr<CallbackLog> log_;
};

}  // namespace tarlin::test
