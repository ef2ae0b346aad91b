/*
 * Checks which database file the models use and how rows and replies are mapped onto them. The
 * file follows the signed-in user: the handle is shared while the user stays and replaced after a
 * switch, so rows saved under one user are out of sight for the next and back on return. With
 * nobody signed in, the file lies directly in the documents folder.
 */
#include "foundation/KVBaseModel.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "FoundationHome.h"
#include "foundation/KVPicture.h"
#include "foundation/KVStandardModel.h"
#include "foundation/KVUserInfo.h"

namespace {

using Pictures = foundation::ModelStore<KVPicture>;
using Standards = foundation::ModelStore<KVStandardModel>;

class KVBaseModelTest : public tarlin::test::FoundationHome {
 protected:
  static KVPicture picture(const std::string& url) {
    KVPicture p;
    p.setUrl(url);
    p.setW(640);
    p.setH(480);
    return p;
  }
};

TEST_F(KVBaseModelTest, TheHandleIsSharedWhileTheUserStays) {
  signIn("1001");
  auto first = KVBaseModel::getUsingDatabase();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first, KVBaseModel::getUsingDatabase());
  EXPECT_EQ(first->path(), documents() + "/1001/data.s3db");
}

TEST_F(KVBaseModelTest, ASwitchOfUserOpensTheOtherUsersDatabase) {
  signIn("1001");
  KVPicture p1 = picture("http://a/1.png");
  ASSERT_TRUE(Pictures::saveToDB(p1).ok());
  auto handle1001 = KVBaseModel::getUsingDatabase();

  signOut();
  signIn("1002");
  // Asking again after the switch is what brings the new handle; the one held from before still
  // belongs to user 1001.
  auto handle1002 = KVBaseModel::getUsingDatabase();
  ASSERT_NE(handle1002, handle1001);
  EXPECT_EQ(handle1002->path(), documents() + "/1002/data.s3db");
  EXPECT_EQ(Pictures::rowCountWithWhere().value(), 0);
  KVPicture p2 = picture("http://a/2.png");
  ASSERT_TRUE(Pictures::saveToDB(p2).ok());

  signOut();
  signIn("1001");
  // No handle is passed in: the store finds the current user's database by itself, and the row
  // saved before the switch must be there, alone.
  auto rows = Pictures::searchWithWhere().value();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].url(), "http://a/1.png");
  EXPECT_EQ(rows[0].w(), 640u);
}

TEST_F(KVBaseModelTest, WithNobodySignedInTheFileLiesInTheDocumentsFolder) {
  EXPECT_EQ(KVBaseModel::databasePath(), documents() + "/data.s3db");
  KVPicture p = picture("u");
  ASSERT_TRUE(Pictures::saveToDB(p).ok());
  EXPECT_TRUE(std::filesystem::exists(documents() + "/data.s3db"));
}

TEST_F(KVBaseModelTest, StandardModelIsTheRowWithRowIdOne) {
  signIn("1001");
  // With no stored row the call hands out an unset object and doesn't save it; the count below
  // proves that reading has no side effect.
  KVStandardModel fresh = KVStandardModel::shareInstance();
  EXPECT_FALSE(fresh.calory().has_value());
  EXPECT_FALSE(fresh.step().has_value());
  EXPECT_EQ(Standards::rowCountWithWhere().value(), 0) << "the fresh object is not stored";

  fresh.setStep(KVStandardModel::Table{{4000, 8000, 12000}, {10, 50, 90}});
  fresh.setSleep(KVStandardModel::Table{{6.5, 8}, {1, 2}});
  // The first row saved in an empty table gets row id 1, which is the one shareInstance looks for,
  // so the next call returns these values.
  ASSERT_TRUE(Standards::saveToDB(fresh).ok());
  KVStandardModel stored = KVStandardModel::shareInstance();
  EXPECT_EQ(stored.step(), fresh.step());
  EXPECT_EQ(stored.sleep(), fresh.sleep());
  EXPECT_FALSE(stored.calory().has_value());
}

TEST_F(KVBaseModelTest, MappingAReplyThatLacksKeysLeavesThemUnset) {
  KVPicture p;
  ASSERT_TRUE(p.mergeFromDictionary({{"url", "http://x/y.jpg"}}).ok());
  EXPECT_EQ(p.url(), "http://x/y.jpg");
  EXPECT_FALSE(p.w().has_value());
  // A key that is present with the wrong type is an error, unlike an absent key, which merely
  // leaves its field unset.
  EXPECT_FALSE(p.mergeFromDictionary({{"w", "wide"}}).ok());
}

}  // namespace
