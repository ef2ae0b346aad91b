/*
 * Asks a service for the latest script package, downloads it and keeps it only when its RSA
 * signature verifies. startWithAppKey comes first: it sets the key that every later check uses and
 * reloads the stored package through the same Package::accept that downloads pass. A sync then
 * runs in two requests, the service's answer and the package itself, both sent by get, which
 * brings the replies back to the main queue. Every outcome of these steps ends in finish, where an
 * empty error means success. A newly accepted package changes accepted_ but not started_, so the
 * package of the current run stays the same until the next start.
 */
#include "platform/patch/ScriptPatchClient.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <nlohmann/json.hpp>
#include <utility>

#include "base/Base64.h"
#include "platform/Console.h"
#include "platform/Dispatch.h"
#include "platform/Files.h"
#include "platform/net/HttpTransport.h"

namespace platform::patch {

namespace {

base::Error error(long code, std::string message) { return {kErrorDomain, code, std::move(message)}; }

// The length in front fixes where each field ends. Without it "ab" + "c" and "a" + "bc" would give
// the same bytes; here they are "2:ab1:c" and "1:a2:bc".
void netstring(std::string& out, std::string_view bytes) {
  out += std::to_string(bytes.size());
  out += ':';
  out += bytes;
}

std::string queryEscaped(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  // The bytes are taken as unsigned: isalnum needs that, and c >> 4 then stays within 0 to 15 for
  // bytes above 127. A space (0x20) becomes "%20".
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

// rfind with position 0 tests only the start of the text. The match is case sensitive, so a scheme
// in capitals is refused.
bool isHttpAddress(const std::string& url) { return url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0; }

}  // namespace

// Owns the OpenSSL key; copies of a PublicKey share one Key. EVP_PKEY_free accepts null, so a Key
// whose reading failed can be destroyed as well.
struct PublicKey::Key {
  EVP_PKEY* pkey = nullptr;
  ~Key() { EVP_PKEY_free(pkey); }
};

base::Result<PublicKey> PublicKey::fromPem(std::string_view pem) {
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())), BIO_free);
  auto key = std::make_shared<Key>();
  if (bio) key->pkey = PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr);
  // PEM_read_bio_PUBKEY reads other key types too, such as elliptic curve keys, hence the check of
  // the type.
  if (!key->pkey || EVP_PKEY_base_id(key->pkey) != EVP_PKEY_RSA) {
    return error(kErrorUnreadableKey, "the patch key is no RSA public key in PEM form");
  }
  const int bits = EVP_PKEY_bits(key->pkey);
  if (bits < kMinKeyBits) {
    return error(kErrorWeakKey,
                 "the patch key has " + std::to_string(bits) + " bits, fewer than " + std::to_string(kMinKeyBits));
  }
  PublicKey out;
  out.key_ = std::move(key);
  return out;
}

int PublicKey::bits() const { return EVP_PKEY_bits(key_->pkey); }

// Needs a key obtained from fromPem; a default-constructed PublicKey has none.
bool PublicKey::verifies(std::string_view message, std::string_view signature) const {
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, EVP_sha256(), nullptr, key_->pkey) != 1) return false;
  // The call returns 1 for a match, 0 for a mismatch and may be negative on an error, so the
  // result is compared with 1 and not used as a truth value.
  return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.data()), signature.size(),
                          reinterpret_cast<const unsigned char*>(message.data()), message.size()) == 1;
}

