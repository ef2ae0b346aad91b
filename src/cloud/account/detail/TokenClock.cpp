#include "cloud/account/detail/TokenClock.h"

#include <limits>

#include "platform/Clock.h"

namespace cloud::detail {

double wallNow() { return platform::Clock::current().now().timeIntervalSince1970(); }

int64_t expiryFromNow(int64_t ttl) {
  // The lifetime comes from a reply and may be anything: the expiry saturates
  // where a conversion past the range would be undefined.
  constexpr double kLimit = 9223372036854775808.0;  // 2^63
  double expiry = wallNow() + static_cast<double>(ttl);
  if (expiry >= kLimit) return std::numeric_limits<int64_t>::max();
  if (expiry < -kLimit) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(expiry);
}

bool isFresh(int64_t expiresIn, int64_t ttl) {
  double left = static_cast<double>(expiresIn) - wallNow();
  double lifetime = static_cast<double>(ttl);
  return lifetime * 0.25 <= left && left <= lifetime;
}

}  // namespace cloud::detail
