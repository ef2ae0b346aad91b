/*
 * Registers the account and profile screens with the UI layer in one chained expression.
 * Controllers go in by type under a name; storyboards go in under a name with a factory lambda
 * that builds the controller. What the chain's status() answers is handed straight to the caller.
 */
#include "screens/profile/ProfileScreens.h"

#include "cloud/email/KVUSCheckHandler.h"
#include "screens/profile/KVFeedbackContainerViewController.h"
#include "screens/profile/KVLoginViewController.h"
#include "screens/profile/KVUSChangePasswordViewController.h"
#include "screens/profile/KVUSForgotPassWordViewController.h"
#include "screens/profile/KVUSLoginViewController.h"
#include "screens/profile/KVUSNoticePresenter.h"
#include "screens/profile/KVUSSignupViewController.h"
#include "screens/profile/KVProfileDetailViewController.h"
#include "screens/profile/KVProfileViewController.h"
#include "screens/profile/KVWelcomeViewController.h"
#include "ui/Registrations.h"
#include "ui/navigation/ScreenNames.h"

namespace screens::profile {

// The presenter is registered first and outside the chain, so it is in place even when a screen
// registration fails and the returned status reports it.
base::Status registerProfileScreens() {
  // The account checks show their notices through these screens.
  KVUSCheckHandler::registerNoticePresenter(std::make_shared<KVUSNoticePresenter>());
  return ui::Registrations()
      .controller<KVLoginViewController>(ui::screen::KVLoginViewController)
      .controller<KVWelcomeViewController>(ui::screen::KVWelcomeViewController)
      .controller<KVProfileDetailViewController>(ui::screen::KVProfileDetailViewController)
      .controller<KVUSLoginViewController>(ui::screen::KVUSLoginViewController)
      .controller<KVUSSignupViewController>("KVUSSignupViewController")
      .controller<KVUSForgotPassWordViewController>("KVUSForgotPassWordViewController")
      .controller<KVUSChangePasswordViewController>("KVUSChangePasswordViewController")
      // The Me page, opened from the home screen's avatar, and its feedback page.
      .storyboard(
          KVProfileViewController::kStoryboardName,
          [] { return std::shared_ptr<platform::ui::ViewController>(std::make_shared<KVProfileViewController>()); })
      .storyboard(
          KVFeedbackContainerViewController::kStoryboardName,
          [] {
            // Each call makes a new controller. The cast to the base pointer fixes the lambda's
            // return type, which would otherwise be deduced as a pointer to the derived class.
            return std::shared_ptr<platform::ui::ViewController>(std::make_shared<KVFeedbackContainerViewController>());
          })
      .status();
}

}  // namespace screens::profile