base::Result<Package> Package::parse(std::string_view bytes) {
  // Tested before parsing, so an oversized text costs no JSON work. Exactly kMaxPackageBytes
  // (1,048,576) still passes.
  if (bytes.size() > kMaxPackageBytes) {
    return error(kErrorTooLarge, "a patch package of " + std::to_string(bytes.size()) + " bytes, above " +
                                     std::to_string(kMaxPackageBytes));
  }
  // With exceptions switched off, a syntax error gives a discarded value. The type checks below
  // matter for the same reason: get<std::string> on another type would throw.
  const auto doc = nlohmann::json::parse(bytes, nullptr, false);
  if (doc.is_discarded() || !doc.is_object())
    return error(kErrorMalformedPackage, "the patch package is no JSON object");
  const auto id = doc.find("id");
  const auto scripts = doc.find("scripts");
  const auto signature = doc.find("signature");
  if (id == doc.end() || !id->is_string() || id->get<std::string>().empty()) {
    return error(kErrorMalformedPackage, "the patch package has no \"id\"");
  }
  if (scripts == doc.end() || !scripts->is_array() || scripts->empty()) {
    return error(kErrorMalformedPackage, "the patch package has no \"scripts\"");
  }
  if (signature == doc.end() || !signature->is_string()) {
    return error(kErrorMalformedPackage, "the patch package has no \"signature\"");
  }
  Package package;
  package.id = id->get<std::string>();
  for (const auto& s : *scripts) {
    if (!s.is_object() || !s.contains("name") || !s["name"].is_string() || !s.contains("content") ||
        !s["content"].is_string()) {
      return error(kErrorMalformedPackage, "a script of patch " + package.id + " lacks its name or content");
    }
    package.scripts.push_back({s["name"].get<std::string>(), s["content"].get<std::string>()});
  }
  auto raw = base::base64Decode(signature->get<std::string>());
  if (!raw || raw->empty())
    return error(kErrorMalformedPackage, "the signature of patch " + package.id + " is no base64");
  package.signature.assign(raw->begin(), raw->end());
  return package;
}

// The signing side must build exactly these bytes. Scripts count in array order, so swapping two
// of them breaks the signature, while spacing in the JSON does not matter.
std::string Package::signedMessage() const {
  std::string message;
  netstring(message, id);
  for (const auto& s : scripts) {
    netstring(message, s.name);
    netstring(message, s.content);
  }
  return message;
}

base::Result<Package> Package::accept(std::string_view bytes, const PublicKey& key) {
  auto package = parse(bytes);
  if (!package) return package;
  if (!key.verifies(package->signedMessage(), package->signature)) {
    return error(kErrorBadSignature, "the signature of patch " + package->id + " does not verify");
  }
  return package;
}

// Trailing slashes go because kLatestPath and the service's own paths begin with one.
ScriptPatchClient::ScriptPatchClient(std::shared_ptr<net::HttpTransport> transport, std::string serviceBaseURL)
    : transport_(std::move(transport)), base_(std::move(serviceBaseURL)) {
  while (!base_.empty() && base_.back() == '/') base_.pop_back();
}

std::shared_ptr<ScriptPatchClient> ScriptPatchClient::create(std::shared_ptr<net::HttpTransport> transport,
                                                             std::string serviceBaseURL) {
  // The constructor is private, which rules out make_shared. The client must be owned by a
  // shared_ptr, as get relies on weak_from_this.
  return std::shared_ptr<ScriptPatchClient>(new ScriptPatchClient(std::move(transport), std::move(serviceBaseURL)));
}

std::string ScriptPatchClient::storePath() { return Files::libraryDirectory() + "/" + kStoreFolder + "/" + kStoreFile; }

base::Status ScriptPatchClient::startWithAppKey(const std::string& appKey, std::string_view publicKeyPem) {
  auto key = PublicKey::fromPem(publicKeyPem);
  // Returns before any member changes, so a refused key on a second start leaves the earlier key
  // and packages in place.
  if (!key) return key.error();
  key_ = std::move(key).value();
  appKey_ = appKey;
  // A restart must not carry over a package that was accepted under the previous key.
  started_.reset();
  accepted_.reset();
  // A file that cannot be read, as before the first accepted package, is no error: the client
  // starts without a package.
  if (auto stored = Files::readFile(storePath()); stored.ok()) {
    auto package = Package::accept(*stored, *key_);
    if (package) {
      started_ = accepted_ = std::move(package).value();
    } else {
      // A file that no longer verifies (changed on disk, or signed with an
      // earlier key) is never run; the next sync replaces it.
      Console::write("ScriptPatchClient: ignoring the stored patch: " + package.error().message);
    }
  }
  return {};
}

