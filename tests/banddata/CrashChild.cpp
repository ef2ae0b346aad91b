// A synchronisation's storage step in a process of its own, killed with
// SIGKILL at a chosen point (see CrashRun.h), as the phone's system would kill
// the app: no destructor, no flush, no clean-up runs.
//
//   banddata_crash_child <home> <point> [<day row at which to die>]
//
// Exits 0 once the minutes are stored and acknowledged, 1 when the pipeline
// did not store them, 2 for wrong arguments, 3 when the date was not saved.

#include <signal.h>
#include <sqlite3.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>

#include "CrashRun.h"
#include "banddata/bandconfig/KVBandInfo.h"
#include "banddata/health/KVAppleHealth.h"
#include "banddata/pipeline/BandRawDataPipeline.h"
#include "base/Calendar.h"
#include "foundation/KVUserInfo.h"
#include "platform/Console.h"
#include "platform/Dispatch.h"
#include "platform/Files.h"
#include "platform/Preferences.h"
#include "platform/health/HealthStore.h"
#include "support/TestSupport.h"

namespace {

using tarlin::test::crash::KillPoint;

KillPoint gPoint = KillPoint::none;
std::atomic<int> gDayRowsLeft{0};

[[noreturn]] void die() {
  ::kill(::getpid(), SIGKILL);
  std::abort();
}

// What the open transaction of a connection has written.
struct Connection {
  bool wroteSections = false;
};

void onRowWritten(void* arg, int, const char*, const char* table, sqlite3_int64) {
  auto* connection = static_cast<Connection*>(arg);
  if (std::strcmp(table, "SectionalData") == 0) connection->wroteSections = true;
  if (gPoint == KillPoint::midDayBatch && std::strcmp(table, "BandData") == 0 && --gDayRowsLeft == 0) die();
}

// SQLite asks before it commits; the commit is done once any statement
// starts after it (the pipeline reads the days next).
std::atomic<bool> gSectionsCommitting{false};

int onCommit(void* arg) {
  auto* connection = static_cast<Connection*>(arg);
  if (connection->wroteSections) gSectionsCommitting = true;
  connection->wroteSections = false;
  return 0;
}

void onRollback(void* arg) { static_cast<Connection*>(arg)->wroteSections = false; }

int onStatement(unsigned, void*, void*, void*) {
  if (gPoint == KillPoint::afterSections && gSectionsCommitting) die();
  return 0;
}

// Every connection the process opens gets the hooks. Their states live as
// long as the process, held here: some connections are opened and closed
// again (a checkpoint's, say), and SQLite tells no one of a close.
int hookConnection(sqlite3* db, char**, const sqlite3_api_routines*) {
  static auto* mutex = new std::mutex;  // guards states
  static auto* states = new std::deque<Connection>;
  Connection* connection = nullptr;
  {
    std::lock_guard lock(*mutex);
    connection = &states->emplace_back();
  }
  sqlite3_update_hook(db, onRowWritten, connection);
  sqlite3_commit_hook(db, onCommit, connection);
  sqlite3_rollback_hook(db, onRollback, connection);
  sqlite3_trace_v2(db, SQLITE_TRACE_STMT, onStatement, nullptr);
  return SQLITE_OK;
}

bool parsePoint(const std::string& name) {
  for (KillPoint p : {KillPoint::none, KillPoint::afterSections, KillPoint::midDayBatch, KillPoint::beforeAckMoves}) {
    if (name == tarlin::test::crash::nameOf(p)) {
      gPoint = p;
      return true;
    }
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  namespace crash = tarlin::test::crash;
  if (argc < 3 || !parsePoint(argv[2])) return 2;
  if (argc > 3) gDayRowsLeft = std::atoi(argv[3]);
  if (!base::Calendar::setDefaultTimeZone(tarlin::test::kTimeZone)) return 2;
  platform::ConsoleCapture quiet = platform::Console::capture();
  platform::Files::setRoot(argv[1]);
  platform::Preferences::standard().setObjectForKey(crash::kUserId, "TARLIN_USERINFO_SAVE_STR");
  std::filesystem::create_directories(platform::Files::documentsDirectory() + "/" + crash::kUserId + "/UserConfig");
  KVUserInfo::defaultUserInfo()->updateUserId(crash::kUserId);
  KVBandInfo::defaultBandInfo()->updateDeviceIDCurrentMACIDCurrentUUID("band-77", "AABBCCDDEEFF", "uuid-1");
  sqlite3_auto_extension(reinterpret_cast<void (*)()>(hookConnection));

  auto store = std::make_shared<platform::health::InMemoryHealthStore>();
  BandRawDataPipeline pipeline(
      BandPipelineContext{[] { return true; }, [] { return std::optional<base::Date>(); }, [] { return "band-77"; }},
      KVAppleHealth::create([store] { return store; }), std::make_shared<KVQQHealthPlaceholder>());
  std::vector<BandRawData> blocks = crash::blocks();
  auto bandQueue = platform::DispatchQueue::create("queue.band");
  bool stored = false;
  bandQueue->async([&] { stored = pipeline.dealRawDataArray(blocks); });
  platform::runUntilIdle();
  bandQueue->sync([] {});
  platform::runUntilIdle();
  if (!stored) return 1;
  if (gPoint == KillPoint::beforeAckMoves) die();
  // What the controller does with stored minutes: the band's date moves on.
  auto info = KVBandInfo::defaultBandInfo();
  info->updateLastSyncDate(crash::acknowledgedDate());
  return info->saveToFile() ? 0 : 3;
}
