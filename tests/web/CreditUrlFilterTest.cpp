/*
 * Checks how the mall's web addresses are sorted into ones that load and ones that are refused.
 * The first two tests call decide() on tables of addresses and look only at the decision it
 * returns. The last one calls filter(), which reports the same kinds of findings as notifications,
 * and compares the order, payload and sender of what an observer on the default centre hears.
 */
#include "web/CreditUrlFilter.h"

#include <gtest/gtest.h>

#include <any>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/NotificationCenter.h"

namespace {

TEST(CreditUrlFilterTest, TheFirstCommandWordOfTheTableWinsAndOnlyItsFirstOccurrenceIsReplaced) {
  struct Case {
    const char* url;
    const char* command;  // none: loads
    const char* changed;
  };
  // Rows cover overlap and priority. Were dbbackroot tried before dbbackrootrefresh, the third row
  // would give "nonerefresh" instead of "none". In the sixth row dbback stands earlier in the
  // address, yet dbnewopen wins and dbback stays untouched.
  const Case cases[] = {
      {"https://mall.example/item?dbnewopen", "dbnewopen", "https://mall.example/item?none"},
      {"https://mall.example/a?dbbackrefresh", "dbbackrefresh", "https://mall.example/a?none"},
      {"https://mall.example/a?dbbackrootrefresh", "dbbackrootrefresh", "https://mall.example/a?none"},
      {"https://mall.example/a?dbbackroot", "dbbackroot", "https://mall.example/a?none"},
      {"https://mall.example/a?dbback", "dbback", "https://mall.example/a?none"},
      {"https://mall.example/dbback/x?dbnewopen", "dbnewopen", "https://mall.example/dbback/x?none"},
      {"https://m.example/dbnewopen/p?dbnewopen", "dbnewopen", "https://m.example/none/p?dbnewopen"},
      {"https://mall.example/a?DBNEWOPEN", nullptr, ""},
      {"https://mall.example/a?dbnew", nullptr, ""},
      {"", nullptr, ""},
  };
  for (const Case& c : cases) {
    const auto decision = CreditUrlFilter::decide(c.url);
    EXPECT_EQ(decision.allowed(), c.command == nullptr) << c.url;
    EXPECT_EQ(decision.command.value_or(""), c.command ? c.command : "") << c.url;
    EXPECT_EQ(decision.changedUrl, c.changed) << c.url;
    EXPECT_FALSE(decision.loginLink) << c.url;
  }
}

TEST(CreditUrlFilterTest, OnlyTheExactSignInLinkIsRefusedAndTheAutomaticSignInIsCaseBlind) {
  struct Case {
    const char* url;
    bool login;
    bool autologin;
    bool allowed;
  };
  const Case cases[] = {
      {"objc://duiba/login", true, false, false},
      {"objc://duiba/login/more", false, false, true},
      {"objc://duiba/logout", false, false, true},
      {"objc://duiba/login?dbback", false, false, false},
      {"objc://duiba/login://x", false, false, true},
      {"objcx://duiba/login", false, false, true},
      {"objc://duiba/login/dbback", false, false, false},
      {"https://m.example/autoLogin/autologin?x=1", false, true, true},
      {"https://m.example/AUTOLOGIN/AutoLogin", false, true, true},
      {"https://m.example/autoLogin/autologin?dbnewopen", false, true, false},
      {"https://m.example/autoLogin-autologin", false, false, true},
  };
  for (const Case& c : cases) {
    const auto decision = CreditUrlFilter::decide(c.url);
    EXPECT_EQ(decision.loginLink, c.login) << c.url;
    EXPECT_EQ(decision.autologinVisit, c.autologin) << c.url;
    EXPECT_EQ(decision.allowed(), c.allowed) << c.url;
  }
}

TEST(CreditUrlFilterTest, TheFilterPostsWhatItFoundInOrder) {
  std::vector<std::string> heard;
  auto& center = base::NotificationCenter::defaultCenter();
  int owner = 0;
  for (const char* name : {CreditUrlFilter::kAutologinVisit, CreditUrlFilter::kLoginClick, "dbnewopen"}) {
    center.addObserver(&owner, name, [&heard](const base::Notification& n) {
      // The pointer form of any_cast yields null instead of throwing when the notification carries
      // another kind of object, so a post without a sender simply gets no suffix.
      const auto* sender = std::any_cast<const void*>(&n.object());
      heard.push_back(n.name() + " " + n.userInfo().dump() + (sender && *sender ? " from sender" : ""));
    });
  }
  // Only the address of this variable matters, as the identity of the sender.
  const int sender = 0;
  EXPECT_FALSE(CreditUrlFilter::filter("https://m.example/autoLogin/autologin?dbnewopen", &sender, "shown"));
  EXPECT_FALSE(CreditUrlFilter::filter("objc://duiba/login", &sender, "https://m.example/shown"));
  EXPECT_TRUE(CreditUrlFilter::filter("https://m.example/plain", &sender, "shown"));
  // The first call posts twice, the sign-in visit before the command, and the command carries the
  // changed address but no sender. The plain address adds no line.
  EXPECT_EQ(heard, (std::vector<std::string>{
                       "duiba-autologin-visit null from sender",
                       "dbnewopen {\"url\":\"https://m.example/autoLogin/autologin?none\"}",
                       "duiba-login-click {\"currentUrl\":\"https://m.example/shown\"} from sender",
                   }));
  // The observers write into the local vector, so they must be gone before it is destroyed.
  center.removeObserver(&owner);
}

}  // namespace
