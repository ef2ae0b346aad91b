#include "app/StandIns.h"

#include <algorithm>
#include <any>

#include <nlohmann/json.hpp>

#include "cloud/account/KVAccountSDK.h"
#include "cloud/email/KVUSAccountRequestTasks.h"
#include "cloud/email/KVUSAuthToken.h"
#include "cloud/email/KVUSLoginTool.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TextField.h"
#include "shell/KVLoginManger.h"
#include "platform/ui/Window.h"
#include "ui/Gallery.h"
#include "ui/style/KVAppColor.h"

namespace app {

namespace {

using platform::ui::Rect;

constexpr double kMargin = 24;
constexpr double kTop = 96;
constexpr double kRowHeight = 40;
constexpr double kGap = 12;
constexpr double kStatusMaxHeight = 120;

std::string stageText(uint64_t state) {
  switch (state) {
    case KVLoginStateRequesting:
      return "Signing in at the ID service…";
    case KVLoginStatePulling:
      return "Signed in; fetching your data…";
    case KVLoginStateCompleted:
      return "Signed in.";
    case KVLoginStateCancelled:
      return "Sign-in cancelled.";
    default:
      return "Sign-in failed.";
  }
}

}  // namespace

void StandInScreen::viewDidLoad() {
  ViewController::viewDidLoad();
  view()->setAccessibilityIdentifier("stand-in " + name_);
}

void SignInStandIn::loadView() {
  auto root = platform::ui::View::create(platform::ui::Screen::main().bounds());
  root->setBackgroundColor(platform::ui::Color::white());
  title_ = platform::ui::Label::create();
  title_->setText("Sign in by e-mail");
  title_->setFont(platform::ui::Font::boldSystemFontOfSize(18));
  title_->setTextColor(KVAppColor::kvDarkTextColor());
  title_->setTextAlignment(platform::ui::TextAlignment::center);
  email_ = platform::ui::TextField::create();
  email_->setPlaceholder("E-mail address");
  email_->setAccessibilityIdentifier(kEmailId);
  password_ = platform::ui::TextField::create();
  password_->setPlaceholder("Password");
  password_->setSecureTextEntry(true);
  password_->setAccessibilityIdentifier(kPasswordId);
  for (const auto& field : {email_, password_}) {
    field->borderStyle = platform::ui::TextBorderStyle::roundedRect;
    field->setFont(platform::ui::Font::systemFontOfSize(15));
    field->setClearButtonMode(platform::ui::TextFieldViewMode::whileEditing);
  }
  button_ = platform::ui::Button::create();
  button_->setTitle("Sign in", platform::ui::ControlState::normal);
  button_->setTitleColor(platform::ui::Color::white(), platform::ui::ControlState::normal);
  button_->setBackgroundColor(KVAppColor::kvAppTintColor());
  button_->titleLabel()->setTextAlignment(platform::ui::TextAlignment::center);
  button_->setAccessibilityIdentifier(kButtonId);
  auto weak = weakSelfAs<SignInStandIn>();
  button_->addAction([weak] {
    if (auto self = weak.lock()) self->signIn();
  });
  status_ = platform::ui::Label::create();
  status_->setNumberOfLines(0);
  status_->setFont(platform::ui::Font::systemFontOfSize(14));
  status_->setTextColor(KVAppColor::kvLightGrayTextColor());
  status_->setTextAlignment(platform::ui::TextAlignment::center);
  status_->setAccessibilityIdentifier(kStatusId);
  for (const auto& part : std::initializer_list<std::shared_ptr<platform::ui::View>>{title_, email_, password_,
                                                                                    button_, status_}) {
    root->addSubview(part);
  }
  setView(root);
}

void SignInStandIn::viewDidLoad() {
  StandInScreen::viewDidLoad();
  if (std::optional<std::string> remembered = KVUSLoginTool::accountFromLocal()) email_->setText(*remembered);
}

void SignInStandIn::viewDidLayoutSubviews() {
  const double width = view()->bounds().size.width - 2 * kMargin;
  double y = kTop;
  for (const auto& part : std::initializer_list<std::shared_ptr<platform::ui::View>>{title_, email_, password_,
                                                                                    button_}) {
    part->setFrame(Rect::make(kMargin, y, width, kRowHeight));
    y += kRowHeight + kGap;
  }
  // As tall as its lines, under the button.
  const double height = status_->sizeThatFits(platform::ui::Size{width, kStatusMaxHeight}).height;
  status_->setFrame(Rect::make(kMargin, y, width, std::min(height, kStatusMaxHeight)));
}

void SignInStandIn::tell(const std::string& status, bool busy) {
  status_->setText(status);
  button_->setEnabled(!busy);
  view()->setNeedsLayout();
}

void SignInStandIn::signIn() {
  const std::string email = email_->text();
  const std::string password = password_->text();
  if (!KVUSLoginTool::isValidateEmail(email)) return tell("Enter a valid e-mail address.", false);
  if (password.empty()) return tell("Enter your password.", false);
  tell("Signing in at the e-mail account service…", true);
  auto request = std::make_shared<KVUSLoginRequestTask>();
  request->setEmail(email);
  request->setPassword(password);
  auto weak = weakSelfAs<SignInStandIn>();
  request->loadWithComplateHandle(
      [weak](const std::shared_ptr<WSBaseRequest>& done, const std::optional<cloud::WSError>& error) {
        auto self = weak.lock();
        if (!self) return;
        if (error) return self->tell("The e-mail account service refused the sign-in.", false);
        std::any result = done->resultObject();
        auto* token = std::any_cast<KVUSAuthTokenPtr>(&result);
        if (token == nullptr || !*token) return self->tell("The e-mail account service sent no token.", false);
        self->signInWithToken((*token)->access(), (*token)->region());
      });
}

void SignInStandIn::signInWithToken(const std::string& access, const std::string& region) {
  auto weak = weakSelfAs<SignInStandIn>();
  const bool started = KVLoginManger::sharedInstance()->loginWithViewControllerPlatformUserInfoLoginBlock(
      selfAs<SignInStandIn>(), KVLoginPlatformEmail, {{"access", access}, {"region", region}},
      [weak](uint64_t state, const std::optional<base::Error>&) {
        auto self = weak.lock();
        if (!self) return;
        const bool busy = state == KVLoginStateRequesting || state == KVLoginStatePulling;
        self->tell(stageText(state), busy);
      });
  if (!started) tell("The sign-in could not start.", false);
}

base::Status addStandInGalleryEntries(ui::Gallery& gallery) {
  auto entry = [](const char* name, const char* state, bool tapped) {
    ui::GalleryEntry made;
    made.name = name;
    made.screen = "sign-in-stand-in";
    made.state = state;
    made.build = [tapped](const std::shared_ptr<platform::ui::Window>& window) -> std::shared_ptr<void> {
      auto screen = std::make_shared<SignInStandIn>();
      window->setRootViewController(screen);
      if (tapped) {
        screen->loadViewIfNeeded();
        screen->email()->setText("demo@mail.example.com");
        screen->signIn();
      }
      return screen;
    };
    return made;
  };
  base::Status added = gallery.add(entry("sign-in-stand-in", "empty", false));
  if (!added.ok()) return added;
  return gallery.add(entry("sign-in-stand-in-no-password", "signed in without a password", true));
}

}  // namespace app
