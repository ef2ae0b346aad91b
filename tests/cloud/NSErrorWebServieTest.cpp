/*
 * Checks how local web service errors are put together: a title becomes the description, a reason
 * the failure reason, and both live in the user info next to whatever extra entries the caller
 * adds.
 */
#include "cloud/email/NSErrorWebServie.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace {

TEST(NSErrorWebServieTest, LocalErrorsCarryTitleReasonAndCode) {
  struct Case {
    cloud::WSError error;
    std::string title;
    std::string reason;
    long code;
  };
  // The parameter error made from a key builds its reason by putting the key in front of a fixed
  // text; it shares code 701 with the one that takes a finished message.
  for (const Case& c : {
           Case{NSErrorWebServie::wsLocalHeaderErrorMessage("no token"), "local check header error", "no token", 700},
           Case{NSErrorWebServie::wsLocalParamErrorkey("email"), "local require parameter error",
                "email 必填项不能为空", 701},
           Case{NSErrorWebServie::wsLocalParamErrorMessage("too long"), "local check parameter error", "too long", 701},
           Case{NSErrorWebServie::wsLocalResponseErrorMessage("no list"), "local check response struct error",
                "no list", 702},
       }) {
    EXPECT_EQ(c.error.domain(), "NSError");
    EXPECT_EQ(c.error.code(), c.code);
    EXPECT_EQ(c.error.localizedDescription(), c.title);
    EXPECT_EQ(c.error.localizedFailureReason(), c.reason);
  }
}

TEST(NSErrorWebServieTest, ExtraInformationGoesOnTopAndEmptyTextsAreLeftOut) {
  // An empty title and null extras leave the user info empty, so the description falls back to a
  // general sentence made from the domain and the code.
  cloud::WSError bare = NSErrorWebServie::wsErrorWithTitleCodeOtherInfo("", -5, base::json());
  EXPECT_TRUE(bare.userInfo().empty());
  EXPECT_EQ(bare.localizedDescription(), "The operation couldn\u2019t be completed. (NSError error -5.)");
  EXPECT_EQ(bare.localizedFailureReason(), std::nullopt);

  // Extras are applied after the title and replace it under the same key; the reason has no rival
  // and stays.
  cloud::WSError extra = NSErrorWebServie::wsErrorWithTitleDescriptionCodeOtherInfo(
      "title", "reason", 9, {{cloud::kLocalizedDescriptionKey, "replaced"}, {"hint", 3}});
  EXPECT_EQ(extra.localizedDescription(), "replaced");
  EXPECT_EQ(extra.localizedFailureReason(), "reason");
  EXPECT_EQ(extra.userInfo()["hint"], 3);
}

}  // namespace
