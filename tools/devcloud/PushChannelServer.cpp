/*
 * Speaks the message layer of the push channel on top of a stream server. Both directions use the
 * same wrapping: a Thrift container, RC4 under a key made from the channel secret and the stanza
 * id, then base64 inside an <s> element. handle() unwraps client messages, records them and
 * answers registrations; deliver() and renewRegistration() build messages through stanza() and
 * send them. Secrets and registrations come from the PushService, so a user needs a channel there
 * before anything can be read or sent. mutex_ guards the recorded state, and the two senders
 * release it before they send.
 */
#include "devcloud/PushChannelServer.h"

#include <openssl/evp.h>

#include <array>

#include "base/Base64.h"
#include "devcloud/detail/ThriftBinary.h"
#include "devcloud/detail/XmlScan.h"

namespace devcloud {

namespace {

using detail::ThriftStruct;
using detail::ThriftValue;

// Container fields.
constexpr int16_t kAction = 1, kEncryptAction = 2, kIsRequest = 3, kPushAction = 4, kAppid = 5, kMetaInfo = 8;

// The client's lenient reading: bytes outside the alphabet are skipped, the
// first "=" ends it, an unfinished group is dropped.
std::string lenientBase64(std::string_view text) {
  // Gives the 6-bit value of a character, or -1 for one outside the alphabet.
  auto value = [](char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
  };
  std::string out;
  uint32_t group = 0;
  int filled = 0;
  for (char c : text) {
    if (c == '=') break;
    int v = value(c);
    if (v < 0) continue;
    // Each character adds 6 bits, so four fill 24 bits, which are three bytes: "TWFu" gives 19,
    // 22, 5, 46 and comes out as "Man".
    group = group << 6 | static_cast<uint32_t>(v);
    if (++filled == 4) {
      out.push_back(static_cast<char>(group >> 16 & 0xff));
      out.push_back(static_cast<char>(group >> 8 & 0xff));
      out.push_back(static_cast<char>(group & 0xff));
      group = 0;
      filled = 0;
    }
  }
  // Two left-over characters hold 12 bits: the upper 8 make a byte and the lower 4 are cut, so
  // "QQ" gives "A". Three hold 18 bits and give two bytes, "QUI" giving "AB". A single one holds
  // only 6 bits and gives nothing.
  if (filled == 2) out.push_back(static_cast<char>(group >> 4 & 0xff));
  if (filled == 3) {
    out.push_back(static_cast<char>(group >> 10 & 0xff));
    out.push_back(static_cast<char>(group >> 2 & 0xff));
  }
  return out;
}

// RC4 is its own inverse, so stanza() seals and handle() opens with this same function. The state
// is built anew on each call, so every message starts at the beginning of its key stream. An empty
// key returns the data unchanged, which also avoids a modulo by zero below.
std::string rc4(const std::string& key, std::string data) {
  if (key.empty()) return data;
  std::array<uint8_t, 256> s{};
  for (int i = 0; i < 256; ++i) s[i] = static_cast<uint8_t>(i);
  // Key schedule: mixes the key, repeated as often as needed, into the 256-entry permutation.
  for (int i = 0, j = 0; i < 256; ++i) {
    j = (j + s[i] + static_cast<uint8_t>(key[i % key.size()])) & 0xff;
    std::swap(s[i], s[j]);
  }
  int i = 0, j = 0;
  for (char& c : data) {
    i = (i + 1) & 0xff;
    j = (j + s[i]) & 0xff;
    std::swap(s[i], s[j]);
    c = static_cast<char>(static_cast<uint8_t>(c) ^ s[(s[i] + s[j]) & 0xff]);
  }
  return data;
}

// AES in CBC mode. The key length picks the variant: 16, 24 or 32 bytes. Any other length, or an
// IV that is not 16 bytes, gives nullopt.
std::optional<std::string> aesEncrypt(const std::string& key, const std::string& iv, const std::string& data) {
  const EVP_CIPHER* cipher = key.size() == 16   ? EVP_aes_128_cbc()
                             : key.size() == 24 ? EVP_aes_192_cbc()
                             : key.size() == 32 ? EVP_aes_256_cbc()
                                                : nullptr;
  if (!cipher || iv.size() != 16) return std::nullopt;
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  // Padding adds 1 to 16 bytes, so this is always enough room: 5 bytes of input become 16, and 16
  // become 32. The resize at the end cuts the buffer to what was written.
  std::string out(data.size() + 16, '\0');
  int written = 0, tail = 0;
  bool ok =
      EVP_EncryptInit_ex(ctx, cipher, nullptr, reinterpret_cast<const unsigned char*>(key.data()),
                         reinterpret_cast<const unsigned char*>(iv.data())) == 1 &&
      EVP_EncryptUpdate(ctx, reinterpret_cast<unsigned char*>(out.data()), &written,
                        reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size())) == 1 &&
      EVP_EncryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(out.data()) + written, &tail) == 1;
  // Freed before the result is looked at, so the failure path releases it as well.
  EVP_CIPHER_CTX_free(ctx);
  if (!ok) return std::nullopt;
  out.resize(static_cast<size_t>(written + tail));
  return out;
}

