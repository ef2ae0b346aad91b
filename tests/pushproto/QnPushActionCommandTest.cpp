// Commands (alias setting) and their answers.

#include "pushproto/QnPushActionCommand.h"

#include <gtest/gtest.h>

#include "PushWire.h"
#include "pushproto/QnPushActionCommandResult.h"

namespace {

using base::Bytes;
using pushproto::StringList;
using pushproto::TextList;
using pushtest::toHex;
using pushtest::WireBuilder;

TEST(QnPushActionCommandTest, AliasCommandAsTheChannelFillsIt) {
  QnPushActionCommand c;
  c.setAppId("1000");
  c.setPackageName("pkg");
  c.setCmdName("set-alias");
  c.setCmdArgs(StringList{"user-1"});
  c.setId("3");
  // The setters run in a different order from the ids, yet the fields come out in ascending order.
  // Debug, target and category were never set and leave no trace on the wire, though the text form
  // still lists them as "(null)".
  EXPECT_EQ(pushtest::fieldIds(pushtest::encode(c)), (std::vector<int16_t>{3, 4, 5, 6, 7}));
  EXPECT_EQ(c.description(),
            "QnPushActionCommand(debug:\"(null)\",target:(null),id:\"3\",appId:\"1000\","
            "cmdName:\"set-alias\",cmdArgs:(user-1),packageName:\"pkg\",category:\"(null)\")");
}

TEST(QnPushActionCommandTest, SingleFieldEncodings) {
  QnPushActionCommand args;
  args.setCmdArgs(StringList{"abc"});
  // After the list header 0F 00 06 come the element type 0B, a count of 1, then the string as
  // length 3 and its bytes 61 62 63; the last 00 is the stop.
  EXPECT_EQ(toHex(pushtest::encode(args)), "0F 00 06 0B 00 00 00 01 00 00 00 03 61 62 63 00");
  QnPushActionCommand category;
  category.setCategory("abc");
  EXPECT_EQ(toHex(pushtest::encode(category)), "0B 00 09 00 00 00 03 61 62 63 00");
  // The same property has id 9 in the command but 12 (0C) in the answer, so the two numberings
  // must not be merged.
  QnPushActionCommandResult answerCategory;
  answerCategory.setCategory("abc");
  EXPECT_EQ(toHex(pushtest::encode(answerCategory)), "0B 00 0C 00 00 00 03 61 62 63 00");
  QnPushActionCommandResult code;
  // Zero is a real value here: once set, it is written as eight zero bytes.
  code.setErrorCode(0);
  EXPECT_EQ(toHex(pushtest::encode(code)), "0A 00 07 00 00 00 00 00 00 00 00 00");
  // Once unset, only the stop byte is written. The getter then returns 0 as well, so only
  // errorCodeIsSet tells "no code" from "code zero".
  code.unsetErrorCode();
  auto back = pushtest::decode<QnPushActionCommandResult>(pushtest::encode(code));
  EXPECT_FALSE(back->errorCodeIsSet());
  EXPECT_EQ(back->errorCode(), 0);
}

TEST(QnPushActionCommandTest, FullConstructorWithAbsentArgumentsWritesTheOthersOnly) {
  auto c = QnPushActionCommand::initWithDebugTargetIdAppIdCmdNameCmdArgsPackageNameCategory(
      std::nullopt, nullptr, "1", "app", "unset-alias", StringList{}, "pkg", std::nullopt);
  // Passing an absent argument still raises the set flag, but the writer also asks for a value, so
  // ids 1, 2 and 9 do not appear below.
  EXPECT_TRUE(c->debugIsSet() && c->targetIsSet() && c->categoryIsSet());
  Bytes bytes = pushtest::encode(*c);
  EXPECT_EQ(pushtest::fieldIds(bytes), (std::vector<int16_t>{3, 4, 5, 6, 7}));
  auto back = pushtest::decode<QnPushActionCommand>(bytes);
  // An empty list is present, unlike an absent one: field 6 is written with count 0 and comes back
  // as an empty list, not as no list.
  EXPECT_EQ(back->cmdArgs(), (TextList{StringList{}}));
}

TEST(QnPushActionCommandTest, UnusedIdsAreSkippedWhateverTheyCarry) {
  // Id 8 has no meaning in the command, and neither has id 11 in the answer below. The reader must
  // consume the unknown value in full, here a list of one string, or it would lose its place
  // before the category. Encoding again shows that the skipped field is dropped and not carried
  // along.
  Bytes command = WireBuilder().field(15, 8).listHeader(11, 1).str("x").field(11, 9).str("cat").stop().bytes();
  auto c = pushtest::decode<QnPushActionCommand>(command);
  EXPECT_EQ(pushtest::fieldIds(pushtest::encode(*c)), (std::vector<int16_t>{9}));
  Bytes answer = WireBuilder().field(10, 11).i64(1).field(11, 12).str("cat").stop().bytes();
  auto a = pushtest::decode<QnPushActionCommandResult>(answer);
  EXPECT_EQ(pushtest::fieldIds(pushtest::encode(*a)), (std::vector<int16_t>{12}));
}

TEST(QnPushActionCommandTest, AnswerReadsItsCommandByTheCommandIds) {
  // The request sits in field 6 and uses its own numbering. Id 7 is the package name inside but
  // the 64-bit error code outside, and id 6 is the argument list inside but the request itself
  // outside. Distinct inner and outer values show up any mix between the two levels.
  Bytes bytes = WireBuilder()
                    .field(11, 5)
                    .str("set-alias")
                    .field(12, 6)
                    .field(11, 5)
                    .str("inner")
                    .field(15, 6)
                    .listHeader(11, 2)
                    .str("a")
                    .str("b")
                    .field(11, 7)
                    .str("inner-pkg")
                    .field(11, 9)
                    .str("inner-cat")
                    .stop()
                    .field(10, 7)
                    .i64(0)
                    .field(11, 9)
                    .str("pkg")
                    .field(15, 10)
                    .listHeader(11, 1)
                    .str("alias")
                    .stop()
                    .bytes();
  auto a = pushtest::decode<QnPushActionCommandResult>(bytes);
  ASSERT_TRUE(a->request());
  EXPECT_EQ(a->request()->cmdName(), std::optional<std::string>("inner"));
  EXPECT_EQ(a->request()->cmdArgs(), (TextList{StringList{"a", "b"}}));
  EXPECT_EQ(a->request()->packageName(), std::optional<std::string>("inner-pkg"));
  EXPECT_EQ(a->request()->category(), std::optional<std::string>("inner-cat"));
  EXPECT_EQ(a->cmdName(), std::optional<std::string>("set-alias"));
  EXPECT_EQ(a->packageName(), std::optional<std::string>("pkg"));
  EXPECT_EQ(a->cmdArgs(), (TextList{StringList{"alias"}}));
  // Byte equality holds because the input lists known fields only, in ascending id order at both
  // levels, which is how the writer emits them.
  EXPECT_EQ(pushtest::encode(*a), bytes);
}

}  // namespace
