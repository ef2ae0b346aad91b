// The conventions every push structure shares, checked on all twenty-one
// against their field tables: ids, wire types, names, archive codings, the
// text form's labels, skipping and truncation.

#include "pushproto/PushField.h"

#include <functional>
#include <optional>

#include <gtest/gtest.h>
#include <thrift/Thrift.h>
#include <thrift/protocol/TProtocolException.h>

#include "PushWire.h"
#include "pushproto/KeyedArchive.h"
#include "pushproto/PushMessage.h"
#include "pushproto/PushMetaInfo.h"
#include "pushproto/QnPushActionAckMessage.h"
#include "pushproto/QnPushActionAckNotification.h"
#include "pushproto/QnPushActionCommand.h"
#include "pushproto/QnPushActionCommandResult.h"
#include "pushproto/QnPushActionContainer.h"
#include "pushproto/QnPushActionNotification.h"
#include "pushproto/QnPushActionPresence.h"
#include "pushproto/QnPushActionRegistration.h"
#include "pushproto/QnPushActionRegistrationResult.h"
#include "pushproto/QnPushActionSendFeedback.h"
#include "pushproto/QnPushActionSendFeedbackResult.h"
#include "pushproto/QnPushActionSendMessage.h"
#include "pushproto/QnPushActionSubscription.h"
#include "pushproto/QnPushActionSubscriptionResult.h"
#include "pushproto/QnPushActionUnRegistration.h"
#include "pushproto/QnPushActionUnRegistrationResult.h"
#include "pushproto/QnPushActionUnSubscription.h"
#include "pushproto/QnPushActionUnSubscriptionResult.h"
#include "pushproto/Target.h"
#include "pushproto/detail/WireReference.h"

