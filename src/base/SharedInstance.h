#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <utility>

namespace base {

// Process-wide state made on first use registers how to forget it, so that a
// test can start from a clean process: the test main calls
// resetSharedInstances() after every test. Hooks run newest first (state made
// later may hold on to state made earlier), outside the registry's lock, so a
// hook may use other shared state. Registering from inside a hook is allowed;
// the new hook runs from the next reset on.
void registerResetHook(std::function<void()> hook);
void resetSharedInstances();

// For state reset in place, made once and never destroyed:
//   static auto* state = base::withResetHook(new State, &Owner::resetForTesting);
template <class T>
T* withResetHook(T* made, std::function<void()> hook) {
  registerResetHook(std::move(hook));
  return made;
}

// A lazily made shared instance behind a getter: get() makes it with the
// maker on first use (or after a reset), set() replaces it, reset() forgets
// it. Holders of a forgotten instance keep it alive; it is released outside
// the slot's lock. Thread-safe. The maker runs under the slot's lock, so it
// must not call the getter; set-up that may (subscriptions that call back at
// once, work that waits) goes in `afterMade`, which the thread that made the
// instance runs outside the lock before get() returns.
//
// Keep it in a function-local static that is never destroyed, so it outlives
// every queue that may still call the getter at exit:
//   static auto* slot = new base::SharedInstance<KVBandInfo>(...);
// Its construction registers reset() as a reset hook.
template <class T>
class SharedInstance {
 public:
  using Maker = std::function<std::shared_ptr<T>()>;
  using AfterMade = std::function<void(const std::shared_ptr<T>&)>;

  explicit SharedInstance(
      Maker maker = [] { return std::make_shared<T>(); }, AfterMade afterMade = nullptr)
      : maker_(std::move(maker)), afterMade_(std::move(afterMade)) {
    registerResetHook([this] { reset(); });
  }
  SharedInstance(const SharedInstance&) = delete;
  SharedInstance& operator=(const SharedInstance&) = delete;

  // The instance, made now when there is none. A slot without a maker is
  // filled by registration (set) and answers null until then.
  std::shared_ptr<T> get() {
    std::shared_ptr<T> made;
    {
      std::lock_guard lock(mutex_);
      if (instance_ || !maker_) return instance_;
      instance_ = made = maker_();
    }
    if (made && afterMade_) afterMade_(made);
    return made;
  }
  // The instance if one was made, without making one.
  std::shared_ptr<T> current() const {
    std::lock_guard lock(mutex_);
    return instance_;
  }
  // Replaces the instance with a new one from the maker, as though none had
  // been made (a slot without a maker is only emptied).
  std::shared_ptr<T> remake() {
    reset();
    return get();
  }
  void set(std::shared_ptr<T> instance) {
    std::lock_guard lock(mutex_);
    instance_.swap(instance);
  }
  void reset() { set(nullptr); }

 private:
  mutable std::mutex mutex_;  // guards instance_
  const Maker maker_;
  const AfterMade afterMade_;
  std::shared_ptr<T> instance_;
};

}  // namespace base
