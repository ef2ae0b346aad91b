/*
 * Pins how passport and transport errors are sorted into numbered types with a message for the
 * user, and how query texts are percent-encoded. The classification weighs the error's own code
 * against the code in the server's reply, then looks the message up in the table of the current
 * language. That language is global state, so the fixture fixes it for each test and restores it
 * afterwards.
 */
#include "screens/partner/ZRRVErrorTool.h"

#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "base/Localization.h"
#include "screens/partner/ZRRVURLEncode.h"

namespace {

using social::PartnerError;

class ZRRVErrorToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Remembered because the language is shared by the whole process, and later tests expect to
    // find it unchanged.
    language_ = base::localizationLanguage();
    base::setLocalizationLanguage("zh-Hans");
  }
  void TearDown() override { base::setLocalizationLanguage(language_); }

  static std::pair<uint64_t, std::string> classify(const PartnerError& error) {
    base::json found = ZRRVErrorTool::errorDictionaryWithError(error);
    // A missing key reads as type 0 or an empty message, which no row of the table expects, so it
    // shows as a failure.
    return {found.value(ZRRVErrorTool::kErrorCodeKey, uint64_t{0}), found.value(ZRRVErrorTool::kErrorMessageKey, "")};
  }

 private:
  std::string language_;
};

TEST_F(ZRRVErrorToolTest, ChoosesEachTypeByTheOwnOrTheReplyCode) {
  struct Case {
    long own;
    base::json info;
    uint64_t type;
    std::string message;
  };
  // Each row gives the error's own code, the reply, the type and the message. The code in a reply
  // may be a number or a text, as "10017" shows. For -1009 with a reply code of 87001 both type 1
  // and type 7 match, and 7 is the result.
  const Case cases[] = {
      {-1009, {}, 1, "网络未连接"},
      {-1005, {}, 1, "网络未连接"},
      {-1001, {}, 2, "请求超时"},
      {-1002, {}, 2, "请求超时"},
      {-1003, {}, 3, "无法连接服务器"},
      {403, {}, 4, "您的操作频率过快，请稍后再试"},
      {0, {{"code", 81003}}, 5, "动态口令错误"},
      {70016, {}, 6, "账号或密码错误,请重新填写"},
      {0, {{"code", 20003}}, 6, "账号或密码错误,请重新填写"},
      {87001, {{"code", 87001}, {"desc", "need captcha"}}, 7, "您输入的验证码有误"},
      {8, {}, 8, "您今天已经发送太多短信,请换个时间或改用其他号码"},
      {25001, {{"code", 25001}, {"desc", "whatever it says"}}, 9, "该号码已经注册过Ravonia账号"},
      {0, {{"code", "10017"}}, 10, "手机号码格式错误"},
      {70014, {}, 11, "验证码错误"},
      {12, {}, 12, "请求出错了"},
      // The last matching row wins; types 8 and 12 go by the own code alone.
      {8, {{"code", 70016}}, 8, "您今天已经发送太多短信,请换个时间或改用其他号码"},
      {-1009, {{"code", 87001}}, 7, "您输入的验证码有误"},
      {70016, {{"code", 25001}}, 9, "该号码已经注册过Ravonia账号"},
      {0, {{"code", 12}}, 13, "error 0.)(0)"},
      {0, {{"code", 8}, {"desc", "eight"}}, 13, "eight(8)"},
      // Unknown: the reply's desc and code, else the description and own code.
      {31001, {{"code", 31001}, {"desc", "账号已冻结"}}, 13, "账号已冻结(31001)"},
      {-1100, {{PartnerError::kLocalizedDescriptionKey, "file missing"}}, 13, "file missing(-1100)"},
      {5, {}, 13, "The operation couldn\u2019t be completed. (QNPassportErrorDomain error 5.)(5)"},
  };
  for (const Case& c : cases) {
    // An info written as {} is a JSON null, which is replaced by an empty object before the error
    // is built.
    const PartnerError error("QNPassportErrorDomain", c.own, c.info.is_object() ? c.info : base::json::object());
    auto [type, message] = classify(error);
    EXPECT_EQ(type, c.type) << c.own << " " << c.info.dump();
    // A row whose message begins with "error 0" gives only the end of the expected text, so just
    // the tail is compared. The message must be at least that long, or the subtraction wraps round
    // and substr throws.
    if (c.message.rfind("error 0", 0) == 0) {
      EXPECT_EQ(message.substr(message.size() - c.message.size()), c.message) << c.own << " " << c.info.dump();
    } else {
      EXPECT_EQ(message, c.message) << c.own << " " << c.info.dump();
    }
    // The shortcut must give the same text as the dictionary.
    EXPECT_EQ(ZRRVErrorTool::errorMessageWithError(error), message);
  }
}

TEST_F(ZRRVErrorToolTest, MessagesComeFromTheModulesTable) {
  base::setLocalizationLanguage("en");
  EXPECT_EQ(classify(PartnerError("NSURLErrorDomain", -1009)).second, "No network connection");
  base::setLocalizationLanguage("ko");
  EXPECT_EQ(classify(PartnerError("NSURLErrorDomain", -1009)).second, "网络未连接")
      << "a language without a table shows the Chinese key";
}

TEST(ZRRVURLEncodeTest, KeepsTheQueryCharactersAndDecodesBack) {
  struct Case {
    std::string text;
    std::string encoded;
  };
  // Encoding works on UTF-8 bytes, so one Chinese character becomes three escapes. The separators
  // of a query, "&", "=" and "?", pass unchanged, so a value that contains them is not protected
  // by this encoding.
  const Case cases[] = {
      {"a b", "a%20b"},
      {"x=1&y=2?z/@:", "x=1&y=2?z/@:"},
      {"#[]%\"<>", "%23%5B%5D%25%22%3C%3E"},
      {"\xe4\xbd\xa0", "%E4%BD%A0"},
      {"+!$'()*,;~", "+!$'()*,;~"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ZRRVURLEncode::encodeString(c.text), c.encoded) << c.text;
    EXPECT_EQ(ZRRVURLEncode::decodeString(c.encoded), c.text) << c.encoded;
  }
  // An escape that is not hexadecimal stays as written, whereas %FF decodes to a byte that is not
  // valid UTF-8 and gives no result at all. A plus sign is not read as a space.
  EXPECT_EQ(ZRRVURLEncode::decodeString("%G1"), "%G1");
  EXPECT_EQ(ZRRVURLEncode::decodeString("%FF"), std::nullopt);
  EXPECT_EQ(ZRRVURLEncode::decodeString("a+b"), "a+b");
}

}  // namespace
