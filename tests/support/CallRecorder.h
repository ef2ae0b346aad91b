#pragma once

#include <algorithm>
#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarlin::test {

// The calls a delegate or stand-in received, one short line a call in the
// order they came ("did present", "wrote 3 12"). Any thread may add; tests
// read a copy.
class CallRecorder {
 public:
  CallRecorder() = default;
  // A copy holds the calls so far (a world reset with `world = {}` copies one).
  CallRecorder(const CallRecorder& other) : calls_(other.calls()) {}
  CallRecorder& operator=(const CallRecorder& other) {
    if (this == &other) return *this;
    std::vector<std::string> copied = other.calls();
    std::lock_guard lock(mutex_);
    calls_ = std::move(copied);
    return *this;
  }

  void add(std::string call) {
    std::lock_guard lock(mutex_);
    calls_.push_back(std::move(call));
  }
  std::vector<std::string> calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
  }
  size_t size() const {
    std::lock_guard lock(mutex_);
    return calls_.size();
  }
  // How many calls read exactly `call`.
  int count(std::string_view call) const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(std::count(calls_.begin(), calls_.end(), call));
  }
  bool has(std::string_view call) const { return count(call) > 0; }
  // The latest call, empty when there was none.
  std::string last() const {
    std::lock_guard lock(mutex_);
    return calls_.empty() ? std::string() : calls_.back();
  }
  // The calls so far, forgotten here.
  std::vector<std::string> take() {
    std::lock_guard lock(mutex_);
    return std::exchange(calls_, {});
  }
  void clear() {
    std::lock_guard lock(mutex_);
    calls_.clear();
  }

 private:
  mutable std::mutex mutex_;  // guards calls_
  std::vector<std::string> calls_;
};

}  // namespace tarlin::test
