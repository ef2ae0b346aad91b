/*
 * Checks crash recording by crashing child processes and reading in the parent what they left
 * behind. EXPECT_EXIT runs such a body in a child, which points its files at the parent's home,
 * enables reporting, and then raises a signal, throws or exits. The controller keeps the
 * life-cycle state that goes into a record, and the parent reads the record through
 * RvACrashReportStore. The parent's home travels in an environment variable, so the fixture sets
 * it before a child starts. Uploads go to a local TLS service.
 */
#include "stats/RvStatCrashController.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <exception>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include "base/NotificationCenter.h"
#include "devcloud/DevCloud.h"
#include "devcloud/StatService.h"
#include "platform/Dispatch.h"
#include "platform/Files.h"
#include "platform/ui/Application.h"
#include "stats/RvACrashReportStore.h"
#include "stats/RvACrashReportUpload.h"
#include "stats/RvANetworkUtils.h"
#include "stats/RvStatCoreParam.h"
#include "support/TestSupport.h"

namespace {

// Children inherit the environment, so they find the parent's home under this name.
constexpr const char* kParentHomeVariable = "STATS_CRASH_PARENT_HOME";
const double kStart = tarlin::test::kStartDate.secondsSince1970;

void post(const char* name) { base::NotificationCenter::defaultCenter().postNotificationName(name); }

// A crashed child runs the fixture again in a home of its own; this points it
// at the parent's, where the parent then reads the record.
void adoptParentHome() {
  // A child calls this before it enables reporting; otherwise the record would go to the child's
  // own home, where the parent does not look. Without the variable the root stays as it is.
  if (const char* home = std::getenv(kParentHomeVariable)) platform::Files::setRoot(home);
}

// A signal handler may call only a few functions, and write() is one of them while stream output
// is not. The size minus one leaves out the closing zero byte.
void earlierSignalHandler(int) {
  static const char kText[] = "earlier handler ran\n";
  (void)!::write(2, kText, sizeof kText - 1);
}

void earlierTerminateHandler() {
  static const char kText[] = "earlier terminate handler ran\n";
  (void)!::write(2, kText, sizeof kText - 1);
  // A terminate handler must not return. Ending by abort() gives the SIGABRT that the exception
  // test expects.
  std::abort();
}

// Ended by the signal or, when a sanitizer's handler came before ours and
// ends the process itself, by a failing exit.
auto endedBy(int signal, bool sanitizerMayEnd) {
  // The result is the predicate that EXPECT_EXIT calls with the child's wait status. An ordinary
  // exit counts only where the caller allows it, and then only with a code other than zero.
  return [signal, sanitizerMayEnd](int status) {
    return (WIFSIGNALED(status) && WTERMSIG(status) == signal) ||
           (sanitizerMayEnd && WIFEXITED(status) && WEXITSTATUS(status) != 0);
  };
}

class RvStatCrashControllerTest : public tarlin::test::TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    // A child runs SetUp as well, with a home of its own. Writing the variable there would replace
    // the parent's path before adoptParentHome() could read it.
    if (!::testing::internal::InDeathTestChild()) ::setenv(kParentHomeVariable, home().c_str(), 1);
    service = devcloud::StatService::install(cloud);
    ASSERT_TRUE(cloud.startTls().ok());
    RvStatServiceConfig config;
    config.root = cloud.tlsBaseUrl();
    // The local service has its own certificate authority, so the client must be given that
    // certificate for the TLS connection to succeed.
    config.caCertificates = cloud.caCertificatePem();
    RvANetworkUtils::setServiceConfig(config);
  }
  void TearDown() override {
    // Queued work is finished first, while the server can still answer it.
    platform::runUntilIdle();
    cloud.stop();
    ::unsetenv(kParentHomeVariable);
    TempHome::TearDown();
  }
  std::optional<RvACrashMessage> record() const { return store->getCrashMessage(); }

  devcloud::DevCloud cloud;
  std::shared_ptr<devcloud::StatService> service;
  std::shared_ptr<RvACrashReportStore> store = RvACrashReportStore::shareSingletion();
};

