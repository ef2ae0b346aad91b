// Reading what arrives on the long connection: the container, then the action
// its code names; and every way hostile or broken input must fail.

#include "pushproto/ReceivedPushAction.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>
#include <thrift/Thrift.h>
#include <thrift/protocol/TProtocolException.h>
#include <thrift/transport/TTransportException.h>

#include "PushWire.h"
#include "support/TestSupport.h"
#include "pushproto/QnPushActionCommandResult.h"
#include "pushproto/QnPushActionNotification.h"
#include "pushproto/QnPushActionRegistrationResult.h"
#include "pushproto/QnPushActionSendMessage.h"
#include "pushproto/QnPushActionSubscriptionResult.h"
#include "pushproto/QnPushActionUnRegistrationResult.h"
#include "pushproto/QnPushActionUnSubscriptionResult.h"

namespace {

using base::Bytes;
using pushproto::kProtocolErrorDomain;
using pushproto::kTransportErrorDomain;
using pushproto::readReceivedPushAction;
using pushtest::WireBuilder;
using PE = apache::thrift::protocol::TProtocolException;
using TE = apache::thrift::transport::TTransportException;

// Drives the two-step reading of received data: a container is decoded first, then its action
// bytes are read as the structure that its code selects. This helper builds containers from a
// code, optional action bytes and the enciphered flag; readAll feeds them to the reader, and the
// result holds the container and a variant with the action. Tables cover the codes with a
// structure and the malformed inputs, for which the error's domain and code must match. Further
// tests cover deciphering, ignored codes, the fuzz corpus and trailing bytes.
Bytes containerWith(int32_t code, std::optional<Bytes> action, bool encrypted = false) {
  QnPushActionContainer c;
  c.setAction(static_cast<QnPushActionType>(code));
  c.setEncryptAction(encrypted);
  c.setIsRequest(false);
  c.setPushAction(std::move(action));
  c.setAppid("app");
  return pushtest::encode(c);
}

// Passes no decipher function, so an enciphered action under a known code ends in an error through
// this helper.
base::Result<pushproto::ReceivedPushAction> readAll(const Bytes& bytes) {
  return readReceivedPushAction(bytes.data(), bytes.size());
}

// An action whose field 6 is errorCode -2 (every reply numbers it 6 or 7, so
// the check below reads the one the structure has).
Bytes replyBytes(int16_t errorCodeId) {
  // One builder serves the different replies because they agree on field 3 as text and differ, for
  // this check, only in the id of the code.
  return WireBuilder().field(11, 3).str("7").field(10, errorCodeId).i64(-2).stop().bytes();
}

TEST(ReceivedPushActionTest, EachCodeReadsItsReceiveStructure) {
  // Links an action code to its position in the variant and the id of its error code. Code and
  // position are not the same number: code 10 is held at position 7, and position 0 is the empty
  // alternative.
  struct Case {
    int32_t code;
    size_t index;
    int16_t errorCodeId;
    // std::get needs its position at compile time, so each row brings its own accessor instead of
    // passing index to it.
    std::function<int64_t(const pushproto::ReceivedAction&)> errorCode;
  };
  using pushproto::ReceivedAction;
  const Case cases[] = {
      {1, 1, 6, [](const ReceivedAction& a) { return std::get<1>(a)->errorCode(); }},
      {2, 2, 6, [](const ReceivedAction& a) { return std::get<2>(a)->errorCode(); }},
      {3, 3, 6, [](const ReceivedAction& a) { return std::get<3>(a)->errorCode(); }},
      {4, 4, 6, [](const ReceivedAction& a) { return std::get<4>(a)->errorCode(); }},
      {10, 7, 7, [](const ReceivedAction& a) { return std::get<7>(a)->errorCode(); }},
  };
  for (const auto& c : cases) {
    auto received = readAll(containerWith(c.code, replyBytes(c.errorCodeId)));
    // Must stop the test on failure, because a failed result has no action to look at.
    ASSERT_TRUE(received.ok()) << c.code << ": " << received.error().toString();
    // Checked before the accessor runs, since std::get on another alternative throws and would
    // hide which code was wrong.
    ASSERT_EQ(received->action.index(), c.index) << c.code;
    EXPECT_EQ(c.errorCode(received->action), -2) << c.code;
    EXPECT_EQ(received->container->appid(), std::optional<std::string>("app"));
  }

  QnPushActionSendMessage delivered;
  delivered.setTopic("news");
  // Delivered messages and notifications are tested apart from the table because they are
  // recognised by a topic and a type instead of an error code. Code 9 lands at position 6.
  auto message = readAll(containerWith(5, pushtest::encode(delivered)));
  ASSERT_TRUE(message.ok());
  EXPECT_EQ(std::get<5>(message->action)->topic(), std::optional<std::string>("news"));

  QnPushActionNotification notification;
  notification.setType("client_info_update_ok");
  auto signal = readAll(containerWith(9, pushtest::encode(notification)));
  ASSERT_TRUE(signal.ok());
  EXPECT_EQ(std::get<6>(signal->action)->type(), std::optional<std::string>("client_info_update_ok"));
}

TEST(ReceivedPushActionTest, CodesWithoutReceiveStructureAreReadAndIgnored) {
  for (int32_t code : {6, 7, 8, 11, 0, -1}) {
    // These two bytes do not form a complete field, so reading them as a structure would fail.
    // Success shows that the action is left untouched for such codes, while the container keeps
    // the number, even 0 or -1.
    auto received = readAll(containerWith(code, Bytes{0xde, 0xad}));
    ASSERT_TRUE(received.ok()) << code << ": " << received.error().toString();
    EXPECT_TRUE(std::holds_alternative<std::monostate>(received->action)) << code;
    EXPECT_EQ(static_cast<int32_t>(received->container->action()), code);
  }
}

TEST(ReceivedPushActionTest, AbsentActionUnderAKnownCodeIsAnEndOfDataError) {
  // With no action in the container, code 3 still selects a structure, which is then read from no
  // bytes at all. That gives the end-of-data error, and its message names the structure that was
  // expected.
  auto received = readAll(containerWith(3, std::nullopt));
  ASSERT_FALSE(received.ok());
  EXPECT_EQ(received.error().domain, kTransportErrorDomain);
  EXPECT_EQ(received.error().code, TE::END_OF_FILE);
  EXPECT_NE(received.error().message.find("QnPushActionSubscriptionResult"), std::string::npos);
}

TEST(ReceivedPushActionTest, EncipheredActionGoesThroughTheDecipher) {
  Bytes plain = replyBytes(6);
  Bytes enciphered = plain;
  // XOR with the same byte undoes itself, so this loop and the decipher function below are the
  // same operation: 0x0B becomes 0x51 and then 0x0B again.
  for (auto& b : enciphered) b ^= 0x5a;
  Bytes bytes = containerWith(1, enciphered, true);
  auto unmask = [](const Bytes& in) -> base::Result<Bytes> {
    Bytes out = in;
    for (auto& b : out) b ^= 0x5a;
    return out;
  };
  // The container itself is plain; its flag makes the reader pass just the action bytes through
  // the function before decoding them.
  auto received = readReceivedPushAction(bytes.data(), bytes.size(), unmask);
  ASSERT_TRUE(received.ok()) << received.error().toString();
  EXPECT_EQ(std::get<1>(received->action)->errorCode(), -2);

  // A refusal by the decipher function reaches the caller unchanged, with its own domain, code and
  // message, so it can be told from a decoding error.
  auto refused = readReceivedPushAction(bytes.data(), bytes.size(), [](const Bytes&) -> base::Result<Bytes> {
    return base::Error{"cipher", 9, "no key"};
  });
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), (base::Error{"cipher", 9, "no key"}));

  // Without a decipher function the reader has to report the enciphered action and not decode its
  // bytes as if they were plain.
  auto noDecipher = readAll(bytes);
  ASSERT_FALSE(noDecipher.ok());
  EXPECT_NE(noDecipher.error().message.find("enciphered"), std::string::npos);
}

