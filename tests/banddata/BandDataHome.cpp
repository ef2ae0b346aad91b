#include "BandDataHome.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <filesystem>

#include "banddata/KVBandDataModel.h"
#include "banddata/KVSectionalData.h"
#include "banddata/bandconfig/KVBandInfo.h"
#include "banddata/bandconfig/KVBindPeripheralList.h"
#include "banddata/bandconfig/KVWatchInfo.h"
#include "base/Calendar.h"
#include "foundation/KVBaseModel.h"
#include "foundation/KVLogger.h"
#include "foundation/KVProductInfo.h"
#include "foundation/KVUserInfo.h"
#include "platform/Dispatch.h"
#include "platform/Files.h"
#include "platform/Preferences.h"

namespace tarlin::test {

namespace {
void resetShared() {
  KVLogger::resetForTesting();
  KVUserInfo::resetForTesting();
  KVProductInfo::resetForTesting();
  KVBaseModel::resetForTesting();
  KVBandInfo::resetForTesting();
  KVBindPeripheralList::resetForTesting();
  KVWatchInfo::resetForTesting();
  KVBandDataModel::resetForTesting();
  KVSectionalDataHandler::resetForTesting();
  KVDayGoalSource::registerSource(nullptr);
}
}  // namespace

void BandDataHome::SetUp() {
  TempHome::SetUp();
  resetShared();
  signIn("1001");
}

void BandDataHome::TearDown() {
  platform::runUntilIdle();
  resetShared();
  TempHome::TearDown();
}

void BandDataHome::signIn(const std::string& userId) {
  platform::Preferences::standard().setObjectForKey(userId, "TARLIN_USERINFO_SAVE_STR");
  std::filesystem::create_directories(documents() + "/" + userId + "/UserConfig");
  KVUserInfo::defaultUserInfo()->updateUserId(userId);
}

std::string BandDataHome::documents() const { return platform::Files::documentsDirectory(); }

std::string BandDataHome::databasePath() const {
  return documents() + "/" + KVUserInfo::defaultUserInfo()->getUserId() + "/data.s3db";
}

base::Date BandDataHome::day(const std::string& text) {
  base::Result<base::Date> parsed = base::Calendar::parse(text, "yyyy-MM-dd");
  EXPECT_TRUE(parsed.ok()) << text;
  return parsed.valueOr(base::Date{});
}

base::Date BandDataHome::at(const std::string& text, int hour, int minute) {
  return day(text).dateByAddingTimeInterval(hour * 3600.0 + minute * 60.0);
}

void execOnFile(const std::string& path, const std::string& sql) {
  SQLite::Database db(path, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
  db.exec(sql);
}

}  // namespace tarlin::test
