// The push channel's receive path: the input is taken as the container bytes
// the service sends, enciphered under a fixed user secret and a stanza id,
// carried in a message stanza and handed to parseMessage, so the fuzzer reaches
// the container reader, the AES step, the stored registration result and the
// payload building. A stored registration id is never an empty text, and the
// stored user and secret are never touched.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/Console.h"
#include "platform/Dispatch.h"
#include "platform/Files.h"
#include "push/RvPushSDKPreferenceUtil.h"
#include "push/RvPushXmppCategoryNSData.h"
#include "push/RvPushXmppChannel.h"
#include "push/XMPPElement.h"
#include "support/FuzzCheck.h"

extern "C" const char* __ubsan_default_options() { return "halt_on_error=1:print_stacktrace=1"; }

namespace fs = std::filesystem;

namespace {

using Prefs = RvPushSDKPreferenceUtil;
using Crypto = RvPushXmppCategoryNSData;

constexpr const char* kUserId = "100000001";
constexpr const char* kSecret = "c2VjcmV0LWZvci1mdXp6";  // "secret-for-fuzz"
constexpr const char* kStanzaId = "Fuzz1772409600000";

RvPushXmppChannel& channel() {
  static std::shared_ptr<RvPushXmppChannel> made = [] {
    std::string pattern = (fs::temp_directory_path() / "push-channel-fuzz-XXXXXX").string();
    check(mkdtemp(pattern.data()) != nullptr);
    platform::Files::setRoot(pattern);
    Prefs::setKeyStringValue(kRvPushUserIdKey, kUserId);
    Prefs::setKeyStringValue(kRvPushUserSecurityKey, kSecret);
    // A 16-byte registration key, so enciphered actions reach the AES step.
    Prefs::setKeyStringValue(kRvPushRegSecretKey, Crypto::base64Encoded(base::Bytes(16, 0x5a)));
    Crypto::setAesMaterial({base::Bytes(16, 0x11), base::Bytes(16, 0x22), base::Bytes(16, '7')});
    return std::make_shared<RvPushXmppChannel>();
  }();
  return *made;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  RvPushXmppChannel& target = channel();
  base::Bytes container(data, data + size);
  auto sealed = Crypto::RC4EncryptWithDataKeySource(RvPushXmppChannel::getRC4KeySource(kStanzaId, kSecret), container);
  if (!sealed) return 0;  // only an empty key fails, and this one is not
  auto message = XMPPElement::elementWithName("message");
  message->addAttribute("chid", "5");
  message->addAttribute("id", kStanzaId);
  auto s = XMPPElement::elementWithName("s");
  s->setStringValue(Crypto::base64Encoded(*sealed));
  message->addChild(s);
  {
    // Dropped stanzas are logged; keep the fuzzer's output quiet.
    auto quiet = platform::Console::capture();
    target.parseMessage(message);
    // Notifications for the delegate wait on the main queue.
    platform::runUntilIdle();
  }
  if (auto regId = Prefs::getStringWithKey(kRvPushRegIdKey)) check(!regId->empty());
  check(Prefs::getStringWithKey(kRvPushUserIdKey) == std::string(kUserId));
  check(Prefs::getStringWithKey(kRvPushUserSecurityKey) == std::string(kSecret));
  return 0;
}
