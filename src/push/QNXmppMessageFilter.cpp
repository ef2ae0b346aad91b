#include "push/QNXmppMessageFilter.h"

#include <algorithm>

#include "base/SharedInstance.h"

QNXmppMessageFilter& QNXmppMessageFilter::sharedSingleton() {
  static auto* slot = new base::SharedInstance<QNXmppMessageFilter>();
  // The slot keeps the instance until the test main's reset; nothing here outlives it.
  return *slot->get();
}

bool QNXmppMessageFilter::select(const std::string& messageId) {
  if (messageId.empty()) return false;
  std::lock_guard lock(mutex_);
  if (std::find(ids_.begin(), ids_.end(), messageId) != ids_.end()) return true;
  while (ids_.size() >= kCapacity) ids_.pop_front();
  ids_.push_back(messageId);
  return false;
}
