/*
 * Defines the gallery entries for the e-mail account screens and adds them to a gallery. Each
 * entry carries a build closure, which makes the real screen and drives it by code (fill the
 * fields, report the change, press the button), and a tear-down closure, which lowers the keyboard
 * and gives the locale back. The small helpers below differ only in the screen they prepare; all
 * of them go through `entry`, so the locale handling lives in one place. No screen exists while
 * the list is being put together: that happens when a build closure is run.
 */
#include "screens/profile/gallery/EmailGallery.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/Calendar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ProgressView.h"
#include "platform/ui/TextInput.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "platform/web/WebScript.h"
#include "screens/profile/KVUSChangePasswordViewController.h"
#include "screens/profile/KVUSForgotPassWordViewController.h"
#include "screens/profile/KVUSLoginViewController.h"
#include "screens/profile/KVUSProhibitAgeView.h"
#include "screens/profile/KVUSSignupViewController.h"
#include "screens/profile/KVUSTextField.h"
#include "screens/profile/KVUSVerifyEmailView.h"
#include "screens/profile/KVUSWebViewController.h"
#include "ui/Gallery.h"

namespace screens::profile {

namespace {

using WindowPtr = std::shared_ptr<platform::ui::Window>;
using Build = std::function<std::shared_ptr<void>(const WindowPtr&)>;

// Used by the confirmation prompt and the preset reset; the log-in tip types its own malformed
// address.
constexpr const char* kDemoAddress = "ann@mail.example.com";

// An entry drawn in `locale`, which comes back after the last picture.
ui::GalleryEntry entry(std::string name, std::string screen, std::string state, const char* locale, Build build,
                       std::vector<double> instants = {1}) {
  // Shared by the two closures: build writes the locale it finds, tearDown reads it. It is a
  // shared_ptr because entries are copied on their way into the list below, and every copy of the
  // pair must still see the same string. Build has to run before tearDown.
  auto kept = std::make_shared<std::string>();
  ui::GalleryEntry made;
  made.name = std::move(name);
  made.screen = std::move(screen);
  made.state = std::move(state);
  made.instants = std::move(instants);
  // `locale` is captured as a bare pointer, so it must outlive the entry; the callers pass string
  // literals.
  made.build = [locale, kept, build = std::move(build)](const WindowPtr& window) {
    *kept = base::Calendar::defaultLocale();
    // Set before the screen is made, so that construction and loading already run in the entry's
    // locale.
    base::Calendar::setDefaultLocale(locale);
    return build(window);
  };
  made.tearDown = [kept] {
    // A screen that raised the keyboard leaves without it.
    if (platform::ui::TextInput* input = platform::ui::TextInput::current()) input->resignFirstResponder();
    base::Calendar::setDefaultLocale(*kept);
  };
  return made;
}

// Pushes the screen above an empty root controller, without animation, then forces loading and
// layout. Callers can therefore reach text fields and subviews as soon as this returns. The
// navigation controller is handed back for the build closure to return.
template <class T>
std::shared_ptr<platform::ui::NavigationController> pushed(const WindowPtr& window, std::shared_ptr<T> screen) {
  auto navigation = ui::showInNavigation(window, platform::ui::ViewController::create());
  navigation->pushViewController(screen, false);
  screen->loadViewIfNeeded();
  window->layoutIfNeeded();
  return navigation;
}

// The three texts are the old password, the new one and its repetition. The entries below also
// show which complaint comes first: with "secret-123" as both old and new and "new-secret"
// repeated, the state is "the new as the old", although the repetition differs as well. The
// "differ" entry varies only the case of the last letter.
ui::GalleryEntry changeEntry(std::string name, std::string state, std::string old, std::string changed,
                             std::string repeated) {
  return entry(std::move(name), "e-mail password change", std::move(state), "en_US",
               [old, changed, repeated](const WindowPtr& window) -> std::shared_ptr<void> {
                 auto screen = std::make_shared<KVUSChangePasswordViewController>();
                 auto navigation = pushed(window, screen);
                 screen->oldPasswordTextField->setText(old);
                 screen->changePasswordTextField->setText(changed);
                 screen->confirmPasswordTextField->setText(repeated);
                 // The fields give up the focus and the change handler is called by hand before
                 // the button is pressed, so confirm acts on all three texts and not on a
                 // half-filled form.
                 screen->resignTextFieldFirstResponder();
                 screen->textFieldTextDidChange();
                 screen->confirmButtonAction();
                 return navigation;
               });
}

// `lines` picks the height of the prompt: the entries below pass 2 for 230 points and 3 for 260.
// The prompt is a plain view, so it needs a host controller to be shown in.
ui::GalleryEntry verifyEntry(std::string name, std::string state, int lines) {
  return entry(std::move(name), "e-mail confirmation prompt", std::move(state), "en_US",
               [lines](const WindowPtr& window) -> std::shared_ptr<void> {
                 auto host = platform::ui::ViewController::create();
                 window->setRootViewController(host);
                 KVUSVerifyEmailView::verifyEmailView(lines)->showInViewWithEmail(host->view(), kDemoAddress);
                 return host;
               });
}

// `fromLogin` chooses between the notice with one button (true) and the one with two (false). The
// handler is empty because the entry presses neither.
ui::GalleryEntry ageEntry(std::string name, std::string state, bool fromLogin) {
  return entry(std::move(name), "age notice", std::move(state), "en_US",
               [fromLogin](const WindowPtr& window) -> std::shared_ptr<void> {
                 auto host = platform::ui::ViewController::create();
                 window->setRootViewController(host);
                 KVUSProhibitAgeView::prohibitAgeView()->showInViewIsFromLoginWithHandler(host->view(), fromLogin, {});
                 return host;
               });
}

// The page loading: one tick of 1/60 s shows 0.05, ten 0.5, nineteen the 0.95 hold.
ui::GalleryEntry webEntry(std::string name, std::string state, double instant) {
  // The instants lie between two ticks, so rounding can't add or drop one: 0.025 s is 1.5 ticks,
  // so one has passed; 0.175 s is 10.5, so ten have; 0.5 s is 30, well beyond the nineteen that
  // reach the hold.
  return entry(std::move(name), "e-mail agreement page", std::move(state), "en_US",
               [](const WindowPtr& window) -> std::shared_ptr<void> {
                 auto page =
                     KVUSWebViewController::initWithURLTitle("https://agreement.example/page", "Privacy & Agreenment");
                 auto navigation = pushed(window, page);
                 // The web view is held weakly by the page, so it is locked after `pushed` has
                 // loaded the screen; if it is gone, the start is skipped.
                 if (auto view = page->myWebView.lock()) platform::web::WebScript(*view).start();
                 return navigation;
               },
               {instant});
}

}  // namespace

// Adds the entries in list order and returns the first failing status at once. Entries added
// before the failure are not taken out again.
base::Status addEmailGalleryEntries(ui::Gallery& gallery) {
  std::vector<ui::GalleryEntry> entries = {
      entry("email-login-agreement", "e-mail log-in", "first appearance outside Chinese: the agreement", "en_US",
            [](const WindowPtr& window) -> std::shared_ptr<void> {
              return pushed(window, std::make_shared<KVUSLoginViewController>());
            }),
      entry("email-login-tip", "e-mail log-in", "an address that is not one: the tip", "zh_Hans_CN",
            [](const WindowPtr& window) -> std::shared_ptr<void> {
              // The Chinese locale keeps the agreement of the entry above from appearing over the
              // form.
              auto screen = std::make_shared<KVUSLoginViewController>();
              auto navigation = pushed(window, screen);
              screen->inputContentView->accountTextField()->setText("ann@mail");
              screen->inputContentView->passwordTextField()->setText("secret-123");
              // The change handler runs before the button action, so the form has seen both texts
              // when log-in is pressed.
              screen->inputContentView->textFieldTextDidChange();
              screen->inputContentView->loginButtonAction();
              return navigation;
            }),
      entry("email-signup-keyboard", "e-mail sign-up", "the name editing, the keyboard up", "en_US",
            [](const WindowPtr& window) -> std::shared_ptr<void> {
              // Nothing is called here to raise the keyboard: the screen does it on appearing, and
              // the tear-down in `entry` lowers it.
              return pushed(window, std::make_shared<KVUSSignupViewController>());
            }),
      ageEntry("email-age-notice-login", "from a log-in: one button", true),
      ageEntry("email-age-notice-choices", "two choices", false),
      entry("email-reset-preset", "e-mail password reset", "a handed address", "en_US",
            [](const WindowPtr& window) -> std::shared_ptr<void> {
              auto screen = std::make_shared<KVUSForgotPassWordViewController>();
              // Handed over before the push, because `pushed` loads the view and the address
              // should be there by then.
              screen->setAccount(kDemoAddress);
              return pushed(window, screen);
            }),
      changeEntry("email-change-old", "old password too short", "1234567", "new-secret", "new-secret"),
      changeEntry("email-change-same", "the new as the old", "secret-123", "secret-123", "new-secret"),
      changeEntry("email-change-rule", "both new ones too short", "secret-123", "short", "tiny"),
      changeEntry("email-change-differ", "the new ones differ", "secret-123", "new-secret", "new-secreT"),
      verifyEntry("email-verify-short", "a two-line message: 230 points", 2),
      verifyEntry("email-verify-tall", "a longer message: 260 points", 3),
      webEntry("email-web-5", "progress 0.05", 0.025),
      webEntry("email-web-50", "progress 0.5", 0.175),
      webEntry("email-web-95", "progress 0.95", 0.5),
  };
  for (auto& made : entries) {
    if (base::Status added = gallery.add(std::move(made)); !added.ok()) return added;
  }
  return {};
}

}  // namespace screens::profile
