// A year of band minutes on the road a synchronisation takes: the band's
// notifications framed into blocks, then the post-synchronisation pipeline
// (sections, merge, day rows, analysis earliest day first, the in-memory
// health store, the upload answered at once in process). Next to it, in the
// same run, the bare work: a plain SQLite insert of the same day rows in one
// transaction and the analysis of the same days alone; and the radio's time
// for the same bytes.

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <SQLiteCpp/SQLiteCpp.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "analysis/BandMonitor.h"
#include "band/sync/BandSyncFraming.h"
#include "banddata/bandconfig/KVBandInfo.h"
#include "banddata/health/KVAppleHealth.h"
#include "banddata/pipeline/BandRawDataPipeline.h"
#include "base/Calendar.h"
#include "base/SharedInstance.h"
#include "ble/profile/BandRawData.h"
#include "cloud/account/KVIDHandler.h"
#include "cloud/account/KVIDAppTokenItem.h"
#include "cloud/account/KVIDLoginTokenItem.h"
#include "cloud/network/KVNetworkApiClient.h"
#include "foundation/KVAppCommonInfo.h"
#include "foundation/KVUserInfo.h"
#include "platform/Clock.h"
#include "platform/Console.h"
#include "platform/Dispatch.h"
#include "platform/Files.h"
#include "platform/Keychain.h"
#include "platform/Preferences.h"
#include "platform/health/HealthStore.h"
#include "platform/net/HttpTransport.h"

namespace {

constexpr int kDays = 365;
constexpr int kBlockMinutes = 1440;
constexpr size_t kMinutePacketBytes = 18;  // six whole minutes, never mistaken for an 11-byte header

// The link: 20-byte notifications, 4 of them per connection event, one event
// every 30 ms.
constexpr double kNotificationBytes = 20;
constexpr double kNotificationsPerEvent = 4;
constexpr double kEventInterval = 0.030;

const PersonInfo kPerson{0, 175, 70, 35, 10000};

// One day of minutes: a night, an awake day with walks and now and then a run.
base::Bytes dayMinutes(int seed) {
  base::Bytes day(4320, 0);
  for (int m = 0; m < 1440; ++m) {
    uint8_t category = 0;
    uint8_t intensity = 30;
    uint8_t steps = 0;
    if (m < 420 || m >= 1380) {
      intensity = (m % 3 == 1 && (m / 60) % 2 == 0) ? 8 : 0;
    } else if ((m >= 480 && m < 510) || (m >= 720 + seed % 60 && m < 750 + seed % 60)) {
      category = 0x11;
      intensity = 60;
      steps = static_cast<uint8_t>(90 + (m + seed) % 30);
    } else if (m >= 1080 && m < 1100 && seed % 3 == 0) {
      category = 0x52;
      intensity = 120;
      steps = 160;
    }
    day[m * 3] = category;
    day[m * 3 + 1] = intensity;
    day[m * 3 + 2] = steps;
  }
  return day;
}

// The year's days (and the day after, which the last block reaches into),
// from `first`, the local midnight a year before today.
struct Year {
  base::Date first;
  std::vector<base::Bytes> days;

  Year()
      : first(base::Calendar::dateByAddingDays(base::Calendar::startOfDay(platform::Clock::current().now()), -kDays)) {
    for (int d = 0; d <= kDays; ++d) days.push_back(dayMinutes(d));
  }
};

// The band's notifications for the year: a block of a day's length from
// 10:00 of every day (so every block crosses a midnight), each an 11-byte
// header and its minutes, then the closing header.
std::vector<base::Bytes> notifications(const Year& year) {
  base::Bytes all;
  for (const base::Bytes& day : year.days) all.insert(all.end(), day.begin(), day.end());
  auto header = [&](base::Date start, int64_t minutes) {
    base::DateComponents c = base::Calendar::components(start);
    BandRawData block;
    block.setTimezone(BandRawData::kActivityHeaderType);  // the type byte
    block.setYear(c.year);
    block.setMonth(c.month);
    block.setDay(c.day);
    block.setHour(c.hour);
    block.setMinite(c.minute);
    // The transfer's total is a 16-bit field; a year of minutes does not fit.
    block.setTotalLen(std::min<int64_t>(int64_t{kBlockMinutes} * kDays, 0xFFFF));
    block.setCurrentLen(minutes);
    return block.headerData().value();
  };
  std::vector<base::Bytes> packets;
  for (int d = 0; d < kDays; ++d) {
    base::Date start = base::Calendar::dateByAddingDays(year.first, d).dateByAddingTimeInterval(10 * 3600);
    packets.push_back(header(start, kBlockMinutes));
    size_t offset = (static_cast<size_t>(d) * 1440 + 600) * 3;
    for (size_t at = 0; at < kBlockMinutes * 3; at += kMinutePacketBytes) {
      auto from = all.begin() + static_cast<std::ptrdiff_t>(offset + at);
      packets.emplace_back(from,
                           from + static_cast<std::ptrdiff_t>(std::min(kMinutePacketBytes, kBlockMinutes * 3 - at)));
    }
  }
  packets.push_back(header(platform::Clock::current().now(), 0));
  return packets;
}

double radioSeconds(const std::vector<base::Bytes>& packets) {
  double bytes = 0;
  for (const base::Bytes& p : packets) bytes += static_cast<double>(p.size());
  return std::ceil(bytes / kNotificationBytes) / kNotificationsPerEvent * kEventInterval;
}

// The cloud, answered at once in process: every request succeeds with an
// empty data object, delivered from the global pool as a real session would.
class AnsweringTransport : public platform::net::HttpTransport {
 public:
  std::shared_ptr<platform::net::HttpTask> dataTask(platform::net::HttpRequest request,
                                                    Completion completion) override {
    auto answer = std::make_shared<Completion>(std::move(completion));
    auto once = std::make_shared<std::atomic<bool>>(false);
    auto deliver = [answer, once, url = request.url](bool cancelled) {
      if (once->exchange(true)) return;
      platform::globalAsync([answer, url, cancelled] {
        platform::net::HttpResponse response;
        if (cancelled) {
          (*answer)(response,
                    base::Error{platform::net::kURLErrorDomain, platform::net::kURLErrorCancelled, "cancelled"});
          return;
        }
        response.url = url;
        response.status = 200;
        response.headers = {{"Content-Type", "application/json"}};
        response.body = R"({"code":1,"message":null,"data":{}})";
        (*answer)(response, std::nullopt);
      });
    };
    return std::make_shared<platform::net::HttpTask>(
        ++next_, std::move(request), [deliver](uint64_t) { deliver(false); }, [deliver](uint64_t) { deliver(true); });
  }

