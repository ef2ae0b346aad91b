/*
 * Checks the action container in its three outward forms: binary protocol bytes, a keyed archive
 * and the text description. Most cases fill a container or build its bytes by hand, pass it
 * through encode and decode, and compare both values and set flags. The flags matter because a
 * field can be set and yet hold no object, which the wire form drops and the archive keeps.
 */
#include "pushproto/QnPushActionContainer.h"

#include <gtest/gtest.h>

#include "PushWire.h"
#include "pushproto/KeyedArchive.h"

namespace {

using base::Bytes;
using pushtest::toHex;
using pushtest::WireBuilder;

TEST(QnPushActionContainerTest, CodeAndBothFlagsSerialiseToSixteenBytes) {
  QnPushActionContainer c;
  c.setAction(QnPushActionType::Registration);
  c.setEncryptAction(false);
  c.setIsRequest(true);
  // The action takes 7 bytes (type, two id bytes, four value bytes), each flag takes 4, and the
  // stop takes 1, so 7 + 4 + 4 + 1 = 16. The false flag is written because it was set.
  EXPECT_EQ(toHex(pushtest::encode(c)), "08 00 01 00 00 00 01 02 00 02 00 02 00 03 01 00");
}

TEST(QnPushActionContainerTest, ClearEncryptFlagWritesNoFieldAndReadsBackFalseAndClear) {
  QnPushActionContainer c;
  c.setAction(QnPushActionType::Command);
  // Setting true first shows that unsetting wins over any earlier value: the writer goes by the
  // set flag, so field 2 is left out and the decoded container falls back to false.
  c.setEncryptAction(true);
  c.unsetEncryptAction();
  Bytes bytes = pushtest::encode(c);
  EXPECT_EQ(pushtest::fieldIds(bytes), (std::vector<int16_t>{1}));
  auto back = pushtest::decode<QnPushActionContainer>(bytes);
  EXPECT_FALSE(back->encryptActionIsSet());
  EXPECT_FALSE(back->encryptAction());
  EXPECT_EQ(back->action(), QnPushActionType::Command);
}

TEST(QnPushActionContainerTest, CodesOutsideTheTableAreKeptAsTheyCame) {
  // The reader must take any 32-bit code without checking it against the known actions. Replacing
  // or rejecting one would break the byte-for-byte round trip; -3, for instance, has to return as
  // FF FF FF FD.
  for (int32_t code : {0, 7, 8, 11, -3}) {
    Bytes bytes = WireBuilder().field(8, 1).i32(code).stop().bytes();
    auto c = pushtest::decode<QnPushActionContainer>(bytes);
    EXPECT_EQ(static_cast<int32_t>(c->action()), code);
    EXPECT_EQ(pushtest::encode(*c), bytes);
  }
}

TEST(QnPushActionContainerTest, ArchiveCodesTheActionAsNativeIntegerUnderLowerCaseAppid) {
  auto c = QnPushActionContainer::initWithActionEncryptActionIsRequestPushActionAppidPackageNameTargetMetaInfo(
      QnPushActionType::Notification, false, true, Bytes{1, 2}, "app", "pkg", nullptr, nullptr);
  pushproto::KeyedArchive archive;
  c->encodeWithCoder(archive);
  EXPECT_EQ(archive.codingForKey("action"), pushproto::KeyedArchive::Coding::Integer);
  // The fallback 0 differs from the expected 9, so a failed lookup cannot pass as a match.
  EXPECT_EQ(archive.decodeIntegerForKey("action").valueOr(0), 9);
  EXPECT_TRUE(archive.containsValueForKey("appid"));
  EXPECT_FALSE(archive.containsValueForKey("appId"));
  EXPECT_TRUE(archive.containsValueForKey("metaInfo"));  // set, absent object
  auto back = QnPushActionContainer::initWithCoder(archive);
  ASSERT_TRUE(back.ok()) << back.error().toString();
  EXPECT_EQ((*back)->pushAction(), (pushproto::Binary{Bytes{1, 2}}));
  // The key stored for the absent object brings the set flag back while the pointer stays null.
  // Both containers still encode alike, since an absent object is not written either way.
  EXPECT_TRUE((*back)->metaInfoIsSet());
  EXPECT_FALSE((*back)->metaInfo());
  EXPECT_EQ(pushtest::encode(**back), pushtest::encode(*c));
}

TEST(QnPushActionContainerTest, TextFormShowsBytesTheAddressAndTheMetaInfoText) {
  auto meta = std::make_shared<PushMetaInfo>();
  meta->setDescription("hello");
  meta->setTopic("not shown");
  auto c = QnPushActionContainer::initWithActionEncryptActionIsRequestPushActionAppidPackageNameTargetMetaInfo(
      QnPushActionType::Subscription, false, true, Bytes{0x0b, 0x00, 0x05, 0x00, 0xff}, "app", std::nullopt,
      Target::initWithChannelIdUserIdServerResourceIsPreview(5, "u", "s", "r", false), meta);
  // Bytes print as lower-case hex in groups of four, so five bytes give "0b000500 ff". The meta
  // info contributes only its description field, unquoted, which is why the topic does not show.
  EXPECT_EQ(c->description(),
            "QnPushActionContainer(action:3,encryptAction:0,isRequest:1,pushAction:\"<0b000500 ff>\","
            "appid:\"app\",packageName:\"(null)\",target:Target(channelId:5,userId:\"u\",server:\"s\","
            "resource:\"r\",isPreview:0),metaInfo:hello)");
  // The container shares the meta object, so clearing its text here changes the container's
  // output. The double closing bracket in the search ties the match to the end of the text.
  meta->unsetDescription();
  EXPECT_NE(c->description().find(",metaInfo:(null))"), std::string::npos);
}

}  // namespace
