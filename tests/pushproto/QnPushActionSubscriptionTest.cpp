// Topic subscription and unsubscription requests and their replies.

#include "pushproto/QnPushActionSubscription.h"

#include <gtest/gtest.h>

#include "PushWire.h"
#include "pushproto/QnPushActionSubscriptionResult.h"
#include "pushproto/QnPushActionUnSubscription.h"
#include "pushproto/QnPushActionUnSubscriptionResult.h"

namespace {

using base::Bytes;
using pushtest::toHex;
using pushtest::WireBuilder;

// Runs one set of checks over both subscribing and unsubscribing, since the two request and reply
// pairs share their field ids and behaviour. The suite takes a Pair as its type parameter, and
// each typed test picks the request or the reply type from it. Tests either encode structures
// filled by setters or decode bytes written by hand, and a final plain test checks the printed
// text of one nested reply.
template <class T>
class SubscriptionPairTest : public ::testing::Test {};

// Bundles a request with its reply, because a typed test receives a single type parameter. It is
// never instantiated as an object; just its two type names are used.
template <class Request, class Reply>
struct Pair {
  using RequestType = Request;
  using ReplyType = Reply;
};
using Pairs = ::testing::Types<Pair<QnPushActionSubscription, QnPushActionSubscriptionResult>,
                               Pair<QnPushActionUnSubscription, QnPushActionUnSubscriptionResult>>;
// Each TYPED_TEST below is run once per entry of Pairs, so a change to one structure of the two
// families that is not made in the other fails for that entry alone.
TYPED_TEST_SUITE(SubscriptionPairTest, Pairs);

TYPED_TEST(SubscriptionPairTest, RequestAsTheChannelFillsItWritesFieldsThreeToSix) {
  typename TypeParam::RequestType r;
  r.setTopic("news");
  r.setPackageName("pkg");
  r.setAppId("1000");
  r.setId("12");
  EXPECT_EQ(pushtest::fieldIds(pushtest::encode(r)), (std::vector<int16_t>{3, 4, 5, 6}));
  typename TypeParam::RequestType topicOnly;
  topicOnly.setTopic("abc");
  // 0B 00 05 announces text in field 5, 00 00 00 03 is its length, 61 62 63 is "abc", and the
  // final 00 ends the structure.
  EXPECT_EQ(toHex(pushtest::encode(topicOnly)), "0B 00 05 00 00 00 03 61 62 63 00");
}

TYPED_TEST(SubscriptionPairTest, ReplyWritesAZeroCodeButNotAClearedOne) {
  typename TypeParam::ReplyType reply;
  reply.setErrorCode(0);
  EXPECT_EQ(toHex(pushtest::encode(reply)), "0A 00 06 00 00 00 00 00 00 00 00 00");
  reply.setErrorCode(-4);
  // The -4 is set first so that a writer going by a nonzero value, and not by the set mark, would
  // be caught.
  reply.unsetErrorCode();
  Bytes bytes = pushtest::encode(reply);
  EXPECT_EQ(bytes, Bytes{0x00});
  auto back = pushtest::decode<typename TypeParam::ReplyType>(bytes);
  EXPECT_FALSE(back->errorCodeIsSet());
  // A code that was never sent reads as 0, just like a code sent as 0. Only errorCodeIsSet() tells
  // the two apart.
  EXPECT_EQ(back->errorCode(), 0);
}

TYPED_TEST(SubscriptionPairTest, ReplyReadsItsRequestByTheRequestIds) {
  // The same id means different things at the two levels. Inside the request, id 5 is the topic, 7
  // the category and 8 is unknown; in the reply, 5 is the request, 8 the topic and 10 the
  // category. The first stop closes the request, and from there on the ids count for the reply
  // again.
  Bytes bytes = WireBuilder()
                    .field(12, 5)
                    .field(11, 5)
                    .str("inner-topic")
                    .field(11, 8)
                    .str("skipped")
                    .field(11, 7)
                    .str("cat")
                    .stop()
                    .field(10, 6)
                    .i64(0)
                    .field(11, 8)
                    .str("outer-topic")
                    .field(11, 10)
                    .str("outer-cat")
                    .stop()
                    .bytes();
  auto reply = pushtest::decode<typename TypeParam::ReplyType>(bytes);
  ASSERT_TRUE(reply->request());
  EXPECT_EQ(reply->request()->topic(), std::optional<std::string>("inner-topic"));
  EXPECT_EQ(reply->request()->category(), std::optional<std::string>("cat"));
  // Had the inner id 8 been treated by the reply's table, "skipped" could have turned up as a
  // topic.
  EXPECT_EQ(reply->topic(), std::optional<std::string>("outer-topic"));
  EXPECT_EQ(reply->category(), std::optional<std::string>("outer-cat"));
}

TYPED_TEST(SubscriptionPairTest, ReplyWhoseRequestArrivesAsTextGoesOnWithTheCode) {
  // The one-character text in field 5 is skipped and leaves the request unset, but the reply is
  // still usable: its code 7 is read as usual.
  Bytes bytes = WireBuilder().field(11, 5).str("x").field(10, 6).i64(7).stop().bytes();
  auto reply = pushtest::decode<typename TypeParam::ReplyType>(bytes);
  EXPECT_FALSE(reply->requestIsSet());
  EXPECT_EQ(reply->errorCode(), 7);
}

TYPED_TEST(SubscriptionPairTest, RequestSkipsTheReplyOnlyIds) {
  // Ids 8, 9 and 10 stand between two known fields, so the package name in field 6 is reached only
  // if each of them is skipped to its exact end. It also shows that ids need not arrive in
  // ascending order.
  Bytes bytes = WireBuilder()
                    .field(11, 5)
                    .str("t")
                    .field(11, 8)
                    .str("x")
                    .field(11, 9)
                    .str("y")
                    .field(11, 10)
                    .str("z")
                    .field(11, 6)
                    .str("pkg")
                    .stop()
                    .bytes();
  auto r = pushtest::decode<typename TypeParam::RequestType>(bytes);
  // Encoding the result again reveals what was kept: the three unknown fields are dropped, not
  // passed on.
  EXPECT_EQ(pushtest::fieldIds(pushtest::encode(*r)), (std::vector<int16_t>{5, 6}));
}

TEST(QnPushActionSubscriptionTest, TextFormOfReplyNestsTheRequest) {
  // The positional arguments follow the order of the words in the constructor's name. Topic and
  // package name occur in both structures and are printed at both levels.
  auto reply =
      QnPushActionUnSubscriptionResult::initWithDebugTargetIdAppIdRequestErrorCodeReasonTopicPackageNameCategory(
          std::nullopt, nullptr, "1", "app",
          QnPushActionUnSubscription::initWithDebugTargetIdAppIdTopicPackageNameCategory(
              std::nullopt, nullptr, "1", "app", "t", "pkg", std::nullopt),
          0, std::nullopt, "t", "pkg", std::nullopt);
  EXPECT_EQ(reply->description(),
            "QnPushActionUnSubscriptionResult(debug:\"(null)\",target:(null),id:\"1\",appId:\"app\","
            "request:QnPushActionUnSubscription(debug:\"(null)\",target:(null),id:\"1\",appId:\"app\","
            "topic:\"t\",packageName:\"pkg\",category:\"(null)\"),errorCode:0,reason:\"(null)\","
            "topic:\"t\",packageName:\"pkg\",category:\"(null)\")");
}

}  // namespace
