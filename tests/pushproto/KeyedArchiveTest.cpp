/*
 * Checks that a keyed archive remembers the coding of each value and that a structure archived
 * through it comes back whole or as an error. A value can be read only by the decode method that
 * matches its coding, so a structure's initWithCoder fails as a whole when one of its keys holds
 * the wrong kind. QnPushActionCommand serves as the example, because its target is stored as a
 * second archive inside the first.
 */
#include "pushproto/KeyedArchive.h"

#include <gtest/gtest.h>

#include "pushproto/QnPushActionCommand.h"

namespace {

using pushproto::KeyedArchive;

TEST(KeyedArchiveTest, DecodingAnotherCodingOrAMissingKeyIsAnErrorNamingTheKey) {
  KeyedArchive a;
  a.encodeInt32ForKey(5, "n");
  a.encodeObjectForKey(std::string("t"), "s");
  EXPECT_EQ(a.decodeInt32ForKey("n").valueOr(0), 5);
  auto wrong = a.decodeInt64ForKey("n");
  ASSERT_FALSE(wrong.ok());
  EXPECT_EQ(wrong.error().message, "key \"n\" holds a 32-bit integer, not a 64-bit integer");
  auto missing = a.decodeBoolForKey("absent");
  ASSERT_FALSE(missing.ok());
  EXPECT_NE(missing.error().message.find("\"absent\""), std::string::npos);
  EXPECT_FALSE(a.decodeObjectForKey("n").ok());
}

TEST(KeyedArchiveTest, StructureFromAnArchiveWithMistypedValueIsRefused) {
  struct Case {
    const char* what;
    std::function<void(KeyedArchive&)> fill;
  };
  const Case cases[] = {
      {"text where a list belongs", [](KeyedArchive& a) { a.encodeObjectForKey(std::string("x"), "cmdArgs"); }},
      {"number where a text belongs", [](KeyedArchive& a) { a.encodeInt64ForKey(1, "cmdName"); }},
      {"text where a structure belongs", [](KeyedArchive& a) { a.encodeObjectForKey(std::string("x"), "target"); }},
      {"bad nested structure",
       [](KeyedArchive& a) {
         auto nested = std::make_shared<KeyedArchive>();
         // Target stores channelId as a 64-bit integer, so the mistake sits one level down and has
         // to travel up through the outer structure.
         nested->encodeBoolForKey(true, "channelId");
         a.encodeObjectForKey(nested, "target");
       }},
  };
  for (const auto& c : cases) {
    KeyedArchive a;
    // One good value is present each time, so the refusal shows that no half-filled structure is
    // returned.
    a.encodeObjectForKey(std::string("kept"), "id");
    c.fill(a);
    auto s = QnPushActionCommand::initWithCoder(a);
    ASSERT_FALSE(s.ok()) << c.what;
    // rfind with position 0 tests for a prefix. The outer structure is named first, even when the
    // bad value is in the nested one.
    EXPECT_EQ(s.error().message.rfind("QnPushActionCommand: ", 0), 0u) << s.error().message;
  }
}

TEST(KeyedArchiveTest, NestedStructureArchivesAndDecodesByItsOwnKeys) {
  QnPushActionCommand c;
  c.setTarget(Target::initWithChannelIdUserIdServerResourceIsPreview(5, "u", std::nullopt, "r", true));
  c.setCmdArgs(pushproto::StringList{"a", "b"});
  KeyedArchive a;
  c.encodeWithCoder(a);
  auto nested = a.decodeObjectForKey("target");
  ASSERT_TRUE(nested.ok());
  auto* archive = std::get_if<std::shared_ptr<KeyedArchive>>(&*nested);
  ASSERT_TRUE(archive && *archive);
  EXPECT_EQ((*archive)->codingForKey("channelId"), KeyedArchive::Coding::Int64);
  EXPECT_EQ((*archive)->codingForKey("isPreview"), KeyedArchive::Coding::Bool);
  auto back = QnPushActionCommand::initWithCoder(a);
  ASSERT_TRUE(back.ok()) << back.error().toString();
  EXPECT_EQ((*back)->target()->description(), c.target()->description());
  EXPECT_EQ((*back)->cmdArgs(), c.cmdArgs());
  EXPECT_FALSE((*back)->idIsSet());
}

}  // namespace