// One malformed input with the error it must cause. The transport domain stands for data that ran
// out, the protocol domain for content that was refused; what is printed when a row fails.
struct BadInput {
  const char* what;
  Bytes bytes;
  const char* domain;
  int code;
};

// Opens one level inside the other without a stop byte. With type 12, nested(200, 12) opens 201
// structures: field 99 and 200 more inside it. Any other type gets list headers of one list each,
// so callers pass 15 for that form.
Bytes nested(int depth, uint8_t type) {
  WireBuilder w;
  w.field(type, 99);
  for (int i = 0; i < depth; ++i) {
    if (type == 12)
      w.field(12, 1);
    else
      w.listHeader(15, 1);
  }
  return w.bytes();  // never closed: the depth limit must stop reading first
}

// Collects the malformed inputs. A size beyond the remaining bytes must give SIZE_LIMIT and not
// END_OF_FILE, which means that the size is judged before the content is read. For the list of
// empty structures this matters most: each element needs at least its stop byte, so a count of
// 0x40000000 cannot fit.
std::vector<BadInput> badInputs() {
  // A valid start, action code 3 in field 1, but without a stop byte. Rows append their damage to
  // it, and on its own it is the row with the missing stop.
  const Bytes head = WireBuilder().field(8, 1).i32(3).bytes();
  // Wraps damaged action bytes in an intact container, so the failure arises in the second step,
  // when the action is read.
  auto inner = [&](const Bytes& action) { return containerWith(3, action); };
  return {
      {"empty input", {}, kTransportErrorDomain, TE::END_OF_FILE},
      {"ends inside the action code", {0x08, 0x00, 0x01, 0x00}, kTransportErrorDomain, TE::END_OF_FILE},
      {"no stop byte", head, kTransportErrorDomain, TE::END_OF_FILE},
      {"negative text length", WireBuilder().raw(head).field(11, 5).i32(-1).bytes(), kProtocolErrorDomain,
       PE::NEGATIVE_SIZE},
      {"text length beyond the input", WireBuilder().raw(head).field(11, 5).i32(0x7fffffff).bytes(),
       kProtocolErrorDomain, PE::SIZE_LIMIT},
      {"skipped text length beyond the input", WireBuilder().field(11, 42).i32(1 << 30).raw({1, 2}).bytes(),
       kProtocolErrorDomain, PE::SIZE_LIMIT},
      {"skipped map count beyond the input", WireBuilder().field(13, 42).mapHeader(11, 11, 0x7fffffff).bytes(),
       kProtocolErrorDomain, PE::SIZE_LIMIT},
      {"skipped list with negative count", WireBuilder().field(15, 42).listHeader(11, -1).bytes(), kProtocolErrorDomain,
       PE::NEGATIVE_SIZE},
      {"skipped list of empty structures counted beyond the input",
       WireBuilder().field(15, 42).listHeader(12, 0x40000000).bytes(), kProtocolErrorDomain, PE::SIZE_LIMIT},
      {"undefined wire type", WireBuilder().raw(head).field(0x63, 9).bytes(), kProtocolErrorDomain, PE::INVALID_DATA},
      {"structures nested beyond the limit", nested(200, 12), kProtocolErrorDomain, PE::DEPTH_LIMIT},
      {"lists nested beyond the limit", nested(200, 15), kProtocolErrorDomain, PE::DEPTH_LIMIT},
      {"address ends inside", WireBuilder().field(12, 7).field(10, 1).i64(1).bytes(), kTransportErrorDomain,
       TE::END_OF_FILE},
      {"action truncated", inner(WireBuilder().field(10, 6).i32(0).bytes()), kTransportErrorDomain, TE::END_OF_FILE},
      {"action with text length beyond it", inner(WireBuilder().field(11, 8).i32(1000).bytes()), kProtocolErrorDomain,
       PE::SIZE_LIMIT},
      {"action nested beyond the limit", inner(nested(100, 12)), kProtocolErrorDomain, PE::DEPTH_LIMIT},
      {"skipped map whose entries have an undefined type",
       WireBuilder().field(13, 42).mapHeader(0x63, 11, 1).str("k").str("v").stop().bytes(), kProtocolErrorDomain,
       PE::INVALID_DATA},
      {"skipped list whose elements have an undefined type",
       WireBuilder().field(15, 42).listHeader(0x80, 1).i32(0).stop().bytes(), kProtocolErrorDomain, PE::INVALID_DATA},
  };
}

