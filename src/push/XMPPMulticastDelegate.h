#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/Dispatch.h"

// (delegate, queue) pairs that receive each event on their own queue. A pair
// removed before its event runs does not receive it, so a delegate removed on
// its own queue may go away at once. Delegates are not owned. Thread safe.
template <class Delegate>
class XMPPMulticastDelegate {
 public:
  struct Node {
    Delegate* delegate = nullptr;
    std::shared_ptr<platform::DispatchQueue> queue;
  };

  void addDelegate(Delegate* delegate, std::shared_ptr<platform::DispatchQueue> queue) {
    if (!delegate || !queue) return;
    std::lock_guard lock(state_->mutex);
    state_->nodes.push_back(Node{delegate, std::move(queue)});
  }
  // The same pair twice is kept once.
  void addDelegateOnce(Delegate* delegate, std::shared_ptr<platform::DispatchQueue> queue) {
    if (!delegate || !queue) return;
    std::lock_guard lock(state_->mutex);
    for (const Node& n : state_->nodes) {
      if (n.delegate == delegate && n.queue == queue) return;
    }
    state_->nodes.push_back(Node{delegate, std::move(queue)});
  }
  void removeDelegate(Delegate* delegate, const std::shared_ptr<platform::DispatchQueue>& queue) {
    std::lock_guard lock(state_->mutex);
    std::erase_if(state_->nodes, [&](const Node& n) { return n.delegate == delegate && n.queue == queue; });
  }
  void removeDelegate(Delegate* delegate) {
    std::lock_guard lock(state_->mutex);
    std::erase_if(state_->nodes, [&](const Node& n) { return n.delegate == delegate; });
  }
  void removeAllDelegates() {
    std::lock_guard lock(state_->mutex);
    state_->nodes.clear();
  }
  std::vector<Node> snapshot() const {
    std::lock_guard lock(state_->mutex);
    return state_->nodes;
  }
  size_t count() const {
    std::lock_guard lock(state_->mutex);
    return state_->nodes.size();
  }
  bool contains(const Delegate* delegate, const std::shared_ptr<platform::DispatchQueue>& queue) const {
    return state_->contains(delegate, queue);
  }

  // Posts `call` to every pair's queue, without waiting.
  void invoke(std::function<void(Delegate&)> call) const {
    auto shared = std::make_shared<std::function<void(Delegate&)>>(std::move(call));
    for (const Node& node : snapshot()) {
      std::weak_ptr<State> weak = state_;
      node.queue->async([weak, node, shared] {
        auto state = weak.lock();
        if (state && state->contains(node.delegate, node.queue)) (*shared)(*node.delegate);
      });
    }
  }

  // Like invoke, but runs `call` at once for the pairs whose queue is the
  // caller's, so a listener on the sender's queue hears events in order.
  void invokeHereOrAsync(std::function<void(Delegate&)> call) const {
    auto shared = std::make_shared<std::function<void(Delegate&)>>(std::move(call));
    for (const Node& node : snapshot()) {
      if (node.queue->isCurrent()) {
        if (state_->contains(node.delegate, node.queue)) (*shared)(*node.delegate);
        continue;
      }
      std::weak_ptr<State> weak = state_;
      node.queue->async([weak, node, shared] {
        auto state = weak.lock();
        if (state && state->contains(node.delegate, node.queue)) (*shared)(*node.delegate);
      });
    }
  }

 private:
  struct State {
    bool contains(const Delegate* delegate, const std::shared_ptr<platform::DispatchQueue>& queue) const {
      std::lock_guard lock(mutex);
      return std::any_of(nodes.begin(), nodes.end(),
                         [&](const Node& n) { return n.delegate == delegate && n.queue == queue; });
    }
    mutable std::mutex mutex;  // guards nodes
    std::vector<Node> nodes;
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};
