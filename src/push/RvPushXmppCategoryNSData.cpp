/*
 * Digests, hex and Base64 text, AES-CBC and RC4 over byte buffers. The AES operations differ only
 * in where the key and vector come from, and all end in the same cipher routine. Some draw on
 * process-wide material, which must be set before they are used and is copied under a lock for
 * each call. Cipher operations give nothing on failure, while Base64 decoding returns whatever it
 * could read.
 */
#include "push/RvPushXmppCategoryNSData.h"

#include <openssl/evp.h>

#include <array>
#include <memory>
#include <mutex>
#include <utility>

#include "base/Base64.h"

namespace {

// The AES block size in bytes, which is also the length of a CBC vector and of an AES-128 key.
constexpr size_t kBlock = 16;
constexpr size_t kMaxRC4Key = 512;

std::mutex materialMutex;  // guards material()
// Hands out a reference to the shared value, so the caller must hold materialMutex for as long as
// it uses it.
RvPushAesMaterial& material() {
  static RvPushAesMaterial value;
  return value;
}

// Returns a copy, so the cipher runs without the lock and a concurrent setAesMaterial cannot pair
// an old key with a new vector.
RvPushAesMaterial currentMaterial() {
  std::lock_guard lock(materialMutex);
  return material();
}

const EVP_CIPHER* cbcCipherForKeyLength(size_t length) {
  switch (length) {
    case 16:
      return EVP_aes_128_cbc();
    case 24:
      return EVP_aes_192_cbc();
    case 32:
      return EVP_aes_256_cbc();
    default:
      return nullptr;
  }
}

// AES-CBC with PKCS#7 padding. Nothing on a wrong key or vector length, a
// cipher failure or bad padding; the output is built apart and handed out
// only whole.
std::optional<base::Bytes> aesCbc(bool encrypt, const base::Bytes& key, const base::Bytes& iv,
                                  const base::Bytes& data) {
  const EVP_CIPHER* cipher = cbcCipherForKeyLength(key.size());
  // OpenSSL takes the key and vector as bare pointers and reads as many bytes as the cipher needs,
  // so both lengths must be right before the call.
  if (!cipher || iv.size() != kBlock) return std::nullopt;
  // CBC output is made of whole blocks. Empty input passes this test but fails in the final step,
  // which finds no padding block.
  if (!encrypt && data.size() % kBlock != 0) return std::nullopt;
  std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
  if (!ctx || EVP_CipherInit_ex(ctx.get(), cipher, nullptr, key.data(), iv.data(), encrypt ? 1 : 0) != 1) {
    return std::nullopt;
  }
  // Padding adds 1 to 16 bytes, so one spare block is enough: 5 bytes encrypt to 16, and 16 bytes
  // to 32. The buffer is cut to the real length at the end.
  base::Bytes out(data.size() + kBlock);
  int written = 0;
  int last = 0;
  if (EVP_CipherUpdate(ctx.get(), out.data(), &written, data.data(), static_cast<int>(data.size())) != 1 ||
      EVP_CipherFinal_ex(ctx.get(), out.data() + written, &last) != 1) {
    return std::nullopt;
  }
  out.resize(static_cast<size_t>(written + last));
  return out;
}

// The key is cut as well as filled: for a length of 16, a 5-byte key gains 11 zero bytes and a
// 20-byte key loses its last 4.
base::Bytes zeroCompleted(base::Bytes key, size_t length) {
  key.resize(length, 0);
  return key;
}

const base::Bytes& zeroVector() {
  static const base::Bytes zeros(kBlock, 0);
  return zeros;
}

base::Bytes digest(const EVP_MD* md, const base::Bytes& data) {
  base::Bytes out(EVP_MAX_MD_SIZE);
  unsigned int length = 0;
  // Digests of memory cannot fail short of an allocation failure.
  EVP_Digest(data.data(), data.size(), out.data(), &length, md, nullptr);
  // The buffer starts at the largest digest size and is cut to the real one, 16 bytes for MD5 and
  // 20 for SHA-1.
  out.resize(length);
  return out;
}

int base64Value(uint8_t c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

}  // namespace

void RvPushXmppCategoryNSData::setAesMaterial(RvPushAesMaterial value) {
  std::lock_guard lock(materialMutex);
  material() = std::move(value);
}

base::Bytes RvPushXmppCategoryNSData::md5Digest(const base::Bytes& data) { return digest(EVP_md5(), data); }

base::Bytes RvPushXmppCategoryNSData::sha1Digest(const base::Bytes& data) { return digest(EVP_sha1(), data); }

std::string RvPushXmppCategoryNSData::hexStringValue(const base::Bytes& data) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(data.size() * 2);
  for (uint8_t byte : data) {
    text.push_back(kDigits[byte >> 4]);
    text.push_back(kDigits[byte & 0x0f]);
  }
  return text;
}

