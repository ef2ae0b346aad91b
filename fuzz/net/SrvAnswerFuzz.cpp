// Reads arbitrary bytes as the DNS answer to the push stream's SRV query and
// checks the records the resolver makes of it: never more than the answer
// holds, each with a readable target other than "." that the connection can
// use as a host name, in the order to try them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "platform/net/SrvResolver.h"
#include "support/FuzzCheck.h"

extern "C" const char* __ubsan_default_options() { return "halt_on_error=1:print_stacktrace=1"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> message(data, size);
  const std::vector<platform::SrvRecord> records = platform::SystemSrvResolver::recordsFromAnswer(message);
  // The answer count is the header's seventh and eighth bytes.
  const size_t answers = size >= 8 ? (size_t{data[6]} << 8 | data[7]) : 0;
  check(records.size() <= answers);
  for (size_t i = 0; i < records.size(); ++i) {
    const platform::SrvRecord& record = records[i];
    check(!record.target.empty() && record.target != ".");
    // Anything but a plain character is written as an escape.
    for (char c : record.target) check(c > 0x20 && c < 0x7f);
    if (i == 0) continue;
    const platform::SrvRecord& before = records[i - 1];
    check(before.priority < record.priority || (before.priority == record.priority && before.weight >= record.weight));
  }
  check(platform::SystemSrvResolver::recordsFromAnswer(message) == records);
  return 0;
}
