// Notifications and their acknowledgement.

#include "pushproto/QnPushActionNotification.h"

#include <gtest/gtest.h>

#include "PushWire.h"
#include "pushproto/QnPushActionAckNotification.h"

namespace {

using base::Bytes;
using pushproto::StringMap;
using pushproto::TextMap;
using pushtest::toHex;
using pushtest::WireBuilder;

TEST(QnPushActionNotificationTest, NotificationAsTheChannelSendsIt) {
  QnPushActionNotification n;
  n.setId("4");
  n.setAppId("1000");
  n.setPackageName("pkg");
  // A set flag is written even when false, so field 6 is among the ids below and the receiver can
  // tell an explicit "no" from a flag that was never sent.
  n.setRequireAck(false);
  n.setType("ios_wakeup");
  Bytes bytes = pushtest::encode(n);
  EXPECT_EQ(pushtest::fieldIds(bytes), (std::vector<int16_t>{3, 4, 5, 6, 9}));
  auto back = pushtest::decode<QnPushActionNotification>(bytes);
  EXPECT_TRUE(back->requireAckIsSet());
  EXPECT_FALSE(back->requireAck());
}

TEST(QnPushActionNotificationTest, SingleFieldEncodings) {
  QnPushActionNotification no;
  no.setRequireAck(false);
  EXPECT_EQ(toHex(pushtest::encode(no)), "02 00 06 00 00");
  QnPushActionNotification yes;
  yes.setRequireAck(true);
  EXPECT_EQ(toHex(pushtest::encode(yes)), "02 00 06 01 00");
  QnPushActionNotification extra;
  extra.setExtra(StringMap{{"a", "b"}});
  // The map header is 0D 00 08, then key and value types 0B 0B and a count of 1. Key and value
  // follow as strings with four-byte lengths, 61 for "a" and 62 for "b", before the stop byte.
  EXPECT_EQ(toHex(pushtest::encode(extra)), "0D 00 08 0B 0B 00 00 00 01 00 00 00 01 61 00 00 00 01 62 00");
}

TEST(QnPushActionNotificationTest, FullConstructorWithAbsentReferencesWritesTheFlagOnly) {
  // The flag is a plain bool with no absent form, so it is the one argument that always reaches
  // the wire. The other nine are absent and are skipped when writing, though the text form still
  // names each of them.
  auto n = QnPushActionNotification::initWithDebugTargetIdAppIdTypeRequireAckPayloadExtraPackageNameCategory(
      std::nullopt, nullptr, std::nullopt, std::nullopt, std::nullopt, true, std::nullopt, std::nullopt, std::nullopt,
      std::nullopt);
  EXPECT_EQ(toHex(pushtest::encode(*n)), "02 00 06 01 00");
  EXPECT_EQ(n->description(),
            "QnPushActionNotification(debug:\"(null)\",target:(null),id:\"(null)\",appId:\"(null)\","
            "type:\"(null)\",requireAck:1,payload:\"(null)\",extra:(null),packageName:\"(null)\","
            "category:\"(null)\")");
}

TEST(QnPushActionNotificationTest, InputWithoutTheFlagReadsBackClearAndFalse) {
  Bytes bytes = WireBuilder().field(11, 5).str("registration id expired").stop().bytes();
  auto n = pushtest::decode<QnPushActionNotification>(bytes);
  EXPECT_FALSE(n->requireAckIsSet());
  EXPECT_FALSE(n->requireAck());
  // Reading must not mark the flag as set just because it has a default. If it did, encoding again
  // would add a field 6 that the input never had.
  EXPECT_EQ(pushtest::encode(*n), bytes);
}

TEST(QnPushActionNotificationTest, FieldSixIsABoolInOneAndAStructureInTheOther) {
  // The first stop ends the nested structure and the second the outer one.
  Bytes asStructure = WireBuilder().field(12, 6).field(11, 5).str("t").stop().stop().bytes();
  Bytes asBool = WireBuilder().field(2, 6).u8(1).stop().bytes();
  // Readers have to compare the wire type as well as the id. On a mismatch the value is skipped
  // whole and the field stays clear, so a structure is not taken for a bool here, nor a bool for a
  // request below.
  EXPECT_FALSE(pushtest::decode<QnPushActionNotification>(asStructure)->requireAckIsSet());
  EXPECT_TRUE(pushtest::decode<QnPushActionNotification>(asBool)->requireAck());
  EXPECT_FALSE(pushtest::decode<QnPushActionAckNotification>(asBool)->requestIsSet());
  auto ack = pushtest::decode<QnPushActionAckNotification>(asStructure);
  ASSERT_TRUE(ack->request());
  EXPECT_EQ(ack->request()->type(), std::optional<std::string>("t"));
}

TEST(QnPushActionNotificationTest, AcknowledgementNumbersItsOwnFieldsAndNestsTheNotification) {
  auto n = std::make_shared<QnPushActionNotification>();
  // The notification keeps its extras under id 8 and its package name under 9, while the
  // acknowledgement uses 9 for its own extras. Different map contents inside and outside show that
  // neither level reads the other's field.
  n->setExtra(StringMap{{"in", "1"}});
  n->setPackageName("inner-pkg");
  n->setCategory("inner-cat");
  QnPushActionAckNotification ack;
  ack.setRequest(n);
  ack.setExtra(StringMap{{"out", "2"}});
  Bytes bytes = pushtest::encode(ack);
  EXPECT_EQ(pushtest::fieldIds(bytes), (std::vector<int16_t>{6, 9}));
  // Field 6 is written first, so dropping its three header bytes (type and two id bytes) leaves
  // the nested structure at the front. The outer field 9 still trails behind it, but fieldIds ends
  // at the nested stop and does not reach it.
  Bytes nestedBytes(bytes.begin() + 3, bytes.end());
  EXPECT_EQ(pushtest::fieldIds(nestedBytes), (std::vector<int16_t>{8, 9, 10}));
  auto back = pushtest::decode<QnPushActionAckNotification>(bytes);
  EXPECT_EQ(back->request()->extra(), (TextMap{StringMap{{"in", "1"}}}));
  EXPECT_EQ(back->request()->category(), std::optional<std::string>("inner-cat"));
  EXPECT_EQ(back->extra(), (TextMap{StringMap{{"out", "2"}}}));
}

}  // namespace
