// Target, and through it the field conventions every push structure follows.

#include "pushproto/Target.h"

#include <limits>

#include <gtest/gtest.h>
#include <thrift/transport/TTransportException.h>

#include "PushWire.h"
#include "pushproto/KeyedArchive.h"

namespace {

using base::Bytes;
using pushtest::fromHex;
using pushtest::WireBuilder;

// Uses one small structure to settle how fields behave when set, cleared, absent, archived,
// written and read. Setters and the full constructor change values and set marks, which are then
// observed through the printed text, the encoded bytes and a KeyedArchive. Reading into an
// existing object shows what partial, repeated or cut-off input leaves behind.
TEST(TargetTest, TextFormPrintsEveryFieldSetOrNot) {
  Target t;
  t.setChannelId(42);
  EXPECT_EQ(t.description(),
            "Target(channelId:42,userId:\"(null)\",server:\"(null)\",resource:\"(null)\","
            "isPreview:0)");
  auto full = Target::initWithChannelIdUserIdServerResourceIsPreview(-7, "u1", "s.example", "r", true);
  EXPECT_EQ(full->description(), "Target(channelId:-7,userId:\"u1\",server:\"s.example\",resource:\"r\",isPreview:1)");
}

TEST(TargetTest, UnsetScalarKeepsItsValueButIsNeitherWrittenNorArchived) {
  Target t;
  t.setChannelId(7);
  EXPECT_EQ(pushtest::toHex(pushtest::encode(t)), "0A 00 01 00 00 00 00 00 00 00 07 00");
  t.unsetChannelId();
  EXPECT_FALSE(t.channelIdIsSet());
  // Clearing a number removes its set mark and nothing else. The old 7 stays readable and is still
  // printed, so neither channelId() nor the printed text shows whether the field is set.
  EXPECT_EQ(t.channelId(), 7);
  EXPECT_EQ(pushtest::encode(t), Bytes{0x00});
  EXPECT_NE(t.description().find("channelId:7,"), std::string::npos);
  pushproto::KeyedArchive archive;
  t.encodeWithCoder(archive);
  EXPECT_FALSE(archive.containsValueForKey("channelId"));
}

TEST(TargetTest, UnsetReferenceDropsItsValue) {
  Target t;
  t.setUserId("u1");
  t.unsetUserId();
  EXPECT_FALSE(t.userIdIsSet());
  // Unlike a number, a text loses its value when cleared.
  EXPECT_FALSE(t.userId().has_value());
}

TEST(TargetTest, AbsentTextIsSetButNotWrittenAndArchivedAsAbsentObject) {
  auto t = Target::initWithChannelIdUserIdServerResourceIsPreview(5, std::nullopt, "srv", "res", false);
  EXPECT_TRUE(t->channelIdIsSet() && t->userIdIsSet() && t->serverIsSet() && t->resourceIsSet() && t->isPreviewIsSet());
  Bytes bytes = pushtest::encode(*t);
  // Id 2 is missing although the user id counts as set: an absent text cannot be written.
  EXPECT_EQ(pushtest::fieldIds(bytes), (std::vector<int16_t>{1, 3, 4, 5}));
  EXPECT_NE(t->description().find("userId:\"(null)\""), std::string::npos);

  pushproto::KeyedArchive archive;
  t->encodeWithCoder(archive);
  // The archive keeps the key with an empty object, where a cleared field would have no key. The
  // set mark of an absent text thus survives archiving, though it is lost on the wire.
  auto object = archive.decodeObjectForKey("userId");
  ASSERT_TRUE(object.ok());
  EXPECT_TRUE(std::holds_alternative<std::monostate>(*object));
  auto back = Target::initWithCoder(archive);
  ASSERT_TRUE(back.ok()) << back.error().toString();
  EXPECT_TRUE((*back)->userIdIsSet());
  EXPECT_FALSE((*back)->userId().has_value());
  EXPECT_EQ(pushtest::encode(**back), bytes);

  Target viaSetter;
  viaSetter.setUserId(std::nullopt);
  EXPECT_TRUE(viaSetter.userIdIsSet());
  EXPECT_EQ(pushtest::encode(viaSetter), Bytes{0x00});
}

TEST(TargetTest, ExtremeValuesRoundTrip) {
  // The empty text is a value and is written with length 0, so it must not come back as absent.
  // The server is one character of three bytes in UTF-8, which fails if lengths are counted in
  // characters.
  auto t = Target::initWithChannelIdUserIdServerResourceIsPreview(std::numeric_limits<int64_t>::min(), "",
                                                                  "\xe4\xb8\xad", "r", false);
  auto back = pushtest::decode<Target>(pushtest::encode(*t));
  EXPECT_EQ(back->channelId(), std::numeric_limits<int64_t>::min());
  EXPECT_EQ(back->userId(), std::optional<std::string>(""));
  EXPECT_EQ(back->server(), std::optional<std::string>("\xe4\xb8\xad"));
  EXPECT_TRUE(back->isPreviewIsSet());
  EXPECT_FALSE(back->isPreview());
}

TEST(TargetTest, ReadingChangesOnlyFieldsOnTheWireAndTheLaterDuplicateWins) {
  Target t;
  t.setServer("kept");
  Bytes bytes = WireBuilder().field(11, 2).str("first").field(11, 2).str("second").stop().bytes();
  // Reads into the object that already exists; "second" replaces "first", while the server, which
  // is not in the bytes, keeps its value. A reused object can therefore mix old and new fields.
  pushtest::readUnbounded(t, bytes);
  EXPECT_EQ(t.userId(), std::optional<std::string>("second"));
  EXPECT_EQ(t.server(), std::optional<std::string>("kept"));
  EXPECT_FALSE(t.channelIdIsSet());
}

TEST(TargetTest, InputEndingMidFieldRaisesTheTransportExceptionWithEarlierFieldsSet) {
  // Field 1 is complete, but field 2 announces ten bytes and brings two.
  Bytes bytes = WireBuilder().field(10, 1).i64(99).field(11, 2).i32(10).raw({'a', 'b'}).bytes();
  Target t;
  EXPECT_THROW(pushtest::readUnbounded(t, bytes), apache::thrift::transport::TTransportException);
  // The exception does not undo what was already read: 99 stays in t. After a failed read the
  // object may be half filled and says nothing about the whole input.
  EXPECT_TRUE(t.channelIdIsSet());
  EXPECT_EQ(t.channelId(), 99);
  EXPECT_FALSE(t.userIdIsSet());
}

}  // namespace
