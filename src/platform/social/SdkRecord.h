#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/Bytes.h"

namespace platform::social {

// Name and value pairs, in the order a request has them.
using Fields = std::vector<std::pair<std::string, std::string>>;

// The value of the first field of that name; none when there is none.
std::optional<std::string> fieldValue(const Fields& fields, std::string_view name);

// One call the application made on a platform library: a registration or a
// request, by kind ("register", "auth", "sendMessage", ...), with its fields
// in the request's order. Bytes show in the fields as "<n bytes>"; their
// content is kept under the same name in `data`.
struct SdkCall {
  SdkCall() = default;
  explicit SdkCall(std::string callKind) : kind(std::move(callKind)) {}

  std::string kind;
  Fields fields;
  std::map<std::string, base::Bytes> data;

  std::optional<std::string> field(std::string_view name) const { return fieldValue(fields, name); }
  // The bytes of a field; empty when it has none.
  const base::Bytes& bytes(const std::string& name) const;
  // "<kind> <name>=<value> <name>=<value> ...".
  std::string line() const;

  // Appends a field (texts as they are, flags as "YES"/"NO", bytes by length).
  SdkCall& add(std::string name, std::string value);
  SdkCall& addFlag(std::string name, bool value);
  SdkCall& addNumber(std::string name, long long value);
  SdkCall& addBytes(std::string name, base::Bytes value);
};

// What every platform library stand-in keeps for the tests and the demo:
// whether the platform's app is on the phone, whether the library hands the
// application's requests over or refuses them (both set by the test; by
// default the app is missing and requests are accepted), every registration
// and request in order, and the requests handed over that still wait for
// the platform's answer. Main thread only, as the libraries are.
class SdkRecorder {
 public:
  bool isInstalled() const { return installed_; }
  void setInstalled(bool installed) { installed_ = installed; }
  bool accepts() const { return accepts_; }
  void setAccepts(bool accepts) { accepts_ = accepts; }

  const std::vector<SdkCall>& calls() const { return calls_; }
  std::vector<SdkCall> callsOf(std::string_view kind) const;
  // The newest call of that kind; none when there is none.
  std::optional<SdkCall> lastCallOf(std::string_view kind) const;
  // Requests handed over and not yet answered, oldest first.
  const std::vector<SdkCall>& pending() const { return pending_; }
  // Removes and gives the oldest pending request of that kind.
  std::optional<SdkCall> takePending(std::string_view kind);

  // Records a call; `awaitsAnswer` also keeps it pending and tells the
  // observer, once the call is in the list.
  void record(const SdkCall& call, bool awaitsAnswer = false);
  // Hears every request kept pending (the platform's app, which answers it);
  // an empty function removes it.
  void setPendingObserver(std::function<void(const SdkCall& call)> observer) { observer_ = std::move(observer); }

 private:
  bool installed_ = false;
  bool accepts_ = true;
  std::vector<SdkCall> calls_;
  std::vector<SdkCall> pending_;
  std::function<void(const SdkCall&)> observer_;
};

}  // namespace platform::social
