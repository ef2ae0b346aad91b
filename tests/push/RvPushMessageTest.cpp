/*
 * Checks the form that a push message turns into: a flat JSON object whose values are texts,
 * numbers included. Setters fill the message, and getMessage() builds the form with the field
 * names of its platform. Extras get the prefix "extra.", which keeps them apart from base fields
 * of the same name. The time to live is multiplied by 1,000 on the way out, so 3600 is sent as
 * 3600000.
 */
#include "push/RvPushMessage.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace {

TEST(RvPushMessageTest, AnIosMessageSendsDescriptionTimeToLiveAndExtrasButNoTitle) {
  RvPushIOSMessage message("Title", "Hello");
  EXPECT_EQ(message.getMessage(), (base::json{{"description", "Hello"}, {"timeToLive", "0"}}));
  message.setTTL(3600);
  message.setBadge(5);
  // A second badge replaces the first, so 6 is sent. An empty sound, in contrast, is ignored and
  // does not clear "ping.caf".
  message.setBadge(6);
  message.setSound("ping.caf");
  message.setSound("");
  message.addExtraItemValue("k", "v");
  EXPECT_EQ(message.getMessage(), (base::json{{"description", "Hello"},
                                              {"timeToLive", "3600000"},
                                              {"extra.badge", "6"},
                                              {"extra.sound_url", "ping.caf"},
                                              {"extra.k", "v"}}));
  EXPECT_EQ(message.platform(), "ios");
  // An empty description is left out of the form, while the time to live is sent even when it is
  // 0.
  RvPushIOSMessage blank("Title", "");
  EXPECT_EQ(blank.getMessage(), (base::json{{"timeToLive", "0"}}));
}

TEST(RvPushMessageTest, AnAndroidMessageAlwaysCarriesItsFourNumbers) {
  RvPushAndroidMessage message("Title", "Body");
  EXPECT_EQ(message.getMessage(), (base::json{{"title", "Title"},
                                              {"description", "Body"},
                                              {"notify_type", "0"},
                                              {"time_to_live", "0"},
                                              {"pass_through", "0"},
                                              {"notify_id", "0"}}));
  // The collapse key, payload and package name are missing from the form above and appear only
  // once set.
  message.setCollapseKey("c");
  message.setPayload("p");
  message.setRestrictedPackage("com.example");
  message.setNotifyType(-1);
  message.setPassThrough(1);
  message.setNotifyId(42);
  // 1.5 times 1,000 is written as "1500", with no decimal point.
  message.setTTL(1.5);
  base::json form = *message.getMessage();
  EXPECT_EQ(form["collapse_key"], "c");
  EXPECT_EQ(form["payload"], "p");
  EXPECT_EQ(form["restricted_package_name"], "com.example");
  EXPECT_EQ(form["notify_type"], "-1");
  EXPECT_EQ(form["pass_through"], "1");
  EXPECT_EQ(form["notify_id"], "42");
  EXPECT_EQ(form["time_to_live"], "1500");
  EXPECT_EQ(message.platform(), "android");
}

TEST(RvPushMessageTest, ExtraItemsNeedANameAndAValueAndNeverReplaceABaseField) {
  RvPushAndroidMessage message("T", "D");
  message.addExtraItemValue("", "v");
  message.addExtraItemValue("n", "");
  EXPECT_EQ(message.extra().size(), 0u);
  message.addExtraItemValue("title", "other");
  base::json form = *message.getMessage();
  EXPECT_EQ(form["title"], "T");
  EXPECT_EQ(form["extra.title"], "other");
}

TEST(RvPushMessageTest, TimeToLiveKeepsItsFractionAndTheBaseHasNoForm) {
  RvPushIOSMessage message("T", "D");
  // 0.0005 times 1,000 is 0.5. Rounding to a whole number would lose it.
  message.setTTL(0.0005);
  EXPECT_EQ((*message.getMessage())["timeToLive"], "0.5");
  auto base = RvPushMessage::initWithTitleDescription("T", "D");
  // A caller has to check for an empty optional: the base type names a platform but builds no
  // form.
  EXPECT_EQ(base->getMessage(), std::nullopt);
  EXPECT_EQ(base->platform(), "android");
  EXPECT_EQ(base->title(), "T");
  EXPECT_EQ(base->description(), "D");
}

}  // namespace
