// PushMessage and PushMetaInfo, the records carried by a delivered message.

#include "pushproto/PushMessage.h"

#include <gtest/gtest.h>

#include "PushWire.h"
#include "pushproto/PushMetaInfo.h"

namespace {

using base::Bytes;
using pushtest::fromHex;
using pushtest::toHex;
using pushtest::WireBuilder;

// An addressee object with no fields set is still written: 0C 00 01 opens the nested structure and
// the following 00 is its stop byte at once. The rest is string field 2 with length 1 and 6D, then
// the outer stop. Presence hangs on the pointer, not on the addressee's contents.
TEST(PushMessageTest, PresentButEmptyAddresseeIsWrittenAsTheNestedStopByte) {
  PushMessage m;
  m.setTo(std::make_shared<Target>());
  m.setId("m");
  EXPECT_EQ(toHex(pushtest::encode(m)), "0C 00 01 00 0B 00 02 00 00 00 01 6D 00");
}

TEST(PushMessageTest, SharesTheAddresseeWithTheCaller) {
  auto to = std::make_shared<Target>();
  PushMessage m;
  m.setTo(to);
  // The change comes after setTo, so it reaches the encoded bytes only because the message holds
  // the same object and not a snapshot. In the expected bytes the first trailing 00 ends the
  // addressee and the second ends the message.
  to->setChannelId(3);
  EXPECT_EQ(m.to(), to);
  EXPECT_EQ(toHex(pushtest::encode(m)), "0C 00 01 0A 00 01 00 00 00 00 00 00 00 03 00 00");
}

TEST(PushMessageTest, AddresseeIsReadByTheAddressIdsAndPrintsItsOwnTextForm) {
  // Field ids start afresh inside the nested structure: id 5 is the bool flag there, while id 5 of
  // the message is the 64-bit creation time. The addressee's user id and server are left out on
  // purpose, so the text form has to print "(null)" for them.
  Bytes bytes = WireBuilder()
                    .field(12, 1)
                    .field(10, 1)
                    .i64(5)
                    .field(11, 4)
                    .str("res")
                    .field(2, 5)
                    .u8(1)
                    .stop()
                    .field(11, 2)
                    .str("mid")
                    .field(10, 5)
                    .i64(-1700000000000)
                    .field(10, 6)
                    .i64(60)
                    .stop()
                    .bytes();
  auto m = pushtest::decode<PushMessage>(bytes);
  ASSERT_TRUE(m->to());
  EXPECT_EQ(m->to()->channelId(), 5);
  EXPECT_EQ(m->to()->resource(), std::optional<std::string>("res"));
  EXPECT_EQ(m->createAt(), -1700000000000);
  EXPECT_EQ(m->description(),
            "PushMessage(to:Target(channelId:5,userId:\"(null)\",server:\"(null)\",resource:\"res\","
            "isPreview:1),id:\"mid\",appId:\"(null)\",payload:\"(null)\",createAt:-1700000000000,"
            "ttl:60,collapseKey:\"(null)\",packageName:\"(null)\")");
  PushMessage empty;
  // 21 is the length of the expected prefix, so the comparison stops right after the absent
  // addressee.
  EXPECT_EQ(empty.description().substr(0, 21), "PushMessage(to:(null)");
}

TEST(PushMetaInfoTest, NegativeNotifyIdIsFourBytesOfOnes) {
  PushMetaInfo info;
  // Minus one has all bits set in two's complement, so after the header 08 00 09 the value is FF
  // four times.
  info.setNotifyId(-1);
  EXPECT_EQ(toHex(pushtest::encode(info)), "08 00 09 FF FF FF FF 00");
}

TEST(PushMetaInfoTest, DescriptionIsTheMessageTextField) {
  // Here description() returns a stored field, unlike in PushMessage, where it builds a text dump
  // of the object. The absent url counts as set in the new object but is skipped by the writer, so
  // its flag is clear after decoding; passThrough is 0 and still comes back as set.
  auto info = PushMetaInfo::initWithIdMessageTsTopicTitleDescriptionNotifyTypeUrlPassThroughNotifyIdExtra(
      "id1", 1, "topic", "title", "the alert text", 2, std::nullopt, 0, 7, pushproto::StringMap{{"k", "v"}});
  EXPECT_EQ(info->description(), std::optional<std::string>("the alert text"));
  auto back = pushtest::decode<PushMetaInfo>(pushtest::encode(*info));
  EXPECT_EQ(back->description(), std::optional<std::string>("the alert text"));
  EXPECT_EQ(back->extra(), (pushproto::TextMap{{{"k", "v"}}}));
  EXPECT_TRUE(back->passThroughIsSet());
  EXPECT_FALSE(back->urlIsSet());  // set but absent: not written
  back->unsetDescription();
  EXPECT_FALSE(back->description().has_value());
}

}  // namespace