namespace {

using base::Bytes;
using pushproto::KeyedArchive;
using pushtest::WireBuilder;

// Finer than the wire types, because the archive and the sample values need more: Enum and I32 are
// both wire type 8 but are archived differently, and Binary shares type 11 with Text but gets
// bytes that aren't valid text.
enum class Kind { Bool, I32, Enum, I64, Text, Binary, Struct, Map, List };

// One row of a structure's table as these tests expect it. name serves twice, as the archive key
// and as the label in the text form, so both must match it exactly.
struct FieldSpec {
  int16_t id;
  Kind kind;
  const char* name;
};

// The numbers are Thrift's type ids as they stand in a field header. An enum travels as an i32,
// and text and binary look the same on the wire.
uint8_t wireType(Kind kind) {
  switch (kind) {
    case Kind::Bool:
      return 2;
    case Kind::I32:
    case Kind::Enum:
      return 8;
    case Kind::I64:
      return 10;
    case Kind::Text:
    case Kind::Binary:
      return 11;
    case Kind::Struct:
      return 12;
    case Kind::Map:
      return 13;
    case Kind::List:
      return 15;
  }
  return 0;
}

// Enum has a coding of its own, Integer, apart from I32's Int32. The kinds left to the default,
// Text, Binary, Struct, Map and List, are stored as objects.
KeyedArchive::Coding coding(Kind kind) {
  switch (kind) {
    case Kind::Bool:
      return KeyedArchive::Coding::Bool;
    case Kind::I32:
      return KeyedArchive::Coding::Int32;
    case Kind::Enum:
      return KeyedArchive::Coding::Integer;
    case Kind::I64:
      return KeyedArchive::Coding::Int64;
    default:
      return KeyedArchive::Coding::Object;
  }
}

// Every field present, with a value that tells the fields apart.
Bytes fullBytes(const std::vector<FieldSpec>& fields) {
  // The fields go out in table order. The round trip compares whole byte strings, so that order
  // must be the one in which the structures write their fields, by rising id.
  WireBuilder w;
  for (const auto& f : fields) {
    w.field(wireType(f.kind), f.id);
    switch (f.kind) {
      case Kind::Bool:
        w.u8(1);
        break;
      case Kind::I32:
      case Kind::Enum:
        // Id 1 gives 65543 and id 2 gives 131079, so two fields swapped by mistake show up, and
        // the value needs more than sixteen bits.
        w.i32(0x10000 * f.id + 7);
        break;
      case Kind::I64:
        // Id 1 gives -1099511627779: negative and wider than 32 bits, so a lost sign or a cut to
        // an i32 changes the value.
        w.i64(-(int64_t{f.id} << 40) - 3);
        break;
      case Kind::Text:
        w.str("f" + std::to_string(f.id));
        break;
      case Kind::Binary:
        // The length is given because the data holds a zero byte; built from the literal alone,
        // the string would stop before it.
        w.str(std::string("\x01\xff\x00", 3));
        break;
      case Kind::Struct:
        // A lone stop byte is a structure with no fields, which is valid for whichever type the
        // field holds.
        w.stop();
        break;
      case Kind::Map:
        // The keys are already in ascending order, so a structure that keeps them in a sorted map
        // writes the same bytes back. The list below is in descending order, so sorting it would
        // be noticed.
        w.mapHeader(11, 11, 2).str("k1").str("v1").str("k2").str("v2");
        break;
      case Kind::List:
        w.listHeader(11, 2).str("b").str("a");
        break;
    }
  }
  return w.stop().bytes();
}

// Hides the structure's type behind functions from bytes to bytes, archive or text, so that one
// parameterised suite can run over different types. A failure to read the bytes or to decode the
// archive comes back as the error in a Result.
struct StructCase {
  std::string name;
  std::vector<FieldSpec> fields;
  std::function<Bytes()> writePlain;
  std::function<base::Result<Bytes>(const Bytes&)> readThenWrite;
  std::function<base::Result<Bytes>(const Bytes&)> throughArchive;
  std::function<KeyedArchive(const Bytes&)> archiveOf;
  std::function<std::optional<std::string>(const Bytes&)> textOf;
};

// Fills a StructCase for S, which must offer kStructName, a default constructor, encodeWithCoder
// and initWithCoder. The lambdas capture nothing, as the type is fixed by the template argument,
// so the finished case can be copied and kept freely.
template <class S>
StructCase makeCase(std::vector<FieldSpec> fields) {
  StructCase c;
  c.name = S::kStructName;
  c.fields = std::move(fields);
  c.writePlain = [] { return pushtest::encode(S()); };
  c.readThenWrite = [](const Bytes& in) -> base::Result<Bytes> {
    // A read error is handed on as it is, and the structure is written again only if the read
    // succeeded, so the caller can tell from the error's domain where the input went wrong.
    auto s = pushproto::deserialize<S>(in);
    if (!s) return s.error();
    return pushproto::serialize(**s);
  };
  // The path is bytes, structure, archive, a second structure, bytes. Only the archive links the
  // two structures, so a field missing from either direction of the coding is missing in the
  // result.
  c.throughArchive = [](const Bytes& in) -> base::Result<Bytes> {
    KeyedArchive archive;
    pushtest::decode<S>(in)->encodeWithCoder(archive);
    auto back = S::initWithCoder(archive);
    if (!back) return back.error();
    return pushproto::serialize(**back);
  };
  c.archiveOf = [](const Bytes& in) {
    KeyedArchive archive;
    pushtest::decode<S>(in)->encodeWithCoder(archive);
    return archive;
  };
  c.textOf = [](const Bytes& in) -> std::optional<std::string> {
    // The condition asks for a description() that returns exactly std::string. In PushMetaInfo
    // that name belongs to a field, so its case has no text form and gives nullopt.
    if constexpr (requires(const S& s) {
                    { s.description() } -> std::same_as<std::string>;
                  }) {
      return pushtest::decode<S>(in)->description();
    } else {
      return std::nullopt;
    }
  };
  return c;
}

// The first four ids are the same in every structure built with this, so the rows passed in start
// at 5 and keep the table in rising id order.
std::vector<FieldSpec> head(std::vector<FieldSpec> rest) {
  std::vector<FieldSpec> fields{
      {1, Kind::Text, "debug"}, {2, Kind::Struct, "target"}, {3, Kind::Text, "id"}, {4, Kind::Text, "appId"}};
  fields.insert(fields.end(), rest.begin(), rest.end());
  return fields;
}

// Ids need not be consecutive: QnPushActionCommand goes from 7 to 9 and QnPushActionCommandResult
// from 10 to 12. The rows must stay in rising order, as the byte comparison and the label search
// both depend on it.
std::vector<StructCase> allStructures() {
  using K = Kind;
  return {
      makeCase<Target>({{1, K::I64, "channelId"},
                        {2, K::Text, "userId"},
                        {3, K::Text, "server"},
                        {4, K::Text, "resource"},
                        {5, K::Bool, "isPreview"}}),
      makeCase<PushMetaInfo>({{1, K::Text, "id"},
                              {2, K::I64, "messageTs"},
                              {3, K::Text, "topic"},
                              {4, K::Text, "title"},
                              {5, K::Text, "description"},
                              {6, K::I32, "notifyType"},
                              {7, K::Text, "url"},
                              {8, K::I32, "passThrough"},
                              {9, K::I32, "notifyId"},
                              {10, K::Map, "extra"}}),
      makeCase<PushMessage>({{1, K::Struct, "to"},
                             {2, K::Text, "id"},
                             {3, K::Text, "appId"},
                             {4, K::Text, "payload"},
                             {5, K::I64, "createAt"},
                             {6, K::I64, "ttl"},
                             {7, K::Text, "collapseKey"},
                             {8, K::Text, "packageName"}}),
      makeCase<QnPushActionContainer>({{1, K::Enum, "action"},
                                       {2, K::Bool, "encryptAction"},
                                       {3, K::Bool, "isRequest"},
                                       {4, K::Binary, "pushAction"},
                                       {5, K::Text, "appid"},
                                       {6, K::Text, "packageName"},
                                       {7, K::Struct, "target"},
                                       {8, K::Struct, "metaInfo"}}),
      makeCase<QnPushActionRegistration>(head({{5, K::Text, "appVersion"},
                                               {6, K::Text, "packageName"},
                                               {7, K::Text, "token"},
                                               {8, K::Text, "deviceId"},
                                               {9, K::Text, "aliasName"},
                                               {10, K::Text, "sdkVersion"}})),
      makeCase<QnPushActionRegistrationResult>(head({{5, K::Struct, "request"},
                                                     {6, K::I64, "errorCode"},
                                                     {7, K::Text, "reason"},
                                                     {8, K::Text, "regId"},
                                                     {9, K::Text, "regSecret"},
                                                     {10, K::Text, "packageName"}})),
      makeCase<QnPushActionUnRegistration>(head({{5, K::Text, "regId"},
                                                 {6, K::Text, "appVersion"},
                                                 {7, K::Text, "packageName"},
                                                 {8, K::Text, "token"},
                                                 {9, K::Text, "deviceId"},
                                                 {10, K::Text, "aliasName"}})),
      makeCase<QnPushActionUnRegistrationResult>(head(
          {{5, K::Struct, "request"}, {6, K::I64, "errorCode"}, {7, K::Text, "reason"}, {8, K::Text, "packageName"}})),
      makeCase<QnPushActionSubscription>(
          head({{5, K::Text, "topic"}, {6, K::Text, "packageName"}, {7, K::Text, "category"}})),
      makeCase<QnPushActionUnSubscription>(
          head({{5, K::Text, "topic"}, {6, K::Text, "packageName"}, {7, K::Text, "category"}})),
      makeCase<QnPushActionSubscriptionResult>(head({{5, K::Struct, "request"},
                                                     {6, K::I64, "errorCode"},
                                                     {7, K::Text, "reason"},
                                                     {8, K::Text, "topic"},
                                                     {9, K::Text, "packageName"},
                                                     {10, K::Text, "category"}})),
      makeCase<QnPushActionUnSubscriptionResult>(head({{5, K::Struct, "request"},
                                                       {6, K::I64, "errorCode"},
                                                       {7, K::Text, "reason"},
                                                       {8, K::Text, "topic"},
                                                       {9, K::Text, "packageName"},
                                                       {10, K::Text, "category"}})),
      makeCase<QnPushActionSendMessage>(head({{5, K::Text, "packageName"},
                                              {6, K::Text, "topic"},
                                              {7, K::Text, "aliasName"},
                                              {8, K::Struct, "message"},
                                              {9, K::Bool, "needAck"},
                                              {10, K::Map, "params"},
                                              {11, K::Text, "category"}})),
      makeCase<QnPushActionAckMessage>(head({{5, K::I64, "messageTs"},
                                             {6, K::Text, "topic"},
                                             {7, K::Text, "aliasName"},
                                             {8, K::Struct, "request"},
                                             {9, K::Text, "packageName"},
                                             {10, K::Text, "category"}})),
      makeCase<QnPushActionCommand>(head(
          {{5, K::Text, "cmdName"}, {6, K::List, "cmdArgs"}, {7, K::Text, "packageName"}, {9, K::Text, "category"}})),
      makeCase<QnPushActionCommandResult>(head({{5, K::Text, "cmdName"},
                                                {6, K::Struct, "request"},
                                                {7, K::I64, "errorCode"},
                                                {8, K::Text, "reason"},
                                                {9, K::Text, "packageName"},
                                                {10, K::List, "cmdArgs"},
                                                {12, K::Text, "category"}})),
      makeCase<QnPushActionNotification>(head({{5, K::Text, "type"},
                                               {6, K::Bool, "requireAck"},
                                               {7, K::Text, "payload"},
                                               {8, K::Map, "extra"},
                                               {9, K::Text, "packageName"},
                                               {10, K::Text, "category"}})),
      makeCase<QnPushActionAckNotification>(head({{5, K::Text, "type"},
                                                  {6, K::Struct, "request"},
                                                  {7, K::I64, "errorCode"},
                                                  {8, K::Text, "reason"},
                                                  {9, K::Map, "extra"},
                                                  {10, K::Text, "packageName"},
                                                  {11, K::Text, "category"}})),
      makeCase<QnPushActionSendFeedback>(head({{5, K::Map, "feedbacks"}, {6, K::Text, "category"}})),
      makeCase<QnPushActionSendFeedbackResult>(head(
          {{5, K::Struct, "request"}, {6, K::I64, "errorCode"}, {7, K::Text, "reason"}, {8, K::Text, "category"}})),
      makeCase<QnPushActionPresence>(head({{5, K::Text, "appVersion"},
                                           {6, K::Text, "sdkVersion"},
                                           {7, K::Map, "params"},
                                           {8, K::Bool, "isOnline"},
                                           {9, K::Text, "from"}})),
  };
}

// Each TEST_P below runs once per structure, with c() as its case. full() builds the bytes anew at
// each call, so a test may change its copy.
class PushFieldTest : public ::testing::TestWithParam<StructCase> {
 protected:
  const StructCase& c() const { return GetParam(); }
  Bytes full() const { return fullBytes(c().fields); }
};

// An unset field leaves no trace, either in the bytes or in the archive, so a new structure is
// just the stop byte and reading that byte back gives an empty archive.
TEST_P(PushFieldTest, PlainConstructedWritesOneStopByteAndArchivesNothing) {
  EXPECT_EQ(c().writePlain(), Bytes{0x00});
  EXPECT_EQ(c().archiveOf(Bytes{0x00}).count(), 0u);
}

TEST_P(PushFieldTest, EveryFieldOfTheTableRoundTripsThroughBytes) {
  auto again = c().readThenWrite(full());
  ASSERT_TRUE(again.ok()) << again.error().toString();
  EXPECT_EQ(pushtest::toHex(*again), pushtest::toHex(full()));
}

TEST_P(PushFieldTest, ArchiveHoldsEveryFieldUnderItsNameWithItsCoding) {
  KeyedArchive archive = c().archiveOf(full());
  // The equal count rules out keys beyond the table; the loop below rules out missing ones.
  EXPECT_EQ(archive.count(), c().fields.size());
  for (const auto& f : c().fields) {
    auto stored = archive.codingForKey(f.name);
    ASSERT_TRUE(stored.has_value()) << f.name;
    EXPECT_EQ(*stored, coding(f.kind)) << f.name;
  }
  auto again = c().throughArchive(full());
  ASSERT_TRUE(again.ok()) << again.error().toString();
  EXPECT_EQ(pushtest::toHex(*again), pushtest::toHex(full()));
}

TEST_P(PushFieldTest, TextFormLabelsEveryFieldInIdOrder) {
  auto text = c().textOf(full());
  if (!text) {
    EXPECT_EQ(c().name, "PushMetaInfo") << "only it has a field in the text form's place";
    return;
  }
  // For Target the text must begin with "Target(channelId:", and the next label is then looked for
  // as ",userId:". Each search starts where the last label was found, so a label that stands too
  // early is missed and fails the test.
  std::string expectStart = c().name + "(" + c().fields[0].name + ":";
  ASSERT_EQ(text->rfind(expectStart, 0), 0u) << *text;
  size_t at = expectStart.size();
  for (size_t i = 1; i < c().fields.size(); ++i) {
    size_t next = text->find(std::string(",") + c().fields[i].name + ":", at);
    ASSERT_NE(next, std::string::npos) << c().fields[i].name << " in " << *text;
    at = next;
  }
  EXPECT_EQ(text->back(), ')');
}

TEST_P(PushFieldTest, EveryTruncationIsAnErrorAndYieldsNoStructure) {
  Bytes bytes = full();
  // n runs from no bytes at all to everything but the stop byte. That last prefix holds every
  // field complete and must still be refused, since a structure ends with its stop byte.
  for (size_t n = 0; n < bytes.size(); ++n) {
    Bytes prefix(bytes.begin(), bytes.begin() + static_cast<long>(n));
    auto again = c().readThenWrite(prefix);
    ASSERT_FALSE(again.ok()) << "prefix of " << n << " bytes";
    const std::string& domain = again.error().domain;
    // Where the cut falls may decide whether the transport or the protocol layer reports it, so
    // either domain will do.
    EXPECT_TRUE(domain == pushproto::kTransportErrorDomain || domain == pushproto::kProtocolErrorDomain)
        << again.error().toString();
  }
}

TEST_P(PushFieldTest, UnknownIdsOfEveryKindAreSkippedWhole) {
  Bytes bytes = full();
  bytes.pop_back();  // the stop byte: unknown fields go after the known ones
  WireBuilder extra;
  // Ids from 90 up lie beyond each table, whose highest id is 12. Skipping must consume every
  // nested part: one byte too many or too few would make the reader take the next field header
  // from the wrong place.
  extra.raw(bytes)
      .field(12, 90)
      .field(15, 1)
      .listHeader(12, 1)
      .field(13, 2)
      .mapHeader(8, 11, 1)
      .i32(5)
      .str("x")
      .stop()
      .stop()  // struct holding a list of structs holding a map
      .field(13, 91)
      .mapHeader(11, 15, 1)
      .str("k")
      .listHeader(10, 2)
      .i64(1)
      .i64(2)
      .field(15, 92)
      .listHeader(11, 2)
      .str("a")
      .str("b")
      .field(8, 93)
      .i32(-1)
      .field(2, 94)
      .u8(1)
      .stop();
  auto again = c().readThenWrite(extra.bytes());
  ASSERT_TRUE(again.ok()) << again.error().toString();
  EXPECT_EQ(pushtest::toHex(*again), pushtest::toHex(full()));
}

TEST_P(PushFieldTest, KnownIdWithAnotherWireTypeIsSkippedAndLeftUnset) {
  for (const auto& f : c().fields) {
    WireBuilder w;
    // Text and Binary fields get an i64 and all others get a string, so the type on the wire is
    // sure to differ from the one in the table. The value must be skipped without an error, which
    // leaves a lone stop byte to write.
    if (wireType(f.kind) == 11) {
      w.field(10, f.id).i64(42);
    } else {
      w.field(11, f.id).str("not this type");
    }
    auto again = c().readThenWrite(w.stop().bytes());
    ASSERT_TRUE(again.ok()) << f.name << ": " << again.error().toString();
    EXPECT_EQ(*again, Bytes{0x00}) << f.name;
  }
}

// Checked before writing: a longer length would go out as a negative number.
TEST(PushFieldLimitsTest, LengthsBeyondThirtyOneBitsAreRefusedOnWriting) {
  using pushproto::detail::checkWritableSize;
  // 0x7fffffff, or 2147483647, is the largest length a signed 32-bit number can hold; one more,
  // 0x80000000, would be read as -2147483648. Just the number is passed, so no text of that size
  // is needed.
  EXPECT_NO_THROW(checkWritableSize(0x7fffffffu, "text"));
  try {
    checkWritableSize(0x80000000u, "text");
    // Without this the test would pass when nothing is thrown.
    FAIL() << "no exception";
  } catch (const apache::thrift::protocol::TProtocolException& e) {
    EXPECT_EQ(e.getType(), apache::thrift::protocol::TProtocolException::SIZE_LIMIT);
  }
}

// GoogleTest accepts only letters, digits and underscores in these names and wants them unique,
// which the structure names fulfil.
INSTANTIATE_TEST_SUITE_P(AllStructures, PushFieldTest, ::testing::ValuesIn(allStructures()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