// The secret goes in as decoded bytes, the stanza id as text. Since the id is part of the key, a
// message can only be opened with the id it was sent under.
std::string stanzaKey(const std::string& secret, const std::string& stanzaId) {
  return lenientBase64(secret) + "_" + stanzaId;
}

// "12@host/x" gives "12"; an address without "@" is returned whole.
std::string userOf(const std::string& address) { return address.substr(0, address.find('@')); }

}  // namespace

PushChannelServer::PushChannelServer(PushStreamServer& server, std::shared_ptr<PushService> service)
    : server_(server), service_(std::move(service)), aesIv_(kLoopbackAesIv) {
  // The handler keeps a pointer to this object, which is why the destructor takes it out again.
  server_.setMessageHandler([this](const std::string& message) { return handle(message); });
}

PushChannelServer::~PushChannelServer() { server_.setMessageHandler(nullptr); }

// Used only for enciphered actions. With an IV that is not 16 bytes, stanza() gives nothing for
// them, while plain messages still go out.
void PushChannelServer::setAesIv(std::string iv) {
  std::lock_guard lock(mutex_);
  aesIv_ = std::move(iv);
}

// When off, handle() still records registration requests, but it creates no registration and sends
// no answer.
void PushChannelServer::setAnswerRegistrations(bool answer) {
  std::lock_guard lock(mutex_);
  answerRegistrations_ = answer;
}

std::vector<PushChannelServer::Action> PushChannelServer::received() const {
  std::lock_guard lock(mutex_);
  return received_;
}

std::vector<std::string> PushChannelServer::acknowledged() const {
  std::lock_guard lock(mutex_);
  return acknowledged_;
}

// The registrations made through this channel, both those a client asked for and those from
// renewRegistration(), in the order they were made.
std::vector<PushService::Registration> PushChannelServer::registrations() const {
  std::lock_guard lock(mutex_);
  return registrations_;
}

// Counts messages on channel 5 that could not be read or matched to a user. Messages for other
// channels are ignored without counting.
int PushChannelServer::rejectedCount() const {
  std::lock_guard lock(mutex_);
  return rejected_;
}

// The error goes out before the connection is dropped, so that the client can learn the reason.
// block() does the same with another reason, and drop() closes without any message.
void PushChannelServer::kick() {
  server_.send("<stream:error><error type='cancel' reason='multi-login'>signed in elsewhere</error></stream:error>");
  server_.dropConnection();
}

void PushChannelServer::block() {
  server_.send("<stream:error><error type='cancel' reason='blocked'>device blocked</error></stream:error>");
  server_.dropConnection();
}

void PushChannelServer::drop() { server_.dropConnection(); }

// Ping answers are switched together with the rest, so a silent server leaves pings unanswered
// too.
void PushChannelServer::setSilent(bool silent) {
  server_.setSilent(silent);
  server_.setAnswerPings(!silent);
}

// Goes through the whole list, so the last active match in the service's order wins. It is nullopt
// if the user has no active registration.
std::optional<std::string> PushChannelServer::latestSecret(const std::string& userId) const {
  std::optional<std::string> secret;
  for (const auto& r : service_->registrations()) {
    if (r.userId == userId && r.active) secret = r.regsecret;
  }
  return secret;
}