TEST(ReceivedPushActionTest, MalformedInputEndsInTheLibrarysErrorAndYieldsNothing) {
  for (const auto& c : badInputs()) {
    // The rows share these lines, so each check prints c.what to name the input that failed.
    auto received = readAll(c.bytes);
    ASSERT_FALSE(received.ok()) << c.what;
    EXPECT_EQ(received.error().domain, c.domain) << c.what << ": " << received.error().toString();
    EXPECT_EQ(received.error().code, c.code) << c.what << ": " << received.error().toString();
  }
}

TEST(ReceivedPushActionTest, KnownMapReadsTextPairsWhateverItsHeaderTypeCodes) {
  // A map in a known field is read as text whatever its header says, so the undefined types 0x63
  // and 0xf0 do no harm here. In an unknown field the same 0x63 is an error, as badInputs shows,
  // because skipping depends on the type to find where an entry ends.
  Bytes action = WireBuilder().field(13, 8).mapHeader(0x63, 0xf0, 1).str("k").str("v").stop().bytes();
  auto received = readAll(containerWith(9, action));
  ASSERT_TRUE(received.ok()) << received.error().toString();
  EXPECT_EQ(std::get<6>(received->action)->extra(), (pushproto::TextMap{pushproto::StringMap{{"k", "v"}}}));
}

