/*
 * Gives a test a home directory with one signed-in user, and the dates and paths to work there.
 * Signing in writes the id to the preferences, creates the user's folder and updates the shared
 * profile. databasePath() reads that profile, so a path taken before another signIn() belongs to
 * the earlier user. Teardown drains queued work before it drops the shared objects and the
 * directory.
 */
#include "BandDataHome.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <filesystem>

#include "base/Calendar.h"
#include "base/SharedInstance.h"
#include "foundation/KVUserInfo.h"
#include "platform/Dispatch.h"
#include "platform/Files.h"
#include "platform/Preferences.h"

namespace tarlin::test {

void BandDataHome::SetUp() {
  TempHome::SetUp();
  signIn("1001");
}

// Shared state goes before the home does: open databases and the logger live there.
void BandDataHome::TearDown() {
  platform::runUntilIdle();
  base::resetSharedInstances();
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
  // Seconds counted from local midnight: 10:30 is 37,800 after it.
  return day(text).dateByAddingTimeInterval(hour * 3600.0 + minute * 60.0);
}

void execOnFile(const std::string& path, const std::string& sql) {
  SQLite::Database db(path, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
  db.exec(sql);
}

}  // namespace tarlin::test
