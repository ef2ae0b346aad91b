#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"

namespace platform {
class Preferences;
}
namespace platform::ui {
class Button;
class Label;
}  // namespace platform::ui

// The laboratory's API environment switch: shows the network layer's
// environment ("APIDEV", "APILIVE", "APICUSTOM"), switches it, and for the
// custom environment edits its four hosts (application CN, application US,
// run CN, run US). Confirm hands the fields to the network layer and keeps
// them in the suite "CustomUrlKey" to show them again; reset puts the live
// defaults back in the suite only. Main thread only.
//
// A confirm the network layer refuses (a field over 127 bytes of UTF-8)
// stores nothing, changes no host and says why in an alert and on the console.
// A stored value that is not an array of at least four texts is reported on
// the console and the defaults are shown in its place.
class KVLaboratoryChangeAPIEnvViewController : public platform::ui::ViewController,
                                               public platform::ui::TextFieldDelegate {
 public:
  UI_CONTROLLER_CLASS(KVLaboratoryChangeAPIEnvViewController, platform::ui::ViewController)
  static constexpr const char* kSuiteName = "CustomUrlKey";
  static constexpr const char* kUrlsKey = "CustomUrlKey";
  static constexpr size_t kUrlCount = 4;
  // Accessibility identifiers of the layout's buttons and fields ("env.url0" to "env.url3").
  static constexpr const char* kLiveId = "env.live";
  static constexpr const char* kDevId = "env.dev";
  static constexpr const char* kCustomId = "env.custom";
  static constexpr const char* kConfirmId = "env.confirm";
  static constexpr const char* kResetId = "env.reset";
  static constexpr const char* kLabelId = "env.current";

  std::shared_ptr<platform::ui::Label> currentEnv;
  std::vector<std::shared_ptr<platform::ui::TextField>> urlTextFields;
  std::vector<std::shared_ptr<platform::ui::View>> customElements;
  platform::Preferences* userdefault = nullptr;
  std::vector<std::string> aliveUrls;

  void loadView() override;
  void viewDidLoad() override;
  void viewWillDisappear(bool animated) override;

  void showCurrentApiEnv();
  void setApiAlive();
  void setApiDev();
  void setApiCustom();
  void confirmAction();
  void resetAction();

  std::optional<bool> textFieldShouldBeginEditing(platform::ui::TextField& field) override;

 private:
  // The four stored URLs; none (with a console line for a bad value) when
  // the suite holds no usable array.
  std::optional<std::vector<std::string>> storedUrls() const;
  void store(const std::vector<std::string>& urls);
  std::shared_ptr<platform::ui::Button> makeButton(const std::string& title, const std::string& id,
                                                   void (KVLaboratoryChangeAPIEnvViewController::*action)());
};