// The fuzzer starts from these: each is a container, and each that carries an
// action gets through to it.
TEST(ReceivedPushActionTest, EverySeedOfTheFuzzCorpusIsAValidContainer) {
  std::filesystem::path dir =
      std::filesystem::path(tarlin::test::sourceDirectory()) / "fuzz/corpus/pushproto_action_fuzz";
  size_t seeds = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    // Binary mode matters, since a text mode that converts line ends would change the seed.
    std::ifstream in(entry.path(), std::ios::binary);
    // This iterator hands over each byte as it is; std::istream_iterator would drop those that
    // look like white space.
    Bytes bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    auto container = pushproto::deserialize<QnPushActionContainer>(bytes);
    ASSERT_TRUE(container.ok()) << entry.path() << ": " << container.error().toString();
    // A seed without an action is checked as a container only, because under a known code the full
    // reader would report the end of the data.
    if ((*container)->pushAction()) {
      // No decipher function is involved, so a seed with an enciphered action under a known code
      // would fail here.
      auto received = readAll(bytes);
      EXPECT_TRUE(received.ok()) << entry.path() << ": " << received.error().toString();
    }
    ++seeds;
  }
  // An empty directory would skip the loop and pass without having checked anything.
  EXPECT_GT(seeds, 0u);
}

TEST(ReceivedPushActionTest, TrailingBytesAfterTheContainerAreIgnored) {
  // Code 6 has no receive structure, so the absent action is no error and the added byte is the
  // one thing under test.
  Bytes bytes = containerWith(6, std::nullopt);
  // Reading ends at the container's stop byte, so 0xff is never taken for a field type.
  bytes.push_back(0xff);
  EXPECT_TRUE(readAll(bytes).ok());
}

}  // namespace
