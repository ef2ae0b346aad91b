// Feedback, its answer, and presence reports.

#include "pushproto/QnPushActionSendFeedback.h"

#include <gtest/gtest.h>

#include "PushWire.h"
#include "pushproto/QnPushActionPresence.h"
#include "pushproto/QnPushActionSendFeedbackResult.h"

namespace {

using base::Bytes;
using pushproto::StringMap;
using pushproto::TextMap;
using pushtest::toHex;
using pushtest::WireBuilder;

// Fixes the bytes of presence reports, feedback and the feedback answer, and checks that decoding
// restores what was encoded. Most expectations turn on the difference between a field that is set,
// one that is set but absent, and one that is cleared. Exact hex is compared for small structures;
// the nested answer is checked by its ids, decoded values and printed text.
TEST(QnPushActionSendFeedbackTest, PresenceOnlineFlagEncodings) {
  QnPushActionPresence p;
  p.setIsOnline(true);
  EXPECT_EQ(toHex(pushtest::encode(p)), "02 00 08 01 00");
  p.setIsOnline(false);
  // False is still written, because the set mark decides and not the value: 02 is the type, 00 08
  // the id, 00 the flag and the last 00 the stop byte. Dropping false would make "offline" look
  // the same as "not reported".
  EXPECT_EQ(toHex(pushtest::encode(p)), "02 00 08 00 00");
  p.unsetIsOnline();
  EXPECT_EQ(toHex(pushtest::encode(p)), "00");
}

TEST(QnPushActionSendFeedbackTest, PresenceFullConstructorWithAbsentReferencesWritesTheFlagOnly) {
  auto p = QnPushActionPresence::initWithDebugTargetIdAppIdAppVersionSdkVersionParamsIsOnlineFrom(
      std::nullopt, nullptr, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, false, std::nullopt);
  EXPECT_EQ(toHex(pushtest::encode(*p)), "02 00 08 00 00");
  // The full constructor marks even an absent reference as set, yet nothing is written for it. The
  // set mark alone therefore does not tell whether a value exists.
  EXPECT_TRUE(p->fromIsSet());
}

TEST(QnPushActionSendFeedbackTest, AnswerWritesAZeroCodeAsFieldSix) {
  QnPushActionSendFeedbackResult r;
  r.setErrorCode(0);
  EXPECT_EQ(toHex(pushtest::encode(r)), "0A 00 06 00 00 00 00 00 00 00 00 00");
}

TEST(QnPushActionSendFeedbackTest, EmptyMapsArePresentWithCountZero) {
  QnPushActionSendFeedback f;
  f.setFeedbacks(StringMap{});
  Bytes fb = pushtest::encode(f);
  // 0D 00 05 is the map header of field 5, 0B 0B are the text types of key and value, four zero
  // bytes are the count, and the last 00 ends the structure.
  EXPECT_EQ(toHex(fb), "0D 00 05 0B 0B 00 00 00 00 00");
  auto fback = pushtest::decode<QnPushActionSendFeedback>(fb);
  EXPECT_TRUE(fback->feedbacksIsSet());
  // An empty map comes back as a present map without entries, not as an absent one.
  EXPECT_EQ(fback->feedbacks(), (TextMap{StringMap{}}));

  QnPushActionPresence p;
  p.setParams(StringMap{});
  Bytes pb = pushtest::encode(p);
  EXPECT_EQ(toHex(pb), "0D 00 07 0B 0B 00 00 00 00 00");
  EXPECT_EQ(pushtest::decode<QnPushActionPresence>(pb)->params(), (TextMap{StringMap{}}));
}

TEST(QnPushActionSendFeedbackTest, AnswerNestsTheFeedbackByItsIds) {
  auto f = QnPushActionSendFeedback::initWithDebugTargetIdAppIdFeedbacksCategory(std::nullopt, nullptr, "1", "app",
                                                                                 StringMap{{"rating", "5"}}, "inner");
  auto r = QnPushActionSendFeedbackResult::initWithDebugTargetIdAppIdRequestErrorCodeReasonCategory(
      std::nullopt, nullptr, "1", "app", f, 0, "ok", "outer");
  Bytes bytes = pushtest::encode(*r);
  // Only the ids of the outer structure are listed; those of the nested feedback stay inside field
  // 5. Debug and target are null and so add no id.
  EXPECT_EQ(pushtest::fieldIds(bytes), (std::vector<int16_t>{3, 4, 5, 6, 7, 8}));
  auto back = pushtest::decode<QnPushActionSendFeedbackResult>(bytes);
  // Both structures have a category, and the different values "inner" and "outer" would show if
  // one were read into the other.
  EXPECT_EQ(back->request()->feedbacks(), (TextMap{StringMap{{"rating", "5"}}}));
  EXPECT_EQ(back->request()->category(), std::optional<std::string>("inner"));
  EXPECT_EQ(back->category(), std::optional<std::string>("outer"));
  EXPECT_EQ(back->description(),
            "QnPushActionSendFeedbackResult(debug:\"(null)\",target:(null),id:\"1\",appId:\"app\","
            "request:QnPushActionSendFeedback(debug:\"(null)\",target:(null),id:\"1\",appId:\"app\","
            "feedbacks:{rating = 5},category:\"inner\"),errorCode:0,reason:\"ok\",category:\"outer\")");
}

TEST(QnPushActionSendFeedbackTest, AnswerWhoseFeedbackArrivesAsAMapGoesOnWithTheCode) {
  // Field 5 arrives as a map of one text pair. Skipping it means reading the header, its count of
  // 1 and both strings, which leaves the reader exactly at field 6 with -9.
  Bytes bytes = WireBuilder().field(13, 5).mapHeader(11, 11, 1).str("k").str("v").field(10, 6).i64(-9).stop().bytes();
  auto r = pushtest::decode<QnPushActionSendFeedbackResult>(bytes);
  EXPECT_FALSE(r->requestIsSet());
  EXPECT_EQ(r->errorCode(), -9);
}

}  // namespace