TEST_F(RvStatCrashControllerTest, StateFollowsTheLifeCycleNotices) {
  // The clock is set before the controller is asked for, because the controller notes the launch
  // time. The three quarters of a second must be cut, as rounding would give the next second.
  tarlin::test::virtualClock().setNow(base::Date{kStart + 0.75});
  auto controller = RvStatCrashController::shareSingletion();
  RvACMState state = RvStatCrashController::getCrashState();
  EXPECT_FALSE(state.blnAppActive);
  EXPECT_EQ(state.nLaunchNum, 0);
  EXPECT_EQ(state.nAppRunTime, kStart) << "the launch in whole seconds";
  EXPECT_EQ(state.nCrashTime, 0);

  post(platform::ui::kApplicationDidBecomeActiveNotification);
  EXPECT_TRUE(RvStatCrashController::getCrashState().blnAppActive);
  post(platform::ui::kApplicationWillResignActiveNotification);
  post(platform::ui::kApplicationDidEnterBackgroundNotification);
  post(platform::ui::kApplicationWillEnterForegroundNotification);
  post(platform::ui::kApplicationWillTerminateNotification);
  state = RvStatCrashController::getCrashState();
  EXPECT_FALSE(state.blnAppActive);
  // The count comes from the notice about entering the foreground. The others, including the one
  // about becoming active, do not add to it.
  EXPECT_EQ(state.nLaunchNum, 1);
  EXPECT_EQ(state.nOutOfMemoryNum, 0);
}

TEST_F(RvStatCrashControllerTest, SavedRecordTakesTheGivenStackOrElseTheCurrentOne) {
  RvStatCrashController::shareSingletion();
  post(platform::ui::kApplicationWillEnterForegroundNotification);
  RvStatCrashController::saveCrashInfoWithTypeDescCallstack("T", "D", std::vector<std::string>{"f0"});
  ASSERT_TRUE(record());
  // A stack that was passed in is stored as it is, without frames of the current one.
  EXPECT_EQ(record()->objException.arrCallStack, std::vector<std::string>{"f0"});
  EXPECT_EQ(record()->objState.nLaunchNum, 1);
  EXPECT_EQ(record()->objAppInfo.strReportVersion, "104");

  // An empty stack counts as none given, so the current call stack is taken instead, and that has
  // more than one frame.
  RvStatCrashController::saveCrashInfoWithTypeDescCallstack("T", "D", std::vector<std::string>{});
  ASSERT_TRUE(record());
  ASSERT_TRUE(record()->objException.arrCallStack);
  EXPECT_GT(record()->objException.arrCallStack->size(), 1u);
}

TEST_F(RvStatCrashControllerTest, FatalSignalLeavesTheRecordAndEndsByTheSignal) {
  struct Case {
    int signal;
    std::string type;
    bool sanitizerMayEnd;
  };
  // The type is "signal:", the number, an arrow and a description, which is empty for SIGXFSZ. The
  // number need not be the host's: SIGBUS is written as 10, its number on Apple systems, while
  // Linux commonly uses 7. The two signals that sanitizers handle themselves may also end in a
  // failing exit.
  const Case cases[] = {{SIGSEGV, "signal:11 -->segmentation violation", true},
                        {SIGQUIT, "signal:3 -->quit", false},
                        {SIGBUS, "signal:10 -->bus error", true},
                        {SIGXFSZ, "signal:25 -->", false}};
  for (const Case& c : cases) {
    const int signal = c.signal;
    // Mode 2 neither sends a pending record nor turns on synchronous upload, so the child just
    // records. Reporting is enabled before the notices are posted, and the record must then show
    // an active application and one launch.
    EXPECT_EXIT(
        {
          adoptParentHome();
          RvStatCrashReporter::enabledCrashReportWithMode(2);
          post(platform::ui::kApplicationDidBecomeActiveNotification);
          post(platform::ui::kApplicationWillEnterForegroundNotification);
          ::raise(signal);
        },
        endedBy(signal, c.sanitizerMayEnd), "");
    // A child runs this loop too, up to its own case only.
    if (::testing::internal::InDeathTestChild()) continue;
    std::optional<RvACrashMessage> message = record();
    ASSERT_TRUE(message) << c.type;
    EXPECT_EQ(message->getCrashType(), c.type);
    // A signal brings no description, and the record holds the text "NULL" for it instead of an
    // empty one.
    EXPECT_EQ(message->objException.strDesc, "NULL");
    ASSERT_TRUE(message->objException.arrCallStack);
    EXPECT_FALSE(message->objException.arrCallStack->empty());
    EXPECT_TRUE(message->objState.blnAppActive);
    EXPECT_EQ(message->objState.nLaunchNum, 1);
    EXPECT_EQ(message->objState.nAppRunTime, kStart);
    EXPECT_GE(message->getCrashTime(), kStart);
    EXPECT_LT(message->getCrashTime(), kStart + 60);
    EXPECT_EQ(message->objAppInfo.strID, RvStatCoreParam::getDeviceID());
    EXPECT_EQ(message->objAppInfo.strReportVersion, "104");
    // The record is removed so that the next case cannot pass by reading this one.
    EXPECT_TRUE(store->deleteCrashFile());
  }
}

