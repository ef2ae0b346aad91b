#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/Result.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

// The debug menu, the root of the storyboard "AppDebug": titled with the
// signed-in user's id, one row per text of dataArr, a Done button that
// closes the menu. "changeTestHost" and "appSettings" push the storyboard's
// screens of those names; the version row does nothing; the development
// entries "emailLogin", "weightScreen", "scaleSearch" and "scalePage" open
// the classes registered as "KVUSLoginViewController",
// "KVWeightViewController", "KVSearchScaleViewController" and
// "KVScaleViewController" where a screen of the application would push them:
// the menu closes and the screen goes onto the stack under it (the selected
// tab's, hiding the tab bar), so that the screen's own way back or home
// leads into the application; with no stack under the menu it is pushed in
// the menu. Main thread only.
class AppDebugRootVC : public platform::ui::ViewController,
                       public platform::ui::TableViewDataSource,
                       public platform::ui::TableViewDelegate {
 public:
  UI_CONTROLLER_CLASS(AppDebugRootVC, platform::ui::ViewController)
  static constexpr const char* kStoryboardName = "AppDebug";
  static constexpr const char* kCellIdentifier = "cellidentifier";
  static constexpr const char* kAlgorithmVersion = "1.0.77";

  // Registers the storyboard "AppDebug" (its initial controller is a
  // navigation controller around this menu) with the shared NibRegistry.
  static base::Status registerStoryboard();
  // A new controller of the storyboard's screen with that identifier
  // ("AppDebugRootVC", "AppDebugChangeTestServerVC", "AppDebugSettingsVC");
  // an error naming any other identifier.
  static base::Result<std::shared_ptr<platform::ui::ViewController>> instantiateViewControllerWithIdentifier(
      const std::string& identifier);
  // Loads the storyboard and presents its navigation controller, animated,
  // over the root controller of the key window. Nothing (a console line)
  // when the storyboard or the window's root is missing.
  static void presentAppDebugRootVC();

  const std::vector<std::string>& dataArr() const { return dataArr_; }
  const std::shared_ptr<platform::ui::TableView>& tableView() const { return tableView_; }
  void dismiss();

  void loadView() override;
  void viewDidLoad() override;

  size_t tableViewNumberOfRowsInSection(platform::ui::TableView& tableView, size_t section) override;
  std::shared_ptr<platform::ui::TableViewCell> tableViewCellForRowAtIndexPath(
      platform::ui::TableView& tableView, const platform::ui::IndexPath& indexPath) override;
  void tableViewDidSelectRowAtIndexPath(platform::ui::TableView& tableView,
                                        const platform::ui::IndexPath& indexPath) override;

 private:
  void openDevelopmentScreen(const std::shared_ptr<platform::ui::ViewController>& screen);

  std::vector<std::string> dataArr_;
  std::shared_ptr<platform::ui::TableView> tableView_;
};
