/*
 * Wraps SQLite's default file system: each call is passed on to the real file, and successful
 * writes, syncs, truncations and removals are noted on the way. Opening a file puts a SpyFile in
 * front of the real file's state, and kSpyMethods leads later calls through it. The counts, the
 * recorded events and the hold on syncs are one shared state under one mutex, because connections
 * on several threads may reach it. Creating a spy resets the counts and makes this layer the
 * default; destroying it hands the default back and lets waiting syncs go.
 */
#include "SyncSpyVfs.h"

#include <sqlite3.h>

#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Dispatch.h"

namespace tarlin::test {
namespace {

struct Counts {
  std::mutex mutex;  // guards the fields below
  std::map<std::string, SyncSpyVfs::File> files;
  std::string prefix;  // of the files recorded; "" while not recording
  bool recording = false;
  std::vector<SyncSpyVfs::Event> events;
  std::string holdQueue;  // syncs from other queues wait while this is set
  std::string holdUntil;
  std::condition_variable released;
};

Counts& counts() {
  static auto* all = new Counts;  // connections may outlive any one spy
  return *all;
}

// With counts().mutex held.
void record(SyncSpyVfs::Event::Kind kind, const std::string& file, int64_t offset, std::string bytes) {
  Counts& all = counts();
  // This is a plain prefix match, so the prefix "/t/data.s3db" also takes in "/t/data.s3db-wal".
  if (!all.recording || file.compare(0, all.prefix.size(), all.prefix) != 0) return;
  all.events.push_back({kind, file, offset, std::move(bytes)});
}

// Our file: the counted name, then the real file's own state.
struct SpyFile {
  // Must stay the first member: SQLite hands back a sqlite3_file pointer, and spy() casts it to
  // the whole SpyFile.
  sqlite3_file base;
  std::string* name;
  bool held;  // opened while syncs are held: its syncs wait too
  // The real file's state starts right behind this struct, in the extra room that spyVfs() asks
  // for through szOsFile.
  sqlite3_file* real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
};

SpyFile* spy(sqlite3_file* file) { return reinterpret_cast<SpyFile*>(file); }

sqlite3_vfs* gReal = nullptr;

int spyClose(sqlite3_file* f) {
  int rc = spy(f)->real()->pMethods->xClose(spy(f)->real());
  // SQLite owns the memory of the file itself, so the name is the one thing to free here.
  delete spy(f)->name;
  return rc;
}
int spyRead(sqlite3_file* f, void* p, int n, sqlite3_int64 at) {
  return spy(f)->real()->pMethods->xRead(spy(f)->real(), p, n, at);
}
int spyWrite(sqlite3_file* f, const void* p, int n, sqlite3_int64 at) {
  int rc = spy(f)->real()->pMethods->xWrite(spy(f)->real(), p, n, at);
  if (rc == SQLITE_OK) {
    std::lock_guard lock(counts().mutex);
    SyncSpyVfs::File& file = counts().files[*spy(f)->name];
    ++file.writes;
    // Counts bytes written, not distinct bytes: two writes of 4096 at the same offset add 8192.
    file.unsyncedBytes += n;
    record(SyncSpyVfs::Event::Kind::write, *spy(f)->name, at, std::string(static_cast<const char*>(p), n));
  }
  return rc;
}
int spyTruncate(sqlite3_file* f, sqlite3_int64 size) {
  int rc = spy(f)->real()->pMethods->xTruncate(spy(f)->real(), size);
  if (rc == SQLITE_OK) {
    std::lock_guard lock(counts().mutex);
    record(SyncSpyVfs::Event::Kind::truncate, *spy(f)->name, size, "");
  }
  return rc;
}
int spySync(sqlite3_file* f, int flags) {
  {
    // The wait comes before the real sync, and its lock ends with this block. The disk work then
    // runs without the mutex, so mark() and the calls on other files are not blocked by it.
    std::unique_lock lock(counts().mutex);
    counts().released.wait(lock, [f] {
      // A sync goes ahead if its file was opened while nothing was held, if the hold has ended, or
      // if it is asked for from the exempt queue.
      return !spy(f)->held || counts().holdQueue.empty() ||
             platform::DispatchQueue::currentLabel() == counts().holdQueue;
    });
  }
  int rc = spy(f)->real()->pMethods->xSync(spy(f)->real(), flags);
  if (rc == SQLITE_OK) {
    std::lock_guard lock(counts().mutex);
    SyncSpyVfs::File& file = counts().files[*spy(f)->name];
    ++file.syncs;
    file.unsyncedBytes = 0;
    record(SyncSpyVfs::Event::Kind::sync, *spy(f)->name, 0, "");
  }
  return rc;
}
int spyFileSize(sqlite3_file* f, sqlite3_int64* size) {
  return spy(f)->real()->pMethods->xFileSize(spy(f)->real(), size);
}
int spyLock(sqlite3_file* f, int level) { return spy(f)->real()->pMethods->xLock(spy(f)->real(), level); }
int spyUnlock(sqlite3_file* f, int level) { return spy(f)->real()->pMethods->xUnlock(spy(f)->real(), level); }
int spyCheckReservedLock(sqlite3_file* f, int* out) {
  return spy(f)->real()->pMethods->xCheckReservedLock(spy(f)->real(), out);
}
int spyFileControl(sqlite3_file* f, int op, void* arg) {
  return spy(f)->real()->pMethods->xFileControl(spy(f)->real(), op, arg);
}
int spySectorSize(sqlite3_file* f) { return spy(f)->real()->pMethods->xSectorSize(spy(f)->real()); }
int spyDeviceCharacteristics(sqlite3_file* f) {
  return spy(f)->real()->pMethods->xDeviceCharacteristics(spy(f)->real());
}
int spyShmMap(sqlite3_file* f, int page, int size, int extend, void volatile** out) {
  return spy(f)->real()->pMethods->xShmMap(spy(f)->real(), page, size, extend, out);
}
int spyShmLock(sqlite3_file* f, int offset, int n, int flags) {
  return spy(f)->real()->pMethods->xShmLock(spy(f)->real(), offset, n, flags);
}
void spyShmBarrier(sqlite3_file* f) { spy(f)->real()->pMethods->xShmBarrier(spy(f)->real()); }
int spyShmUnmap(sqlite3_file* f, int deleteFlag) {
  return spy(f)->real()->pMethods->xShmUnmap(spy(f)->real(), deleteFlag);
}

// Without memory-mapped reads (xFetch), so every page goes through xRead.
const sqlite3_io_methods kSpyMethods = {
    2,
    spyClose,
    spyRead,
    spyWrite,
    spyTruncate,
    spySync,
    spyFileSize,
    spyLock,
    spyUnlock,
    spyCheckReservedLock,
    spyFileControl,
    spySectorSize,
    spyDeviceCharacteristics,
    spyShmMap,
    spyShmLock,
    spyShmBarrier,
    spyShmUnmap,
    nullptr,
    nullptr,
};

int spyOpen(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags) {
  SpyFile* f = spy(file);
  // SQLite calls xClose only when pMethods is set. It stays null until the real open has
  // succeeded, so spyClose never meets a file without a name.
  f->base.pMethods = nullptr;
  int rc = gReal->xOpen(gReal, name, f->real(), flags, outFlags);
  if (rc != SQLITE_OK || f->real()->pMethods == nullptr) return rc;
  f->name = new std::string(name ? name : "");
  {
    std::lock_guard lock(counts().mutex);
    // Decided once, at opening: a file opened before the hold began is never delayed by it,
    // however late it syncs.
    f->held = !counts().holdQueue.empty();
  }
  f->base.pMethods = &kSpyMethods;
  return rc;
}

sqlite3_vfs* spyVfs() {
  static sqlite3_vfs* made = [] {
    // Runs once, on the first call, before the spy is registered as the default. Looked up later,
    // the default could be the spy itself, and each call would then forward to itself without end.
    gReal = sqlite3_vfs_find(nullptr);
    auto* vfs = new sqlite3_vfs(*gReal);
    vfs->zName = "tarlin-sync-spy";
    // SQLite allocates this many bytes for each open file: our part first, then what the real
    // layer needs.
    vfs->szOsFile = static_cast<int>(sizeof(SpyFile)) + gReal->szOsFile;
    vfs->pAppData = nullptr;
    vfs->xOpen = spyOpen;
    // The real layer's other calls take their own vfs as first argument.
    vfs->xDelete = [](sqlite3_vfs*, const char* name, int dirSync) {
      int rc = gReal->xDelete(gReal, name, dirSync);
      if (rc == SQLITE_OK) {
        std::lock_guard lock(counts().mutex);
        record(SyncSpyVfs::Event::Kind::remove, name, 0, "");
      }
      return rc;
    };
    vfs->xAccess = [](sqlite3_vfs*, const char* name, int flags, int* out) {
      return gReal->xAccess(gReal, name, flags, out);
    };
    vfs->xFullPathname = [](sqlite3_vfs*, const char* name, int n, char* out) {
      return gReal->xFullPathname(gReal, name, n, out);
    };
    vfs->xDlOpen = [](sqlite3_vfs*, const char* name) { return gReal->xDlOpen(gReal, name); };
    vfs->xDlError = [](sqlite3_vfs*, int n, char* out) { gReal->xDlError(gReal, n, out); };
    vfs->xDlSym = [](sqlite3_vfs*, void* handle, const char* symbol) { return gReal->xDlSym(gReal, handle, symbol); };
    vfs->xDlClose = [](sqlite3_vfs*, void* handle) { gReal->xDlClose(gReal, handle); };
    vfs->xRandomness = [](sqlite3_vfs*, int n, char* out) { return gReal->xRandomness(gReal, n, out); };
    vfs->xSleep = [](sqlite3_vfs*, int micros) { return gReal->xSleep(gReal, micros); };
    vfs->xCurrentTime = [](sqlite3_vfs*, double* out) { return gReal->xCurrentTime(gReal, out); };
    vfs->xGetLastError = [](sqlite3_vfs*, int n, char* out) { return gReal->xGetLastError(gReal, n, out); };
    vfs->xCurrentTimeInt64 = [](sqlite3_vfs*, sqlite3_int64* out) { return gReal->xCurrentTimeInt64(gReal, out); };
    vfs->xSetSystemCall = nullptr;
    vfs->xGetSystemCall = nullptr;
    vfs->xNextSystemCall = nullptr;
    // Version 2 covers the methods up to xCurrentTimeInt64. The system call hooks belong to
    // version 3, so SQLite does not look at the null ones above.
    vfs->iVersion = 2;
    return vfs;
  }();
  return made;
}

SyncSpyVfs::File lookUp(const std::string& name) {
  std::lock_guard lock(counts().mutex);
  auto found = counts().files.find(name);
  // A file that was never written or synced since the counts were cleared reads as all zeros.
  return found == counts().files.end() ? SyncSpyVfs::File() : found->second;
}

std::string fullPath(const std::string& path) {
  std::error_code ec;
  // The weak form also accepts a path whose last parts do not exist yet, so a test can name a
  // database before it is created. Links are resolved so that the result can match the full names
  // SQLite opens files by.
  std::filesystem::path canonical = std::filesystem::weakly_canonical(path, ec);
  return ec ? path : canonical.string();
}

}  // namespace

SyncSpyVfs::SyncSpyVfs() {
  sqlite3_vfs* vfs = spyVfs();
  {
    std::lock_guard lock(counts().mutex);
    // Connections left from an earlier spy still count here, and start again from zero.
    counts().files.clear();
    counts().recording = false;
    counts().events.clear();
  }
  sqlite3_vfs_register(vfs, 1);
}

SyncSpyVfs::~SyncSpyVfs() {
  // Only the default changes. The spy layer stays registered and is never freed, since open
  // connections still call through it.
  sqlite3_vfs_register(gReal, 1);
  std::lock_guard lock(counts().mutex);
  counts().recording = false;
  counts().events.clear();
  counts().holdQueue.clear();
  // Waiting syncs check their condition again only when notified, so emptying holdQueue alone
  // would leave them asleep.
  counts().released.notify_all();
}

SyncSpyVfs::File SyncSpyVfs::main(const std::string& path) const { return lookUp(fullPath(path)); }

void SyncSpyVfs::startRecording(const std::string& prefix) {
  std::lock_guard lock(counts().mutex);
  counts().prefix = fullPath(prefix);
  counts().recording = true;
  counts().events.clear();
}

void SyncSpyVfs::mark(const std::string& text) {
  std::lock_guard lock(counts().mutex);
  // Marks belong to no file, so they skip the prefix test in record() and need only an active
  // recording.
  if (counts().recording) counts().events.push_back({Event::Kind::mark, "", 0, text});
  // Ending the hold does not depend on recording; the text just has to equal the awaited mark
  // exactly.
  if (!counts().holdQueue.empty() && text == counts().holdUntil) {
    counts().holdQueue.clear();
    counts().released.notify_all();
  }
}

void SyncSpyVfs::holdOtherSyncsUntil(const std::string& queue, const std::string& mark) {
  std::lock_guard lock(counts().mutex);
  counts().holdQueue = queue;
  counts().holdUntil = mark;
}

std::vector<SyncSpyVfs::Event> SyncSpyVfs::recorded() const {
  std::lock_guard lock(counts().mutex);
  return counts().events;
}

// The suffix is added after the path is resolved, because SQLite names the log after the
// database's full name.
SyncSpyVfs::File SyncSpyVfs::log(const std::string& path) const { return lookUp(fullPath(path) + "-wal"); }

}  // namespace tarlin::test
