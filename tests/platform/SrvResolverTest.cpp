/*
 * Builds DNS answers byte by byte and checks which SRV records the parser takes from them, without
 * sending a query. answer() writes the header, the question and the records through put16 and
 * putName, which append to a buffer, so the order of the calls is the order on the wire. The test
 * cuts or hand-writes some of these messages and compares the whole list, order included.
 */
#include "platform/net/SrvResolver.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using platform::SrvRecord;
using platform::SystemSrvResolver;

// One resource record of an answer; the target's labels are written out
// unless `rdata` is given.
struct Rr {
  uint16_t type = 33;  // SRV
  uint16_t dnsClass = 1;
  uint16_t priority = 0, weight = 0, port = 0;
  std::string target;
  // Empty means that the data is written from the fields above, so a record with no data at all
  // cannot be made this way.
  std::vector<uint8_t> rdata;
};

// Writes the high byte first, as DNS does: 5222 becomes 0x14, 0x66.
void put16(std::vector<uint8_t>& out, uint16_t value) {
  out.push_back(static_cast<uint8_t>(value >> 8));
  out.push_back(static_cast<uint8_t>(value));
}

// Writes each label after its length and ends with a zero: "a.push.test" gives 1 a 4 push 4 test
// 0. An empty name gives the zero alone, which is the root ".". Labels must stay under 64 bytes,
// because the top two bits of a length byte mark a pointer.
void putName(std::vector<uint8_t>& out, const std::string& name) {
  size_t at = 0;
  while (at < name.size()) {
    size_t dot = name.find('.', at);
    if (dot == std::string::npos) dot = name.size();
    out.push_back(static_cast<uint8_t>(dot - at));
    out.insert(out.end(), name.begin() + static_cast<std::ptrdiff_t>(at),
               name.begin() + static_cast<std::ptrdiff_t>(dot));
    at = dot + 1;
  }
  out.push_back(0);
}

// The answer to the SRV query of "_xmpp-client._tcp.push.test", as a name
// server sends it: the question, then each record named by a pointer to it.
std::vector<uint8_t> answer(const std::vector<Rr>& records) {
  std::vector<uint8_t> out;
  for (uint16_t field : {uint16_t{0x1234}, uint16_t{0x8180}, uint16_t{1}, static_cast<uint16_t>(records.size()),
                         uint16_t{0}, uint16_t{0}}) {
    put16(out, field);
  }
  putName(out, "_xmpp-client._tcp.push.test");
  put16(out, 33);
  put16(out, 1);
  for (const Rr& rr : records) {
    // A pointer to offset 12, where the question's name starts right after the six 16-bit header
    // fields.
    put16(out, 0xC00C);
    put16(out, rr.type);
    put16(out, rr.dnsClass);
    // This and the next field are the two halves of the 32-bit time to live, 300 seconds.
    put16(out, 0);
    put16(out, 300);
    std::vector<uint8_t> data = rr.rdata;
    if (data.empty()) {
      put16(data, rr.priority);
      put16(data, rr.weight);
      put16(data, rr.port);
      putName(data, rr.target);
    }
    put16(out, static_cast<uint16_t>(data.size()));
    out.insert(out.end(), data.begin(), data.end());
  }
  return out;
}

TEST(SystemSrvResolverTest, AnswersGiveTheUsableRecordsByPriorityThenHeaviestWeight) {
  struct Case {
    const char* name;
    std::vector<uint8_t> message;
    std::vector<SrvRecord> records;
  };
  std::vector<uint8_t> truncated = answer({{33, 1, 10, 5, 5222, "a.push.test"}});
  // Removes "est" and the closing zero, so the record's stated length runs past the end of the
  // message.
  truncated.resize(truncated.size() - 4);
  // Priority, weight and port, then a pointer to "push.test" in the question.
  const std::vector<uint8_t> compressed = {0, 1, 0, 0, 0x14, 0x66, 0xC0, 0x1E};
  // In `compressed`, 0xC01E points to offset 30: the header's 12 bytes, 13 for "_xmpp-client" and
  // 5 for "_tcp" come before "push". In the overrun case a label claims 9 bytes where one is left;
  // only that record is dropped, and the next is still found by the record length.
  const Case cases[] = {
      {"sorted",
       answer({{33, 1, 20, 0, 5222, "c.push.test"},
               {33, 1, 10, 5, 5223, "a.push.test"},
               {33, 1, 10, 60, 5224, "b.push.test"}}),
       {{"b.push.test", 5224, 10, 60}, {"a.push.test", 5223, 10, 5}, {"c.push.test", 5222, 20, 0}}},
      {"the target \".\": not offered there",
       answer({{33, 1, 0, 0, 0, ""}, {33, 1, 5, 0, 5222, "a.push.test"}}),
       {{"a.push.test", 5222, 5, 0}}},
      {"other types and classes", answer({{1, 1, 0, 0, 0, "x"}, {33, 3, 0, 0, 5222, "chaos.push.test"}}), {}},
      {"no room for a target", answer({{33, 1, 0, 0, 0, "", {0, 1, 0, 2, 0x14, 0x66}}}), {}},
      {"a target running past its record",
       answer({{33, 1, 0, 0, 0, "", {0, 1, 0, 2, 0x14, 0x66, 9, 'a'}}, {33, 1, 7, 0, 5222, "b.push.test"}}),
       {{"b.push.test", 5222, 7, 0}}},
      {"a target by a pointer", answer({{33, 1, 0, 0, 0, "", compressed}}), {{"push.test", 5222, 1, 0}}},
      {"cut short", truncated, {}},
      {"not an answer", {0x12, 0x34, 0x81}, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SystemSrvResolver::recordsFromAnswer(c.message), c.records) << c.name;
  }
}

}  // namespace
