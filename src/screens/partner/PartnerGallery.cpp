/*
 * Builds the gallery entries for the partner's sign-in: its web pages, login and registration
 * forms, consent page, passport page and dialog, country list and captcha dialog. Helper functions
 * return entries whose build closures put a real screen in the window and drive it into one state
 * by calling its methods or scripting its web view. Entries that script pages or turn the device
 * change process-wide settings, so their build and tear-down share one saved copy: a build must be
 * followed by its own tear-down before another such build. addPartnerGalleryEntries() collects the
 * lists and adds them in order.
 */
#include <functional>
#include <numbers>
#include <optional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "base/Format.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "platform/web/WebEngine.h"
#include "platform/web/WebScript.h"
#include "platform/ui/DeviceProfile.h"
#include "screens/partner/PartnerScreens.h"
#include "screens/partner/RPAuthorizeDialog.h"
#include "screens/partner/RPWebViewController.h"
#include "screens/partner/ZRRVCountryListViewController.h"
#include "screens/partner/ZRRVRegisterCodeView.h"
#include "screens/partner/ZRRVRegisterViewController.h"
#include "screens/partner/ZRRVSMSVerifyViewController.h"
#include "screens/partner/detail/ZRRVForm.h"
#include "platform/Dispatch.h"
#include "platform/graphics/ImageCatalog.h"
#include "screens/partner/ZRRVAuthViewController.h"
#include "screens/partner/ZRRVLoginViewController.h"
#include "screens/partner/ZRRVVerifyLoginViewController.h"
#include "platform/ui/TextField.h"
#include "screens/partner/ZRRVAgreementAndPolicyViewController.h"
#include "screens/partner/ZRRVCircleIndicator.h"
#include "screens/partner/ZRRVForgetPasswordViewController.h"
#include "screens/partner/ZRRVHelpViewController.h"
#include "social/PartnerNetwork.h"
#include "ui/Gallery.h"

