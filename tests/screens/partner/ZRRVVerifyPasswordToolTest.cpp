/*
 * Holds the password rule and the buttons' enlarged touch area to exact limits. The rule runs from
 * a table whose rows give a password, the expected verdict and a reason printed on failure; the
 * character tests behind it are then tried at their edges. The touch test gives a button negative
 * insets and probes a point on either side of each of its four limits, then switches the button
 * off and hides it.
 */
#include "screens/partner/ZRRVVerifyPasswordTool.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/ui/View.h"
#include "support/ui/ScreenWorld.h"

namespace {

TEST(ZRRVVerifyPasswordToolTest, TheRuleAsATable) {
  struct Case {
    // Holds both odd inputs: nullopt for no text at all, and a std::string built with length 9,
    // which keeps the NUL after "abcd1234".
    std::optional<std::string> password;
    bool accepted;
    const char* why;
  };
  const std::string loneSurrogate = "abcd1234\xED\xA0\x80";  // an encoded lone surrogate, not UTF-8
  // Together the rows ask for 8 to 16 allowed characters that are not all letters, all digits or
  // all signs. The control-character literal is split after \x02 because the hex escape would
  // otherwise swallow the digits 1234.
  for (const Case& c : std::vector<Case>{
           {"abcd1234", true, "letters and digits"},
           {"abcdefgh", false, "letters only"},
           {"ABCDefgh", false, "letters only, any case"},
           {"12345678", false, "digits only"},
           {"!@#$%^&*", false, "signs only"},
           {"________", true, "the underscore is a word character, neither digit, letter nor sign"},
           {"abc1234", false, "seven allowed characters"},
           {"abcdefgh12345678", true, "sixteen"},
           {"abcdefgh123456789", false, "seventeen"},
           {"abcd 1234", true, "a blank neither counts nor refuses"},
           {"abc 1234", false, "seven allowed characters and a blank"},
           {"abcd1234中", false, "an ideograph"},
           {"abcd1234。", false, "CJK punctuation"},
           {"abcd1234Ａ", false, "a full-width letter"},
           {"abcd\x01\x02"
            "1234",
            false, "control characters are refused, though eight others count"},
           {std::string("abcd1234\0", 9), false, "a NUL"},
           {"abcd\u202E1234", false, "a right-to-left override"},
           {"abcd\u200B1234", false, "a zero-width space"},
           {"abcd\uFEFF1234", false, "a byte-order mark"},
           {"abc\t123", false, "six remain"},
           {"١٢٣٤٥٦٧٨", false, "Unicode digits only: all digits, and no allowed character"},
           {"éééé1234", false, "four allowed characters"},
           {loneSurrogate, false, "the bytes of a lone surrogate are not UTF-8"},
           {std::string(1000, 'a') + "1", false, "a thousand characters"},
           {"", false, "empty"},
           {std::nullopt, false, "not a text"},
       }) {
    EXPECT_EQ(ZRRVVerifyPasswordTool::verifyPasswordString(c.password), c.accepted) << c.why;
  }
  EXPECT_TRUE(ZRRVVerifyPasswordTool::isAllSigns("!?\u3000"));
  EXPECT_FALSE(ZRRVVerifyPasswordTool::isAllSigns("!_"));
  EXPECT_TRUE(ZRRVVerifyPasswordTool::isAllDigitals("١٢"));
  EXPECT_TRUE(ZRRVVerifyPasswordTool::isChinese("a\xEF\xBD\x9E"));   // U+FF5E, the last full-width form
  EXPECT_FALSE(ZRRVVerifyPasswordTool::isChinese("a\xEF\xBD\x9F"));  // U+FF5F
}

TEST(ZRRVVerifyPasswordToolTest, TheModulesButtonsShareTheHubsEnlargedTouchArea) {
  tarlin::test::ScreenWorld world;
  auto host = platform::ui::View::create(platform::ui::Rect::make(0, 0, 200, 200));
  auto button = ZRRVHitTestEdgeInsets::create(platform::ui::Rect::make(50, 50, 30, 30));
  host->addSubview(button);
  EXPECT_EQ(button->hitTest({45, 65}), nullptr) << "no insets: the plain test";
  // Negative insets push the edges outwards: x now reaches from 50 - 20 = 30 to 80 + 10 = 90, and
  // y from 40 to 90.
  button->setRvHitTestEdgeInsets({-10, -20, -10, -10});
  EXPECT_EQ(button->hitTestEdgeInsets().left, -20) << "one value under both names";
  struct Case {
    platform::ui::Point point;  // in the host
    bool inside;
  };
  for (const Case& c : {Case{{31, 65}, true}, Case{{29, 65}, false}, Case{{65, 41}, true}, Case{{65, 39}, false},
                        Case{{89, 65}, true}, Case{{91, 65}, false}, Case{{65, 89}, true}, Case{{65, 91}, false}}) {
    // The point is wanted in the button's own coordinates: host x 31 becomes -19, within the left
    // limit of -20, while 29 becomes -21.
    EXPECT_EQ(button->pointInside({c.point.x - 50, c.point.y - 50}), c.inside) << c.point.x << "," << c.point.y;
  }
  button->setEnabled(false);
  // (-15, 15) is inside the enlarged area but outside the plain bounds, so false shows that the
  // insets no longer apply.
  EXPECT_FALSE(button->pointInside({-15, 15})) << "disabled: the plain test";
  button->setEnabled(true);
  button->setHidden(true);
  EXPECT_FALSE(button->pointInside({-15, 15})) << "hidden: the plain test";
}

}  // namespace