std::string RvPushXmppCategoryNSData::base64Encoded(const base::Bytes& data) { return base::base64Encode(data); }

// Decoding ends at the first "=". Without one, the values of an unfinished last group are dropped,
// so "TWE=" gives "Ma" but "TWE" gives nothing.
base::Bytes RvPushXmppCategoryNSData::base64Decoded(const base::Bytes& data) {
  base::Bytes out;
  out.reserve(data.size() / 4 * 3);
  std::array<int, 4> group{};
  size_t filled = 0;
  for (uint8_t c : data) {
    if (c == '=') {
      // A "=" after a single value of a group is malformed: it adds nothing.
      if (filled == 2) {
        out.push_back(static_cast<uint8_t>(group[0] << 2 | group[1] >> 4));
      } else if (filled == 3) {
        out.push_back(static_cast<uint8_t>(group[0] << 2 | group[1] >> 4));
        out.push_back(static_cast<uint8_t>((group[1] & 0x0f) << 4 | group[2] >> 2));
      }
      return out;
    }
    int value = base64Value(c);
    // Line breaks and other characters outside the alphabet are skipped without disturbing the
    // group being filled.
    if (value < 0) continue;
    group[filled++] = value;
    if (filled == 4) {
      // Four 6-bit values become three bytes: "TWFu" is 19, 22, 5, 46, which gives 77, 97, 110, or
      // "Man".
      out.push_back(static_cast<uint8_t>(group[0] << 2 | group[1] >> 4));
      out.push_back(static_cast<uint8_t>((group[1] & 0x0f) << 4 | group[2] >> 2));
      out.push_back(static_cast<uint8_t>((group[2] & 0x03) << 6 | group[3]));
      filled = 0;
    }
  }
  return out;
}

base::Bytes RvPushXmppCategoryNSData::dataWithBase64EncodedString(const std::optional<std::string>& text) {
  if (!text) return {};
  // Non-ASCII text is turned away here because the decoder would merely skip those bytes. The
  // result is empty, just as for no text or empty text.
  for (unsigned char c : *text) {
    if (c > 0x7f) return {};
  }
  return base64Decoded(base::bytesFromString(*text));
}

std::optional<base::Bytes> RvPushXmppCategoryNSData::AES128Encrypt(const base::Bytes& data) {
  auto fixed = currentMaterial();
  // The shared routine would also accept 24 or 32 bytes; this check holds the operation to
  // AES-128.
  if (fixed.key.size() != kBlock) return std::nullopt;
  return aesCbc(true, fixed.key, fixed.iv, data);
}

std::optional<base::Bytes> RvPushXmppCategoryNSData::AES128Decrypt(const base::Bytes& data) {
  auto fixed = currentMaterial();
  if (fixed.key.size() != kBlock) return std::nullopt;
  return aesCbc(false, fixed.key, fixed.iv, data);
}

std::optional<base::Bytes> RvPushXmppCategoryNSData::encryptAESWithKeySource(const base::Bytes& key,
                                                                             const base::Bytes& data) {
  // The key is used as given, so it must be 16, 24 or 32 bytes long. With a 16-byte key and the
  // same material, AES128DecryptWithDataKeySource reads the result back.
  return aesCbc(true, key, currentMaterial().keyedIv, data);
}