 private:
  std::atomic<uint64_t> next_{0};
};

// A signed-in user's fresh home: a band bound, the first full download done
// (so the run uploads), the health store granted.
class SignedInHome {
 public:
  SignedInHome() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tarlin-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
    base::resetSharedInstances();
    platform::Files::setRoot(path_);
    platform::Preferences::resetAll();
    platform::Keychain::install(nullptr);
    platform::Preferences::standard().setObjectForKey("2001", "TARLIN_USERINFO_SAVE_STR");
    std::filesystem::create_directories(platform::Files::documentsDirectory() + "/2001/UserConfig");
    KVUserInfo::defaultUserInfo()->updateUserId("2001");
    KVBandInfo::defaultBandInfo()->updateDeviceIDCurrentMACIDCurrentUUID("BENCH", "A1B2C3D4E5F6", "");
    auto ids = KVIDHandler::sharedInstance();
    ids->loginTokenItem()->setLoginToken("login-token");
    ids->loginTokenItem()->setLoginTokenTTL(30 * 86400);
    ids->appTokenItem()->setAppToken("app-token");
    ids->appTokenItem()->setAppTokenTTL(30 * 86400);
    ids->appTokenItem()->setUserid("2001");
    // A phone that signed in has made its device identifier long before.
    (void)ids->uniqueDeviceIdentifier();
    KVNetworkApiClient::resetSharedClient(std::make_shared<AnsweringTransport>());
    KVAppCommonInfo::defaultAppCommonInfo()->updateFetchAllBandData(true);
    store_ = std::make_shared<platform::health::InMemoryHealthStore>();
    health_ = KVAppleHealth::create([store = store_] { return store; });
    health_->requestSharing();
    platform::runUntilIdle();
  }
  ~SignedInHome() {
    platform::runUntilIdle();
    base::resetSharedInstances();
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }
  std::shared_ptr<KVAppleHealth> health() const { return health_; }
  size_t samples() const { return store_->savedSamples().size(); }

 private:
  std::string path_;
  std::shared_ptr<platform::health::InMemoryHealthStore> store_;
  std::shared_ptr<KVAppleHealth> health_;
};

// The road, timed by the caller: framing on this thread, the pipeline on the
// band queue as the controller runs it, the replies on the main queue.
bool roadOfTheYear(const std::vector<base::Bytes>& packets, const SignedInHome& home,
                   const std::shared_ptr<platform::DispatchQueue>& bandQueue) {
  BandSyncFraming framing;
  for (const base::Bytes& packet : packets) {
    BandSyncFraming::Step step = framing.handlePacket(packet);
    benchmark::DoNotOptimize(step.progress);
    if (step.outcome == BandSyncFraming::Outcome::failed) return false;
  }
  if (!framing.isFinished()) return false;
  std::vector<BandRawData> blocks = framing.blocks();
  BandSyncFraming::removeBlocksOfInvalidTime(blocks);
  if (blocks.size() != kDays) return false;

  BandRawDataPipeline pipeline(BandPipelineContext::standard(), home.health(),
                               std::make_shared<KVQQHealthPlaceholder>());
  bool stored = false;
  bandQueue->async([&] { stored = pipeline.dealRawDataArray(blocks); });
  platform::runUntilIdle();
  bandQueue->sync([] {});
  platform::runUntilIdle();
  return stored;
}

