// A server that sends 50,000 cookies, to one host and spread over as many
// hosts, stored in the jar, then one request's "Cookie" header built: the
// jar keeps its bounds, so storing costs the same per cookie however many
// came before (counter "us_per_cookie", an error past 50 µs) and the header
// stays within its bound.

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "platform/net/CookieStorage.h"

namespace {

using platform::net::CookieStorage;
using platform::net::HTTPCookie;

constexpr size_t kCookies = 50000;
constexpr double kMostMicrosecondsPerCookie = 50;

HTTPCookie cookie(size_t i, bool spread) {
  HTTPCookie made;
  made.name = "c" + std::to_string(i);
  made.value = std::string(100, 'v');
  made.domain = spread ? "h" + std::to_string(i) + ".example" : "example.com";
  return made;
}

void storeMany(benchmark::State& state, bool spread) {
  double seconds = 0;
  size_t header = 0, kept = 0;
  for (auto _ : state) {
    CookieStorage jar;
    const auto started = std::chrono::steady_clock::now();
    for (size_t i = 0; i < kCookies; ++i) jar.setCookie(cookie(i, spread));
    header = CookieStorage::cookieHeaderForCookies(jar.cookiesForURL("https://example.com/")).size();
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    kept = jar.cookies().size();
  }
  const double perCookie = seconds / static_cast<double>(state.iterations()) / kCookies * 1e6;
  state.counters["us_per_cookie"] = perCookie;
  state.counters["kept"] = static_cast<double>(kept);
  state.counters["header_bytes"] = static_cast<double>(header);
  if (header > CookieStorage::kMaxCookieHeaderBytes) state.SkipWithError("the Cookie header passed its bound");
  if (perCookie > kMostMicrosecondsPerCookie) state.SkipWithError("storing a cookie took more than 50 us");
}

void FiftyThousandCookiesToOneHost(benchmark::State& state) { storeMany(state, false); }
void FiftyThousandCookiesOverAsManyHosts(benchmark::State& state) { storeMany(state, true); }

}  // namespace

BENCHMARK(FiftyThousandCookiesToOneHost)->Unit(benchmark::kMillisecond);
BENCHMARK(FiftyThousandCookiesOverAsManyHosts)->Unit(benchmark::kMillisecond);
