/*
 * Finds the servers of a service through DNS SRV records, or from a fixed table. The system lookup
 * blocks a detached thread, then posts its result to the caller's queue, where it competes with an
 * optional timer for one shared flag. Whichever sets the flag first calls the completion, and
 * stop() sets it to silence both. The table variant has its answer at once but still posts it to
 * the queue.
 */
#include "platform/net/SrvResolver.h"

#include <arpa/nameser.h>
#include <netinet/in.h>
#include <resolv.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>

#include "platform/Clock.h"
#include "platform/Dispatch.h"

namespace platform {

namespace {

base::Error resolverError(long code, std::string message) {
  return base::Error{kSrvResolverErrorDomain, code, std::move(message)};
}

base::Result<std::vector<SrvRecord>> querySystem(const std::string& name) {
  // Resolver state local to the call, so lookups running on several threads share none of it.
  struct __res_state state;
  std::memset(&state, 0, sizeof state);
  if (res_ninit(&state) != 0) return resolverError(1, "the resolver could not start");
  std::vector<unsigned char> answer(NS_MAXMSG);
  int length = res_nquery(&state, name.c_str(), ns_c_in, ns_t_srv, answer.data(), static_cast<int>(answer.size()));
  res_nclose(&state);
  if (length < 0) return resolverError(2, "no SRV records for \"" + name + "\"");
  // A longer answer is cut to the buffer; the length says what it would have been.
  const size_t kept = std::min(static_cast<size_t>(length), answer.size());
  std::vector<SrvRecord> records = SystemSrvResolver::recordsFromAnswer(std::span<const uint8_t>(answer.data(), kept));
  if (records.empty()) return resolverError(2, "no SRV records for \"" + name + "\"");
  return records;
}

}  // namespace

std::string SrvResolver::srvNameFromXMPPDomain(const std::string& domain) { return "_xmpp-client._tcp." + domain; }

std::vector<SrvRecord> SystemSrvResolver::recordsFromAnswer(std::span<const uint8_t> message) {
  constexpr uint16_t kFixedFields = 6;  // priority, weight, port
  std::vector<SrvRecord> records;
  ns_msg parsed;
  // The size is checked first, so the cast to int cannot overflow.
  if (message.size() > NS_MAXMSG || ns_initparse(message.data(), static_cast<int>(message.size()), &parsed) != 0) {
    return records;
  }
  const int count = ns_msg_count(parsed, ns_s_an);
  for (int i = 0; i < count; ++i) {
    ns_rr rr;
    if (ns_parserr(&parsed, ns_s_an, i, &rr) != 0) break;  // the rest cannot be read either
    // Data of exactly 6 bytes is skipped as well, since it leaves no byte for the target name.
    if (ns_rr_type(rr) != ns_t_srv || ns_rr_class(rr) != ns_c_in || ns_rr_rdlen(rr) <= kFixedFields) continue;
    const unsigned char* data = ns_rr_rdata(rr);
    SrvRecord record;
    record.priority = static_cast<uint16_t>(ns_get16(data));
    record.weight = static_cast<uint16_t>(ns_get16(data + 2));
    record.port = static_cast<uint16_t>(ns_get16(data + 4));
    char target[NS_MAXDNAME];
    // The target must lie within the record's own data (a compression
    // pointer may lead elsewhere in the message).
    const int read = dn_expand(ns_msg_base(parsed), ns_msg_end(parsed), data + kFixedFields, target, sizeof target);
    // dn_expand returns the bytes the name takes up in place, not its expanded length: with 20
    // bytes of record data, at most 14 may belong to the target.
    if (read < 0 || read > ns_rr_rdlen(rr) - kFixedFields) continue;
    record.target = target;
    if (record.target.empty() || record.target == ".") continue;
    records.push_back(std::move(record));
  }
  // Priority/weight pairs 10/5, 5/0, 10/20 come out as 5/0, 10/20, 10/5; full ties keep the order
  // of the message.
  std::stable_sort(records.begin(), records.end(), [](const SrvRecord& a, const SrvRecord& b) {
    return a.priority != b.priority ? a.priority < b.priority : a.weight > b.weight;
  });
  return records;
}

struct SystemSrvResolver::Lookup {
  std::atomic<bool> done{false};  // the first of answer, time-out and stop wins
};

SystemSrvResolver::SystemSrvResolver() = default;

SystemSrvResolver::~SystemSrvResolver() { stop(); }

void SystemSrvResolver::startWithSrvName(const std::string& srvName, double timeout,
                                         std::shared_ptr<DispatchQueue> queue, Completion completion) {
  // Silences an earlier lookup of this resolver, whose completion is then not called if it has not
  // yet begun.
  stop();
  auto lookup = std::make_shared<Lookup>();
  lookup_ = lookup;
  auto shared = std::make_shared<Completion>(std::move(completion));
  // With a zero or negative time-out no timer is set, and the lookup lasts as long as the system
  // resolver takes.
  if (timeout > 0) {
    queue->after(timeout, [lookup, shared, srvName, timeout] {
      if (lookup->done.exchange(true)) return;
      (*shared)(
          resolverError(3, "the SRV lookup of \"" + srvName + "\" timed out after " + std::to_string(timeout) + " s"));
    });
  }
  // Held by the thread and then by the posted block, so it lasts until the answer has been handled
  // on the queue.
  auto work = std::make_shared<ExternalWork>();
  // The thread captures shared state but not the resolver, which may therefore be destroyed while
  // the query is still blocked.
  std::thread([lookup, shared, srvName, queue, work]() mutable {
    auto result = querySystem(srvName);
    queue->async([lookup, shared, result = std::move(result), work] {
      if (lookup->done.exchange(true)) return;
      (*shared)(result);
    });
  }).detach();
}

void SystemSrvResolver::stop() {
  // Does not interrupt the query: the thread runs to its end and its answer is dropped.
  if (lookup_) lookup_->done = true;
  lookup_.reset();
}

void TableSrvResolver::startWithSrvName(const std::string& srvName, double /*timeout*/,
                                        std::shared_ptr<DispatchQueue> queue, Completion completion) {
  *stopped_ = false;
  base::Result<std::vector<SrvRecord>> result = resolverError(2, "no SRV records for \"" + srvName + "\"");
  // The answer is copied from the table now, so a later change to the table does not alter it.
  if (auto it = table_->find(srvName); it != table_->end() && !it->second.empty()) result = it->second;
  queue->async([stopped = stopped_, completion = std::move(completion), result = std::move(result)] {
    // Checked when the block runs, so a stop() made after the answer was queued still suppresses
    // it.
    if (!*stopped) completion(result);
  });
}

void TableSrvResolver::stop() { *stopped_ = true; }

}  // namespace platform
