#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

namespace platform {
class DispatchQueue;
}

class DLFireHouseDogDelegate {
 public:
  virtual ~DLFireHouseDogDelegate() = default;
  virtual void doFireHouseDogJob() = 0;
};

// The long connection's watchdog: while active, ticks on its queue at once and
// then every 8 s, calling the delegate (held weakly) on each tick. Any thread.
class DLFireHouseDog {
 public:
  static constexpr double kInterval = 8;

  DLFireHouseDog() = default;
  ~DLFireHouseDog();
  DLFireHouseDog(const DLFireHouseDog&) = delete;
  DLFireHouseDog& operator=(const DLFireHouseDog&) = delete;

  void addDelegateWithQueue(std::weak_ptr<DLFireHouseDogDelegate> delegate,
                            std::shared_ptr<platform::DispatchQueue> queue);
  void removeDelegate();
  // Nothing when already active.
  void activateFireHouseDog();
  void deactivateFireHouseDog();
  bool isActive() const;

 private:
  struct Shared;
  void schedule(uint64_t generation, double delay);
  static void scheduleTick(const std::shared_ptr<Shared>& shared, uint64_t generation, double delay);

  struct Shared {
    std::mutex mutex;  // guards everything below
    std::weak_ptr<DLFireHouseDogDelegate> delegate;
    std::shared_ptr<platform::DispatchQueue> queue;
    uint64_t timer = 0;  // the running timer's generation, 0 while inactive
    uint64_t generations = 0;
  };
  std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
};
