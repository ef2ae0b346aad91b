/*
 * Records uncaught exceptions, prepares the signal handlers and sends the stored record.
 * installExceptionHandler puts handleUncaughtException in the terminate slot and hands the signal
 * path its facts in advance; the life-cycle notices keep the shared crash state in stats::detail
 * current, and each record saved here copies it. uploadCrashReport reads the record back and
 * passes it to the uploader, whose result returns through crashReportDidFinishState. Constructing
 * the controller resets the crash state, so it has to happen before the state is relied on.
 */
#include "stats/RvStatCrashController.h"

#include <cxxabi.h>
#include <execinfo.h>

#include <cmath>
#include <cstdlib>
#include <exception>
#include <mutex>

#include <nlohmann/json.hpp>

#include "base/NotificationCenter.h"
#include "base/SharedInstance.h"
#include "foundation/StoreCoder.h"
#include "platform/Clock.h"
#include "platform/ui/Application.h"
#include "stats/RvACrashReportStore.h"
#include "stats/detail/CrashSignals.h"

namespace {

// Deeper stacks are cut to this many frames, innermost first.
constexpr int kMaxFrames = 128;

double wholeSecondsNow() { return std::floor(platform::Clock::current().now().secondsSince1970); }

std::vector<std::string> currentCallStack() {
  void* frames[kMaxFrames];
  const int count = ::backtrace(frames, kMaxFrames);
  std::vector<std::string> stack;
  if (count <= 0) return stack;
  // backtrace_symbols returns one malloc'd block holding both the pointers and the texts, so a
  // single free releases it, and the texts must be copied out before that.
  std::unique_ptr<char*, decltype(&std::free)> symbols(::backtrace_symbols(frames, count), &std::free);
  if (!symbols) return stack;
  for (int i = 0; i < count; ++i) stack.emplace_back(symbols.get()[i]);
  return stack;
}

// Falls back to the raw name when demangling fails. The demangler allocates its result with
// malloc, hence the free.
std::string demangled(const char* name) {
  int status = 0;
  std::unique_ptr<char, decltype(&std::free)> readable(abi::__cxa_demangle(name, nullptr, nullptr, &status),
                                                       &std::free);
  return status == 0 && readable ? std::string(readable.get()) : std::string(name);
}

std::mutex terminateMutex;  // guards previousTerminate during install
std::terminate_handler previousTerminate = nullptr;

void handleUncaughtException() {
  static std::atomic<bool> entered{false};
  std::exception_ptr current = std::current_exception();
  // The exception is tested first, so a terminate call without one writes no record and does not
  // use up the flag. The flag lets one record through: a terminate raised while saving, or by a
  // second thread, goes straight to the hand-over below.
  if (current && !entered.exchange(true)) {
    std::string type = "unknown";
    if (const std::type_info* info = abi::__cxa_current_exception_type()) type = demangled(info->name());
    std::string desc;
    try {
      // Rethrowing is how the stored exception's text is reached. One not derived from
      // std::exception leaves desc empty but is still recorded with its type.
      std::rethrow_exception(current);
    } catch (const std::exception& exception) {
      desc = exception.what();
    } catch (...) {
    }
    // Must come before the save, which copies the crash time out of the shared state.
    stats::detail::setCrashTime(wholeSecondsNow());
    RvStatCrashController::saveCrashInfoWithTypeDescCallstack(type, desc, std::nullopt);
  }
  std::terminate_handler previous = previousTerminate;
  if (previous != nullptr) previous();
  // A terminate handler must not return, so this ends the process when there is no earlier handler
  // or it comes back.
  std::abort();
}

}  // namespace

std::shared_ptr<RvStatCrashController> RvStatCrashController::shareSingletion() {
  // Registration is a step after construction because weak_from_this is still empty inside the
  // constructor; observers made there would never reach the controller.
  static auto* slot = new base::SharedInstance<RvStatCrashController>(
      [] { return std::make_shared<RvStatCrashController>(); },
      [](const std::shared_ptr<RvStatCrashController>& made) { made->registerNotifyCenter(); });
  return slot->get();
}

RvStatCrashController::RvStatCrashController() { stats::detail::resetCrashState(wholeSecondsNow()); }

RvStatCrashController::~RvStatCrashController() { base::NotificationCenter::defaultCenter().removeObserver(this); }

RvACMState RvStatCrashController::getCrashState() {
  const stats::detail::CrashState state = stats::detail::loadCrashState();
  RvACMState result;
  result.blnAppActive = state.active;
  result.nLaunchNum = state.launchNum;
  result.nAppRunTime = state.runTime;
  result.nCrashTime = state.crashTime;
  return result;
}

