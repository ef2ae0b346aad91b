/*
 * Offers patches by app version and builds the signed packages that carry them. PatchService keeps
 * two maps under one mutex: latest() turns a version into an id and a download path, and package()
 * turns the id at the end of that path into the stored bytes. PatchSigner is independent of it: it
 * makes an RSA key and signs a patch id with its scripts, and publish() stores whatever bytes it
 * is given.
 */
#include "devcloud/PatchService.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <nlohmann/json.hpp>
#include <stdexcept>

#include "devcloud/DevCloud.h"

namespace devcloud {

std::shared_ptr<PatchService> PatchService::install(DevCloud& cloud) {
  auto service = std::make_shared<PatchService>();
  cloud.addRoute("GET", kLatestPath, [service](const Request& request) { return service->latest(request); });
  cloud.addPrefixRoute("GET", kPackagePrefix, [service](const Request& request) { return service->package(request); });
  return service;
}

void PatchService::setAppKey(std::string appKey) {
  std::lock_guard lock(mutex_);
  appKey_ = std::move(appKey);
}

void PatchService::publish(const std::string& version, const std::string& id, std::string packageBytes) {
  std::lock_guard lock(mutex_);
  // Several versions may point to one id, and publishing a version again moves it to the new id.
  latestByVersion_[version] = id;
  packages_[id] = std::move(packageBytes);
}

void PatchService::withdraw(const std::string& version) {
  std::lock_guard lock(mutex_);
  // Only the version's entry goes; the package can still be fetched by its id.
  latestByVersion_.erase(version);
}

Reply PatchService::latest(const Request& request) const {
  const auto version = request.param("version");
  if (!version || version->empty()) return Reply::json(400, {{"error", "no version"}});
  std::lock_guard lock(mutex_);
  // An empty appKey_ turns this check off.
  if (!appKey_.empty() && request.paramOr("appkey") != appKey_) return Reply::json(403, {{"error", "unknown appkey"}});
  auto found = latestByVersion_.find(*version);
  // Having no patch is a normal answer, with status 200 and a null "patch".
  if (found == latestByVersion_.end()) return Reply::json(200, {{"patch", nullptr}});
  return Reply::json(200, {{"patch", {{"id", found->second}, {"url", std::string(kPackagePrefix) + found->second}}}});
}

Reply PatchService::package(const Request& request) const {
  std::lock_guard lock(mutex_);
  // Relies on the path starting with kPackagePrefix; what follows is the id, as in the url from
  // latest().
  auto found = packages_.find(request.path.substr(std::string(kPackagePrefix).size()));
  if (found == packages_.end()) return Reply::json(404, {{"error", "no such package"}});
  Reply reply;
  reply.body = found->second;
  reply.contentType = "application/octet-stream";
  return reply;
}

struct PatchSigner::Key {
  EVP_PKEY* pkey = nullptr;
  // EVP_PKEY_free accepts null, so this also works when key generation failed.
  ~Key() { EVP_PKEY_free(pkey); }
};

PatchSigner::PatchSigner(int bits) : key_(std::make_unique<Key>()) {
  std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(EVP_PKEY_CTX_new_id(EVP_PKEY_RSA, nullptr),
                                                                  EVP_PKEY_CTX_free);
  if (!ctx || EVP_PKEY_keygen_init(ctx.get()) != 1 || EVP_PKEY_CTX_set_rsa_keygen_bits(ctx.get(), bits) != 1 ||
      EVP_PKEY_keygen(ctx.get(), &key_->pkey) != 1) {
    throw std::runtime_error("PatchSigner: cannot make an RSA key of " + std::to_string(bits) + " bits");
  }
}

// Defined here because destroying the unique_ptr needs the complete Key type.
PatchSigner::~PatchSigner() = default;

std::string PatchSigner::publicKeyPem() const {
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), BIO_free);
  PEM_write_bio_PUBKEY(bio.get(), key_->pkey);
  char* data = nullptr;
  long size = BIO_get_mem_data(bio.get(), &data);
  // Copies the text, because the data still belongs to the BIO, which is freed on return.
  return std::string(data, static_cast<size_t>(size));
}

std::string PatchSigner::package(const std::string& id, const Scripts& scripts) const {
  // The length prefix keeps the parts apart in the signed message: "ab", "c" gives "2:ab1:c",
  // while "a", "bc" gives "1:a2:bc". A verifier must rebuild the same bytes, with the id first and
  // then each script's name and content in order.
  auto netstring = [](std::string& out, const std::string& bytes) {
    out += std::to_string(bytes.size()) + ":" + bytes;
  };
  std::string message;
  netstring(message, id);
  nlohmann::json list = nlohmann::json::array();
  for (const auto& [name, content] : scripts) {
    netstring(message, name);
    netstring(message, content);
    list.push_back({{"name", name}, {"content", content}});
  }
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  size_t length = 0;
  EVP_DigestSignInit(ctx.get(), nullptr, EVP_sha256(), nullptr, key_->pkey);
  // With no output buffer this only reports the largest possible size; the second call signs and
  // sets the real length, hence the resize.
  EVP_DigestSign(ctx.get(), nullptr, &length, reinterpret_cast<const unsigned char*>(message.data()), message.size());
  std::string signature(length, '\0');
  EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(signature.data()), &length,
                 reinterpret_cast<const unsigned char*>(message.data()), message.size());
  signature.resize(length);
  // base64 without line breaks
  std::string encoded(4 * ((signature.size() + 2) / 3), '\0');
  // A 256-byte signature takes 4 * 86 = 344 characters. The closing zero that EVP_EncodeBlock adds
  // lands on the string's own terminator.
  EVP_EncodeBlock(reinterpret_cast<unsigned char*>(encoded.data()),
                  reinterpret_cast<const unsigned char*>(signature.data()), static_cast<int>(signature.size()));
  return nlohmann::json{{"id", id}, {"scripts", list}, {"signature", encoded}}.dump();
}

}  // namespace devcloud
