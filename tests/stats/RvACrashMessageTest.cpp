/*
 * Checks the crash record in its three uses: archived by key through StoreCoder, read through
 * getters that answer "NULL" for what is missing, and printed as the crash text. One sample record
 * with known times runs through most tests, so the expected strings can be written out in full.
 * Further tests cover the naming of signals and the facts that RvACMAppInfo gathers from the
 * running process.
 */
#include "stats/RvACrashMessage.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include <nlohmann/json.hpp>

#include "foundation/KVAppCommon.h"
#include "foundation/StoreCoder.h"
#include "platform/BundleInfo.h"
#include "stats/RvACrashUtil.h"
#include "stats/RvStatCoreParam.h"
#include "support/TestSupport.h"

namespace {

// Leaves some fields unset on purpose of the checks below: the out-of-memory count stays 0 and the
// reporter key stays absent. The crash comes 60 s after the launch.
RvACrashMessage sampleMessage() {
  RvACrashMessage message;
  message.objState.blnAppActive = true;
  message.objState.nLaunchNum = 2;
  message.objState.nAppRunTime = 1772409600;
  message.objState.nCrashTime = 1772409660;
  message.objAppInfo.strID = "abc";
  message.objAppInfo.strMachine = "x86_64";
  message.objAppInfo.strReportVersion = "104";
  message.objException.strType = "std::runtime_error";
  message.objException.strDesc = "boom";
  message.objException.arrCallStack = std::vector<std::string>{"0 app 0x1 main", "1 libc 0x2 start"};
  return message;
}

TEST(RvACrashUtilTest, NamesSignalsByThePlatformsNumbers) {
  struct Case {
    int32_t signal;
    std::string text;
  };
  // Signals with a known name get it after the arrow. The others, zero and negative numbers
  // included, keep the prefix and the arrow with nothing behind: 7 gives "signal:7 -->".
  const Case cases[] = {
      {1, "signal:1 -->hangup"},
      {6, "signal:6 -->abort()"},
      {7, "signal:7 -->"},
      {11, "signal:11 -->segmentation violation"},
      {22, "signal:22 -->like TTIN for output if (tp->t_local&LTOSTOP)"},
      {0, "signal:0 -->"},
      {23, "signal:23 -->"},
      {24, "signal:24 -->"},
      {25, "signal:25 -->"},
      {-3, "signal:-3 -->"},
  };
  for (const Case& c : cases) EXPECT_EQ(RvACrashUtil::signalString(c.signal), c.text) << c.signal;
}

TEST(RvACrashMessageTest, ArchivedRecordReadsBackWithTheSameValuesUnderItsKeys) {
  const RvACrashMessage message = sampleMessage();
  foundation::StoreCoder coder;
  message.encodeWithCoder(coder);
  const base::json& values = coder.values();
  EXPECT_EQ(values["STATE"]["LAUNCH_NUM"], 2);
  // A count that was never set is still written, as 0, while an optional text without a value
  // leaves its key out altogether, as the reporter key shows.
  EXPECT_EQ(values["STATE"]["OUT_OF_MEMORY_NUM"], 0);
  EXPECT_EQ(values["STATE"]["APP_ACTIVE"], true);
  EXPECT_EQ(values["APP_INFO"]["INCIDENT_IDENTIFIER"], "abc");
  EXPECT_FALSE(values["APP_INFO"].contains("CRASH_REPORTER_KEY"));
  // The outer parentheses keep the comma inside the braces from splitting the macro's arguments.
  EXPECT_EQ(values["EXCEPTION"]["CALL_STACK"], (base::json{"0 app 0x1 main", "1 libc 0x2 start"}));
  EXPECT_EQ(RvACrashMessage::initWithCoder(foundation::StoreCoder(values)), message);
}

TEST(RvACrashMessageTest, FieldsOfTheWrongKindReadAsEmpty) {
  // Wrong values are dropped one field at a time: "three" gives a launch number of 0, yet the run
  // time 5 beside it is read. A call stack holding a single entry that isn't text is dropped as a
  // whole.
  const base::json values{{"STATE", {{"LAUNCH_NUM", "three"}, {"APP_RUN_TIME", 5}}},
                          {"APP_INFO", "not a dictionary"},
                          {"EXCEPTION", {{"EXCEPTION_TYPE", 4}, {"CALL_STACK", {"a", 1}}}}};
  const RvACrashMessage message = RvACrashMessage::initWithCoder(foundation::StoreCoder(values));
  EXPECT_EQ(message.objState.nLaunchNum, 0);
  EXPECT_EQ(message.objState.nAppRunTime, 5);
  // Text where a dictionary belongs gives the same result as a part that was never filled.
  EXPECT_EQ(message.objAppInfo, RvACMAppInfo());
  EXPECT_FALSE(message.objException.strType);
  EXPECT_FALSE(message.objException.arrCallStack);
}

TEST(RvACrashMessageTest, ReadingOperationsSayNullForWhatIsMissing) {
  RvACrashMessage empty;
  // An empty text and an empty list count as missing, just like fields without a value, and so do
  // times left unset.
  empty.objException.strDesc = "";
  empty.objException.arrCallStack = std::vector<std::string>{};
  EXPECT_EQ(empty.getLuanchTimeString(), "NULL");
  EXPECT_EQ(empty.getCrashTimeString(), "NULL");
  EXPECT_EQ(empty.getCrashType(), "NULL");
  EXPECT_EQ(empty.getCrashDesc(), "NULL");
  EXPECT_EQ(empty.getCrashCallstack(), "NULL");

  const RvACrashMessage message = sampleMessage();
  EXPECT_EQ(message.getLuanchTime(), 1772409600);
  // 1772409600 s is midnight UTC on 2 March 2026, and the crash 60 s later reads as 00:01:00.
  EXPECT_EQ(message.getLuanchTimeString(), "2026-03-02T00:00:00Z");
  EXPECT_EQ(message.getCrashTimeString(), "2026-03-02T00:01:00Z");
  EXPECT_EQ(message.getCrashType(), "std::runtime_error");
  EXPECT_EQ(message.getCrashDesc(), "boom");
  // Each frame is followed by a space and a line break, the last one too.
  EXPECT_EQ(message.getCrashCallstack(), "0 app 0x1 main \n1 libc 0x2 start \n");
}

TEST(RvACrashMessageTest, CrashTextJoinsTheThreeDescriptions) {
  const RvACrashMessage message = sampleMessage();
  // Flags print as YES, and times as seconds with six decimals, so 1772409600 ends in ".000000".
  EXPECT_EQ(message.objState.description(),
            "\nAPP_ACTIVE:YES \nLAUNCH_NUM:2 \nOUT_OF_MEMORY_NUM:0 \nAPP_RUN_TIME:1772409600.000000 \n"
            "APP_CRASH_TIME:1772409660.000000 \n");
  EXPECT_EQ(message.objException.description(),
            "\nEXCEPTION_TYPE:std::runtime_error \nEXCEPTION_CODES:boom \n"
            "CALL_STACK:(\n    0 app 0x1 main,\n    1 libc 0x2 start\n) \n");
  const std::string facts = message.objAppInfo.description();
  // Finding the text at position 0 makes this a check of how the description begins; the facts in
  // between are left out of the comparison. An absent text prints as "(null)".
  EXPECT_EQ(facts.rfind("\nINCIDENT_IDENTIFIER:abc \nCRASH_REPORTER_KEY:(null) \nHARDWARE_MODEL:x86_64 \n", 0), 0u)
      << facts;
  EXPECT_NE(facts.find("REPORT_VERSION:104 \n"), std::string::npos);
  // The order is application facts, exception, state, joined with nothing in between, as each part
  // brings its own line breaks.
  EXPECT_EQ(message.getCrashInfomation(), facts + message.objException.description() + message.objState.description());
}

class RvACMAppInfoTest : public tarlin::test::TempHome {};

TEST_F(RvACMAppInfoTest, GathersTheApplicationAndDeviceFacts) {
  // The expected identifier, executable and versions are set before the facts are gathered,
  // because init() reads them at that moment.
  platform::BundleInfo::setValueForKey("CFBundleIdentifier", "com.example.band");
  platform::BundleInfo::setValueForKey("CFBundleExecutable", "Band");
  KVAppCommon::setBundleVersions("2.3", "230");
  const RvACMAppInfo info = RvACMAppInfo::init();
  EXPECT_EQ(info.strID, RvStatCoreParam::getDeviceID());
  EXPECT_FALSE(info.strDeviceAppHash);
  EXPECT_EQ(info.strMachine, RvStatCoreParam::getDeviceModel());
  EXPECT_EQ(info.strIdentifier, "com.example.band");
  // The version and the build number are joined into one text: "2.3" and "230" give "2.3 (230)".
  EXPECT_EQ(info.strVersion, "2.3 (230)");
  // Stops the test when there is no path, since the next line dereferences it.
  ASSERT_TRUE(info.strPath);
  EXPECT_TRUE(info.strPath->ends_with("/Band"));
  const std::string pid = std::to_string(::getpid());
  EXPECT_TRUE(info.strProcess->ends_with(" [" + pid + "]")) << *info.strProcess;
  EXPECT_EQ(*info.strParentProcess, RvStatCoreParam::getProcessName() + " [" + pid + "]");
  EXPECT_NE(info.strCodeType, std::nullopt);
  EXPECT_EQ(info.strReportVersion, "104");
  // Versions and bundle values belong to the whole process, so they are put back for the tests
  // that follow.
  KVAppCommon::resetBundleVersions();
  platform::BundleInfo::reset();
}

}  // namespace