// Callers pass callbacks that hold a bare this. The weak pointer guards them: once the client is
// gone, done is not called, and so neither is the completion given to sync.
void ScriptPatchClient::get(const std::string& url, std::function<void(base::Result<std::string>)> done) {
  net::HttpRequest request;
  request.url = url;
  request.maxBodyBytes = kMaxPackageBytes;
  std::weak_ptr<ScriptPatchClient> weak = weak_from_this();
  auto task = transport_->dataTask(
      std::move(request), [weak, url, done = std::move(done)](const net::HttpResponse& response,
                                                              const std::optional<base::Error>& failure) {
        base::Result<std::string> result =
            failure ? base::Result<std::string>(error(kErrorDownload, "GET " + url + ": " + failure->message))
            : response.status != 200
                ? base::Result<std::string>(
                      error(kErrorDownload, "GET " + url + ": HTTP status " + std::to_string(response.status)))
                : base::Result<std::string>(response.body);
        mainQueue().async([weak, done, result = std::move(result)] {
          if (weak.lock()) done(result);
        });
      });
  task->resume();
}

void ScriptPatchClient::sync(const std::string& version, Completion completion) {
  if (!key_) {
    // Here the completion runs before sync returns; after a request it runs later, from the main
    // queue.
    finish(completion, error(kErrorNotStarted, "the patch client was not started"));
    return;
  }
  const std::string url =
      base_ + kLatestPath + "?appkey=" + queryEscaped(appKey_) + "&version=" + queryEscaped(version);
  get(url, [this, completion](base::Result<std::string> reply) {
    if (!reply) return finish(completion, reply.error());
    const auto doc = nlohmann::json::parse(*reply, nullptr, false);
    if (doc.is_discarded() || !doc.is_object() || !doc.contains("patch")) {
      return finish(completion, error(kErrorMalformedPackage, "the patch service's answer is unreadable"));
    }
    const auto& patch = doc["patch"];
    if (patch.is_null()) return finish(completion, std::nullopt);
    if (!patch.is_object() || !patch.contains("id") || !patch["id"].is_string() || !patch.contains("url") ||
        !patch["url"].is_string()) {
      return finish(completion, error(kErrorMalformedPackage, "the patch service named no package"));
    }
    // Only the identifier is compared, so changed scripts need a new one to be fetched. The
    // comparison is with accepted_ and not started_, so a package accepted earlier in this run is
    // not downloaded again.
    if (accepted_ && accepted_->id == patch["id"].get<std::string>()) return finish(completion, std::nullopt);
    std::string address = patch["url"].get<std::string>();
    // A path such as "/p/7" is put behind the base before the scheme is checked, so both forms of
    // address pass the same test.
    if (!address.empty() && address.front() == '/') address = base_ + address;
    if (!isHttpAddress(address)) {
      return finish(completion, error(kErrorMalformedPackage, "the package address is no http(s) address"));
    }
    download(address, completion);
  });
}

void ScriptPatchClient::download(const std::string& url, Completion completion) {
  get(url, [this, completion](base::Result<std::string> bytes) {
    if (!bytes) return finish(completion, bytes.error());
    // key_ is set here: sync checked it and nothing clears it afterwards.
    auto package = Package::accept(*bytes, *key_);
    if (!package) return finish(completion, package.error());
    // Kept only once verified; owner-only, as the file decides what runs.
    if (auto kept = Files::writeFileAtomically(storePath(), *bytes, 0600); !kept) {
      return finish(completion, error(kErrorStore, "cannot keep patch " + package->id + ": " + kept.error().message));
    }
    // Follows the write, so when storing fails acceptedPackage() still gives the earlier package.
    accepted_ = std::move(package).value();
    finish(completion, std::nullopt);
  });
}

void ScriptPatchClient::finish(const Completion& completion, const std::optional<base::Error>& failure) {
  if (failure) Console::write("ScriptPatchClient: discarded: " + failure->message);
  if (completion) completion(failure);
}

}  // namespace platform::patch
