/*
 * Keeps a log of the calls made on a library and a queue of those still unanswered. A call is
 * built with the chaining add methods, then record copies it into the log and, when it awaits an
 * answer, into the queue as well before telling the observer. takePending later removes the
 * queue's copy, while the log keeps its own.
 */
#include "platform/social/SdkRecord.h"

#include <algorithm>

namespace platform::social {

std::optional<std::string> fieldValue(const Fields& fields, std::string_view name) {
  for (const auto& [key, value] : fields) {
    if (key == name) return value;
  }
  return std::nullopt;
}

const base::Bytes& SdkCall::bytes(const std::string& name) const {
  // Static, so the returned reference stays valid after the call when no bytes have that name.
  static const base::Bytes kNone;
  auto it = data.find(name);
  return it == data.end() ? kNone : it->second;
}

std::string SdkCall::line() const {
  std::string out = kind;
  for (const auto& [name, value] : fields) out += " " + name + "=" + value;
  return out;
}

SdkCall& SdkCall::add(std::string name, std::string value) {
  fields.emplace_back(std::move(name), std::move(value));
  return *this;
}

SdkCall& SdkCall::addFlag(std::string name, bool value) { return add(std::move(name), value ? "YES" : "NO"); }

SdkCall& SdkCall::addNumber(std::string name, long long value) { return add(std::move(name), std::to_string(value)); }

SdkCall& SdkCall::addBytes(std::string name, base::Bytes value) {
  add(name, "<" + std::to_string(value.size()) + " bytes>");
  // The name is moved only here, after add has copied it. Adding a name twice gives two fields but
  // keeps only the latest bytes.
  data[std::move(name)] = std::move(value);
  return *this;
}

std::vector<SdkCall> SdkRecorder::callsOf(std::string_view kind) const {
  std::vector<SdkCall> out;
  std::copy_if(calls_.begin(), calls_.end(), std::back_inserter(out),
               [kind](const SdkCall& call) { return call.kind == kind; });
  return out;
}

std::optional<SdkCall> SdkRecorder::lastCallOf(std::string_view kind) const {
  auto it = std::find_if(calls_.rbegin(), calls_.rend(), [kind](const SdkCall& call) { return call.kind == kind; });
  if (it == calls_.rend()) return std::nullopt;
  return *it;
}

std::optional<SdkCall> SdkRecorder::takePending(std::string_view kind) {
  auto it = std::find_if(pending_.begin(), pending_.end(), [kind](const SdkCall& call) { return call.kind == kind; });
  if (it == pending_.end()) return std::nullopt;
  // Moved out before erase, which destroys the element and invalidates the iterator.
  SdkCall taken = std::move(*it);
  pending_.erase(it);
  return taken;
}

void SdkRecorder::record(const SdkCall& call, bool awaitsAnswer) {
  calls_.push_back(call);
  if (!awaitsAnswer) return;
  pending_.push_back(call);
  if (observer_) observer_(call);
}

}  // namespace platform::social
