// Feeds arbitrary bytes to the patch package reader and to the acceptance
// check under a key made once per run. Checks that nothing but a signed
// package is accepted (a fuzzer cannot forge the signature) and that every
// refusal carries a known code.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "devcloud/PatchService.h"
#include "platform/patch/ScriptPatchClient.h"

extern "C" const char* __ubsan_default_options() { return "halt_on_error=1:print_stacktrace=1"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace platform::patch;
  static const auto* signer = new devcloud::PatchSigner(2048);
  static const auto* key = new PublicKey(PublicKey::fromPem(signer->publicKeyPem()).value());
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  auto parsed = Package::parse(bytes);
  if (!parsed && parsed.error().code != kErrorMalformedPackage && parsed.error().code != kErrorTooLarge) std::abort();
  auto accepted = Package::accept(bytes, *key);
  if (accepted) std::abort();
  if (parsed && accepted.error().code != kErrorBadSignature) std::abort();
  return 0;
}
