#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "ui/navigation/KVBaseViewController.h"
#include "ui/navigation/OwnTitleBar.h"

namespace platform::ui {
class Button;
class GestureRecognizer;
class ImageView;
class Label;
class LayoutConstraint;
class View;
}  // namespace platform::ui

// The about page, from the interface file "KVAboutViewController": the
// application's icon and name, "about_version：<short version>",
// "kernel_version：1.0.77" (the activity algorithm) and a button to the
// privacy page ("v1/agreement.json" of the app server, pushed with the tab
// bar hidden). A long press presents the debug menu, the storyboard
// "AppDebug" by name, over the key window's root. The laboratory button
// stays hidden; its action pushes the laboratory list of modules 0 (points)
// and 2 (API environment). The status bar turns dark each time it appears.
// Main thread only.
class KVAboutViewController : public KVBaseViewController {
 public:
  UI_CONTROLLER_CLASS(KVAboutViewController, KVBaseViewController)
  static constexpr const char* kNibName = "KVAboutViewController";
  static constexpr const char* kPrivacyPath = "v1/agreement.json";
  static constexpr const char* kDebugStoryboard = "AppDebug";
  // The laboratory modules the hidden button opens: points, API environment.
  static constexpr long kLaboratoryModules[] = {0, 2};
  // The name label's distance below the icon, before the screen class scales it.
  static constexpr double kAppNameTop = 20;
  // Accessibility identifiers of the interface file's parts.
  static constexpr const char* kBackId = "about.back";
  static constexpr const char* kContainerId = "about.container";
  static constexpr const char* kIconId = "about.icon";
  static constexpr const char* kAppNameId = "about.name";
  static constexpr const char* kVersionId = "about.version";
  static constexpr const char* kCoreVersionId = "about.core";
  static constexpr const char* kPrivacyButtonId = "about.privacy";
  static constexpr const char* kPrivacyLabelId = "about.privacy.label";
  static constexpr const char* kLaboratoryId = "about.laboratory";

  // Makes the laboratory list showing the entries of `modules`, merged in
  // order. The laboratory lives in a screen area above this library, so the
  // composition root installs the maker; without one the button does nothing
  // but a console line.
  using LaboratoryMaker =
      std::function<std::shared_ptr<platform::ui::ViewController>(const std::vector<long>& modules)>;
  static void setLaboratoryMaker(LaboratoryMaker maker);

  KVAboutViewController() : KVBaseViewController(kNibName) {}
  // The interface file.
  static std::shared_ptr<platform::ui::View> buildLayout();

  // Outlets of the interface file.
  std::weak_ptr<platform::ui::Label> labelAppName;
  std::weak_ptr<platform::ui::LayoutConstraint> labelAppNameTopConstraint;
  std::weak_ptr<platform::ui::Label> labelAppVersion;
  std::weak_ptr<platform::ui::Label> labelCoreVersion;
  std::weak_ptr<platform::ui::Button> buttonPrivacy;
  std::weak_ptr<platform::ui::Label> labelButtonPrivacy;
  std::weak_ptr<platform::ui::ImageView> imageViewAppIcon;
  std::weak_ptr<platform::ui::View> backgroundContainerView;
  std::weak_ptr<platform::ui::Button> laboratoryBtn;

  void buttonPrivacyTapped();
  void buttonBackTapped();
  // Presents the debug menu when the press begins.
  void longGestureTapped(platform::ui::GestureRecognizer& recognizer);
  void onLaboratoryBtn();

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void publicChangeStatusBar() override;

 private:
  ui::OwnTitleBar ownTitleBar_;
};
