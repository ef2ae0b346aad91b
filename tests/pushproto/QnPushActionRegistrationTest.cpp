// Registration and unregistration requests and their replies.

#include "pushproto/QnPushActionRegistration.h"

#include <gtest/gtest.h>

#include "PushWire.h"
#include "pushproto/QnPushActionRegistrationResult.h"
#include "pushproto/QnPushActionUnRegistration.h"
#include "pushproto/QnPushActionUnRegistrationResult.h"

namespace {

using base::Bytes;
using pushtest::toHex;
using pushtest::WireBuilder;

// Checks the binary form of the registration and unregistration structures by encoding, decoding
// and comparing field ids, bytes or printed text. Structures filled through setters or full
// constructors go through encode and often back through decode, while WireBuilder writes by hand
// input that the setters cannot produce. Each test builds its own objects, so nothing is shared
// between them and they may run in any order.
TEST(QnPushActionRegistrationTest, RequestAsTheClientFillsItWritesItsFieldsInIdOrder) {
  QnPushActionRegistration r;
  r.setSdkVersion("3.0");
  r.setDeviceId("dev");
  r.setToken("apptoken");
  r.setPackageName("com.example");
  r.setAppVersion("1.2");
  r.setAppId("1000");
  r.setId("1");
  // The setters ran in another order, so the ascending ids come from the writer. Id 9 is missing
  // because a field that was not set leaves no trace in the bytes.
  EXPECT_EQ(pushtest::fieldIds(pushtest::encode(r)), (std::vector<int16_t>{3, 4, 5, 6, 7, 8, 10}));
}

TEST(QnPushActionRegistrationTest, ReplyWritesItsRequestAsACompleteStructureBeforeTheCode) {
  auto request = std::make_shared<QnPushActionRegistration>();
  request->setToken("t");
  QnPushActionRegistrationResult reply;
  reply.setErrorCode(0);
  reply.setRequest(request);
  Bytes bytes = pushtest::encode(reply);
  // 0C 00 05 opens the request as structure field 5, 0B 00 07 with length 1 and 74 is the token
  // "t", and the next 00 closes the request. Then 0A 00 06 and eight zero bytes hold the code, and
  // the last 00 closes the reply. Without the inner stop byte the code would be read as part of
  // the request.
  EXPECT_EQ(toHex(bytes), "0C 00 05 0B 00 07 00 00 00 01 74 00 0A 00 06 00 00 00 00 00 00 00 00 00");
  auto back = pushtest::decode<QnPushActionRegistrationResult>(bytes);
  ASSERT_TRUE(back->request());
  EXPECT_EQ(back->request()->token(), std::optional<std::string>("t"));
  EXPECT_TRUE(back->errorCodeIsSet());
}

TEST(QnPushActionRegistrationTest, ReplyWhoseRequestArrivesAsTextSkipsItAndReadsTheRest) {
  // Field 5 is announced as text (11) where a structure (12) belongs. The reader has to consume
  // the text by its announced type, or it would look for the header of field 6 in the middle of
  // the string.
  Bytes bytes = WireBuilder()
                    .field(11, 5)
                    .str("not a structure")
                    .field(10, 6)
                    .i64(0)
                    .field(11, 8)
                    .str("regid-1")
                    .field(11, 9)
                    .str("secret")
                    .stop()
                    .bytes();
  auto reply = pushtest::decode<QnPushActionRegistrationResult>(bytes);
  EXPECT_FALSE(reply->requestIsSet());
  EXPECT_EQ(reply->errorCode(), 0);
  EXPECT_EQ(reply->regId(), std::optional<std::string>("regid-1"));
  EXPECT_EQ(reply->regSecret(), std::optional<std::string>("secret"));
}

TEST(QnPushActionRegistrationTest, UnregistrationTableIsNotTheRegistrationTable) {
  QnPushActionUnRegistration un;
  un.setRegId("r");
  un.setAliasName("alias");
  Bytes bytes = pushtest::encode(un);
  EXPECT_EQ(pushtest::fieldIds(bytes), (std::vector<int16_t>{5, 10}));
  // The bytes carry ids and types but no structure name, so reading them with the wrong table
  // raises no error: id 5 turns from regId into appVersion and id 10 from aliasName into
  // sdkVersion. The caller must therefore know which structure to ask for.
  auto asRegistration = pushtest::decode<QnPushActionRegistration>(bytes);
  EXPECT_EQ(asRegistration->appVersion(), std::optional<std::string>("r"));
  EXPECT_EQ(asRegistration->sdkVersion(), std::optional<std::string>("alias"));

  auto reply = QnPushActionUnRegistrationResult::initWithDebugTargetIdAppIdRequestErrorCodeReasonPackageName(
      std::nullopt, nullptr, "9", "app",
      QnPushActionUnRegistration::initWithDebugTargetIdAppIdRegIdAppVersionPackageNameTokenDeviceIdAliasName(
          std::nullopt, nullptr, std::nullopt, std::nullopt, "r", "1.0", "pkg", "tok", "dev", std::nullopt),
      3, "gone", "pkg");
  auto back = pushtest::decode<QnPushActionUnRegistrationResult>(pushtest::encode(*reply));
  EXPECT_EQ(back->request()->regId(), std::optional<std::string>("r"));
  EXPECT_EQ(back->request()->deviceId(), std::optional<std::string>("dev"));
  EXPECT_EQ(back->errorCode(), 3);
  // An absent text prints as "(null)" inside quotes, an absent structure as (null) without them.
  EXPECT_EQ(back->description(),
            "QnPushActionUnRegistrationResult(debug:\"(null)\",target:(null),id:\"9\",appId:\"app\","
            "request:QnPushActionUnRegistration(debug:\"(null)\",target:(null),id:\"(null)\","
            "appId:\"(null)\",regId:\"r\",appVersion:\"1.0\",packageName:\"pkg\",token:\"tok\","
            "deviceId:\"dev\",aliasName:\"(null)\"),errorCode:3,reason:\"gone\",packageName:\"pkg\")");
}

}  // namespace
