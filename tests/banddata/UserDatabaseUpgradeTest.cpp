/*
 * Checks what happens to user database files of different ages when the models open them. Each
 * file is laid down with plain SQL before a model touches it; the first model call then opens it
 * and brings it up to date, or refuses it. Results are read both through the models and through a
 * separate read-only connection, which shows what is really on file. The version expected after an
 * upgrade is the number of entries in userDatabaseMigrations().
 */
#include <gtest/gtest.h>

#include <SQLiteCpp/SQLiteCpp.h>

#include <cstdio>
#include <string>
#include <vector>

#include "BandDataHome.h"
#include "banddata/KVBandDataModel.h"
#include "banddata/KVSectionalData.h"
#include "foundation/KVBaseModel.h"
#include "foundation/KVStandardModel.h"
#include "foundation/UserDatabaseSchema.h"

namespace {

// What the first release left in "data.s3db": the band data tables as their
// own connections made them, unversioned...
constexpr const char* kFirstReleaseBandTables = R"sql(
CREATE TABLE IF NOT EXISTS "BandData" ("date" TEXT PRIMARY KEY, "band_indices" TEXT, "band_data" TEXT,
  "band_summary" TEXT, "heartrate_data" TEXT, "heartrate_summary" TEXT, "source" INTEGER, "deviceid" TEXT,
  "new_start_index" INTEGER, "new_end_index" INTEGER, "state" INTEGER, "qqHealthState" INTEGER,
  "apple_health_unsynced" INTEGER);
CREATE TABLE IF NOT EXISTS "SectionalData" ("date" TEXT, "peripheralType" INTEGER, "peripheralSource" INTEGER,
  "peripheralId" TEXT, "data" TEXT, "startTime" INTEGER, "endTime" INTEGER, "uploaded" INTEGER, "fused" INTEGER);
CREATE INDEX IF NOT EXISTS "SectionalData_date_uploaded" ON "SectionalData" ("date", "uploaded");
INSERT INTO "BandData" ("date", "source", "deviceid", "new_start_index", "new_end_index", "state",
  "qqHealthState", "apple_health_unsynced") VALUES ('2026-03-01', 6, 'D7', 10, 20, 1, 2, 1);
INSERT INTO "SectionalData" ("date", "peripheralType", "peripheralSource", "peripheralId", "data", "startTime",
  "endTime", "uploaded", "fused") VALUES ('2026-03-01', 0, 6, 'D7', 'AQID', 1772294400, 1772298000, 1, 0);
)sql";

// ...and, once a model was used, the mapping layer's table and its version mark.
constexpr const char* kFirstReleaseModelTable = R"sql(
CREATE TABLE IF NOT EXISTS "KVStandardModel" ("calory" TEXT, "sleep" TEXT, "step" TEXT);
INSERT INTO "KVStandardModel" ("rowid", "calory", "sleep", "step") VALUES (1, '[[1.5,2.5],[1,2]]', '[7.0]', '[[8000.0],[50]]');
PRAGMA user_version = 1;
)sql";

class UserDatabaseUpgradeTest : public tarlin::test::BandDataHome {
 protected:
  // Reads past the models, on a connection of its own. Being read-only, it cannot create the file,
  // so a missing file is an error and not version 0.
  int versionOnFile() {
    SQLite::Database db(databasePath(), SQLite::OPEN_READONLY);
    return db.execAndGet("PRAGMA user_version").getInt();
  }
};

