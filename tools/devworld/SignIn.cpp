/*
 * Creates an e-mail account, signs it in through the login manager and works out from the cloud's
 * record of requests what that sign-in fetched. signInByEmail drives this: signUp yields a token,
 * the main queue starts the login with it, and the calling thread blocks until a final state is
 * reported; pullSteps then turns the new requests into one line of text. The remaining steps
 * register the partner account and store the demo user's profile. Failures go to the story before
 * a step returns false.
 */
#include "devworld/Steps.h"

#include <algorithm>
#include <any>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/Format.h"
#include "cloud/account/KVAccountSDK.h"
#include "cloud/email/KVUSAccountRequestTasks.h"
#include "cloud/email/KVUSAuthToken.h"
#include "devcloud/DevCloud.h"
#include "devcloud/PassportService.h"
#include "devworld/Development.h"
#include "foundation/KVLogger.h"
#include "foundation/KVUserInfo.h"
#include "foundation/LogMask.h"
#include "platform/Clock.h"
#include "platform/Dispatch.h"
#include "platform/Sync.h"
#include "scalecontrol/KVFamilyMemberHandler.h"
#include "shell/KVLoginManger.h"

namespace devworld {
namespace {

// Bounds the wait for the account service's reply in signUp; when it runs out with no error
// stored, the story says "no answer".
constexpr double kReplyLimitSeconds = 30;
// A sign-in's pull waits whole seconds on each step: a few dozen at most.
constexpr double kSignInLimitSeconds = 120;

// Turns the asynchronous register request into a blocking call: the handler sets an event that
// this thread waits on. An empty optional means the reason has already been told.
std::optional<KVUSAuthTokenPtr> signUp(Stage& stage, const EmailUser& user) {
  auto request = std::make_shared<KVUSRegisterRequestTask>();
  request->setEmail(user.address);
  request->setName(std::string(user.nickname));
  request->setPassword(std::string(user.password));
  platform::Event signedUp;
  std::optional<cloud::WSError> failure;
  request->loadWithComplateHandle(
      [&](const std::shared_ptr<WSBaseRequest>&, const std::optional<cloud::WSError>& error) {
        // Stored before the event is set, so the thread it wakes finds the outcome in place.
        failure = error;
        signedUp.set();
      });
  if (!signedUp.waitFor(kReplyLimitSeconds) || failure) {
    stage.story.say("Sign-up at the e-mail account service failed: " +
                    (failure ? failure->description() : std::string("no answer")));
    return std::nullopt;
  }
  std::any result = request->resultObject();
  // The pointer form of any_cast gives null instead of throwing when the result is empty or of
  // another type; the second test below catches a token pointer that is itself null.
  auto* token = std::any_cast<KVUSAuthTokenPtr>(&result);
  if (token == nullptr || !*token) {
    stage.story.say("Sign-up at the e-mail account service brought no token");
    return std::nullopt;
  }
  return *token;
}

// The pull as the cloud received it: the steps it waited for, in their
// order, and those it only started.
std::string pullSteps(const std::vector<devcloud::Request>& requests) {
  bool profile = false, credits = false, family = false, settings = false;
  std::optional<std::string> summariesFrom, minutesFrom;
  for (const devcloud::Request& request : requests) {
    if (request.method != "GET") continue;
    const std::string& path = request.path;
    // The pull opens with the profile; other work of the moment sends its own requests.
    if (path == "/v1/user/users/devices.json") profile = true;
    // Drops everything received before the profile request, so the flags below describe the pull
    // alone.
    if (!profile) continue;
    if (path == "/v1/UserSettings") settings = true;
    if (path.find("/members") != std::string::npos) family = true;
    if (path.find("/credit") != std::string::npos || path.find("/taskStatuses") != std::string::npos) credits = true;
    if (path == "/v1/data/band.json") {
      // Any query type other than "summary" counts as minutes. Only the first request of each kind
      // sets its date, so later ones for further days leave the start of the range alone.
      auto& from = request.paramOr("query_type") == "summary" ? summariesFrom : minutesFrom;
      if (!from) from = request.paramOr("from_date");
    }
  }
  std::string waited = profile ? "profile" : "no profile";
  // One shared start date is told once: both from 2024-03-01 gives "band summaries and minutes
  // from 2024-03-01". Different dates, or a single kind, are told separately below.
  if (summariesFrom && summariesFrom == minutesFrom) {
    waited += ", band summaries and minutes from " + *summariesFrom;
  } else {
    if (summariesFrom) waited += ", band summaries from " + *summariesFrom;
    if (minutesFrom) waited += ", minutes from " + *minutesFrom;
  }
  waited += credits ? ", credits" : ", no credits (energy off)";
  // "run history" is fixed text that no request is checked for; it also closes the list, so the
  // optional parts can each end in a comma.
  std::string started = std::string(family ? "family, " : "") + (settings ? "settings, " : "") + "run history";
  return "  pulled: " + waited + "; started: " + started;
}

// The separator goes in front of every state but the first, so 1 and 2 give "1, 2" and an empty
// list gives an empty string.
std::string joined(const std::vector<uint64_t>& states) {
  std::string text;
  for (uint64_t state : states) text += (text.empty() ? "" : ", ") + std::to_string(state);
  return text;
}

}  // namespace

// Must run off the main thread: it waits for a block queued there, which could never run if this
// call held that thread.
bool signInByEmail(Stage& stage, const EmailUser& user, bool tellPull) {
  std::optional<KVUSAuthTokenPtr> token = signUp(stage, user);
  if (!token) return false;

  devcloud::DevCloud& cloud = stage.development.cloud();
  // Counted after the sign-up, so that whatever the cloud had received by then is left out of the
  // pull's report.
  const size_t before = cloud.requests().size();
  std::mutex mutex;  // guards states
  std::vector<uint64_t> states;
  platform::Event ended;
  // Needs no lock: the main queue writes it before setting handedOver, and this thread reads it
  // only after that wait.
  bool started = false;
  platform::Event handedOver;
  // Sign-in flows start on the main thread, as the sign-in screen starts them.
  platform::mainQueue().async([&] {
    started = KVLoginManger::sharedInstance()->loginWithViewControllerPlatformUserInfoLoginBlock(
        nullptr, KVLoginPlatformEmail, {{"region", (*token)->region()}, {"access", (*token)->access()}},
        [&](uint64_t state, const std::optional<base::Error>&) {
          std::lock_guard lock(mutex);
          states.push_back(state);
          // States above Completed end the wait too; the check on the last reported state then
          // tells success from the rest.
          if (state >= KVLoginStateCompleted) ended.set();
        });
    handedOver.set();
  });
  handedOver.wait();
  // When the login manager refuses to start, the short circuit skips the wait of up to two
  // minutes.
  const bool answered = started && ended.waitFor(kSignInLimitSeconds);
  std::vector<uint64_t> reported;
  {
    std::lock_guard lock(mutex);
    reported = states;
  }
  // The last state must be exactly Completed and the manager must agree that somebody is signed
  // in; a timeout fails even if some states arrived.
  if (!answered || reported.empty() || reported.back() != KVLoginStateCompleted || !KVLoginManger::isLogin()) {
    stage.story.say("Sign-in failed; the login manager reported " + joined(reported));
    return false;
  }
  // The routing comes a second after the pull.
  platform::Clock::current().sleepFor(KVLoginManger::kRoutingDelay + 0.5);
  // The story goes to the log too: the address and the user's identifier stay out of it.
  stage.story.say(
      base::stringWithFormat("Sign-in by e-mail as user %@: the login manager reported %@, then routed "
                             "to the %@",
                             foundation::maskedIdentity(KVAccountSDK::userId()), joined(reported),
                             KVLoginManger::needPerfectProfile() ? "welcome screen" : "main screens"));
  std::vector<devcloud::Request> requests = cloud.requests();
  // Leaves only the requests since the count. With 12 before and 30 now, 18 remain; min keeps the
  // range valid should the list have become shorter than the count.
  requests.erase(requests.begin(), requests.begin() + static_cast<std::ptrdiff_t>(std::min(before, requests.size())));
  if (tellPull) {
    stage.story.say(pullSteps(requests));
  } else {
    KVLogger::log("[Demo] " + pullSteps(requests));
  }
  return true;
}

// User, password, captcha and code come from kWalkerAccount, so the passport expects the same
// values that a first start types in.
void addWalkerAccount(Development& development) {
  devcloud::PassportService::Account walker;
  walker.user = kWalkerAccount.user;
  walker.password = kWalkerAccount.password;
  walker.userId = 1005;
  walker.captcha = true;
  walker.captchaCode = kWalkerAccount.captcha;
  walker.twoStep = true;
  walker.otpCode = kWalkerAccount.code;
  development.passportService().addAccount(std::move(walker));
}

bool signInDemoUser(Stage& stage) { return signInByEmail(stage, kDemoUser); }

// What the profile form saves for a new user: the profile is complete.
bool completeProfile(Stage& stage) {
  // Works on the shared default profile, then stores the owner as a family member. A failed save
  // returns first, so no member is added for a profile that was not kept.
  auto profile = KVUserInfo::defaultUserInfo();
  profile->updateUserNickName(kDemoNickname);
  profile->updateUserGender(0);
  profile->updateUserBrithday("1990-05");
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
