#pragma once

#include <memory>

#include "platform/ui/ViewController.h"

namespace platform::ui {
class Button;
class Label;
class TextField;
}  // namespace platform::ui

// The laboratory's energy conversion test ("转换能量算法测试"): four fields
// (current steps, base steps, current distance, base distance, in metres)
// and a result label. Convert reads each field (steps as integers, distances
// as decimal numbers, the leading number of what was typed; an empty field
// is 0), runs the conversion and shows the result capped at 70 ("%ld"). Its
// layout is the interface file of its name. Main thread only.
class KVEnergyConvertionTestsViewController : public platform::ui::ViewController {
 public:
  UI_CONTROLLER_CLASS(KVEnergyConvertionTestsViewController, platform::ui::ViewController)
  static constexpr const char* kNibName = "KVEnergyConvertionTestsViewController";
  // Accessibility identifiers of the layout's parts.
  static constexpr const char* kCurrentStepsId = "energytest.currentSteps";
  static constexpr const char* kBaseStepsId = "energytest.baseSteps";
  static constexpr const char* kCurrentDistanceId = "energytest.currentDistance";
  static constexpr const char* kBaseDistanceId = "energytest.baseDistance";
  static constexpr const char* kResultId = "energytest.result";
  static constexpr const char* kConvertId = "energytest.convert";
  static constexpr const char* kBackId = "energytest.back";

  KVEnergyConvertionTestsViewController() : ViewController(kNibName) {}
  // The layout: a back button and the title, the four fields, the button and
  // the result.
  static std::shared_ptr<platform::ui::View> buildLayout();

  std::shared_ptr<platform::ui::TextField> currentStepsField;
  std::shared_ptr<platform::ui::TextField> baseStepsField;
  std::shared_ptr<platform::ui::TextField> currentDistanceField;
  std::shared_ptr<platform::ui::TextField> baseDistanceField;
  std::shared_ptr<platform::ui::Label> resultLabel;

  void viewDidLoad() override;
  // Shows its own back button in place of the navigation bar, as the
  // laboratory lists do.
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

  void onConvertBtn();
  void onBackBtn();

 private:
  std::shared_ptr<platform::ui::Button> convertButton_;
  std::shared_ptr<platform::ui::Button> backButton_;
};
