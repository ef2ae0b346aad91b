/*
 * Sorts an address into sign-in visit, sign-in link, command or plain load, and announces the
 * first three. decide() does the matching and has no side effects; filter() calls it, posts the
 * notices and returns the verdict. The sign-in visit is judged apart from the rest, so its notice
 * can go out for a request that still loads.
 */
#include "web/CreditUrlFilter.h"

#include <vector>

#include <nlohmann/json.hpp>

#include "base/NotificationCenter.h"

namespace {

// Lower case is required here, since containsIgnoringCase() folds only the text and not the
// needle.
constexpr std::string_view kAutologin = "autologin/autologin";
constexpr std::string_view kSchemeSeparator = "://";

// Keeps empty parts and returns at least one: "duiba/login/" split at "/" gives "duiba", "login"
// and "". The parts are views into `text`, which must outlive them.
std::vector<std::string_view> split(std::string_view text, std::string_view separator) {
  std::vector<std::string_view> parts;
  size_t from = 0;
  for (size_t at = text.find(separator); at != std::string_view::npos; at = text.find(separator, from)) {
    parts.push_back(text.substr(from, at - from));
    from = at + separator.size();
  }
  parts.push_back(text.substr(from));
  return parts;
}

bool containsIgnoringCase(std::string_view text, std::string_view lowerNeedle) {
  if (lowerNeedle.size() > text.size()) return false;
  for (size_t i = 0; i + lowerNeedle.size() <= text.size(); ++i) {
    size_t k = 0;
    while (k < lowerNeedle.size()) {
      char c = text[i + k];
      // Folds ASCII letters only; other bytes must match exactly.
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      if (c != lowerNeedle[k]) break;
      ++k;
    }
    if (k == lowerNeedle.size()) return true;
  }
  return false;
}

bool isLoginLink(std::string_view url) {
  const auto parts = split(url, kSchemeSeparator);
  if (parts.size() != 2 || parts[0] != "objc" || parts[1].substr(0, 6) != "duiba/") return false;
  const auto path = split(parts[1], "/");
  // The match is exact, so "duiba/login/" (three parts) or "duiba/login?a=1" is no sign-in link.
  return path.size() == 2 && path[0] == "duiba" && path[1] == "login";
}

}  // namespace

CreditUrlFilter::Decision CreditUrlFilter::decide(std::string_view url) {
  Decision decision;
  decision.autologinVisit = containsIgnoringCase(url, kAutologin);
  if (isLoginLink(url)) {
    decision.loginLink = true;
    return decision;
  }
  // The table's order matters because "dbback" is contained in three of the other words and
  // "dbbackroot" in "dbbackrootrefresh"; the longer word must be tried first. "/a?dbbackroot&id=1"
  // becomes "/a?none&id=1".
  for (const char* word : kCommandWords) {
    const size_t at = url.find(word);
    if (at == std::string_view::npos) continue;
    decision.command = word;
    decision.changedUrl =
        std::string(url.substr(0, at)) + "none" + std::string(url.substr(at + std::string_view(word).size()));
    break;
  }
  return decision;
}

bool CreditUrlFilter::filter(const std::string& url, const void* sender, const std::string& currentUrl) {
  const Decision decision = decide(url);
  auto& center = base::NotificationCenter::defaultCenter();
  if (decision.autologinVisit) center.postNotification(base::Notification(kAutologinVisit, base::json(), sender));
  if (decision.loginLink) {
    center.postNotification(base::Notification(kLoginClick, base::json{{"currentUrl", currentUrl}}, sender));
  } else if (decision.command) {
    // Unlike the two sign-in notices, this one carries no sender.
    center.postNotification(base::Notification(*decision.command, base::json{{"url", decision.changedUrl}}));
  }
  return decision.allowed();
}
