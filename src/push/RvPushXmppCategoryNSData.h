#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/Bytes.h"

// The fixed AES material of the push client. Configuration handed in at
// start-up, never part of the code: with nothing set, every operation that
// needs a fixed value fails. Each value must be 16 bytes.
struct RvPushAesMaterial {
  base::Bytes key;      // the fixed AES-128 key
  base::Bytes iv;       // the fixed AES initialisation vector
  base::Bytes keyedIv;  // the fixed vector of the keyed operations (ASCII digits)
};

// Byte-string transforms of the push client: digests, hex, Base64 and the
// AES-CBC (PKCS#7) and RC4 ciphers. Ciphers and digests run through OpenSSL
// EVP; RC4 is our own few lines (OpenSSL 3 keeps it in its legacy provider).
//
// A cipher operation that fails (wrong key or vector length, bad padding, no
// fixed material) gives nothing, never a partly deciphered buffer. Digests,
// hex and Base64 never fail. Stateless apart from the material; any thread.
class RvPushXmppCategoryNSData {
 public:
  static void setAesMaterial(RvPushAesMaterial material);

  static base::Bytes md5Digest(const base::Bytes& data);
  static base::Bytes sha1Digest(const base::Bytes& data);
  // Two lower-case hex digits per byte, no separators.
  static std::string hexStringValue(const base::Bytes& data);
  // Standard alphabet, "=" padding, no line breaks.
  static std::string base64Encoded(const base::Bytes& data);
  // The lenient decoder: bytes outside the alphabet are skipped, the first
  // "=" ends the decoding, an unfinished group at the end is dropped. (The
  // request layer's strict decoder is base::base64Decode.)
  static base::Bytes base64Decoded(const base::Bytes& data);
  // The same over a text; empty for a missing text or one that is not ASCII.
  static base::Bytes dataWithBase64EncodedString(const std::optional<std::string>& text);

  // AES-128 with the fixed key and the fixed vector.
  static std::optional<base::Bytes> AES128Encrypt(const base::Bytes& data);
  static std::optional<base::Bytes> AES128Decrypt(const base::Bytes& data);
  // The whole key (16, 24 or 32 bytes) and the fixed keyed vector.
  static std::optional<base::Bytes> encryptAESWithKeySource(const base::Bytes& key, const base::Bytes& data);
  // AES-128 with the key's first 16 bytes (a shorter key completed with zero
  // bytes) and a zero vector.
  static std::optional<base::Bytes> AES128DecryptWithKeySource(const base::Bytes& key, const base::Bytes& data);
  // AES-128 with the key's first 16 bytes (completed with zero bytes as
  // above) and the fixed keyed vector.
  static std::optional<base::Bytes> AES128DecryptWithDataKeySource(const base::Bytes& key, const base::Bytes& data);
  // AES-256 with the key text's UTF-8 bytes completed with zero bytes to 32
  // (a longer text is cut at 32 bytes) and a zero vector.
  static std::optional<base::Bytes> AES256EncryptWithKeySource(const std::string& key, const base::Bytes& data);
  // The whole key and the given 16-byte vector.
  static std::optional<base::Bytes> encryptAESWithKeyAndIVIvSource(const base::Bytes& key, const base::Bytes& iv,
                                                                   const base::Bytes& data);
  // The whole key and the given vector; none selects the fixed AES vector.
  static std::optional<base::Bytes> decryptAESWithKeyAndIVIvSource(const base::Bytes& key,
                                                                   const std::optional<base::Bytes>& iv,
                                                                   const base::Bytes& data);

  static constexpr uint32_t kRC4Encrypt = 0;
  static constexpr uint32_t kRC4Decrypt = 1;
  // RC4 with the whole key (1 to 512 bytes); the result has the data's
  // length. Both operations are the same transform; any other fails.
  static std::optional<base::Bytes> RC4EncryptDecryptWithDataKeyOperationSource(const base::Bytes& key,
                                                                                uint32_t operation,
                                                                                const base::Bytes& data);
  static std::optional<base::Bytes> RC4EncryptWithDataKeySource(const base::Bytes& key, const base::Bytes& data);
  static std::optional<base::Bytes> RC4DecryptWithDataKeySource(const base::Bytes& key, const base::Bytes& data);
};
