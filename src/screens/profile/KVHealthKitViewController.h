/*
 * Declares the health information page and gives outside code read access to its text labels, its
 * button and the constraint that sets the title's height on the page.
 */
#pragma once

#include <memory>

#include "ui/navigation/KVBaseViewController.h"

namespace platform::ui {
// Forward declarations are enough here because the header only holds shared pointers to these
// types; the source file includes the full definitions it calls into.
class Button;
class ImageView;
class Label;
class LayoutConstraint;
}  // namespace platform::ui

// The information page about the health-store connection, presented from the
// connected-apps screen: a title, an explanation and a button that closes it.
// Main thread.
class KVHealthKitViewController : public KVBaseViewController {
 public:
  UI_CONTROLLER_CLASS(KVHealthKitViewController, KVBaseViewController)
  static constexpr double kTitleTop = 36;
  // Set as the button's accessibility identifier in loadView; code that finds the button by this
  // text depends on it.
  static constexpr const char* kOkId = "healthkit.ok";

  KVHealthKitViewController();
  ~KVHealthKitViewController() override;

  // This accessor and the ones below return null until loadView has created the objects.
  const std::shared_ptr<platform::ui::Label>& labelTitle() const { return labelTitle_; }
  const std::shared_ptr<platform::ui::Label>& labelDetail() const { return labelDetail_; }
  const std::shared_ptr<platform::ui::Button>& buttonOK() const { return buttonOK_; }
  const std::shared_ptr<platform::ui::LayoutConstraint>& labelTitleTopConstraint() const {
    return labelTitleTopConstraint_;
  }

  void buttonOKTapped();

 protected:
  void loadView() override;
  void viewDidLoad() override;

 private:
  std::shared_ptr<platform::ui::ImageView> imageViewIcon_;
  std::shared_ptr<platform::ui::Label> labelTitle_;
  std::shared_ptr<platform::ui::Label> labelDetail_;
  std::shared_ptr<platform::ui::Button> buttonOK_;
  // Starts at kTitleTop in loadView and is adapted to the device in viewDidLoad.
  std::shared_ptr<platform::ui::LayoutConstraint> labelTitleTopConstraint_;
};