TEST_F(RvStatCrashControllerTest, SignalHandlerInstalledBeforeIsCalledOnceEvenAfterTwoInstalls) {
  // The second install must not take the reporter's own handler for the earlier one, or the chain
  // would lead back to itself instead of ending by the signal. Installing the test's handler
  // replaces one that a sanitizer may have set, so a plain KilledBySignal is enough here.
  EXPECT_EXIT(
      {
        adoptParentHome();
        ::signal(SIGSEGV, &earlierSignalHandler);
        RvStatCrashReporter::enabledCrashReportWithMode(2);
        RvStatCrashReporter::enabledCrashReportWithMode(2);
        ::raise(SIGSEGV);
      },
      ::testing::KilledBySignal(SIGSEGV), "earlier handler ran");
  ASSERT_TRUE(record());
  EXPECT_EQ(record()->getCrashType(), "signal:11 -->segmentation violation");
}

TEST_F(RvStatCrashControllerTest, UncaughtExceptionLeavesTheRecordAndHandsOverToTheEarlierTerminateHandler) {
  // The exception is thrown in a thread of its own because GoogleTest may catch one thrown in the
  // test body. Leaving a thread's function by an exception calls std::terminate directly. Both
  // installs come after set_terminate, so the test's handler is the earlier one that must still
  // run.
  EXPECT_EXIT(
      {
        adoptParentHome();
        std::set_terminate(&earlierTerminateHandler);
        RvStatCrashReporter::enabledCrashReportWithMode(2);
        RvStatCrashReporter::enabledCrashReportWithMode(2);
        std::thread([] { throw std::runtime_error("disk on fire"); }).join();
      },
      endedBy(SIGABRT, false), "earlier terminate handler ran");
  std::optional<RvACrashMessage> message = record();
  ASSERT_TRUE(message);
  // The type is the readable class name, not the mangled one, and the description is the text from
  // what().
  EXPECT_EQ(message->getCrashType(), "std::runtime_error");
  EXPECT_EQ(message->getCrashDesc(), "disk on fire");
  ASSERT_TRUE(message->objException.arrCallStack);
  EXPECT_FALSE(message->objException.arrCallStack->empty());
  EXPECT_GE(message->getCrashTime(), kStart);
}

TEST_F(RvStatCrashControllerTest, ModeDecidesWhetherEnablingSendsThePendingRecord) {
  struct Case {
    int32_t mode;
    bool sent;
    bool syncUpload;
  };
  // Mode 0 sends the pending record when reporting is enabled. Mode 1 leaves it in place and turns
  // on synchronous upload, and mode 2 does neither.
  const Case cases[] = {{0, true, false}, {1, false, true}, {2, false, false}};
  for (const Case& c : cases) {
    // Each case saves a new record, since a case that sends one leaves no file behind. It is saved
    // in the parent's home, which the child then adopts.
    RvACrashMessage pending;
    pending.objException.strType = "pending";
    RvACrashReportStore::saveCrashMessage(pending);
    const int32_t mode = c.mode;
    const bool syncUpload = c.syncUpload;
    // The empty job waits on the upload queue, so an upload queued before it can finish before the
    // process ends. _Exit() skips the usual clean-up, and code 3 tells a wrong upload flag from
    // success.
    EXPECT_EXIT(
        {
          adoptParentHome();
          RvStatCrashReporter::enabledCrashReportWithMode(mode);
          RvACrashReportUpload::shareSingletion()->getTaskQueue()->sync([] {});
          std::_Exit(RvStatCrashController::shareSingletion()->isSyncUpload() == syncUpload ? 0 : 3);
        },
        ::testing::ExitedWithCode(0), "");
    if (::testing::internal::InDeathTestChild()) continue;
    // A record that was sent is deleted, so the file in the parent's home shows what the child
    // did.
    EXPECT_EQ(store->hasCrashFile(), !c.sent) << c.mode;
  }
}

}  // namespace
