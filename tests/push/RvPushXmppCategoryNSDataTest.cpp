/*
 * Checks the digest, hex, base64, AES and RC4 transforms against known values and against a
 * separate OpenSSL pass. For AES, one side seals and the other opens, so a wrong key length,
 * vector or padding shows up even if the class agrees with itself. The fixed key and vectors are
 * static state of the class: the fixture installs them before each test and clears them
 * afterwards. Failed cipher calls are expected to return an empty optional rather than partial
 * output.
 */
#include "push/RvPushXmppCategoryNSData.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/provider.h>

#include <memory>
#include <optional>
#include <string>

namespace {

using Transforms = RvPushXmppCategoryNSData;

base::Bytes bytes(std::string_view text) { return base::bytesFromString(text); }

// Deterministic filler for keys, vectors and payloads made by the test itself.
base::Bytes pattern(size_t length, uint8_t seed) {
  base::Bytes out(length);
  // The sum wraps at 256. Since 37 is odd, 256 bytes pass before the sequence repeats, and
  // different seeds give different keys: seed 1 starts 1, 38, 75.
  for (size_t i = 0; i < length; ++i) out[i] = static_cast<uint8_t>(seed + i * 37);
  return out;
}

// An independent OpenSSL pass over the same cipher, for the cross-checks.
std::optional<base::Bytes> openssl(const EVP_CIPHER* cipher, bool encrypt, const base::Bytes& key,
                                   const base::Bytes& iv, const base::Bytes& data) {
  std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
  // The cipher is set first and the key only in the second init call, because the key length has
  // to be fixed in between. RC4 accepts varying lengths that way, while an AES cipher refuses a
  // length that is not its own.
  if (EVP_CipherInit_ex(ctx.get(), cipher, nullptr, nullptr, nullptr, encrypt) != 1) return std::nullopt;
  if (EVP_CIPHER_CTX_set_key_length(ctx.get(), static_cast<int>(key.size())) != 1) return std::nullopt;
  if (EVP_CipherInit_ex(ctx.get(), nullptr, nullptr, key.data(), iv.empty() ? nullptr : iv.data(), encrypt) != 1) {
    return std::nullopt;
  }
  // Padding adds at most one 16-byte block to the input, so 32 spare bytes are enough for both
  // calls below.
  base::Bytes out(data.size() + 32);
  int n = 0;
  int last = 0;
  if (EVP_CipherUpdate(ctx.get(), out.data(), &n, data.data(), static_cast<int>(data.size())) != 1) return std::nullopt;
  // When encrypting, this writes the padded last block. When decrypting, it checks the padding and
  // fails if that is malformed.
  if (EVP_CipherFinal_ex(ctx.get(), out.data() + n, &last) != 1) return std::nullopt;
  out.resize(static_cast<size_t>(n + last));
  return out;
}

// Gives every test the same fixed key and two distinct vectors. The vector iv belongs to the calls
// that use the fixed key, keyedIv to calls where the caller brings the key, so mixing them up
// makes a cross-check fail.
class RvPushXmppCategoryNSDataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    material.key = pattern(16, 1);
    material.iv = pattern(16, 2);
    material.keyedIv = bytes("0123456789012345");
    Transforms::setAesMaterial(material);
  }
  void TearDown() override { Transforms::setAesMaterial({}); }

  RvPushAesMaterial material;
};

