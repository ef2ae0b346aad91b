#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "base/Result.h"

namespace shell {

// The order in which the per-user stores are cleared at sign-out and read
// anew at sign-in, lowest first: the profile first, since other stores name
// their files after its user id. A store added later takes its own rank.
namespace rank {
inline constexpr int kProfile = 100;
inline constexpr int kBandConfiguration = 200;
inline constexpr int kWatch = 300;
inline constexpr int kApplicationFlags = 400;
inline constexpr int kBoundDevices = 500;
inline constexpr int kPhoneSteps = 600;
inline constexpr int kRunSoundSettings = 700;
inline constexpr int kOutsideConnections = 800;
inline constexpr int kDayProgress = 900;
inline constexpr int kAlarmList = 1000;
inline constexpr int kEnergyCredit = 1100;
inline constexpr int kDayDetailAdvice = 1200;
inline constexpr int kGoalReached = 1300;
}  // namespace rank

// One per-user store: `clear` empties what it holds in memory (its files
// stay), `reload` reads it anew from the files of the user now stored under
// "TARLIN_USERINFO_SAVE_STR" (fresh when there are none).
struct UserStoreHook {
  std::string name;
  int rank = 0;
  std::function<void()> clear;
  std::function<void()> reload;
};

// The list of per-user store hooks. The login manager runs the clears at
// sign-out (and after a sign-in that failed once accepted) and the reloads at
// sign-in, once the new user's id is stored, so nothing of the previous user
// carries over even where a store's clear keeps values. The composition root
// installs the list at start-up, in its one place for per-user stores.
//
// Hooks run on the caller's thread (the main thread), lowest rank first and
// equal ranks in the order given, outside the list's lock.
class UserStoreHooks {
 public:
  static UserStoreHooks& shared();

  // Replaces the list. Refused, with the list left as it was, for a hook
  // without a name, clear or reload, or a name given twice.
  [[nodiscard]] base::Status install(std::vector<UserStoreHook> hooks);
  void clearAll() const;
  void reloadAll() const;
  // The names in the order the hooks run.
  std::vector<std::string> names() const;

  // Tests: an empty list.
  void reset();

 private:
  std::vector<UserStoreHook> ordered() const;

  mutable std::mutex mutex_;          // guards hooks_
  std::vector<UserStoreHook> hooks_;  // in running order
};

}  // namespace shell
