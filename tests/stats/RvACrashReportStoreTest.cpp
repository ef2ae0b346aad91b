/*
 * Follows a crash record from the file it is saved in, through the upload form, to a loopback
 * statistics service. The store holds one record at a time, and the upload deletes the file once
 * the service accepts it, so a refused or offline attempt leaves it for the next trigger. Uploads
 * run on a task queue, so a test has to settle that queue before it looks at the file or at what
 * arrived. The form itself is checked separately, without a network.
 */
#include "stats/RvACrashReportStore.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "devcloud/DevCloud.h"
#include "devcloud/StatService.h"
#include "platform/Dispatch.h"
#include "platform/Files.h"
#include "platform/Reachability.h"
#include "platform/Sync.h"
#include "stats/RvACrashReportUpload.h"
#include "stats/RvANetworkUtils.h"
#include "stats/RvStatCoreParam.h"
#include "stats/RvStatCrashController.h"
#include "stats/RvStatUrlCoder.h"
#include "support/TestSupport.h"

namespace {

using devcloud::StatService;

// The times are fixed and 5 s apart, so the form's timestamps can be written out in the tests.
// Type and description are left to the caller, to tell two records apart.
RvACrashMessage recordOf(const std::string& type, const std::string& desc) {
  RvACrashMessage message;
  message.objState.nAppRunTime = 1772409600;
  message.objState.nCrashTime = 1772409605;
  message.objAppInfo.strID = "device-1";
  message.objException.strType = type;
  message.objException.strDesc = desc;
  message.objException.arrCallStack = std::vector<std::string>{"frame 0", "frame 1"};
  return message;
}

std::string fieldOf(const devcloud::Fields& form, const std::string& name) {
  for (const auto& [key, value] : form) {
    if (key == name) return value;
  }
  // A marker instead of an empty text, so that a field that was never sent can't be mistaken for
  // one sent empty.
  return "<missing>";
}

class RvACrashReportStoreTest : public tarlin::test::TempHome {
 protected:
  std::shared_ptr<RvACrashReportStore> store = RvACrashReportStore::shareSingletion();
};

TEST_F(RvACrashReportStoreTest, KeepsOneRecordUntilDeleted) {
  EXPECT_EQ(store->getPath(), platform::Files::tmpDirectory() + "/rvstat_crash.rv");
  EXPECT_FALSE(store->hasCrashFile());
  EXPECT_FALSE(store->getCrashMessage());
  // Deleting reports false when there is no file, which tells it apart from the successful delete
  // further down.
  EXPECT_FALSE(store->deleteCrashFile());

  RvACrashReportStore::saveCrashMessage(recordOf("first", "a"));
  // The second save replaces the first: there is one file, not a queue of records.
  RvACrashReportStore::saveCrashMessage(recordOf("second", "b"));
  ASSERT_TRUE(store->hasCrashFile());
  EXPECT_EQ(store->getCrashMessage(), recordOf("second", "b"));

  EXPECT_TRUE(store->deleteCrashFile());
  EXPECT_FALSE(store->hasCrashFile());
  EXPECT_FALSE(store->getCrashMessage());
}

TEST_F(RvACrashReportStoreTest, FileThatIsNotOneRecordGivesNoneAndStays) {
  // Cutting a valid archive in half gives a file that starts correctly and then breaks off. The
  // later cases are well-formed JSON that fails in one respect: another class, version 2, a list
  // as root, no root, or no envelope at all.
  const std::string good = RvACrashReportStore::archive(recordOf("t", "d"));
  const std::string cases[] = {
      "",
      good.substr(0, good.size() / 2),
      "\x00\xff garbage",
      R"({"version":1,"class":"RvAPointLocalModel","root":{}})",
      R"({"version":2,"class":"RvACrashMessage","root":{}})",
      R"({"version":1,"class":"RvACrashMessage","root":[1,2]})",
      R"({"version":1,"class":"RvACrashMessage"})",
      "[1,2,3]",
  };
  for (const std::string& contents : cases) {
    ASSERT_TRUE(platform::Files::writeFileAtomically(store->getPath(), contents).ok());
    EXPECT_FALSE(store->getCrashMessage()) << contents;
    // Reading must not clean up: a file that gives no record stays where it is.
    EXPECT_TRUE(store->hasCrashFile());
  }
  // The last unreadable contents are still in the file, so the controller finds a file but no
  // record to send.
  RvStatCrashController::shareSingletion()->uploadCrashReport();
  EXPECT_TRUE(store->hasCrashFile()) << "an unreadable record starts no upload";
}

TEST(RvACrashFormTest, CarriesTheRecordAndTheIdentity) {
  // The channel is held process-wide, so it is cleared first to make the check for its absence
  // hold.
  RvStatCoreParam::setChannel(std::nullopt);
  RvACrashMessage message = recordOf("signal:11 -->segmentation violation", "");
  base::json form = RvACrashReportUpload::crashForm(message, "");
  const std::string text = message.getCrashInfomation();
  // An empty device identifier and an unset channel leave their keys out, instead of sending empty
  // values.
  EXPECT_FALSE(form.contains("device_uuid"));
  EXPECT_FALSE(form.contains("app_channel"));
  // The record holds seconds and the form carries milliseconds as text: 1772409600 becomes
  // "1772409600000".
  EXPECT_EQ(form["app_start_time"], "1772409600000");
  EXPECT_EQ(form["app_crash_time"], "1772409605000");
  EXPECT_EQ(form["crash_exception_type"], "signal:11 -->segmentation violation");
  // An empty description is sent as "NULL", followed by a space and the MD5 of the whole crash
  // text.
  EXPECT_EQ(form["crash_exception_desc"], "NULL " + *RvStatUrlCoder::md5String(text));
  // This field carries the complete crash text with application facts and state, not just the
  // frames.
  EXPECT_EQ(form["crash_callstack"], text);
  EXPECT_TRUE(form.contains("device_os"));
  EXPECT_TRUE(form.contains("device_model"));

  RvStatCoreParam::setChannel("store");
  form = RvACrashReportUpload::crashForm(message, "d1");
  EXPECT_EQ(form["device_uuid"], "d1");
  EXPECT_EQ(form["app_channel"], "store");
  RvStatCoreParam::setChannel(std::nullopt);
}

// The crash upload against the loopback statistics service.
class RvACrashUploadTest : public RvACrashReportStoreTest {
 protected:
  void SetUp() override {
    RvACrashReportStoreTest::SetUp();
    service = StatService::install(cloud);
    // The service has to be listening before its address and certificate are read into the
    // configuration below.
    ASSERT_TRUE(cloud.startTls().ok());
    RvStatServiceConfig config;
    config.root = cloud.tlsBaseUrl();
    config.caCertificates = cloud.caCertificatePem();
    RvANetworkUtils::setServiceConfig(config);
  }
  void TearDown() override {
    platform::runUntilIdle();
    cloud.stop();
    RvACrashReportStoreTest::TearDown();
  }
  // Waits for every queued upload.
  void settle() {
    // The empty block gets its turn after the uploads queued before it, so when sync() returns
    // they are finished.
    RvACrashReportUpload::shareSingletion()->getTaskQueue()->sync([] {});
  }
  size_t arrivals() const { return service->forms(StatService::kCrashPath).size(); }

