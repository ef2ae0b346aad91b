/*
 * Defines the gallery entries for the Me page and the goal, units, connected-apps, health and
 * feedback screens, and adds them to a gallery. All go through `entry`, whose build closure sets
 * the language, makes and pushes the screen, and then runs an optional step that scrolls, selects
 * or fills in. Its tear-down closure clears alerts and the HUD, runs the entry's own undo and
 * restores the language last. The entries with a bound account also change shared state, the
 * service setting and the connection record, and depend on that undo.
 */
#include "screens/profile/gallery/MeGallery.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/BundleInfo.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NibRegistry.h"
#include "platform/ui/TextView.h"
#include "platform/ui/Window.h"
#include "screens/profile/KVFeedbackContainerViewController.h"
#include "screens/profile/KVHealthKitViewController.h"
#include "screens/profile/KVProfileTargetVC.h"
#include "screens/profile/KVProfileViewController.h"
#include "screens/profile/KVThirdAppViewController.h"
#include "screens/profile/KVThirdPlatformConnectionTask.h"
#include "screens/profile/KVThirdPlatformConnectionsInfo.h"
#include "screens/profile/KVUnitChooseViewController.h"
#include "ui/Gallery.h"
#include "ui/GalleryLanguage.h"
#include "ui/dialogs/KVAlertView.h"
#include "ui/hud/ZRProgressHUD.h"
#include "ui/lists/KVLimitTableView.h"

