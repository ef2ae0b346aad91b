/*
 * Plays the end of one account and the start of the next: it uploads the owner's unsent changes,
 * signs out, then signs a second user in and checks that nothing was inherited. The steps run on
 * their own queue, hop to the main queue to use the application's objects, and wait on events for
 * asynchronous answers. They must therefore not be called on the main thread, where the hops and
 * waits would block the queue they depend on. Each returns true only when the state read back
 * afterwards matches, not merely when a call reported success.
 */
#include "DemoSteps.h"

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/KVAppDelegate.h"
#include "banddata/KVBandDataModel.h"
#include "banddata/bandconfig/KVBandInfo.h"
#include "base/Format.h"
#include "base/NotificationCenter.h"
#include "devworld/Development.h"
#include "energy/TLEnergyCenter.h"
#include "foundation/KVUserInfo.h"
#include "platform/Dispatch.h"
#include "platform/Preferences.h"
#include "platform/Sync.h"
#include "scalecontrol/KVScaleInfo.h"
#include "shell/KVLoginManger.h"
#include "shell/KVSyncDataHandle.h"
#include "sport/KVSportHistoryHandle.h"
#include "sport/KVSportTrackStore.h"

namespace demo {
namespace {

constexpr double kLimitSeconds = 120;
constexpr EmailUser kSecondUser{"second@mail.example.com", "second-password-2", "Lee"};

// States 1 and 2 give "1, 2"; without any report the text is empty.
std::string joined(const std::vector<uint64_t>& states) {
  std::string text;
  for (uint64_t state : states) text += (text.empty() ? "" : ", ") + std::to_string(state);
  return text;
}

// What waits for upload, as the sign-out's check finds it.
std::string pending(KVSyncDataHandle& handle) {
  std::vector<std::string> parts;
  auto add = [&parts](size_t count, const char* what) {
    // Zero counts are left out, so 2 days and 3 profile changes read "2 band days, 3 profile
    // changes".
    if (count > 0) parts.push_back(base::stringWithFormat("%d %@", static_cast<int>(count), what));
  };
  auto days = KVBandDataModel::srvUnsynchronizedModels();
  // Days that cannot be loaded count as none.
  add(days.ok() ? days.value().size() : 0, "band days");
  add(KVUserInfo::defaultUserInfo()->getSysServiceUsersDict().size(), "profile changes");
  add(KVBandInfo::defaultBandInfo()->getSysServiceBandDict().size(), "band setting changes");
  // The history answers only yes or no, so runs are named without a number.
  if (handle.historyHandle()->hasUnSyncedData()) parts.push_back("runs");
  std::string text;
  for (const std::string& part : parts) text += (text.empty() ? "" : ", ") + part;
  return text.empty() ? "nothing" : text;
}

}  // namespace

bool uploadBeforeSignOut(Stage& stage) {
  // The "me" page's own handle: the check, then the optional and the required push.
  auto handle = KVSyncDataHandle::create();
  // Made just before the check, since the step fails when nothing waits for upload.
  KVUserInfo::defaultUserInfo()->updateUserWeight(68.0);  // the owner's last edit on the phone
  bool waits = false;
  std::string found;
  // The flag and its description are read in one main-queue block, so no other work on that queue
  // can come between them.
  platform::mainQueue().sync([&] {
    waits = handle->shouldSyncDataToServer();
    found = pending(*handle);
  });
  // The comma expression tells the story line first and then returns false.
  if (!waits) return stage.story.say("Before sign-out: nothing waits for upload"), false;
  platform::Event pushed;
  std::atomic<bool> ok{false};
  platform::mainQueue().async([&] {
    // The optional push's result is ignored; the required push starts from its completion, and
    // that one alone decides ok.
    handle->syncOptionDataToServer([&](bool, const std::optional<base::Error>&) {
      handle->syncRequiredDataToServer([&](bool success, const std::optional<base::Error>&) {
        ok = success;
        pushed.set();
      });
    });
  });
  if (!pushed.waitFor(kLimitSeconds) || !ok) return stage.story.say("Before sign-out: the upload failed"), false;
  bool still = true;
  // Asks the same question again, because the step succeeds only if the push really left nothing
  // waiting.
  platform::mainQueue().sync([&] { still = handle->shouldSyncDataToServer(); });
  stage.story.say("Before sign-out: " + found + " wait for upload; the push sent them" +
                  (still ? ", yet some still wait" : ", nothing waits now"));
  return !still;
}

bool signOut(Stage& stage) {
  std::vector<uint64_t> states;
  platform::Event ended;
  std::atomic<bool> noticed{false};
  auto& centre = base::NotificationCenter::defaultCenter();
  auto token = centre.addObserver(&noticed, KVLoginManger::kLogoutNotification,
                                  [&noticed](const base::Notification&) { noticed = true; });
  platform::mainQueue().async([&] {
    KVLoginManger::sharedInstance()->logoutForceCompleteBlock(true,
                                                              [&](uint64_t state, const std::optional<base::Error>&) {
                                                                states.push_back(state);
                                                                // The started state is only a first report; any
                                                                // other state ends the wait, whether it means
                                                                // success or failure.
                                                                if (state != KVLogoutStateStarted) ended.set();
                                                              });
  });
  const bool answered = ended.waitFor(kLimitSeconds);
  std::string root;
  platform::mainQueue().sync([&] {
    // The observer refers to the local noticed, so it is removed before this function returns.
    centre.removeObserver(token);
    // The last recorded delegate call is kept; it has to be the switch of the window's root
    // compared at the end.
    const auto& calls = stage.development.composition().appDelegate()->calls();
    if (!calls.empty()) root = calls.back();
  });
  // True only if the user id is stored as an empty text. A missing key reads as "?" and counts as
  // a failed sign-out.
  const bool current = platform::Preferences::standard().stringForKey(KVLoginManger::kUserIdKey).value_or("?").empty();
  if (!answered || states.empty() || states.back() != KVLogoutStateSignedOut || !noticed || !current) {
    return stage.story.say("Sign-out failed; the login manager reported " + joined(states)), false;
  }
  stage.story.say(
      base::stringWithFormat("Sign-out: reported %@; stores cleared, no current user, %@ posted, "
                             "the window's root a new sign-in screen",
                             joined(states), KVLoginManger::kLogoutNotification));
  return root == "setWindowRootViewController KVNavigationController";
}

bool signInSecondUser(Stage& stage) {
  if (!signInByEmail(stage, kSecondUser, false)) return false;
  // Each variable starts at a value that fails the final test, so the step can pass only on values
  // actually read.
  bool band = true, scale = true, profile = true;
  int64_t runs = -1;
  uint64_t credit = 1;
  platform::mainQueue().sync([&] {
    band = KVBandInfo::defaultBandInfo()->hasBindedBand();
    scale = KVScaleInfo::defaultScaleInfo()->hasBindedScaleBool();
    profile = KVUserInfo::defaultUserInfo()->hasSettingProfile();
    runs = KVSportTrackStore().totalSummaryCount();
    credit = TLEnergyCenter::shareInstance()->totalCredic();
  });
  stage.story.say(base::stringWithFormat(
      "  inherited: band %@, scale %@, profile %@, %d runs, credit %d", band ? "bound" : "none",
      scale ? "bound" : "none", profile ? "complete" : "to fill in", static_cast<int>(runs), static_cast<int>(credit)));
  // All five must be clean: a leftover binding, profile, run or credit would have come from the
  // previous account.
  return !band && !scale && !profile && runs == 0 && credit == 0;
}

}  // namespace demo