  devcloud::DevCloud cloud;
  std::shared_ptr<StatService> service;
};

TEST_F(RvACrashUploadTest, AcceptedUploadDeletesTheFileAndRefusedOneKeepsItForTheNext) {
  RvACrashReportStore::saveCrashMessage(recordOf("std::logic_error", "bad"));
  service->refuse(StatService::kCrashPath, "error", "busy");
  // The service refuses this upload, so the request arrives but the file must still be pending
  // afterwards.
  RvStatCrashReporter::triggerUploadCrashReport();
  settle();
  EXPECT_EQ(arrivals(), 1u);
  EXPECT_TRUE(RvStatCrashReporter::hasPendingCrashReport());

  service->restoreReplies();
  RvStatCrashReporter::triggerUploadCrashReport();
  settle();
  ASSERT_EQ(arrivals(), 2u);
  EXPECT_FALSE(RvStatCrashReporter::hasPendingCrashReport());
  // Index 1 is the second arrival; the refused form at index 0 is still in the service's list.
  const devcloud::Fields form = service->forms(StatService::kCrashPath)[1];
  EXPECT_EQ(fieldOf(form, "crash_exception_type"), "std::logic_error");
  EXPECT_EQ(fieldOf(form, "device_uuid"), RvStatCoreParam::getDeviceIMEI());

  // The accepted upload removed the file, so another trigger must not add a third arrival.
  RvStatCrashReporter::triggerUploadCrashReport();
  settle();
  EXPECT_EQ(arrivals(), 2u) << "nothing left to send";
}

TEST_F(RvACrashUploadTest, OfflineUploadKeepsTheFile) {
  RvACrashReportStore::saveCrashMessage(recordOf("t", "d"));
  // With the network reported as unreachable nothing is sent, and the record must survive for a
  // later trigger.
  platform::Reachability::sharedManager().setStatus(platform::Reachability::kStatusNotReachable);
  RvStatCrashReporter::triggerUploadCrashReport();
  settle();
  EXPECT_EQ(arrivals(), 0u);
  EXPECT_TRUE(RvStatCrashReporter::hasPendingCrashReport());
}

class RecordingDelegate final : public RvACrashReportUploadDelegate {
 public:
  void crashReportDidFinishState(RvACrashReportUpload&, int32_t state) override {
    // The state is stored before the event is set, so whoever wakes from done reads the final
    // value.
    last = state;
    done.set();
  }
  // 99 stands for "not called yet", which keeps a missing callback apart from the success value 0.
  std::atomic<int32_t> last{99};
  platform::Event done;
};

TEST_F(RvACrashUploadTest, DelegateHearsTheResultAndNoRecordQueuesNothing) {
  auto delegate = std::make_shared<RecordingDelegate>();
  auto upload = RvACrashReportUpload::shareSingletion();
  // Without a record no work is queued and the delegate isn't told either, so after settling its
  // state is still 99.
  upload->sendCrashReportDelegate(std::nullopt, delegate);
  settle();
  EXPECT_EQ(delegate->last, 99);
  EXPECT_EQ(arrivals(), 0u);

  upload->sendCrashReportDelegate(recordOf("t", "d"), delegate);
  // Waits for the callback itself, so the state is read after the delegate has been called.
  delegate->done.wait();
  EXPECT_EQ(delegate->last, 0);
}

}  // namespace