TEST_F(UserDatabaseUpgradeTest, AFileOfTheFirstReleaseOpensWithEveryRowKept) {
  struct Case {
    const char* name;
    bool modelsUsed;
  };
  for (const Case& c : {Case{"band data only", false}, Case{"band data and models", true}}) {
    SCOPED_TRACE(c.name);
    // Both cases use the same path in one process, so the models are reset before the file of the
    // previous round is removed and written anew.
    KVBaseModel::resetForTesting();
    KVBandDataModel::resetForTesting();
    KVSectionalDataHandler::resetForTesting();
    std::remove(databasePath().c_str());
    tarlin::test::execOnFile(databasePath(), kFirstReleaseBandTables);
    // Only this script sets user_version to 1. Without it the file stays at SQLite's initial 0, so
    // the two cases enter the upgrade at different versions.
    if (c.modelsUsed) tarlin::test::execOnFile(databasePath(), kFirstReleaseModelTable);

    auto kept = KVBandDataModel::modelOfDate(day("2026-03-01"));
    ASSERT_TRUE(kept.ok()) << kept.error().message;
    ASSERT_TRUE(kept.value().has_value());
    const KVBandDataModel& row = *kept.value();
    // The row was inserted with source 6, which ties the constant to the number already stored in
    // users' files.
    EXPECT_EQ(row.source, KVBandDataModel::kSourceBand);
    EXPECT_EQ(row.deviceid, "D7");
    EXPECT_EQ(row.newDataStartIndex, 10);
    EXPECT_EQ(row.newDataEndIndex, 20);
    EXPECT_EQ(row.state, 1);
    EXPECT_EQ(row.qqHealthState, 2);
    EXPECT_TRUE(row.hkUnsynced);

    auto sections = KVSectionalDataHandler::allSections();
    ASSERT_TRUE(sections.ok());
    ASSERT_EQ(sections.value().size(), 1u);
    // The column holds Base64 text: "AQID" decodes to the bytes 1, 2, 3.
    EXPECT_EQ(sections.value()[0].data, (base::Bytes{1, 2, 3}));
    EXPECT_EQ(sections.value()[0].startTime, 1772294400);
    EXPECT_TRUE(sections.value()[0].uploaded);

    KVStandardModel standard = KVStandardModel::shareInstance();
    if (c.modelsUsed) {
      EXPECT_EQ(standard.calory(), (KVStandardModel::Table{{1.5, 2.5}, {1, 2}}));
      EXPECT_EQ(standard.step(), (KVStandardModel::Table{{8000}, {50}}));
      EXPECT_FALSE(standard.sleep().has_value()) << "a stored flat list is no table";
    } else {
      EXPECT_FALSE(standard.calory().has_value());
    }
    // Both cases must end at the same version, whether they began at 0 or at 1.
    EXPECT_EQ(versionOnFile(), static_cast<int>(foundation::userDatabaseMigrations().size()));

    // The upgraded file takes new rows beside the old ones.
    KVBandDataModel next(day("2026-03-02"));
    next.deviceid = "D7";
    ASSERT_TRUE(next.save().ok());
    auto all = KVBandDataModel::allModels();
    ASSERT_TRUE(all.ok());
    EXPECT_EQ(all.value().size(), 2u);
  }
}

TEST_F(UserDatabaseUpgradeTest, ANewFileStartsAtTheLatestVersionWithTheBandTables) {
  // The model call has to come first: the read-only connection below can create neither the file
  // nor its tables.
  ASSERT_TRUE(KVBandDataModel::allModels().ok());

  SQLite::Database db(databasePath(), SQLite::OPEN_READONLY);
  EXPECT_EQ(db.execAndGet("PRAGMA user_version").getInt(),
            static_cast<int>(foundation::userDatabaseMigrations().size()));
  EXPECT_TRUE(db.tableExists("BandData"));
  EXPECT_TRUE(db.tableExists("SectionalData"));
}

TEST_F(UserDatabaseUpgradeTest, AFileOfANewerReleaseIsNotOpenedAndKeepsItsRows) {
  tarlin::test::execOnFile(databasePath(), kFirstReleaseBandTables);
  // 99 stands for a version above the number of known migrations.
  tarlin::test::execOnFile(databasePath(), "PRAGMA user_version = 99");

  auto refused = KVBandDataModel::allModels();

  ASSERT_FALSE(refused.ok());
  // The error has to name the version found on file.
  EXPECT_NE(refused.error().message.find("99"), std::string::npos) << refused.error().message;
  // The mapping layer shares this file and must not get a database from it either.
  EXPECT_FALSE(KVStandardModel::getUsingDatabase());
  // The refusal must leave the file as it was, both the version mark and the one row inserted
  // above.
  EXPECT_EQ(versionOnFile(), 99);
  SQLite::Database db(databasePath(), SQLite::OPEN_READONLY);
  EXPECT_EQ(db.execAndGet("SELECT count(*) FROM \"BandData\"").getInt(), 1);
}

}  // namespace