// Builds the text of one message without sending it. The caller must hold mutex_, because the IV
// and the address map are read here. It gives nullopt if the user has no channel or the inner
// enciphering fails.
std::optional<std::string> PushChannelServer::stanza(const std::string& userId, int32_t action,
                                                     const std::string& inner, const std::string& stanzaId,
                                                     const std::string& metaInfo,
                                                     const std::optional<std::string>& encipherSecret) {
  auto channel = service_->channelForUser(userId);
  if (!channel) return std::nullopt;
  std::string pushAction = inner;
  // An extra layer inside the container: the action alone is sealed with AES under the
  // registration secret, and the RC4 step below then covers the whole container.
  if (encipherSecret) {
    auto sealed = aesEncrypt(lenientBase64(*encipherSecret), aesIv_, inner);
    if (!sealed) return std::nullopt;
    pushAction = *sealed;
  }
  ThriftStruct container{{kAction, ThriftValue::i32(action)},
                         {kEncryptAction, ThriftValue::boolean(encipherSecret.has_value())},
                         {kIsRequest, ThriftValue::boolean(false)},
                         {kPushAction, ThriftValue::string(pushAction)},
                         {kAppid, ThriftValue::string("loopback")}};
  if (!metaInfo.empty()) {
    auto meta = detail::readThriftStruct(metaInfo);
    // Meta data that cannot be read back is left out, and the message is still built.
    if (meta) container[kMetaInfo] = ThriftValue::structure(*meta);
  }
  // The id used for the key is also written in the id attribute below, so the receiver can rebuild
  // the key.
  std::string sealed = rc4(stanzaKey(channel->secret, stanzaId), detail::writeThriftStruct(container));
  // Uses the full address from the user's last message, or the bare user id if none has come in
  // yet. Asking count() first keeps the lookup from adding an empty entry.
  std::string to = addressOfUser_.count(userId) ? addressOfUser_[userId] : userId;
  return "<message chid='5' id='" + stanzaId + "' to='" + to + "'><s>" + base::base64Encode(sealed) + "</s></message>";
}

// The new regid and its secret travel in fields 8 and 9. Field 3 ties the answer to a request:
// handle() passes the client's id, renewRegistration() the id it has just made up.
std::string PushChannelServer::registrationResult(const std::string& requestId,
                                                  const PushService::Registration& registration) {
  return detail::writeThriftStruct(ThriftStruct{{3, ThriftValue::string(requestId)},
                                                {6, ThriftValue::i64(0)},
                                                {8, ThriftValue::string(registration.regid)},
                                                {9, ThriftValue::string(registration.regsecret)}});
}

// Gives the user a new registration without being asked. True means that the message was handed to
// the stream server, not that the client has received it.
bool PushChannelServer::renewRegistration(const std::string& userId, bool encrypt) {
  std::optional<std::string> text;
  {
    std::lock_guard lock(mutex_);
    // Read before the new registration is made, so the new secret is enciphered under an earlier
    // one and not under itself. Checking it first also means that a refused call registers
    // nothing.
    std::optional<std::string> secret = latestSecret(userId);
    if (encrypt && !secret) return false;
    auto registration = service_->registerOverChannel(userId);
    if (!registration) return false;
    registrations_.push_back(*registration);
    const std::string answerId = "srv-" + std::to_string(nextStanza_++);
    text =
        stanza(userId, 1, registrationResult(answerId, *registration), answerId, {}, encrypt ? secret : std::nullopt);
  }
  if (!text) return false;
  server_.send(*text);
  return true;
}

// The message id appears in the inner message, the action and the meta data, and it is also the
// stanza id, so it takes part in the key. Empty optional parts are left out, not sent empty.
bool PushChannelServer::deliver(const Delivery& delivery) {
  ThriftStruct message{{2, ThriftValue::string(delivery.messageId)}, {5, ThriftValue::i64(delivery.createAt)}};
  ThriftStruct sent{{3, ThriftValue::string(delivery.messageId)}, {8, ThriftValue::structure(message)}};
  if (!delivery.topic.empty()) sent[6] = ThriftValue::string(delivery.topic);
  ThriftStruct meta{{1, ThriftValue::string(delivery.messageId)}};
  if (delivery.description) meta[5] = ThriftValue::string(*delivery.description);
  if (!delivery.extra.empty()) meta[10] = ThriftValue::stringMap(delivery.extra);
  std::optional<std::string> text;
  {
    std::lock_guard lock(mutex_);
    std::optional<std::string> secret;
    // Without encryption the secret stays unset, which makes stanza() send the action in plain
    // form inside the container.
    if (delivery.encrypt) {
      secret = latestSecret(delivery.userId);
      if (!secret) return false;
    }
    text = stanza(delivery.userId, 5, detail::writeThriftStruct(sent), delivery.messageId,
                  detail::writeThriftStruct(meta), secret);
  }
  if (!text) return false;
  server_.send(*text);
  return true;
}

