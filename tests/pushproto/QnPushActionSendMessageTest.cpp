// Delivered messages and their acknowledgements.

#include "pushproto/QnPushActionSendMessage.h"

#include <limits>

#include <gtest/gtest.h>

#include "PushWire.h"
#include "pushproto/QnPushActionAckMessage.h"

namespace {

using base::Bytes;
using pushproto::StringMap;
using pushproto::TextMap;
using pushtest::toHex;
using pushtest::WireBuilder;

// Follows a delivered message from encoding through decoding into the acknowledgement that answers
// it, and checks the encodings of its parameters, flag and time stamps. Round trips show which
// values survive, and hand-written bytes show how the reader treats wrong types, unknown fields
// and repeated keys. The last test nests message, delivery and acknowledgement and requires the
// same bytes after a second encoding.
TEST(QnPushActionSendMessageTest, AcknowledgementFilledFromADeliveredMessage) {
  auto message = std::make_shared<PushMessage>();
  message->setId("m-1");
  message->setCreateAt(1700000000123);
  QnPushActionSendMessage delivered;
  delivered.setMessage(message);
  delivered.setTopic("news");
  auto received = pushtest::decode<QnPushActionSendMessage>(pushtest::encode(delivered));

  QnPushActionAckMessage ack;
  ack.setAppId("1000");
  ack.setPackageName("pkg");
  // Both dereferences rely on the message and its id having been set above and carried through the
  // round trip; an absent id must not be dereferenced like this.
  ack.setId(*received->message()->id());
  ack.setMessageTs(received->message()->createAt());
  ack.setTopic(received->topic());
  Bytes bytes = pushtest::encode(ack);
  EXPECT_EQ(pushtest::fieldIds(bytes), (std::vector<int16_t>{3, 4, 5, 6, 9}));
  // The value is far beyond 32 bits, so a time stamp narrowed anywhere on the way would fail here.
  EXPECT_EQ(pushtest::decode<QnPushActionAckMessage>(bytes)->messageTs(), 1700000000123);
}

TEST(QnPushActionSendMessageTest, ParamsAreWrittenAsATextMap) {
  // Pairs a parameter map with its exact bytes. One entry, no entries and no map are three
  // different cases: the empty map still writes its header with count 0, while the absent one
  // leaves just the stop byte.
  struct Case {
    TextMap params;
    const char* hex;
  };
  const Case cases[] = {
      {StringMap{{"k", "v"}}, "0D 00 0A 0B 0B 00 00 00 01 00 00 00 01 6B 00 00 00 01 76 00"},
      {StringMap{}, "0D 00 0A 0B 0B 00 00 00 00 00"},
      {std::nullopt, "00"},
  };
  for (const auto& c : cases) {
    QnPushActionSendMessage m;
    m.setParams(c.params);
    Bytes bytes = pushtest::encode(m);
    EXPECT_EQ(toHex(bytes), c.hex);
    auto back = pushtest::decode<QnPushActionSendMessage>(bytes);
    // For the absent map the setter was called on m, but the decoded copy reports the field as not
    // set, since nothing on the wire records that call.
    EXPECT_EQ(back->paramsIsSet(), c.params.has_value());
    EXPECT_EQ(back->params(), c.params);
  }
}

TEST(QnPushActionSendMessageTest, ParamsHeaderTypesAreNotLookedAtAndLaterDuplicateWins) {
  // The header announces 32-bit integers (8) for keys and values, yet three pairs of strings
  // follow. The reader takes just the count from the header and reads text regardless.
  Bytes bytes = WireBuilder()
                    .field(13, 10)
                    .mapHeader(8, 8, 3)
                    .str("a")
                    .str("1")
                    .str("b")
                    .str("2")
                    .str("a")
                    .str("3")
                    .stop()
                    .bytes();
  auto m = pushtest::decode<QnPushActionSendMessage>(bytes);
  // Three pairs give two entries: "a" is first stored as "1" and then replaced by "3".
  EXPECT_EQ(m->params(), (TextMap{StringMap{{"a", "3"}, {"b", "2"}}}));
}

TEST(QnPushActionSendMessageTest, NeedAckFalseIsWrittenAndAClearedOneIsNot) {
  QnPushActionSendMessage m;
  m.setNeedAck(false);
  EXPECT_EQ(toHex(pushtest::encode(m)), "02 00 09 00 00");
  m.setNeedAck(true);
  m.unsetNeedAck();
  auto back = pushtest::decode<QnPushActionSendMessage>(pushtest::encode(m));
  EXPECT_FALSE(back->needAckIsSet());
  EXPECT_FALSE(back->needAck());
  // Clearing removes the set mark but leaves the stored true in m. The decoded object never
  // received the field and so shows the default false. Ask needAckIsSet() before relying on the
  // value.
  EXPECT_TRUE(m.needAck());
}

TEST(QnPushActionSendMessageTest, NegativeAndExtremeTimeStampsSurvive) {
  // The smallest and largest 64-bit values would expose a lost sign or a cut-off half; -1 has all
  // bits set.
  for (int64_t ts : {int64_t{-1}, int64_t{-1700000000000}, std::numeric_limits<int64_t>::min(),
                     std::numeric_limits<int64_t>::max()}) {
    QnPushActionAckMessage ack;
    ack.setMessageTs(ts);
    EXPECT_EQ(pushtest::decode<QnPushActionAckMessage>(pushtest::encode(ack))->messageTs(), ts);
  }
}

TEST(QnPushActionSendMessageTest, MessageArrivingAsTextIsSkippedAndFieldTwelveToo) {
  // Field 8 is text instead of a structure, and field 12 is a structure with a text field of its
  // own. Skipping field 12 has to go through to its inner stop byte; ending there by mistake for
  // the whole message would lose the category in field 11.
  Bytes bytes = WireBuilder()
                    .field(11, 8)
                    .str("not a message")
                    .field(2, 9)
                    .u8(1)
                    .field(12, 12)
                    .field(11, 1)
                    .str("x")
                    .stop()
                    .field(11, 11)
                    .str("cat")
                    .stop()
                    .bytes();
  auto m = pushtest::decode<QnPushActionSendMessage>(bytes);
  EXPECT_FALSE(m->messageIsSet());
  EXPECT_TRUE(m->needAck());
  EXPECT_EQ(m->category(), std::optional<std::string>("cat"));
}

TEST(QnPushActionSendMessageTest, AcknowledgementNestsTheDeliveredMessageWholly) {
  auto to = Target::initWithChannelIdUserIdServerResourceIsPreview(5, "u", "s", "r", false);
  auto message = PushMessage::initWithToIdAppIdPayloadCreateAtTtlCollapseKeyPackageName(to, "m", "app", "body", 10, 20,
                                                                                        "ck", "pkg");
  auto delivered =
      QnPushActionSendMessage::initWithDebugTargetIdAppIdPackageNameTopicAliasNameMessageNeedAckParamsCategory(
          std::nullopt, nullptr, "d", "app", "pkg", "topic", "alias", message, true, StringMap{{"p", "q"}}, "cat");
  QnPushActionAckMessage ack;
  ack.setRequest(delivered);
  Bytes bytes = pushtest::encode(ack);
  auto back = pushtest::decode<QnPushActionAckMessage>(bytes);
  // The printed text stands in for a field-by-field comparison and covers the nested message and
  // its target as well.
  EXPECT_EQ(back->request()->description(), delivered->description());
  EXPECT_EQ(back->request()->message()->to()->server(), std::optional<std::string>("s"));
  // Encoding the decoded object again must give identical bytes, which also catches a field that
  // was gained or lost without changing the printed text.
  EXPECT_EQ(pushtest::encode(*back), bytes);
  EXPECT_NE(delivered->description().find(",needAck:1,params:{p = q},category:\"cat\")"), std::string::npos)
      << delivered->description();
}

}  // namespace
