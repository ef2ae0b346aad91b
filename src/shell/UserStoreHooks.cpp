/*
 * Keeps one list of per-user store hooks for the whole program and runs it in rank order. install
 * checks and sorts the new list before it takes the lock, then swaps it in. clearAll, reloadAll
 * and names work on a copy from ordered(), so a hook may call back into the list without deadlock.
 */
#include "shell/UserStoreHooks.h"

#include <algorithm>
#include <set>
#include <utility>

#include "base/SharedInstance.h"

namespace shell {

namespace {

constexpr const char* kErrorDomain = "shell.userstores";

}  // namespace

UserStoreHooks& UserStoreHooks::shared() {
  static auto* hooks = base::withResetHook(new UserStoreHooks, [] { UserStoreHooks::shared().reset(); });
  return *hooks;
}

base::Status UserStoreHooks::install(std::vector<UserStoreHook> hooks) {
  std::set<std::string> names;
  for (const UserStoreHook& hook : hooks) {
    if (hook.name.empty()) return base::Error{kErrorDomain, 1, "a per-user store hook has no name"};
    if (!hook.clear || !hook.reload) {
      return base::Error{kErrorDomain, 2, "the per-user store hook " + hook.name + " lacks its clear or reload"};
    }
    if (!names.insert(hook.name).second) {
      return base::Error{kErrorDomain, 3, "the per-user store hook " + hook.name + " is given twice"};
    }
  }
  // Stable, so hooks of ranks 200, 100, 200 run as the second, the first, the third.
  std::stable_sort(hooks.begin(), hooks.end(),
                   [](const UserStoreHook& a, const UserStoreHook& b) { return a.rank < b.rank; });
  std::lock_guard lock(mutex_);
  hooks_.swap(hooks);
  return {};
}

std::vector<UserStoreHook> UserStoreHooks::ordered() const {
  std::lock_guard lock(mutex_);
  return hooks_;
}

void UserStoreHooks::clearAll() const {
  for (const UserStoreHook& hook : ordered()) hook.clear();
}

void UserStoreHooks::reloadAll() const {
  for (const UserStoreHook& hook : ordered()) hook.reload();
}

std::vector<std::string> UserStoreHooks::names() const {
  std::vector<std::string> out;
  for (const UserStoreHook& hook : ordered()) out.push_back(hook.name);
  return out;
}

void UserStoreHooks::reset() {
  // Declared before the lock, so the old hooks are destroyed after the mutex is released.
  std::vector<UserStoreHook> old;
  std::lock_guard lock(mutex_);
  hooks_.swap(old);
}

}  // namespace shell