namespace screens::profile {

namespace {

using WindowPtr = std::shared_ptr<platform::ui::Window>;
using ScreenPtr = std::shared_ptr<platform::ui::ViewController>;

// The pair that GalleryLanguage::set takes. Both are pointers to literals, so the copies held by
// the build closures stay valid.
struct Language {
  const char* language;
  const char* locale;
};
constexpr Language kEnglish{"en", "en_US"};
// With the country CN the demo user has the energy feature.
constexpr Language kChinese{"zh-Hans", "zh_Hans_CN"};

// Answers every alert still on screen, so none outlives its entry.
void dismissAlerts() {
  for (const auto& window : platform::ui::Window::windows()) {
    // An alert is recognised as the view of a window's root controller. Windows with no root, or
    // with another kind of view there, are passed over.
    auto root = window->rootViewController();
    auto alert = root ? std::dynamic_pointer_cast<KVAlertView>(root->view()) : nullptr;
    // Button 0 is pressed without animation, so the alert doesn't linger into the next entry; one
    // that is no longer visible isn't answered twice.
    if (alert && alert->isVisible()) alert->dismissWithClickedButtonIndexAnimated(0, false);
  }
}

// A screen of the Me page's world, pushed above the page as the page opens
// it, in a language; `then` runs once it shows.
ui::GalleryEntry entry(std::string name, std::string screen, std::string state, Language language,
                       std::function<ScreenPtr()> make, std::function<void(const ScreenPtr&)> then = {},
                       std::vector<double> instants = {1}, std::function<void()> undo = {}) {
  // One object for both closures, so that restore acts on the same GalleryLanguage on which set
  // was called.
  auto scope = std::make_shared<ui::GalleryLanguage>();
  ui::GalleryEntry made;
  made.name = std::move(name);
  made.screen = std::move(screen);
  made.state = std::move(state);
  made.opensOnDataWorld = true;
  made.instants = std::move(instants);
  made.build = [scope, language, make = std::move(make),
                then = std::move(then)](const WindowPtr& window) -> std::shared_ptr<void> {
    // The language comes before make(), since a screen may already pick its texts while it is
    // being constructed.
    scope->set(language.language, language.locale);
    auto navigation = ui::showInNavigation(window, platform::ui::ViewController::create());
    // Hidden before the push, so the first layout of the screen is done without the bar.
    navigation->setNavigationBarHidden(true);
    ScreenPtr shown = make();
    navigation->pushViewController(shown, false);
    // `then` scrolls tables and fills forms, so the view must be loaded and laid out before it
    // runs.
    shown->loadViewIfNeeded();
    window->layoutIfNeeded();
    if (then) then(shown);
    return navigation;
  };
  // The order matters: answering alerts and running `undo` can still set off code of the screen,
  // which should run in the entry's language, so the language goes back last.
  made.tearDown = [scope, undo = std::move(undo)] {
    dismissAlerts();
    ZRProgressHUD::dismiss();
    if (undo) undo();
    scope->restore();
  };
  return made;
}

// Makes the page from its storyboard. If that fails, an empty controller takes its place, so the
// entry still has something to push and shows a blank screen.
ScreenPtr mePage() {
  auto made =
      platform::ui::NibRegistry::shared().instantiateInitialViewController(KVProfileViewController::kStoryboardName);
  return made.ok() ? made.value() : platform::ui::ViewController::create();
}

// Returns a step for `then`. The offset follows the content: -10 pulls the page down by 10 points,
// 80 scrolls it up by 80. The cast leaves the empty controller from a failed mePage alone.
std::function<void(const ScreenPtr&)> scrolledTo(double y) {
  return [y](const ScreenPtr& shown) {
    if (auto page = std::dynamic_pointer_cast<KVProfileViewController>(shown)) {
      page->tableView()->setContentOffset(platform::ui::Point{0, y}, false);
    }
  };
}

ui::GalleryEntry meEntry(std::string name, std::string state, Language language,
                         std::function<void(const ScreenPtr&)> then = {}, std::vector<double> instants = {1}) {
  return entry(std::move(name), "me page", std::move(state), language, &mePage, std::move(then), std::move(instants));
}

// The connected-apps screen over a record bound to "Lin". The bind-state
// refresh has no service to ask, so the screen keeps the recorded state.
ui::GalleryEntry boundEntry(std::string name, std::string state, Language language) {
  // Carries the service address from the making of the screen to the undo. It is read before the
  // setting is cleared, as it couldn't be recovered afterwards.
  auto address = std::make_shared<std::string>();
  return entry(
      std::move(name), "connected apps", std::move(state), language,
      [address] {
        *address = KVThirdPlatformConnectionTask::serviceBaseAddress();
        platform::BundleInfo::setValueForKey(KVThirdPlatformConnectionTask::kServiceSetting, nullptr);
        // The picture address and nickname are recorded before the controller is constructed, so
        // it finds the connection there from the start.
        KVThirdPlatformConnectionsInfo::sharedInstance()->setWechatHeadImgURL("https://img.example/lin.png");
        KVThirdPlatformConnectionsInfo::updateNickNamePlatform(std::string("Lin"), KVThirdPlatformTypeWeChat);
        return ScreenPtr(std::make_shared<KVThirdAppViewController>());
      },
      {}, {1},
      [address] {
        // Removes the record while the service setting is still cleared, and only then puts the
        // saved address back. Without this, "Lin" would still be bound when a later entry wants
        // the unbound state.
        KVThirdPlatformConnectionsInfo::sharedInstance()->cancelConnectionWithPlatform(KVThirdPlatformTypeWeChat);
        platform::BundleInfo::setValueForKey(KVThirdPlatformConnectionTask::kServiceSetting, *address);
      });
}

// Falls back on an empty controller in the same way as mePage; fillFeedback checks for it.
ScreenPtr feedbackPage() {
  auto made = platform::ui::NibRegistry::shared().instantiateInitialViewController(
      KVFeedbackContainerViewController::kStoryboardName);
  return made.ok() ? made.value() : platform::ui::ViewController::create();
}

void fillFeedback(const ScreenPtr& shown, const std::string& question, const std::string& contact) {
  auto page = std::dynamic_pointer_cast<KVFeedbackContainerViewController>(shown);
  if (!page) return;
  const auto& form = page->form();
  form->textViewQuestion()->setText(question);
  form->textViewContact()->setText(contact);
  // Called by hand once both texts are in, so the handler judges the complete form. The box is
  // pressed a single time, which leaves the log checked.
  form->textViewDidChange(*form->textViewContact());
  form->checkedBtnClick();
}

}  // namespace

// Adds the entries in list order and stops at the first one refused, returning its status; those
// added earlier stay where they are.
base::Status addMeGalleryEntries(ui::Gallery& gallery) {
  std::vector<ui::GalleryEntry> entries = {
      meEntry("me-energy-on", "energy on (simplified Chinese, CN): missions and help", kChinese),
      meEntry("me-energy-off", "energy off (English): four sections", kEnglish),
      meEntry("me-pulled", "pulled down 10 pt: the background wider", kEnglish, scrolledTo(-10)),
      meEntry("me-scrolled", "scrolled 80 pt: avatar at its smallest, blurred bar", kEnglish, scrolledTo(80)),
      meEntry("me-logout-confirmation", "log-out: the upload of what waits, then the confirmation", kEnglish,
              [](const ScreenPtr& shown) {
                auto page = std::static_pointer_cast<KVProfileViewController>(shown);
                // Log-out is the first row of the last section. The index is computed because the
                // number of sections changes with the energy feature; with the four sections of
                // the English page it is 3.
                const size_t last = page->tableView()->numberOfSections() - 1;
                page->tableView()->setContentOffset(platform::ui::Point{0, 120}, false);
                // Calls the selection handler directly, as a tap would. The two instants then
                // catch both stages: the upload at 1 s and the confirmation at 6 s.
                page->tableViewDidSelectRowAtIndexPath(*page->tableView(), platform::ui::IndexPath{last, 0});
              },
              {1, 6}),
      entry(
          "goal-picker", "goal", "the step goal's picker", kEnglish,
          [] { return ScreenPtr(std::make_shared<KVProfileTargetVC>()); },
          [](const ScreenPtr& shown) { std::static_pointer_cast<KVProfileTargetVC>(shown)->tapAction(1); }),
      entry(
          "units-save-shown", "units", "another distance chosen: save shown", kEnglish,
          [] { return ScreenPtr(std::make_shared<KVUnitChooseViewController>()); },
          [](const ScreenPtr& shown) {
            auto units = std::static_pointer_cast<KVUnitChooseViewController>(shown);
            // Save shows only after a change, so the step picks a row that isn't marked: with row
            // 0 marked it takes 1, with any other it takes 0. The entry thus works whichever unit
            // is stored.
            const size_t other = units->markedAry().front().row == 0 ? 1 : 0;
            units->tableViewDidSelectRowAtIndexPath(*units->tableView(), platform::ui::IndexPath{0, other});
          }),
      entry("connected-apps-unbound", "connected apps", "WeChat not connected", kEnglish,
            [] { return ScreenPtr(std::make_shared<KVThirdAppViewController>()); }),
      boundEntry("connected-apps-bound-english", "WeChat connected, English: nickname on a second line", kEnglish),
      boundEntry("connected-apps-bound-chinese", "WeChat connected, simplified Chinese: nickname beside", kChinese),
      entry("health-page", "health page", "the health-store information", kEnglish,
            [] { return ScreenPtr(std::make_shared<KVHealthKitViewController>()); }),
      entry("feedback-empty", "feedback", "empty: submit off", kEnglish, &feedbackPage),
      entry("feedback-filled", "feedback", "filled (simplified Chinese): submit on, log checked", kChinese,
            &feedbackPage,
            [](const ScreenPtr& shown) {
              // A report in the entry's own language. Both fields are filled, which turns submit
              // on.
              fillFeedback(shown, "同步后步数不对，昨天的记录少了两千步。", "ann@mail.example.com");
            }),
  };
  for (auto& made : entries) {
    if (base::Status added = gallery.add(std::move(made)); !added.ok()) return added;
  }
  return {};
}

}  // namespace screens::profile