// False (the library's message in `error`) when SQLite refused, a full disk say.
bool plainInsert(const Year& year, const std::string& path, std::string& error) {
  try {
    SQLite::Database db(path, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    db.exec("CREATE TABLE days (date TEXT PRIMARY KEY, data BLOB)");
    SQLite::Transaction txn(db);
    SQLite::Statement insert(db, "INSERT INTO days VALUES (?, ?)");
    for (int d = 0; d < kDays; ++d) {
      insert.bind(1, std::to_string(d));
      insert.bind(2, year.days[d].data(), static_cast<int>(year.days[d].size()));
      insert.exec();
      insert.reset();
    }
    txn.commit();
    return true;
  } catch (const SQLite::Exception& e) {
    error = e.what();
    return false;
  }
}

void analyseAlone(const Year& year) {
  static const std::vector<uint8_t> kNone;
  for (int d = 0; d < kDays; ++d) {
    BandMonitor monitor;
    monitor.set_data(&kPerson, 60, d > 0 ? year.days[d - 1] : kNone, year.days[d], year.days[d + 1]);
    monitor.run();
    SleepResult sleep;
    ActivityResult activity;
    monitor.get_results(sleep, activity);
    benchmark::DoNotOptimize(activity.steps);
  }
}

// CPU seconds of every thread of the process so far: the road runs on
// several queues, and on a busy machine its wall time says more about the
// neighbours than about the work.
double processCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

struct Spent {
  double wall = 0;
  double cpu = 0;
  Spent& operator+=(const Spent& other) {
    wall += other.wall;
    cpu += other.cpu;
    return *this;
  }
};

Spent spentOn(const std::function<void()>& work) {
  double cpu = processCpuSeconds();
  auto start = std::chrono::steady_clock::now();
  work();
  return Spent{std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
               processCpuSeconds() - cpu};
}

// The road's wall time per iteration; beside it, measured in the same
// iteration, the bare work (plain insert + analysis alone) and the ratio of
// wall times (and of CPU times), and the road's time per day against the
// radio's.
void BM_SynchronisedYear(benchmark::State& state) {
  Year year;
  std::vector<base::Bytes> packets = notifications(year);
  auto bandQueue = platform::DispatchQueue::create("queue.band");
  platform::ConsoleCapture quiet = platform::Console::capture();
  Spent road;
  Spent bare;
  double samples = 0;
  for (auto _ : state) {
    Spent once;
    {
      SignedInHome home;
      bool stored = false;
      once = spentOn([&] { stored = roadOfTheYear(packets, home, bandQueue); });
      if (!stored) {
        state.SkipWithError("the year was not stored");
        break;
      }
      samples = static_cast<double>(home.samples());
      std::string plain = home.path() + "/plain.s3db";
      std::string error;
      bool inserted = false;
      bare += spentOn([&] { inserted = plainInsert(year, plain, error); });
      if (!inserted) {
        state.SkipWithError(("the plain insert failed: " + error).c_str());
        break;
      }
      bare += spentOn([&] { analyseAlone(year); });
    }
    road += once;
    state.SetIterationTime(once.wall);
  }
  double n = static_cast<double>(std::max<int64_t>(state.iterations(), 1));
  double radioPerDay = radioSeconds(packets) / kDays;
  state.counters["bare_ms"] = bare.wall / n * 1e3;
  // CPU of the road's threads: steadier than wall time on a busy machine.
  state.counters["road_cpu_ms"] = road.cpu / n * 1e3;
  state.counters["ratio"] = bare.wall > 0 ? road.wall / bare.wall : 0;
  state.counters["cpu_ratio"] = bare.cpu > 0 ? road.cpu / bare.cpu : 0;
  state.counters["ms/day"] = road.wall / n / kDays * 1e3;
  state.counters["radio_ms/day"] = radioPerDay * 1e3;
  state.counters["radio/road"] = road.wall > 0 ? radioPerDay / (road.wall / n / kDays) : 0;
  state.counters["health_samples"] = samples;
}
BENCHMARK(BM_SynchronisedYear)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

void BM_PlainSqliteInsertOfTheSameDays(benchmark::State& state) {
  Year year;
  for (auto _ : state) {
    state.PauseTiming();
    {
      SignedInHome home;
      std::string path = home.path() + "/plain.s3db";
      state.ResumeTiming();
      std::string error;
      if (!plainInsert(year, path, error)) {
        state.SkipWithError(("the plain insert failed: " + error).c_str());
        break;
      }
      state.PauseTiming();
    }
    state.ResumeTiming();
  }
  state.counters["days/s"] =
      benchmark::Counter(static_cast<double>(kDays) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PlainSqliteInsertOfTheSameDays)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_AnalysisOfTheSameDaysAlone(benchmark::State& state) {
  Year year;
  for (auto _ : state) analyseAlone(year);
  state.counters["days/s"] =
      benchmark::Counter(static_cast<double>(kDays) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_AnalysisOfTheSameDaysAlone)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
