#include "DemoSteps.h"

#include <initializer_list>
#include <optional>
#include <string>

#include "banddata/bandconfig/KVBandInfo.h"
#include "base/Format.h"
#include "base/Localization.h"
#include "foundation/KVUserInfo.h"
#include "platform/Dispatch.h"
#include "platform/Sync.h"
#include "platform/ui/ShownViews.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextInput.h"
#include "screens/devices/KVBandSearchViewController.h"
#include "screens/partner/ZRRVLoginViewController.h"
#include "screens/partner/ZRRVVerifyLoginViewController.h"
#include "screens/profile/KVLoginViewController.h"
#include "screens/profile/KVProfileDetailViewController.h"
#include "screens/profile/KVWelcomeViewController.h"
#include "shell/KVLoginManger.h"

namespace demo {
namespace {

// A screen comes within a few seconds of the reply it waits for; the band
// search and the upload take longer on a loaded machine.
constexpr double kScreenLimitSeconds = 120;
// After a tap: the pushes, sheets and keyboard moves of the screens settle.
constexpr double kSettleSeconds = 1;
constexpr double kPollSeconds = 0.1;

void wait(double seconds) {
  platform::Event clock;  // never set: waits on the clock
  clock.waitFor(seconds);
}

// Waits for the view a person would look for, until a touch on it would
// reach it (a view moving in takes none), then taps it through the window's
// hit testing as a finger does and lets the screen settle; false when it
// never could.
bool tap(const std::string& name) {
  for (double waited = 0; waited < kScreenLimitSeconds; waited += kPollSeconds) {
    bool tapped = false;
    platform::mainQueue().sync([&] {
      auto shown = platform::ui::frontMostShownView(name);
      if (shown && platform::ui::touchReaches(*shown)) {
        platform::ui::tapInTheMiddle(*shown);
        tapped = true;
      }
    });
    if (tapped) {
      wait(kSettleSeconds);
      return true;
    }
    wait(kPollSeconds);
  }
  return false;
}

// Waits until one of the views shows and takes touches (the screen has
// settled); the first of them that does, or none.
std::optional<std::string> firstShown(std::initializer_list<std::string> names) {
  for (double waited = 0; waited < kScreenLimitSeconds; waited += kPollSeconds) {
    std::optional<std::string> found;
    platform::mainQueue().sync([&] {
      for (const std::string& name : names) {
        auto shown = found ? std::nullopt : platform::ui::frontMostShownView(name);
        if (shown && platform::ui::touchReaches(*shown)) found = name;
      }
    });
    if (found) return found;
    wait(kPollSeconds);
  }
  return std::nullopt;
}

// Types into the field that has the keyboard.
void type(const std::string& text) {
  platform::mainQueue().sync([&] {
    if (auto* input = platform::ui::TextInput::current()) input->insertText(text);
  });
}

// Scrolls the profile form to its last row.
void scrollFormToTheEnd() {
  platform::mainQueue().sync([] {
    auto table = platform::ui::frontMostShownView(KVProfileDetailViewController::kTableId);
    auto* view = table ? dynamic_cast<platform::ui::TableView*>(table->view.get()) : nullptr;
    if (!view) return;
    const double end = view->contentSize().height - view->bounds().size.height;
    if (end > 0) view->setContentOffset({0, end}, false);
  });
  wait(kSettleSeconds);
}

}  // namespace

bool firstStartOnScreens(Stage& stage) {
  if (!signOut(stage)) return false;
  devworld::addWalkerAccount(stage.development);
  const auto& walker = devworld::kWalkerAccount;
  auto failed = [&stage](const std::string& where) {
    stage.story.say("First start: " + where + " never showed");
    return false;
  };
  // The partner button (outside China behind the agreement and the other
  // ways), the password road, then what the passport asks for.
  const auto panel = firstShown({KVLoginViewController::kPartnerId, KVLoginViewController::kAgreeId});
  if (!panel) return failed("the sign-in screen");
  if (*panel == KVLoginViewController::kAgreeId) {
    if (!tap(KVLoginViewController::kAgreeId)) return failed("the sign-in screen's agreement button");
    if (!tap(KVLoginViewController::kFacebookOptionsId)) return failed("the sign-in screen's other ways");
  }
  if (!tap(KVLoginViewController::kPartnerId)) return failed("the sign-in screen's partner button");
  if (!tap(ZRRVLoginViewController::kAccountFieldId)) return failed("the partner sign-in");
  type(walker.user);
  if (!tap(ZRRVLoginViewController::kPasswordFieldId)) return failed("the password field");
  type(walker.password);
  if (!tap(ZRRVLoginViewController::kLoginButtonId)) return failed("the sign-in button");
  if (!tap(ZRRVLoginViewController::kCodeFieldId)) return failed("the captcha row");
  type(walker.captcha);
  if (!tap(ZRRVLoginViewController::kLoginButtonId)) return failed("the sign-in button");
  if (!tap(ZRRVVerifyLoginViewController::kCodeFieldId)) return failed("the one-time code screen");
  type(walker.code);
  if (!tap(ZRRVVerifyLoginViewController::kTrustButtonId)) return failed("the trust box");
  if (!tap(ZRRVVerifyLoginViewController::kConfirmButtonId)) return failed("the confirm button");
  stage.story.say(base::stringWithFormat(
      "First start on the screens: the partner button, %@'s password, the captcha and one-time code asked for, "
      "the authorisation page",
      walker.user));
  // A new user is welcomed, then fills in the form: the sex sheet and a
  // ruler per row, each opened at its starting value.
  if (!tap(KVWelcomeViewController::kFillId)) return failed("the welcome page");
  const std::string male = base::localized("public_male");
  if (!tap(base::localized("profileDetail_sex")) || !tap(male)) return failed("the sex sheet");
  if (!tap(base::localized("profileDetail_birthDay"))) return failed("the form's birthday row");
  if (!tap(base::localized("profileDetail_height"))) return failed("the form's height row");
  if (!tap(base::localized("profileDetail_weight"))) return failed("the form's weight row");
  scrollFormToTheEnd();
  if (!tap(base::localized("profileDetail_stepsTarget"))) return failed("the form's step target row");
  if (!tap(KVProfileDetailViewController::kFinishId)) return failed("the form's finish button");
  // The form's upload leads to the band search, which is skipped for now.
  if (!tap(KVBandSearchViewController::kSkipId)) return failed("the band search");
  bool complete = false;
  std::string filled;
  platform::mainQueue().sync([&] {
    complete = !KVLoginManger::needPerfectProfile();
    auto profile = KVUserInfo::defaultUserInfo();
    filled =
        base::stringWithFormat("%@, %@, born %@, %.0f cm, %.1f kg, %d steps a day", profile->nickName(),
                               profile->gender() == 0 ? "male" : "female", profile->brithday(), profile->height(),
                               profile->weight(), static_cast<int>(KVBandInfo::defaultBandInfo()->getCurrentGoal()));
  });
  stage.story.say("  welcome, the form's sheet and rulers: " + filled +
                  (complete ? "; band search skipped: main screen" : "; the profile is still incomplete"));
  return complete;
}

}  // namespace demo