TEST_F(RvPushXmppCategoryNSDataTest, DigestsAndHexMatchOpenSslAndPrintTwoLowerCaseDigitsPerByte) {
  EXPECT_EQ(Transforms::hexStringValue({0x00, 0xab, 0x7f}), "00ab7f");
  EXPECT_EQ(Transforms::hexStringValue({}), "");
  EXPECT_EQ(Transforms::hexStringValue(Transforms::md5Digest({})), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(Transforms::hexStringValue(Transforms::sha1Digest(bytes("abc"))),
            "a9993e364706816aba3e25717850c26c9cd0d89d");
  EXPECT_EQ(Transforms::sha1Digest(pattern(1000, 9)).size(), 20u);
  EXPECT_EQ(Transforms::md5Digest(pattern(1000, 9)).size(), 16u);
}

TEST_F(RvPushXmppCategoryNSDataTest, Base64EncodesWithPaddingAndDecodesLeniently) {
  struct Case {
    std::string data;
    std::string text;
  };
  const Case encodes[] = {{"abc", "YWJj"}, {"ab", "YWI="}, {"a", "YQ=="}, {"", ""}, {"\xff\xfe", "//4="}};
  for (const auto& c : encodes) {
    EXPECT_EQ(Transforms::base64Encoded(bytes(c.data)), c.text) << c.data;
    EXPECT_EQ(Transforms::base64Decoded(bytes(c.text)), bytes(c.data)) << c.text;
  }
  // This decoder differs from the one in RvPushUrlCoder: it skips foreign bytes instead of
  // refusing them, stops at the first "=", and drops an unfinished group whole, so "YWJjYQ" yields
  // "abc" without the byte that "YQ" would carry.
  const Case decodes[] = {
      {"ab", "YW\r\nI="},                     // line breaks and blanks are skipped
      {"ab", " Y W I ="}, {"a", "YQ==YWJj"},  // the first "=" ends the decoding
      {"abc", "YWJjYQ"},                      // an unfinished group at the end is dropped
      {"", "=YWJj"},                          // "=" at the start of a group adds nothing
      {"abc", "YWJjY="},                      // "=" after a single value adds nothing
      {"abc", "Y*W#J-j"},                     // bytes outside the alphabet are skipped
  };
  for (const auto& c : decodes) EXPECT_EQ(Transforms::base64Decoded(bytes(c.text)), bytes(c.data)) << c.text;

  EXPECT_EQ(Transforms::dataWithBase64EncodedString(std::string("YWI=")), bytes("ab"));
  EXPECT_TRUE(Transforms::dataWithBase64EncodedString(std::nullopt).empty());
  // Text that is not ASCII is refused as a whole here, although base64Decoded would skip the
  // foreign bytes.
  EXPECT_TRUE(Transforms::dataWithBase64EncodedString(std::string("YW\xc3\xa9I=")).empty()) << "not ASCII";
}

TEST_F(RvPushXmppCategoryNSDataTest, AesOperationsUseTheirKeyAndVectorRules) {
  const base::Bytes plain = bytes("the push payload, twenty-nine");
  const base::Bytes zeros(16, 0);
  // Resizing covers both key rules: "short" grows to 32 bytes with 27 zeros behind it, and a
  // 20-byte key cut to 16 loses its last four bytes.
  auto completed = [](base::Bytes key, size_t length) {
    key.resize(length, 0);
    return key;
  };
  struct Case {
    const char* name;
    std::optional<base::Bytes> ours;
    const EVP_CIPHER* cipher;
    base::Bytes key;
    base::Bytes iv;
  };
  const base::Bytes key24 = pattern(24, 5);
  const base::Bytes key32 = pattern(32, 6);
  const base::Bytes iv = pattern(16, 7);
  const Case encryptions[] = {
      {"fixed key", Transforms::AES128Encrypt(plain), EVP_aes_128_cbc(), material.key, material.iv},
      {"whole 24-byte key", Transforms::encryptAESWithKeySource(key24, plain), EVP_aes_192_cbc(), key24,
       material.keyedIv},
      {"whole 32-byte key", Transforms::encryptAESWithKeySource(key32, plain), EVP_aes_256_cbc(), key32,
       material.keyedIv},
      {"key text to 32 bytes", Transforms::AES256EncryptWithKeySource("short", plain), EVP_aes_256_cbc(),
       completed(bytes("short"), 32), zeros},
      {"key text cut at 32", Transforms::AES256EncryptWithKeySource(std::string(40, 'k'), plain), EVP_aes_256_cbc(),
       bytes(std::string(32, 'k')), zeros},
      {"given vector", Transforms::encryptAESWithKeyAndIVIvSource(key24, iv, plain), EVP_aes_192_cbc(), key24, iv},
  };
  for (const auto& c : encryptions) {
    ASSERT_TRUE(c.ours) << c.name;
    // The 29 bytes of plain text take three bytes of padding, which makes two blocks.
    EXPECT_EQ(c.ours->size(), 32u) << c.name;
    EXPECT_EQ(openssl(c.cipher, false, c.key, c.iv, *c.ours), plain) << c.name;
  }

  const base::Bytes key10 = pattern(10, 8);
  const base::Bytes key20 = pattern(20, 9);
  // Now OpenSSL seals and the class opens. The result is dereferenced unchecked, so the key passed
  // in must be exactly 16 bytes long, which is why the short and long keys go through completed()
  // first.
  auto sealed = [&](const base::Bytes& key, const base::Bytes& vector) {
    return *openssl(EVP_aes_128_cbc(), true, key, vector, plain);
  };
  EXPECT_EQ(Transforms::AES128Decrypt(sealed(material.key, material.iv)), plain);
  EXPECT_EQ(Transforms::AES128DecryptWithKeySource(key10, sealed(completed(key10, 16), zeros)), plain)
      << "a short key is completed with zero bytes";
  EXPECT_EQ(Transforms::AES128DecryptWithKeySource(key20, sealed(completed(key20, 16), zeros)), plain)
      << "a long key is cut at 16 bytes";
  EXPECT_EQ(Transforms::AES128DecryptWithDataKeySource(key20, sealed(completed(key20, 16), material.keyedIv)), plain);
  EXPECT_EQ(Transforms::decryptAESWithKeyAndIVIvSource(material.key, iv, sealed(material.key, iv)), plain);
  // Without a vector the call falls back to material.iv, not to keyedIv.
  EXPECT_EQ(Transforms::decryptAESWithKeyAndIVIvSource(material.key, std::nullopt, sealed(material.key, material.iv)),
            plain)
      << "no vector selects the fixed one";
}

TEST_F(RvPushXmppCategoryNSDataTest, AesPadsToTheNextBlockAndRoundTrips) {
  for (size_t length : {0u, 1u, 15u, 16u, 17u, 64u}) {
    auto sealed = Transforms::AES128Encrypt(pattern(length, 3));
    ASSERT_TRUE(sealed);
    // A length that already fills its blocks still gains a whole block of padding: 15 gives 16,
    // but 16 gives 32 and 64 gives 80. Decryption can therefore always tell padding from data.
    EXPECT_EQ(sealed->size(), (length / 16 + 1) * 16) << length;
    EXPECT_EQ(Transforms::AES128Decrypt(*sealed), pattern(length, 3)) << length;
  }
}

TEST_F(RvPushXmppCategoryNSDataTest, FailedAesCallsGiveNothing) {
  const base::Bytes plain = bytes("payload");
  auto sealed = *Transforms::AES128Encrypt(plain);
  base::Bytes wrongKey = material.key;
  // One flipped key bit scrambles the decrypted block, and the padding check then rejects it.
  // Scrambled bytes can pass that check by chance, but key, vector and text are fixed, so the
  // outcome is the same in each run.
  wrongKey[0] ^= 1;
  base::Bytes truncated(sealed.begin(), sealed.end() - 1);

  EXPECT_EQ(Transforms::encryptAESWithKeySource(pattern(20, 1), plain), std::nullopt) << "20-byte key";
  EXPECT_EQ(Transforms::encryptAESWithKeyAndIVIvSource(pattern(16, 1), pattern(8, 1), plain), std::nullopt)
      << "8-byte vector";
  EXPECT_EQ(Transforms::decryptAESWithKeyAndIVIvSource(pattern(17, 1), std::nullopt, sealed), std::nullopt);
  EXPECT_EQ(Transforms::decryptAESWithKeyAndIVIvSource(material.key, material.iv, truncated), std::nullopt);
  EXPECT_EQ(Transforms::decryptAESWithKeyAndIVIvSource(wrongKey, material.iv, sealed), std::nullopt)
      << "bad padding under the wrong key";

  // The sealed data was made before the material is cleared, so the failures below come from the
  // missing key and vectors. The last call brings a valid 16-byte key and still fails for want of
  // keyedIv.
  Transforms::setAesMaterial({});
  EXPECT_EQ(Transforms::AES128Encrypt(plain), std::nullopt) << "no fixed material configured";
  EXPECT_EQ(Transforms::AES128Decrypt(sealed), std::nullopt);
  EXPECT_EQ(Transforms::encryptAESWithKeySource(pattern(16, 1), plain), std::nullopt) << "no keyed vector";
}

TEST_F(RvPushXmppCategoryNSDataTest, Rc4MatchesOpenSslLegacyAndIsItsOwnInverse) {
  // RC4 lives in OpenSSL's legacy provider. Loading it into a separate library context keeps the
  // default context unchanged for the other tests.
  std::unique_ptr<OSSL_LIB_CTX, decltype(&OSSL_LIB_CTX_free)> libctx(OSSL_LIB_CTX_new(), OSSL_LIB_CTX_free);
  OSSL_PROVIDER* legacy = OSSL_PROVIDER_load(libctx.get(), "legacy");
  ASSERT_NE(legacy, nullptr) << "OpenSSL's legacy provider is needed for the cross-check";
  EVP_CIPHER* rc4 = EVP_CIPHER_fetch(libctx.get(), "RC4", nullptr);
  ASSERT_NE(rc4, nullptr);

  for (size_t keyLength : {1u, 5u, 16u, 256u, 512u}) {
    const base::Bytes key = pattern(keyLength, 11);
    for (size_t length : {0u, 1u, 300u}) {
      const base::Bytes data = pattern(length, 13);
      auto ours = Transforms::RC4EncryptWithDataKeySource(key, data);
      // Empty data is valid input: the result is present but has length zero, unlike the empty
      // optional of a refused call.
      ASSERT_TRUE(ours);
      EXPECT_EQ(ours->size(), length);
      EXPECT_EQ(ours, openssl(rc4, true, key, {}, data)) << keyLength << "/" << length;
      EXPECT_EQ(Transforms::RC4DecryptWithDataKeySource(key, *ours), data);
      // RC4 XORs the data with a key stream, so both directions do the same work, and "decrypting"
      // plain data must give the same bytes as encrypting it.
      EXPECT_EQ(Transforms::RC4EncryptDecryptWithDataKeyOperationSource(key, Transforms::kRC4Decrypt, data), ours);
    }
  }
  EVP_CIPHER_free(rc4);
  OSSL_PROVIDER_unload(legacy);

  EXPECT_EQ(Transforms::RC4EncryptWithDataKeySource({}, bytes("x")), std::nullopt) << "empty key";
  EXPECT_EQ(Transforms::RC4EncryptWithDataKeySource(pattern(513, 1), bytes("x")), std::nullopt) << "key too long";
  // The key is fine here; the operation code 2 is what gets refused.
  EXPECT_EQ(Transforms::RC4EncryptDecryptWithDataKeyOperationSource(pattern(4, 1), 2, bytes("x")), std::nullopt);
}

}  // namespace
