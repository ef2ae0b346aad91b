#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

// The points mall's URL filter, which both mall pages run on every request
// their web view is about to load (A, the request's absolute address):
//   1. A holds "autoLogin/autologin" in any letter case: the page is passing
//      through the mall's sign-in, and the other mall pages should reload;
//   2. A is the mall's sign-in link, "objc" "://" "duiba/login" (split at
//      "://" into exactly two parts, the second split at "/" into exactly
//      "duiba" and "login"): refused;
//   3. else the first of the five command words found in A (plain,
//      case-sensitive, in the table's order) is a command: refused, its first
//      occurrence replaced by "none" in the address the command carries;
//   4. else A loads.
// Pure; any thread.
class CreditUrlFilter {
 public:
  static constexpr std::array<const char*, 5> kCommandWords = {"dbnewopen", "dbbackrefresh", "dbbackrootrefresh",
                                                               "dbbackroot", "dbback"};
  static constexpr const char* kAutologinVisit = "duiba-autologin-visit";
  static constexpr const char* kLoginClick = "duiba-login-click";
  static constexpr const char* kShareClick = "duiba-share-click";
  // Posted when the mall closes; the missions screen reloads the total.
  static constexpr const char* kRefreshMission = "RefreshMissionVC";

  struct Decision {
    bool autologinVisit = false;
    bool loginLink = false;
    // The command word, which is also its notification's name.
    std::optional<std::string> command;
    // The address with the command word's first occurrence turned into "none".
    std::string changedUrl;
    bool allowed() const { return !loginLink && !command; }
  };
  static Decision decide(std::string_view url);

  // Runs the filter and posts what it found on the default notification
  // centre, synchronously: the automatic sign-in notice (object `sender`),
  // the sign-in link's notice (object `sender`, "currentUrl" = `currentUrl`)
  // and the command's (user info "url" = the changed address). Whether the
  // request may load. Main thread.
  static bool filter(const std::string& url, const void* sender, const std::string& currentUrl);
};
