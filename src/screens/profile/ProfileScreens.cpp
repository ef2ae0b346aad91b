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

namespace screens::profile {

base::Status registerProfileScreens() {
  // The account checks show their notices through these screens.
  KVUSCheckHandler::registerNoticePresenter(std::make_shared<KVUSNoticePresenter>());
  return ui::Registrations()
      .controller<KVLoginViewController>("KVLoginViewController")
      .controller<KVWelcomeViewController>("KVWelcomeViewController")
      .controller<KVProfileDetailViewController>("KVProfileDetailViewController")
      .controller<KVUSLoginViewController>("KVUSLoginViewController")
      .controller<KVUSSignupViewController>("KVUSSignupViewController")
      .controller<KVUSForgotPassWordViewController>("KVUSForgotPassWordViewController")
      .controller<KVUSChangePasswordViewController>("KVUSChangePasswordViewController")
      // The Me page, opened from the home screen's avatar, and its feedback page.
      .storyboard(KVProfileViewController::kStoryboardName,
                  [] { return std::shared_ptr<platform::ui::ViewController>(std::make_shared<KVProfileViewController>()); })
      .storyboard(KVFeedbackContainerViewController::kStoryboardName,
                  [] {
                    return std::shared_ptr<platform::ui::ViewController>(
                        std::make_shared<KVFeedbackContainerViewController>());
                  })
      .status();
}

}  // namespace screens::profile
