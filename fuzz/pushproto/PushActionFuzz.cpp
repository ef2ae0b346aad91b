// Feeds arbitrary bytes to the reader of received push actions. Whatever it
// accepts must write back and read again to the same bytes.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "pushproto/PushCodec.h"
#include "pushproto/ReceivedPushAction.h"

// Undefined behaviour anywhere on the reading path counts as a crash.
extern "C" const char* __ubsan_default_options() { return "halt_on_error=1:print_stacktrace=1"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto received = pushproto::readReceivedPushAction(data, size);
  if (!received.ok()) return 0;
  auto written = pushproto::serialize(*received->container);
  if (!written.ok()) std::abort();
  auto again = pushproto::deserialize<QnPushActionContainer>(*written);
  if (!again.ok()) std::abort();
  auto rewritten = pushproto::serialize(**again);
  if (!rewritten.ok() || *rewritten != *written) std::abort();
  (void)received->container->description();
  return 0;
}
