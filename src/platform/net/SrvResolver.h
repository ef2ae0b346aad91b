#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "base/Result.h"

namespace platform {

class DispatchQueue;

inline constexpr const char* kSrvResolverErrorDomain = "SrvResolverErrorDomain";

struct SrvRecord {
  std::string target;
  uint16_t port = 0;
  uint16_t priority = 0;
  uint16_t weight = 0;
  bool operator==(const SrvRecord&) const = default;
};

// Looks up the SRV records of a service name. One lookup per resolver; the
// answer (records in the order to try them, or an error) arrives once on the
// given queue, unless stop() came first. A lookup that outlasts its time-out
// (clock time) fails.
class SrvResolver {
 public:
  using Completion = std::function<void(base::Result<std::vector<SrvRecord>>)>;

  virtual ~SrvResolver() = default;
  virtual void startWithSrvName(const std::string& srvName, double timeout, std::shared_ptr<DispatchQueue> queue,
                                Completion completion) = 0;
  virtual void stop() = 0;

  // "_xmpp-client._tcp." followed by the domain.
  static std::string srvNameFromXMPPDomain(const std::string& domain);
};

using SrvResolverFactory = std::function<std::shared_ptr<SrvResolver>()>;

// The machine's resolver (glibc res_nquery); the lookup runs on a thread of its
// own. Records come sorted by priority, then by weight, heaviest first.
class SystemSrvResolver final : public SrvResolver {
 public:
  // The SRV records of a DNS answer message in the order to try them (as the
  // lookup gives them). Records of another type or class, shorter than their
  // fixed fields, with a target that cannot be read within the record, or
  // with the target "." (the service is decidedly not offered there) are left
  // out; a message that cannot be read has none.
  static std::vector<SrvRecord> recordsFromAnswer(std::span<const uint8_t> message);

  SystemSrvResolver();
  ~SystemSrvResolver() override;
  void startWithSrvName(const std::string& srvName, double timeout, std::shared_ptr<DispatchQueue> queue,
                        Completion completion) override;
  void stop() override;

  struct Lookup;

 private:
  std::shared_ptr<Lookup> lookup_;
};

// Answers from a table (tests): the records listed for the name, in the given
// order, or an error for a name the table lacks or lists without records.
// Thread safe; the table may change between lookups.
class TableSrvResolver final : public SrvResolver {
 public:
  using Table = std::map<std::string, std::vector<SrvRecord>>;
  explicit TableSrvResolver(std::shared_ptr<const Table> table) : table_(std::move(table)) {}

  void startWithSrvName(const std::string& srvName, double timeout, std::shared_ptr<DispatchQueue> queue,
                        Completion completion) override;
  void stop() override;

 private:
  std::shared_ptr<const Table> table_;
  std::shared_ptr<bool> stopped_ = std::make_shared<bool>(false);  // read and written on the answer's queue
};

}  // namespace platform