namespace screens::partner {

namespace {

using WindowPtr = std::shared_ptr<platform::ui::Window>;
using platform::ui::Rect;

constexpr double kIndicatorSide = 60;

// The gallery's world may run the application's fetching engine and point
// the partner's hosts at its loopback cloud: the pages are scripted instead,
// on the shipped hosts (the same addresses every run), and both are given
// back after.
struct ScriptedEngine {
  // Null when the engine was not fetching at take(), in which case giveBack() leaves the scripted
  // engine in place.
  std::shared_ptr<platform::net::HttpTransport> transport;
  social::PartnerHosts hosts;
  // Mode, transport and hosts are read before they are replaced, since afterwards the old values
  // could not be asked for. Call it once for each giveBack(): a second take() would find the
  // engine already scripted and save a null transport and the default hosts over the real ones.
  void take() {
    transport = platform::web::WebEngine::mode() == platform::web::WebEngine::Mode::fetching
                    ? platform::web::WebEngine::transport()
                    : nullptr;
    platform::web::WebEngine::useScripted();
    hosts = social::PartnerNetwork::hosts();
    // Default-constructed hosts stand for the shipped addresses, so URLs built from hosts() after
    // this line do not depend on the world.
    social::PartnerNetwork::configure({});
  }
  void giveBack() const {
    if (transport) platform::web::WebEngine::useFetching(transport);
    social::PartnerNetwork::configure(hosts);
  }
};

// An entry drawn under `screen` in `state`.
ui::GalleryEntry listed(std::string name, std::string screen, std::string state) {
  // Leaves build unset; the caller has to supply it before the entry is added.
  ui::GalleryEntry entry;
  entry.name = std::move(name);
  entry.screen = std::move(screen);
  entry.state = std::move(state);
  return entry;
}

// A plain white screen as the window's root.
std::shared_ptr<platform::ui::ViewController> whiteHost(const WindowPtr& window) {
  // The window holds the screen as its root, so callers that only need a background may drop the
  // returned pointer.
  auto host = platform::ui::ViewController::create();
  host->view()->setBackgroundColor(platform::ui::Color::white());
  window->setRootViewController(host);
  return host;
}

// The page pushed over a plain screen, its load started and, when
// `finished`, ended.
ui::GalleryEntry pageEntry(std::string name, std::string screen, std::string state,
                           std::function<std::shared_ptr<ZRRVWebViewController>()> make, bool finished) {
  // Held by both closures, so the tear-down gives back exactly what this entry's build saved.
  auto engine = std::make_shared<ScriptedEngine>();
  ui::GalleryEntry entry = listed(std::move(name), std::move(screen), std::move(state));
  // The page comes as a factory and is made only after take(), so whatever it reads from the
  // engine or hosts while being made is already the scripted set-up.
  entry.build = [engine, make = std::move(make), finished](const WindowPtr& window) -> std::shared_ptr<void> {
    engine->take();
    auto opener = platform::ui::ViewController::create();
    opener->setTitle("Sign in");
    auto navigation = ui::showInNavigation(window, opener);
    auto page = make();
    navigation->pushViewController(page, false);
    // The page holds its web view weakly. If there is none after the push the script is skipped
    // and the page stays as it was pushed. Starting without finishing is what keeps the progress
    // bar part-way.
    if (auto view = page->webView.lock()) {
      platform::web::WebScript script(*view);
      script.start();
      if (finished) script.finish();
    }
    return navigation;
  };
  entry.tearDown = [engine] { engine->giveBack(); };
  return entry;
}

// Two kinds of page are made here. Those from pageEntry() run on the scripted engine, while the
// two document entries at the end really load from the partner's document host on the data world
// and so take no ScriptedEngine and need no tear-down.
std::vector<ui::GalleryEntry> pageEntries() {
  auto forgot = [] { return std::make_shared<ZRRVForgetPasswordViewController>(); };
  std::vector<ui::GalleryEntry> entries;
  // One tick of 1/60 s shows 0.05, ten show 0.5.
  struct Step {
    const char* name;
    const char* state;
    double instant;
  };
  // The instants lie midway between two ticks, so a small timing error cannot change the count.
  // Tick 1 falls at 0.0167 s and tick 2 at 0.0333 s, so 0.025 s shows one tick, 0.05; ticks 10 and
  // 11 fall at 0.1667 s and 0.1833 s, so 0.175 s shows ten, 0.5.
  for (const Step& step : {Step{"5", "loading, progress 0.05", 0.025}, Step{"50", "loading, progress 0.5", 0.175}}) {
    auto entry = pageEntry(std::string("partner-forgot-password-") + step.name, "partner-forgot-password", step.state,
                           forgot, false);
    entry.instants = {step.instant};
    entries.push_back(std::move(entry));
  }
  entries.push_back(pageEntry("partner-forgot-password-finished", "partner-forgot-password", "finished", forgot, true));
  entries.push_back(pageEntry(
      "partner-sms-help", "partner-sms-help", "finished",
      [] { return ZRRVHelpViewController::initWithPhoneNumber("+86 138 0013 8000"); }, true));
  entries.push_back(pageEntry(
      "partner-agreement", "partner-agreement", "finished",
      [] {
        return ZRRVAgreementAndPolicyViewController::initWithTitleLoadHTML(
            "用户协议", "https://account.ravoni.com/res/doc/eula/cn.html");
      },
      true));
  // The documents as the partner's document host serves them (the
  // development cloud on the data world), from the registration screen's links.
  for (const auto& document : {std::tuple{"agreement", "用户协议", ZRRVRegisterViewController::kAgreementPath},
                               std::tuple{"privacy", "隐私政策", ZRRVRegisterViewController::kPrivacyPath}}) {
    // The closure below copies title and path into strings of its own, because it runs long after
    // this loop and its tuple are gone.
    const auto [name, title, path] = document;
    ui::GalleryEntry entry = listed(std::string("partner-") + name + "-document", "partner-agreement",
                                    std::string(title) + " from the partner's document host");
    entry.opensOnDataWorld = true;
    // Gives the real load a second before the picture is taken, as no script ends it.
    entry.instants = {1.0};
    entry.build = [title = std::string(title),
                   path = std::string(path)](const WindowPtr& window) -> std::shared_ptr<void> {
      auto opener = platform::ui::ViewController::create();
      opener->setTitle("Register");
      auto navigation = ui::showInNavigation(window, opener);
      // The host is asked for inside the build, when the data world has set it, and not at
      // registration. The path holds a placeholder that is filled with the language, here "cn".
      navigation->pushViewController(
          ZRRVAgreementAndPolicyViewController::initWithTitleLoadHTML(
              title, social::PartnerNetwork::hosts().account + base::stringWithFormat(path, "cn")),
          false);
      return navigation;
    };
    entries.push_back(std::move(entry));
  }
  return entries;
}

// The spinner turns once a second, so the instants 0.125 and 0.375 are the eighth and three
// eighths of a turn named in the state. A change of its speed calls for new instants or a new
// text.
ui::GalleryEntry indicatorEntry() {
  ui::GalleryEntry entry =
      listed("partner-circle-indicator", "partner-circle-indicator", "spinning, an eighth and three eighths of a turn");
  entry.instants = {0.125, 0.375};
  entry.build = [](const WindowPtr& window) -> std::shared_ptr<void> {
    auto host = whiteHost(window);
    const Rect bounds = host->view()->bounds();
    auto indicator = ZRRVCircleIndicator::initWithFrame(Rect::make(0, 0, kIndicatorSide, kIndicatorSide));
    // The frame fixes the size at the origin; moving the centre afterwards puts the square in the
    // middle of whatever window size is in use.
    indicator->setCenter({bounds.size.width / 2, bounds.size.height / 2});
    host->view()->addSubview(indicator);
    indicator->startAnimation();
    return host;
  };
  return entry;
}

// A screen of the sign-in as the root of the module's navigation, filled in
// by `fill` once it has appeared.
template <class Screen>
ui::GalleryEntry formEntry(std::string name, std::string screen, std::string state, std::function<void(Screen&)> fill) {
  // Screen must offer initWithRequestHandle(). fill runs after the form's navigation has become
  // the window's root, because the screens hold their text fields weakly and there may be none to
  // lock before the view is loaded.
  ui::GalleryEntry entry = listed(std::move(name), std::move(screen), std::move(state));
  entry.build = [fill = std::move(fill)](const WindowPtr& window) -> std::shared_ptr<void> {
    auto form = Screen::initWithRequestHandle(std::make_shared<ZRRVRequestHandle>());
    auto navigation = platform::ui::NavigationController::withRootViewController(form);
    window->setRootViewController(navigation);
    fill(*form);
    return navigation;
  };
  return entry;
}

// Puts the login and two-step screens into states a user would reach by typing and tapping. Errors
// are shown by calling the display method directly, so no request is needed to produce a refusal.
std::vector<ui::GalleryEntry> formEntries() {
  using Login = ZRRVLoginViewController;
  using Verify = ZRRVVerifyLoginViewController;
  // Does nothing when the field is gone, so a missing field shows up as an empty picture and not
  // as a crash.
  auto field = [](const std::weak_ptr<platform::ui::TextField>& weak, const char* text) {
    if (auto shown = weak.lock()) shown->setText(text);
  };
  std::vector<ui::GalleryEntry> entries;
  entries.push_back(
      formEntry<Login>("partner-login", "partner-login", "password, wrong password", [field](Login& login) {
        field(login.accountTextField, "alice@example.com");
        field(login.passwordTextField, "secret");
        // The button's state is refreshed by hand once both fields are filled, as it would be
        // after typing.
        login.loginButtonStateChangedWithTextFieldText(nullptr, "");
        login.displayErrorTipLabelWithText("账号或密码错误,请重新填写");
      }));
  entries.push_back(
      formEntry<Login>("partner-login-captcha", "partner-login", "with captcha, captcha asked", [field](Login& login) {
        // The type is switched before the fields are locked, so the text goes into those the
        // captcha form is using.
        login.switchLoginType(1);
        field(login.accountTextField, "alice@example.com");
        field(login.passwordTextField, "secret");
        login.displayErrorTipLabelWithText("请输入验证码");
      }));
  entries.push_back(
      formEntry<Verify>("partner-two-step", "partner-two-step", "untrusted, code typed", [field](Verify& verify) {
        field(verify.codeTextField, "135790");
        // This method is given the text instead of reading the field, so pass the same code that
        // was typed above.
        verify.confirmButtonStateChangedWithText("135790");
      }));
  entries.push_back(
      formEntry<Verify>("partner-two-step-trusted", "partner-two-step", "trusted, wrong code", [](Verify& verify) {
        // Runs the action of the trust button, as a tap would, which turns the untrusted screen
        // into the trusted one.
        verify.trustButtonAction();
        verify.displayErrorTipLabelWithText("动态口令错误");
      }));
  return entries;
}

// The phone registration: empty, and with a password the rule refuses; the
// SMS screen over it as the countdown starts and after it ended.
std::vector<ui::GalleryEntry> registrationEntries() {
  using Register = ZRRVRegisterViewController;
  std::vector<ui::GalleryEntry> entries;
  entries.push_back(formEntry<Register>("partner-register", "partner-register", "empty", [](Register&) {}));
  entries.push_back(formEntry<Register>("partner-register-refused", "partner-register", "one kind of character refused",
                                        [](Register& screen) {
                                          if (auto phone = screen.phoneTextField.lock()) phone->setText("13800138000");
                                          if (auto password = screen.passwordTextField.lock()) {
                                            // Digits only, so the password has the single kind of
                                            // character that the rule refuses. The phone number is
                                            // filled in as well, so that the password is the one
                                            // thing left to object to.
                                            password->setText("12345678");
                                          }
                                          // The same order as for a user: the button first reacts
                                          // to the filled fields, then its action runs and brings
                                          // up the refusal.
                                          screen.registerButtonStateChangedWithTextFieldText(nullptr, "");
                                          screen.registerButtonAction();
                                        }));
  ui::GalleryEntry sms =
      listed("partner-sms-verify", "partner-sms-verify", "60 s to a resend, then the countdown over");
  // Half a second past each boundary, so the picture does not fall on a change of the count. With
  // the 60 s named in the state the second instant is 60.5 s. It follows the constant if that
  // changes, but the state text does not.
  sms.instants = {0.5, ZRRVSMSVerifyViewController::kCountdownSeconds + 0.5};
  sms.build = [](const WindowPtr& window) -> std::shared_ptr<void> {
    // One handle serves both the registration screen and the SMS screen over it, so the two belong
    // to the same registration.
    auto handle = std::make_shared<ZRRVRequestHandle>();
    auto navigation =
        platform::ui::NavigationController::withRootViewController(Register::initWithRequestHandle(handle));
    window->setRootViewController(navigation);
    auto sms = ZRRVSMSVerifyViewController::initWithRequestHandlePhoneNumberPassWord(handle, "13800138000", "abcd1234");
    navigation->pushViewController(sms, false);
    return navigation;
  };
  entries.push_back(std::move(sms));
  return entries;
}

// The authorisation page over the login, the partner's page asking the user.
ui::GalleryEntry authorizationEntry() {
  // Shared by the build and the tear-down, as in pageEntry(), so that the engine and hosts saved
  // by one are given back by the other.
  auto engine = std::make_shared<ScriptedEngine>();
  ui::GalleryEntry entry =
      listed("partner-authorization", "partner-authorization", "the partner's consent page, indicator spinning");
  entry.build = [engine](const WindowPtr& window) -> std::shared_ptr<void> {
    engine->take();
    auto login = ZRRVLoginViewController::initWithRequestHandle(std::make_shared<ZRRVRequestHandle>());
    auto navigation = platform::ui::NavigationController::withRootViewController(login);
    window->setRootViewController(navigation);
    auto page =
        ZRRVAuthViewController::initWithAppidRedirectUrl("5230117402958361047", "https://tarlin.app/partner/oauth");
    navigation->pushViewController(page, false);
    if (auto view = page->webView.lock()) {
      platform::web::WebScript script(*view);
      script.start();
      // The page is first started and then led to the partner's consent address in its main frame.
      // The host is read after take(), so it is the shipped one. The script is never finished,
      // which keeps the indicator spinning.
      script.navigate(social::PartnerNetwork::hosts().account + ZRRVAuthViewController::kUserAuthorizationPath,
                      platform::web::NavigationKind::other, platform::web::FrameTarget::mainFrame);
    }
    return navigation;
  };
  entry.tearDown = [engine] { engine->giveBack(); };
  return entry;
}

// The pictures are upright phones: "landscape" is shown as systems before 8
// show it, in an upright window with the interface turned a quarter inside.
// The installed profile is turned for the build and given back after.
struct TurnedProfile {
  // Empty when there is nothing to give back, which makes a second back() harmless.
  std::optional<platform::ui::DeviceProfile> before;
  void turn(bool landscape) {
    // Saved for portrait too, so back() works the same way for both orientations; portrait just
    // gets its own profile installed again.
    before = platform::ui::DeviceProfile::current();
    if (landscape) {
      platform::ui::DeviceProfile turned = before->withOrientation(platform::ui::InterfaceOrientation::landscapeRight);
      turned.systemVersion = "7.1";
      platform::ui::DeviceProfile::install(turned);
    }
  }
  void back() {
    if (before) platform::ui::DeviceProfile::install(*before);
    before.reset();
  }
};

// A passport entry's scripted engine and turned profile, taken for its build
// and given back in its tear-down.
struct PassportWorld {
  ScriptedEngine engine;
  TurnedProfile profile;
  // The profile has to be turned before a window's content is made, since the screens are laid out
  // for the profile in force. Give-back runs in the reverse order.
  void take(bool landscape) {
    engine.take();
    profile.turn(landscape);
  }
  void giveBack() {
    profile.back();
    engine.giveBack();
  }
};

// Makes a web page entry and a dialog entry for each orientation, four in all. Each has a
// PassportWorld of its own, because entries are built and torn down separately and must not
// overwrite each other's saved settings.
std::vector<ui::GalleryEntry> passportPageEntries() {
  std::vector<ui::GalleryEntry> entries;
  for (bool landscape : {false, true}) {
    const std::string turn = landscape ? "landscape" : "portrait";
    auto world = std::make_shared<PassportWorld>();
    ui::GalleryEntry page = listed("passport-web-page-" + turn, "passport-web-page", turn + ", loading");
    page.build = [world, landscape](const WindowPtr& window) -> std::shared_ptr<void> {
      world->take(landscape);
      auto host = platform::ui::ViewController::create();
      window->setRootViewController(host);
      social::PassportWebPageRequest request;
      // Both addresses are put together after take(), so they use the shipped hosts.
      request.url = social::PartnerNetwork::hosts().account + "/pass/serviceLogin";
      request.params = {{"sid", "oauth2.0"}};
      request.redirectURI = social::PartnerNetwork::hosts().account + "/sts";
      auto shown = RPWebViewController::initWithURLAuthParamsCookiesRedirectURIDelegate(std::move(request));
      auto navigation = platform::ui::NavigationController::withRootViewController(shown);
      if (!landscape) {
        host->presentViewController(navigation, false);
      } else {
        // The page's navigation, laid out on its side and turned upright.
        const Rect upright = host->view()->bounds();
        // Width and height are swapped and the view is then turned about its centre, so that it
        // covers the upright screen exactly. On a 320 by 568 screen the view is 568 by 320 with
        // its centre at (160, 284); after the quarter turn it fills 320 by 568.
        auto turned = platform::ui::View::create(Rect::make(0, 0, upright.size.height, upright.size.width));
        turned->setCenter({upright.size.width / 2, upright.size.height / 2});
        turned->setTransform(platform::graphics::AffineTransform::rotation(std::numbers::pi / 2));
        host->view()->addSubview(turned);
        // The usual order for a child controller: added to the parent, its view sized and
        // inserted, then told that the move is over. The frame comes from the turned view's
        // bounds, which keep the sideways size, and not from its frame, which the rotation
        // changes.
        host->addChildViewController(navigation);
        navigation->view()->setFrame(turned->bounds());
        turned->addSubview(navigation->view());
        navigation->didMoveToParentViewController(host.get());
        // Unlike the presented portrait page, this one is put in place by hand, so its appearance
        // is announced by hand too, without animation.
        navigation->beginAppearanceTransition(true, false);
        navigation->endAppearanceTransition();
      }
      // The web view is used without a check, so this must stay after the page has been presented
      // or inserted, which loads its view. Only the start is scripted, as the state is "loading".
      platform::web::WebScript(*shown->webView).start();
      return host;
    };
    page.tearDown = [world] { world->giveBack(); };
    entries.push_back(std::move(page));

    // A second world, since the page's tear-down must not give back what the dialog's build has
    // taken.
    auto dialogWorld = std::make_shared<PassportWorld>();
    ui::GalleryEntry dialog = listed("passport-dialog-" + turn, "passport-dialog", turn + ", page shown");
    dialog.build = [dialogWorld, landscape](const WindowPtr& window) -> std::shared_ptr<void> {
      dialogWorld->take(landscape);
      whiteHost(window);
      auto shown = RPAuthorizeDialog::initWithURLAuthParamsCookiesRedirectURIDelegate(
          social::PartnerNetwork::hosts().account + "/oauth2/authorize", {{"client_id", "5230117402958361047"}}, {},
          "https://tarlin.app/partner/oauth", {});
      // Shown before its web view is scripted; the start and finish that follow bring it to the
      // "page shown" state at once. The dialog is returned so that the caller can keep it alive,
      // as it is not the window's root.
      shown->show();
      platform::web::WebScript script(*shown->webView);
      script.start();
      script.finish();
      return shown;
    };
    dialog.tearDown = [dialogWorld] { dialogWorld->giveBack(); };
    entries.push_back(std::move(dialog));
  }
  return entries;
}

std::vector<ui::GalleryEntry> countryEntries() {
  std::vector<ui::GalleryEntry> entries;
  // Positions in the table's index, not sections or letters: 0 is the common group, after which
  // come A at 1, B at 2 and C at 3.
  for (size_t title : {size_t{0}, size_t{3}}) {
    ui::GalleryEntry entry =
        listed(title == 0 ? "partner-country-list" : "partner-country-list-c", "partner-country-list",
               title == 0 ? "the common group at the top" : "scrolled by the index to C");
    entry.build = [title](const WindowPtr& window) -> std::shared_ptr<void> {
      auto list = std::make_shared<ZRRVCountryListViewController>();
      auto navigation = ui::showInNavigation(window, list);
      if (auto table = list->myTableView.lock()) {
        // Scrolling to a section needs the positions of the rows, which are known only after a
        // layout pass.
        table->layoutIfNeeded();
        table->scrollToSectionAtIndexTitleIndex(title);
      }
      return navigation;
    };
    entries.push_back(std::move(entry));
  }
  return entries;
}

// The captcha dialog over a plain screen, with a picture and a refusal.
ui::GalleryEntry captchaEntry() {
  // The dialog is brought to its state in two stages: picture and text at once, the refusal later
  // from the main queue. The tear-down hides the keyboard, which would otherwise stay up for the
  // next entry.
  ui::GalleryEntry entry = listed("partner-captcha-dialog", "partner-captcha-dialog", "picture shown, wrong captcha");
  entry.build = [](const WindowPtr& window) -> std::shared_ptr<void> {
    whiteHost(window);
    auto dialog = ZRRVRegisterCodeView::registerCodeView();
    dialog->show();
    // 100 by 44 points at scale 2. If the placeholder cannot be made the dialog is shown without a
    // picture, and the entry still builds.
    if (auto picture = platform::graphics::ImageCatalog::placeholder("captcha", {100, 44}, 2); picture.ok()) {
      dialog->updateImage(std::make_shared<const platform::graphics::Image>(std::move(picture.value())));
    }
    if (auto field = dialog->codeTextField.lock()) field->setText("4712");
    // After the fade-in, whose editing start clears the line.
    std::weak_ptr<ZRRVRegisterCodeView> weak = dialog;
    // The extra 0.05 s puts the text safely behind the end of the fade; shown any earlier it would
    // be wiped. The weak pointer lets the dialog go away during the wait.
    platform::mainQueue().after(ZRRVRegisterCodeView::kFadeSeconds + 0.05, [weak] {
      if (auto shown = weak.lock()) shown->displayErrorText("您输入的验证码有误");
    });
    return dialog;
  };
  // The dialog opened the keyboard.
  entry.tearDown = [] { screens::partner::detail::hideKeyboard(); };
  return entry;
}

}  // namespace

// Entries are added in the order collected here, and the first failure is returned at once: those
// before it stay in the gallery and those after it are not tried.
base::Status addPartnerGalleryEntries(ui::Gallery& gallery) {
  std::vector<ui::GalleryEntry> entries = pageEntries();
  entries.push_back(indicatorEntry());
  for (auto& entry : formEntries()) entries.push_back(std::move(entry));
  entries.push_back(authorizationEntry());
  for (auto& entry : passportPageEntries()) entries.push_back(std::move(entry));
  for (auto& entry : countryEntries()) entries.push_back(std::move(entry));
  entries.push_back(captchaEntry());
  for (auto& entry : registrationEntries()) entries.push_back(std::move(entry));
  for (auto& entry : entries) {
    if (base::Status added = gallery.add(std::move(entry)); !added.ok()) return added;
  }
  return {};
}

}  // namespace screens::partner
