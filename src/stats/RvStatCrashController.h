#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "stats/RvACrashMessage.h"
#include "stats/RvACrashReportUpload.h"

// Catches crashes (fatal signals and uncaught exceptions), keeps one record
// of the last for upload, and uploads it when asked; the file goes only once
// the service accepted it.
//
// Handlers, once installed, stay for the process. A fatal signal writes the
// record with plain system calls from facts prepared at install, calls the
// handler that was there before, then ends the process by the same signal.
// An uncaught exception (the terminate handler) writes the record and hands
// over to the terminate handler installed before. The application object's
// life-cycle notices (platform/ui/Application.h) arrive on the main thread;
// uploads end on the upload's queue.
class RvStatCrashController : public RvACrashReportUploadDelegate,
                              public std::enable_shared_from_this<RvStatCrashController> {
 public:
  static std::shared_ptr<RvStatCrashController> shareSingletion();

  // A new crash state with the launch time now; observes the five notices.
  RvStatCrashController();
  ~RvStatCrashController() override;

  // The crash state of the process as it is now.
  static RvACMState getCrashState();

  void registerNotifyCenter();
  void doAppDidBecomeActive();
  void doAppWillResignActive();
  void doAppDidEnterBackground();
  void doAppWillEnterForeground();
  void doAppWillTerminate();

  // Installs the terminate handler and the handlers of the twelve fatal
  // signals; again refreshes the prepared facts and chains nothing twice.
  void installExceptionHandler();
  // Handlers stay once installed.
  void removeExceptionHandler();

  // Builds a record with the crash state, the facts gathered now and the
  // exception, and writes it over any earlier one. Without a non-empty call
  // stack the current thread's is taken. Not for a signal handler.
  static void saveCrashInfoWithTypeDescCallstack(const std::string& type, const std::string& desc,
                                                 const std::optional<std::vector<std::string>>& callstack);

  void enabledSyncUpload(bool enabled);
  bool isSyncUpload() const;
  bool hasCrashReport() const;
  bool deleteCrashReport() const;
  // Queues the stored record's upload when there is one and no upload of it
  // is in flight; returns at once.
  void uploadCrashReport();

  void crashReportDidFinishState(RvACrashReportUpload& upload, int32_t state) override;

 private:
  std::atomic<bool> syncUpload_{false};
  std::atomic<bool> uploadInFlight_{false};
};

// When a pending crash record is sent (RvStatCrashReporter); any other
// value: only when triggered.
enum RvStatCrashReportMode : int32_t {
  RvStatCrashReportModeAtOnce = 0,
  RvStatCrashReportModeWithStatistics = 1,  // with every commit of the statistics
};

// The public crash-reporting switch.
class RvStatCrashReporter {
 public:
  // Applies the mode (RvStatCrashReportMode), then installs the handlers.
  static void enabledCrashReportWithMode(int32_t mode);
  static bool hasPendingCrashReport();
  static void triggerUploadCrashReport();
};