void RvStatCrashController::registerNotifyCenter() {
  base::NotificationCenter& center = base::NotificationCenter::defaultCenter();
  // Dropping earlier registrations first keeps a repeated call from running each handler twice per
  // notice.
  center.removeObserver(this);
  std::weak_ptr<RvStatCrashController> weak = weak_from_this();
  auto observe = [&center, this, weak](const char* name, void (RvStatCrashController::*handler)()) {
    // The observer holds only a weak pointer, so it does not keep the controller alive, and a
    // notice that comes after its end is ignored.
    center.addObserver(this, name, [weak, handler](const base::Notification&) {
      if (auto self = weak.lock()) ((*self).*handler)();
    });
  };
  observe(platform::ui::kApplicationDidBecomeActiveNotification, &RvStatCrashController::doAppDidBecomeActive);
  observe(platform::ui::kApplicationWillResignActiveNotification, &RvStatCrashController::doAppWillResignActive);
  observe(platform::ui::kApplicationDidEnterBackgroundNotification, &RvStatCrashController::doAppDidEnterBackground);
  observe(platform::ui::kApplicationWillEnterForegroundNotification, &RvStatCrashController::doAppWillEnterForeground);
  observe(platform::ui::kApplicationWillTerminateNotification, &RvStatCrashController::doAppWillTerminate);
}

void RvStatCrashController::doAppDidBecomeActive() { stats::detail::setCrashActive(true); }
void RvStatCrashController::doAppWillResignActive() { stats::detail::setCrashActive(false); }
void RvStatCrashController::doAppDidEnterBackground() {}
void RvStatCrashController::doAppWillEnterForeground() { stats::detail::addCrashLaunch(); }
void RvStatCrashController::doAppWillTerminate() {}

void RvStatCrashController::installExceptionHandler() {
  {
    std::lock_guard lock(terminateMutex);
    std::terminate_handler previous = std::set_terminate(&handleUncaughtException);
    // On a repeated install set_terminate returns our own handler. Storing that would make
    // handleUncaughtException call itself without end.
    if (previous != &handleUncaughtException) previousTerminate = previous;
  }
  // The signal path cannot gather facts (that allocates): they are taken now.
  foundation::StoreCoder appInfo;
  RvACMAppInfo::init().encodeWithCoder(appInfo);
  // How far the application's clock is ahead of realTimeNow: 1005 against 1000 gives 5.
  const double offset = platform::Clock::current().now().secondsSince1970 - stats::detail::realTimeNow();
  // The text is compact and pure ASCII, and invalid UTF-8 is replaced, so dump does not throw on
  // it.
  stats::detail::installSignalHandlers(appInfo.values().dump(-1, ' ', true, base::json::error_handler_t::replace),
                                       RvACrashReportStore::shareSingletion()->getPath(), offset);
}

void RvStatCrashController::removeExceptionHandler() {}

void RvStatCrashController::saveCrashInfoWithTypeDescCallstack(
    const std::string& type, const std::string& desc, const std::optional<std::vector<std::string>>& callstack) {
  RvACrashMessage message;
  message.objException.strType = type;
  message.objException.strDesc = desc;
  // An empty stack counts as none. The stack taken instead is the one at this point, so it
  // includes this code's own frames.
  message.objException.arrCallStack = callstack && !callstack->empty() ? *callstack : currentCallStack();
  message.objState = getCrashState();
  message.objAppInfo = RvACMAppInfo::init();
  RvACrashReportStore::saveCrashMessage(message);
}

void RvStatCrashController::enabledSyncUpload(bool enabled) { syncUpload_.store(enabled); }
bool RvStatCrashController::isSyncUpload() const { return syncUpload_.load(); }
bool RvStatCrashController::hasCrashReport() const { return RvACrashReportStore::shareSingletion()->hasCrashFile(); }
bool RvStatCrashController::deleteCrashReport() const {
  return RvACrashReportStore::shareSingletion()->deleteCrashFile();
}

void RvStatCrashController::uploadCrashReport() {
  std::shared_ptr<RvACrashReportStore> store = RvACrashReportStore::shareSingletion();
  if (!store->hasCrashFile()) return;
  std::optional<RvACrashMessage> message = store->getCrashMessage();
  // Leaving before the flag is taken matters: no upload would follow to clear it, and later ones
  // would be blocked.
  if (!message) return;
  // One upload at a time: a second would send the same record again.
  if (uploadInFlight_.exchange(true)) return;
  RvACrashReportUpload::shareSingletion()->sendCrashReportDelegate(message, weak_from_this());
}

void RvStatCrashController::crashReportDidFinishState(RvACrashReportUpload&, int32_t state) {
  // The file is deleted before the flag is cleared; otherwise an upload starting in between could
  // send the accepted record again. Any state but 0 keeps the file for another try.
  if (state == 0) deleteCrashReport();
  uploadInFlight_.store(false);
}

void RvStatCrashReporter::enabledCrashReportWithMode(int32_t mode) {
  std::shared_ptr<RvStatCrashController> controller = RvStatCrashController::shareSingletion();
  if (mode == RvStatCrashReportModeWithStatistics) controller->enabledSyncUpload(true);
  // The stored record is read before the install below, so on a first call these handlers cannot
  // overwrite it beforehand.
  if (mode == RvStatCrashReportModeAtOnce) controller->uploadCrashReport();
  controller->installExceptionHandler();
}

bool RvStatCrashReporter::hasPendingCrashReport() { return RvStatCrashController::shareSingletion()->hasCrashReport(); }

void RvStatCrashReporter::triggerUploadCrashReport() { RvStatCrashController::shareSingletion()->uploadCrashReport(); }