// Called by the stream server for each message; the returned texts are the answers. Calls into
// service_ are made while mutex_ is held, so the service must not call back into this object.
std::vector<std::string> PushChannelServer::handle(const std::string& message) {
  std::lock_guard lock(mutex_);
  auto reject = [this] {
    ++rejected_;
    return std::vector<std::string>{};
  };
  if (detail::attribute(message, "chid") != std::optional<std::string>("5")) return {};
  std::string stanzaId = detail::unescape(detail::attribute(message, "id").value_or(""));
  std::string from = detail::unescape(detail::attribute(message, "from").value_or(""));
  auto sTag = detail::childStartTag(message, "s");
  auto sText = detail::childContent(message, "s");
  if (stanzaId.empty() || !sTag || !sText) return reject();
  std::string cipher = detail::attribute(*sTag, "a").value_or("");
  // A missing "a" attribute is accepted and treated like "RC4".
  if (!cipher.empty() && cipher != "RC4") return reject();
  std::string userId = userOf(from);
  auto channel = service_->channelForUser(userId);
  if (!channel) return reject();
  // Kept for stanza(), which addresses later messages to it.
  addressOfUser_[userId] = from;

  auto sealed = base::base64Decode(*sText);
  if (!sealed) return reject();
  std::string plain = rc4(stanzaKey(channel->secret, stanzaId), std::string(sealed->begin(), sealed->end()));
  auto container = detail::readThriftStruct(plain);
  if (!container) return reject();
  auto inner = detail::thriftText(*container, kPushAction);
  auto code = detail::thriftInteger(*container, kAction);
  // Only an action in plain form is read here: a container that marks it as enciphered is refused,
  // as is one without action code or payload.
  if (!inner || !code || detail::thriftInteger(*container, kEncryptAction).value_or(0) != 0) return reject();
  auto action = detail::readThriftStruct(*inner);
  if (!action) return reject();

  Action record;
  record.stanzaId = stanzaId;
  record.userId = userId;
  record.action = static_cast<int32_t>(*code);
  record.id = detail::thriftText(*action, 3).value_or("");
  std::vector<std::string> answers;
  switch (record.action) {
    case 1: {
      record.token = detail::thriftText(*action, 7).value_or("");
      // Leaving the switch early skips only the answer; the request is still recorded below.
      if (!answerRegistrations_) break;
      auto registration = service_->registerOverChannel(userId);
      if (!registration) break;
      registrations_.push_back(*registration);
      std::string answerId = "srv-" + std::to_string(nextStanza_++);
      // The answer is a message of its own with a new stanza id, while the client's request id
      // travels inside it.
      if (auto text = stanza(userId, 1, registrationResult(record.id, *registration), answerId, {}, std::nullopt)) {
        answers.push_back(*text);
      }
      break;
    }
    case 3:
    case 4:
      record.topic = detail::thriftText(*action, 5).value_or("");
      break;
    case 6:
      record.messageTs = detail::thriftInteger(*action, 5).value_or(0);
      record.topic = detail::thriftText(*action, 6).value_or("");
      // Listed separately as well, so acknowledged() can give the ids without searching all
      // records.
      acknowledged_.push_back(record.id);
      break;
    case 9:
      record.type = detail::thriftText(*action, 5).value_or("");
      break;
    case 10:
      record.cmdName = detail::thriftText(*action, 5).value_or("");
      record.cmdArgs = detail::thriftStringList(*action, 6);
      break;
    // Unknown codes are no error: they are recorded with the common fields only.
    default:
      break;
  }
  received_.push_back(std::move(record));
  return answers;
}

}  // namespace devcloud