std::optional<base::Bytes> RvPushXmppCategoryNSData::AES128DecryptWithKeySource(const base::Bytes& key,
                                                                                const base::Bytes& data) {
  // The vector here is all zeros, not the shared one, so this does not reverse
  // encryptAESWithKeySource unless that used a zero vector too.
  return aesCbc(false, zeroCompleted(key, kBlock), zeroVector(), data);
}

std::optional<base::Bytes> RvPushXmppCategoryNSData::AES128DecryptWithDataKeySource(const base::Bytes& key,
                                                                                    const base::Bytes& data) {
  return aesCbc(false, zeroCompleted(key, kBlock), currentMaterial().keyedIv, data);
}

std::optional<base::Bytes> RvPushXmppCategoryNSData::AES256EncryptWithKeySource(const std::string& key,
                                                                                const base::Bytes& data) {
  // Bringing the key to 32 bytes selects AES-256 whatever the text's length.
  return aesCbc(true, zeroCompleted(base::bytesFromString(key), 32), zeroVector(), data);
}

std::optional<base::Bytes> RvPushXmppCategoryNSData::encryptAESWithKeyAndIVIvSource(const base::Bytes& key,
                                                                                    const base::Bytes& iv,
                                                                                    const base::Bytes& data) {
  return aesCbc(true, key, iv, data);
}

std::optional<base::Bytes> RvPushXmppCategoryNSData::decryptAESWithKeyAndIVIvSource(
    const base::Bytes& key, const std::optional<base::Bytes>& iv, const base::Bytes& data) {
  // Only an absent vector falls back to the shared one; a given vector of the wrong length fails.
  return aesCbc(false, key, iv ? *iv : currentMaterial().iv, data);
}

// RC4 combines the data with a key stream by XOR, so both operations do the same work and the
// value is only checked for being one of the two. The state is rebuilt on each call, so data split
// over two calls does not give the same bytes as one call.
std::optional<base::Bytes> RvPushXmppCategoryNSData::RC4EncryptDecryptWithDataKeyOperationSource(
    const base::Bytes& key, uint32_t operation, const base::Bytes& data) {
  if (operation != kRC4Encrypt && operation != kRC4Decrypt) return std::nullopt;
  // An empty key would make the remainder below divide by zero.
  if (key.empty() || key.size() > kMaxRC4Key) return std::nullopt;
  std::array<uint8_t, 256> state{};
  for (size_t i = 0; i < state.size(); ++i) state[i] = static_cast<uint8_t>(i);
  uint8_t j = 0;
  for (size_t i = 0; i < state.size(); ++i) {
    // The narrowing casts supply RC4's arithmetic modulo 256: a sum of 260 becomes 4, so the
    // indexes stay inside the state.
    j = static_cast<uint8_t>(j + state[i] + key[i % key.size()]);
    std::swap(state[i], state[j]);
  }
  base::Bytes out(data.size());
  uint8_t i = 0;
  j = 0;
  for (size_t n = 0; n < data.size(); ++n) {
    i = static_cast<uint8_t>(i + 1);
    j = static_cast<uint8_t>(j + state[i]);
    std::swap(state[i], state[j]);
    // The lookup must follow the swap, and the decrypting side must step through the same order to
    // get the same stream.
    out[n] = data[n] ^ state[static_cast<uint8_t>(state[i] + state[j])];
  }
  return out;
}

std::optional<base::Bytes> RvPushXmppCategoryNSData::RC4EncryptWithDataKeySource(const base::Bytes& key,
                                                                                 const base::Bytes& data) {
  return RC4EncryptDecryptWithDataKeyOperationSource(key, kRC4Encrypt, data);
}

std::optional<base::Bytes> RvPushXmppCategoryNSData::RC4DecryptWithDataKeySource(const base::Bytes& key,
                                                                                 const base::Bytes& data) {
  return RC4EncryptDecryptWithDataKeyOperationSource(key, kRC4Decrypt, data);
}
