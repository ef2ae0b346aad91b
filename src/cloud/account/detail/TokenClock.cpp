#include "cloud/account/detail/TokenClock.h"

#include "platform/Clock.h"

namespace cloud::detail {

double wallNow() { return platform::Clock::current().now().timeIntervalSince1970(); }

int64_t expiryFromNow(int64_t ttl) { return static_cast<int64_t>(wallNow() + static_cast<double>(ttl)); }

bool isFresh(int64_t expiresIn, int64_t ttl) {
  double left = static_cast<double>(expiresIn) - wallNow();
  double lifetime = static_cast<double>(ttl);
  return lifetime * 0.25 <= left && left <= lifetime;
}

}  // namespace cloud::detail
