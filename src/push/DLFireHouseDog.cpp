/*
 * Keeps a periodic job going as a chain of single blocks on the given queue, each posting the next
 * once the delegate's job has returned. The chain's state lives in a shared block that ticks hold
 * weakly, so a pending tick ends quietly after the watchdog is gone. A queue must be set before
 * activation, which otherwise does nothing.
 */
#include "push/DLFireHouseDog.h"

#include "platform/Dispatch.h"

DLFireHouseDog::~DLFireHouseDog() {
  deactivateFireHouseDog();
  removeDelegate();
}

void DLFireHouseDog::addDelegateWithQueue(std::weak_ptr<DLFireHouseDogDelegate> delegate,
                                          std::shared_ptr<platform::DispatchQueue> queue) {
  std::lock_guard lock(shared_->mutex);
  shared_->delegate = std::move(delegate);
  shared_->queue = std::move(queue);
}

void DLFireHouseDog::removeDelegate() {
  std::lock_guard lock(shared_->mutex);
  shared_->delegate.reset();
  shared_->queue.reset();
}

bool DLFireHouseDog::isActive() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->timer != 0;
}

void DLFireHouseDog::activateFireHouseDog() {
  uint64_t generation = 0;
  {
    std::lock_guard lock(shared_->mutex);
    if (shared_->timer != 0 || !shared_->queue) return;
    // A fresh number per activation tells chains apart: after stopping chain 1 and starting chain
    // 2, a late tick of chain 1 finds timer at 2 and ends, so two chains never run side by side.
    generation = shared_->timer = ++shared_->generations;
  }
  schedule(generation, 0);
}

void DLFireHouseDog::deactivateFireHouseDog() {
  std::lock_guard lock(shared_->mutex);
  shared_->timer = 0;
}

void DLFireHouseDog::schedule(uint64_t generation, double delay) { scheduleTick(shared_, generation, delay); }

void DLFireHouseDog::scheduleTick(const std::shared_ptr<Shared>& shared, uint64_t generation, double delay) {
  std::shared_ptr<platform::DispatchQueue> queue;
  {
    std::lock_guard lock(shared->mutex);
    queue = shared->queue;
  }
  if (!queue) return;
  std::weak_ptr<Shared> weak = shared;
  auto tick = [weak, generation] {
    auto state = weak.lock();
    if (!state) return;
    std::shared_ptr<DLFireHouseDogDelegate> delegate;
    {
      std::lock_guard lock(state->mutex);
      if (state->timer != generation) return;
      delegate = state->delegate.lock();
    }
    // Called with the mutex released, so the job may itself deactivate the watchdog or change the
    // delegate without deadlock.
    if (delegate) delegate->doFireHouseDogJob();
    scheduleTick(state, generation, kInterval);
  };
  if (delay <= 0) {
    queue->async(std::move(tick));
  } else {
    queue->after(delay, std::move(tick));
  }
}
