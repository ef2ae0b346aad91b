// Two readings of arbitrary bytes around the push structures' keyed archives.
// As the wire form of a structure (chosen by the first byte): whatever is read
// must archive and come back from the archive to the same wire bytes. As a
// script that fills an archive with any keys, codings and objects, nested
// archives included: every structure decoding it either refuses it with an
// error naming a key, or takes values that archive again under the same keys
// and codings and come back once more to the same wire bytes.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>

#include "pushproto/KeyedArchive.h"
#include "pushproto/PushCodec.h"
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
#include "support/FuzzCheck.h"

// Each input is used twice. First its leading byte picks one structure and the remaining bytes are
// parsed as that structure's wire form; then the whole input, from the first byte again, drives a
// Reader that builds one archive, which every structure listed in All tries to decode. Both paths
// meet in archiveRoundTrip, which compares serialized bytes rather than fields. Scripts draw from
// a single Reader passed by reference, so a nested archive uses up bytes its parent would
// otherwise have read.
extern "C" const char* __ubsan_default_options() { return "halt_on_error=1:print_stacktrace=1"; }

namespace {

using pushproto::KeyedArchive;

// Every field name of the structures, and one no structure has.
constexpr std::array<const char*, 53> kKeys = {
    "action",        "aliasName",  "appId",       "appVersion", "appid",       "category",    "channelId",
    "cmdArgs",       "cmdName",    "collapseKey", "createAt",   "debug",       "description", "deviceId",
    "encryptAction", "errorCode",  "extra",       "feedbacks",  "from",        "id",          "isOnline",
    "isPreview",     "isRequest",  "message",     "messageTs",  "metaInfo",    "name",        "needAck",
    "notifyId",      "notifyType", "packageName", "params",     "passThrough", "payload",     "pushAction",
    "reason",        "regId",      "regSecret",   "request",    "requireAck",  "resource",    "sdkVersion",
    "server",        "target",     "title",       "to",         "token",       "topic",       "ttl",
    "type",          "url",        "userId",      "unknownKey",
};

// Holds a plain pointer into the input, so it must not outlive the buffer it was given.
class Reader {
 public:
  Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool done() const { return at_ >= size_; }
  // Past the end this yields 0 and leaves at_ alone, so counts drawn there are 0 and switches take
  // their case 0; script code needs no failure path.
  uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
  // Big-endian: bytes 01 02 read with number(2) give 258. If input runs out, the missing low bytes
  // are zeros, so a lone 01 read with number(4) gives 0x01000000.
  uint64_t number(int bytes) {
    uint64_t value = 0;
    for (int i = 0; i < bytes; ++i) value = value << 8 | byte();
    return value;
  }
  std::string text() {
    // Lengths run from 0 to 23, a length byte of 30 giving 6; the text is shorter still when the
    // input ends first.
    size_t length = byte() % 24;
    std::string out;
    for (size_t i = 0; i < length && !done(); ++i) out.push_back(static_cast<char>(byte()));
    return out;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

std::shared_ptr<KeyedArchive> scriptedArchive(Reader& in, int depth);

KeyedArchive::Object scriptedObject(Reader& in, int depth) {
  switch (in.byte() % 6) {
    case 0:
      return std::monostate{};
    case 1:
      return in.text();
    case 2: {
      std::string raw = in.text();
      return base::Bytes(raw.begin(), raw.end());
    }
    case 3: {
      std::map<std::string, std::string> map;
      // The right side of an assignment is evaluated first since C++17, so the value's bytes
      // precede the key's. A repeated key overwrites, leaving fewer entries than n.
      for (int n = in.byte() % 4; n > 0; --n) map[in.text()] = in.text();
      return map;
    }
    case 4: {
      std::vector<std::string> list;
      for (int n = in.byte() % 4; n > 0; --n) list.push_back(in.text());
      return list;
    }
    default:
      // Bounds the recursion: the outermost archive has depth 0, so archives reach depth 3 at most
      // and an object asked for there becomes a null archive pointer, which the decoders then have
      // to cope with.
      if (depth >= 3) return std::shared_ptr<KeyedArchive>();
      return scriptedArchive(in, depth + 1);
  }
}

std::shared_ptr<KeyedArchive> scriptedArchive(Reader& in, int depth) {
  auto archive = std::make_shared<KeyedArchive>();
  // At most 11 entries, and none once the input is used up, so a nested archive that reads to the
  // end also ends its parents' loops.
  for (int n = in.byte() % 12; n > 0 && !in.done(); --n) {
    const uint8_t op = in.byte();
    const std::string key = kKeys[in.byte() % kKeys.size()];
    switch (op % 5) {
      case 0:
        archive->encodeBoolForKey(in.byte() & 1, key);
        break;
      case 1:
        // The cast keeps the 32 bits read, so FF FF FF FF becomes -1 and negative values are
        // covered too.
        archive->encodeInt32ForKey(static_cast<int32_t>(in.number(4)), key);
        break;
      case 2:
        archive->encodeIntegerForKey(static_cast<long>(in.number(8)), key);
        break;
      case 3:
        archive->encodeInt64ForKey(static_cast<int64_t>(in.number(8)), key);
        break;
      default:
        archive->encodeObjectForKey(scriptedObject(in, depth), key);
        break;
    }
  }
  return archive;
}

// Archives `s`, decodes the archive and answers the decoded structure, whose
// wire bytes must be those of `s`.
template <class S>
std::shared_ptr<S> archiveRoundTrip(const S& s) {
  KeyedArchive archive;
  s.encodeWithCoder(archive);
  auto back = S::initWithCoder(archive);
  check(back.ok());
  auto before = pushproto::serialize(s);
  auto after = pushproto::serialize(*back.value());
  // A structure may be one that serialize refuses; then its decoded copy must be refused as well,
  // and there are no bytes to compare.
  check(before.ok() == after.ok());
  if (before.ok()) check(before.value() == after.value());
  return back.value();
}

// Bytes that do not parse are an accepted outcome; only a structure that was read goes on to the
// archive.
template <class S>
void fromWire(const uint8_t* data, size_t size) {
  auto read = pushproto::deserialize<S>(data, size);
  if (read.ok()) archiveRoundTrip(*read.value());
}

template <class S>
void fromArchive(const KeyedArchive& archive) {
  auto decoded = S::initWithCoder(archive);
  if (!decoded.ok()) {
    const std::string& message = decoded.error().message;
    bool namesAKey = false;
    // The quotes are part of the search, so a message naming "appid" does not also count as naming
    // "id".
    for (const char* key : kKeys) namesAKey |= message.find(std::string("\"") + key + "\"") != std::string::npos;
    check(namesAKey);
    return;
  }
  KeyedArchive again;
  decoded.value()->encodeWithCoder(again);
  for (const char* key : kKeys) {
    // Only keys written again are compared. A key the structure did not take, such as unknownKey,
    // may vanish, but one that stays must keep its coding: an int32 may not return as an int64.
    if (again.containsValueForKey(key)) check(archive.codingForKey(key) == again.codingForKey(key));
  }
  archiveRoundTrip(*decoded.value());
}

template <class... S>
struct Structures {
  // The fold counts through the types and runs fromWire for the one whose position matches. With
  // 21 structures, a first byte of 23 gives 2, QnPushActionRegistrationResult. Reordering or
  // extending All changes which structure a saved input reaches.
  static void wire(uint8_t which, const uint8_t* data, size_t size) {
    size_t index = 0;
    ((index++ == which % sizeof...(S) ? fromWire<S>(data, size) : void()), ...);
  }
  static void archive(const KeyedArchive& archive) { (fromArchive<S>(archive), ...); }
};

using All =
    Structures<QnPushActionContainer, QnPushActionRegistration, QnPushActionRegistrationResult,
               QnPushActionUnRegistration, QnPushActionUnRegistrationResult, QnPushActionSubscription,
               QnPushActionSubscriptionResult, QnPushActionUnSubscription, QnPushActionUnSubscriptionResult,
               QnPushActionSendMessage, QnPushActionNotification, QnPushActionAckMessage, QnPushActionAckNotification,
               QnPushActionCommand, QnPushActionCommandResult, QnPushActionSendFeedback, QnPushActionSendFeedbackResult,
               QnPushActionPresence, PushMessage, PushMetaInfo, Target>;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Must come before data[0] is read and size - 1 is computed, which would wrap around for an
  // empty input.
  if (size == 0) return 0;
  All::wire(data[0], data + 1, size - 1);
  // Starts at the first byte, not after it, so that byte also sets the number of top-level
  // entries: 23 picks structure 2 above and asks for 23 % 12 = 11 entries here.
  Reader in(data, size);
  All::archive(*scriptedArchive(in, 0));
  return 0;
}
