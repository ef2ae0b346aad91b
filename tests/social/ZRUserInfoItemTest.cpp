/*
 * Runs a table of platform replies through ZRUserInfoItem::initWithPlatFormRawObject and compares
 * the uniform profile that comes out: nickname, gender, avatar address and description. A row
 * pairs a platform number and a JSON reply with the expected fields, and one loop checks them all,
 * so a new case is a new row. A separate test pins the text form of an item, including bytes that
 * are not UTF-8.
 */
#include "social/ZRUserInfoItem.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace {

// The replies are braced lists, which nlohmann/json reads as an object when every element is a
// pair starting with a string, and as an array otherwise. So {{"nickname", "Wei"}} is an object,
// while the {1} given for "headimgurl" is a list, a value of the wrong kind.
struct Row {
  const char* what;
  uint64_t platform;
  base::json reply;
  std::string nickName;
  // 0 is unknown, 1 male and 2 female, whatever the platform's own coding: "2", "女", "f" and
  // "female" all expect 2.
  uint64_t gender;
  std::string avatar;
  std::string description = "";
};

// Each platform's fields, the genders that come back unknown (a WeChat "sex"
// of 0 or none, QQ and Facebook without "gender") and replies whose fields
// are missing or of another kind.
const Row kRows[] = {
    {"WeChat male",
     1,
     {{"nickname", "Wei"}, {"sex", 1}, {"headimgurl", "http://wx/a.png"}},
     "Wei",
     1,
     "http://wx/a.png"},
    {"WeChat female as text", 1, {{"nickname", "Li"}, {"sex", "2"}}, "Li", 2, ""},
    {"WeChat sex 0", 1, {{"nickname", "Mo"}, {"sex", 0}}, "Mo", 0, ""},
    {"WeChat without sex", 1, {{"nickname", "Mo"}}, "Mo", 0, ""},
    {"WeChat sex 3 and mistyped fields", 1, {{"nickname", 5}, {"sex", 3}, {"headimgurl", {1}}}, "", 0, ""},
    {"WeChat sex as an object", 1, {{"sex", {{"v", 1}}}}, "", 0, ""},
    {"WeChat sex 1.0", 1, {{"sex", 1.0}}, "", 1, ""},
    {"QQ female",
     2,
     {{"nickname", "Qin"}, {"gender", "女"}, {"figureurl_qq_2", "q2"}, {"figureurl_qq_1", "q1"}},
     "Qin",
     2,
     "q2"},
    {"QQ male, small avatar only", 2, {{"gender", "男"}, {"figureurl_qq_1", "q1"}}, "", 1, "q1"},
    {"QQ empty large avatar", 2, {{"figureurl_qq_2", ""}, {"figureurl_qq_1", "q1"}}, "", 0, "q1"},
    {"QQ without gender", 2, {{"nickname", "Qin"}}, "Qin", 0, ""},
    {"QQ gender as a number", 2, {{"gender", 2}}, "", 0, ""},
    {"Weibo",
     3,
     {{"screen_name", "Bo"}, {"gender", "f"}, {"avatar_hd", "hd"}, {"avatar_large", "l"}, {"description", "runner"}},
     "Bo",
     2,
     "hd",
     "runner"},
    {"Weibo male, large avatar", 3, {{"gender", "m"}, {"avatar_large", "l"}}, "", 1, "l"},
    {"Weibo unknown gender", 3, {{"gender", "n"}}, "", 0, ""},
    {"partner", 4, {{"delvanNick", "Rv"}, {"delvanIcon_320", "320"}, {"delvanIcon", "plain"}}, "Rv", 0, "320"},
    {"partner original icon first", 4, {{"delvanIcon_orig", "orig"}, {"delvanIcon", "plain"}}, "", 0, "orig"},
    {"Facebook",
     6,
     {{"name", "Fay"}, {"gender", "female"}, {"picture", {{"data", {{"url", "http://fb/p"}}}}}},
     "Fay",
     2,
     "http://fb/p"},
    {"Facebook male", 6, {{"name", "Finn"}, {"gender", "male"}}, "Finn", 1, ""},
    {"Facebook without gender", 6, {{"name", "Fay"}}, "Fay", 0, ""},
    {"Facebook picture of another kind", 6, {{"picture", "p"}}, "", 0, ""},
    {"Facebook data of another kind", 6, {{"picture", {{"data", {1, 2}}}}}, "", 0, ""},
    {"Twitter has no fields", 7, {{"name", "T"}, {"nickname", "T"}}, "", 0, ""},
    {"platform 0", 0, {{"nickname", "x"}}, "", 0, ""},
    {"platform 2^63", uint64_t{1} << 63, {{"nickname", "x"}}, "", 0, ""},
    {"reply is an array", 1, base::json::array({1, 2}), "", 0, ""},
    {"reply is null", 6, nullptr, "", 0, ""},
};

TEST(ZRUserInfoItemTest, MapsEachPlatformsReply) {
  for (const Row& row : kRows) {
    auto item = ZRUserInfoItem::initWithPlatFormRawObject(row.platform, row.reply);
    // The number comes back unchanged even where no field is mapped for it, as with 0 and 2^63.
    EXPECT_EQ(item->platform(), row.platform) << row.what;
    EXPECT_EQ(item->nickName(), row.nickName) << row.what;
    EXPECT_EQ(item->genderType(), row.gender) << row.what;
    EXPECT_EQ(item->avatarURL(), row.avatar) << row.what;
    EXPECT_EQ(item->desString(), row.description) << row.what;
    // The reply is kept whole whatever its kind, so the array and null rows expect it back too.
    EXPECT_EQ(item->rawObject(), row.reply) << row.what;
  }
}

TEST(ZRUserInfoItemTest, DescriptionShowsTheNamesAndTheReply) {
  // The byte ff cannot occur in UTF-8. The desString line carries it as it came, while the JSON
  // text replaces it with U+FFFD, the bytes ef bf bd. Gender and avatar have no line here.
  auto item = ZRUserInfoItem::initWithPlatFormRawObject(3, {{"screen_name", "Bo"}, {"description", "x\xff"}});
  EXPECT_EQ(item->description(),
            "nickName:Bo\ndesString:x\xff\nrawObject:{\"description\":\"x\xef\xbf\xbd\","
            "\"screen_name\":\"Bo\"}");
}

}  // namespace
