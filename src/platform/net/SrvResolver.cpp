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
  struct __res_state state;
  std::memset(&state, 0, sizeof state);
  if (res_ninit(&state) != 0) return resolverError(1, "the resolver could not start");
  std::vector<unsigned char> answer(NS_MAXMSG);
  int length = res_nquery(&state, name.c_str(), ns_c_in, ns_t_srv, answer.data(), static_cast<int>(answer.size()));
  if (length < 0) {
    res_nclose(&state);
    return resolverError(2, "no SRV records for \"" + name + "\"");
  }
  ns_msg message;
  std::vector<SrvRecord> records;
  if (ns_initparse(answer.data(), length, &message) == 0) {
    int count = ns_msg_count(message, ns_s_an);
    for (int i = 0; i < count; ++i) {
      ns_rr rr;
      if (ns_parserr(&message, ns_s_an, i, &rr) != 0 || ns_rr_type(rr) != ns_t_srv || ns_rr_rdlen(rr) < 7) continue;
      const unsigned char* data = ns_rr_rdata(rr);
      SrvRecord record;
      record.priority = static_cast<uint16_t>(ns_get16(data));
      record.weight = static_cast<uint16_t>(ns_get16(data + 2));
      record.port = static_cast<uint16_t>(ns_get16(data + 4));
      char target[NS_MAXDNAME];
      if (dn_expand(ns_msg_base(message), ns_msg_end(message), data + 6, target, sizeof target) < 0) continue;
      record.target = target;
      records.push_back(std::move(record));
    }
  }
  res_nclose(&state);
  if (records.empty()) return resolverError(2, "no SRV records for \"" + name + "\"");
  std::stable_sort(records.begin(), records.end(), [](const SrvRecord& a, const SrvRecord& b) {
    return a.priority != b.priority ? a.priority < b.priority : a.weight > b.weight;
  });
  return records;
}

}  // namespace

std::string SrvResolver::srvNameFromXMPPDomain(const std::string& domain) { return "_xmpp-client._tcp." + domain; }

struct SystemSrvResolver::Lookup {
  std::atomic<bool> done{false};  // the first of answer, time-out and stop wins
};

SystemSrvResolver::SystemSrvResolver() = default;

SystemSrvResolver::~SystemSrvResolver() { stop(); }

void SystemSrvResolver::startWithSrvName(const std::string& srvName, double timeout,
                                         std::shared_ptr<DispatchQueue> queue, Completion completion) {
  stop();
  auto lookup = std::make_shared<Lookup>();
  lookup_ = lookup;
  auto shared = std::make_shared<Completion>(std::move(completion));
  if (timeout > 0) {
    queue->after(timeout, [lookup, shared, srvName, timeout] {
      if (lookup->done.exchange(true)) return;
      (*shared)(resolverError(3, "the SRV lookup of \"" + srvName + "\" timed out after " +
                                     std::to_string(timeout) + " s"));
    });
  }
  auto work = std::make_shared<ExternalWork>();
  std::thread([lookup, shared, srvName, queue, work]() mutable {
    auto result = querySystem(srvName);
    queue->async([lookup, shared, result = std::move(result), work] {
      if (lookup->done.exchange(true)) return;
      (*shared)(result);
    });
  }).detach();
}

void SystemSrvResolver::stop() {
  if (lookup_) lookup_->done = true;
  lookup_.reset();
}

void TableSrvResolver::startWithSrvName(const std::string& srvName, double /*timeout*/,
                                        std::shared_ptr<DispatchQueue> queue, Completion completion) {
  *stopped_ = false;
  base::Result<std::vector<SrvRecord>> result = resolverError(2, "no SRV records for \"" + srvName + "\"");
  if (auto it = table_->find(srvName); it != table_->end() && !it->second.empty()) result = it->second;
  queue->async([stopped = stopped_, completion = std::move(completion), result = std::move(result)] {
    if (!*stopped) completion(result);
  });
}

void TableSrvResolver::stop() { *stopped_ = true; }

}  // namespace platform
