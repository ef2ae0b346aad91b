#include "devworld/Steps.h"

#include <any>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "base/Format.h"
#include "cloud/account/KVAccountSDK.h"
#include "cloud/account/KVIDHandler.h"
#include "cloud/email/KVUSAccountRequestTasks.h"
#include "cloud/email/KVUSAuthToken.h"
#include "foundation/FileHelper.h"
#include "foundation/KVUserInfo.h"
#include "platform/Dispatch.h"
#include "platform/Preferences.h"
#include "platform/Sync.h"
#include "scalecontrol/KVFamilyMemberHandler.h"

namespace devworld {
namespace {

constexpr double kReplyLimitSeconds = 30;

// Makes the signed-in account the current user, as the sign-in screen does:
// the user id every per-user store and the database follow, and its folder.
void makeCurrentUser(const std::string& userId) {
  platform::Preferences::standard().setObjectForKey(userId, "TARLIN_USERINFO_SAVE_STR");
  FileHelper::createDirectoryAtPath(userId + "/UserConfig");
  KVUserInfo::defaultUserInfo()->updateUserId(userId);
}

}  // namespace

bool signInDemoUser(Stage& stage) {
  // Sign-up at the e-mail account service; its redirect carries the token.
  auto signUp = std::make_shared<KVUSRegisterRequestTask>();
  signUp->setEmail(kDemoAddress);
  signUp->setName(std::string(kDemoNickname));
  signUp->setPassword(std::string(kDemoPassword));
  platform::Event signedUp;
  std::optional<cloud::WSError> failure;
  signUp->loadWithComplateHandle(
      [&](const std::shared_ptr<WSBaseRequest>&, const std::optional<cloud::WSError>& error) {
        failure = error;
        signedUp.set();
      });
  if (!signedUp.waitFor(kReplyLimitSeconds) || failure) {
    stage.story.say("Sign-up at the e-mail account service failed: " +
                    (failure ? failure->description() : std::string("no answer")));
    return false;
  }
  std::any result = signUp->resultObject();
  auto* token = std::any_cast<KVUSAuthTokenPtr>(&result);
  if (token == nullptr || !*token) {
    stage.story.say("Sign-up at the e-mail account service brought no token");
    return false;
  }

  // The e-mail credential signs in at the ID service (provider 5).
  platform::Event finished;
  bool ok = false;
  // Sign-in flows start on the main thread, as the sign-in screen starts them.
  bool started = false;
  platform::Event handedOver;
  platform::mainQueue().async([&] {
    started = KVAccountSDK::loginWithPlatFormViewControllerUserInfoCompleteHandle(
        KVLoginPlatformEmail, nullptr, {{"region", (*token)->region()}, {"access", (*token)->access()}},
        [&](uint64_t event, const KVIDLoginItemPtr&, const KVIDErrorItemPtr& error) {
          if (event == KVIDLoginEventStarted || event == KVIDLoginEventRequesting) return;
          ok = event == KVIDLoginEventSucceeded && !error;
          finished.set();
        });
    handedOver.set();
  });
  handedOver.wait();
  if (!started || !finished.waitFor(kReplyLimitSeconds) || !ok || !KVAccountSDK::isLogin()) {
    stage.story.say("Sign-in at the ID service failed");
    return false;
  }
  makeCurrentUser(KVAccountSDK::userId());
  // The story goes to the log too: the address stays out of it.
  stage.story.say(base::stringWithFormat("Sign-in: signed up by e-mail, signed in through the ID service as user %@",
                                         KVAccountSDK::userId()));
  return true;
}

// What the profile form saves for a new user: the profile is complete.
bool completeProfile(Stage& stage) {
  auto profile = KVUserInfo::defaultUserInfo();
  profile->updateUserNickName(kDemoNickname);
  profile->updateUserGender(0);
  profile->updateUserBrithday("1990-05-12");
  profile->updateUserHeight(176);
  profile->updateUserWeight(68.5);
  if (!profile->saveToFile()) {
    stage.story.say("Profile: the completed profile was not saved");
    return false;
  }
  // The owner is the household's first member, whom the scale's weighings go to.
  if (!KVFamilyMemberHandler::insertFamilyMemberForUserSelf()) {
    stage.story.say("Profile: the owner could not be stored as a family member");
    return false;
  }
  return true;
}

}  // namespace devworld
