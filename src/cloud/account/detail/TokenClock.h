#pragma once

#include <cstdint>

namespace cloud::detail {

// Now on the phone's wall clock, in seconds since 1970 with the fraction.
double wallNow();
// Now plus `ttl` seconds, in double precision, truncated toward zero;
// saturated at the ends of the 64-bit range.
int64_t expiryFromNow(int64_t ttl);
// Fresh: lifetime x 0.25 <= expiry - now <= lifetime, both bounds included.
bool isFresh(int64_t expiresIn, int64_t ttl);

}  // namespace cloud::detail
