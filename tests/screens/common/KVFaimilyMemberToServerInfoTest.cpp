/*
 * Pins how the shared buffer of pending member edits tells a set field from an unset one. Unset
 * numbers read -1 and unset strings an empty optional, so 0 and an empty string count as real
 * edits until clearToServerInfo runs. Both tests work on the one shared instance, so each ends
 * with it unchanged.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "screens/common/KVFaimilyMemberToServerInfo.h"

namespace {

TEST(KVFaimilyMemberToServerInfoTest, AnySetFieldCountsAsAChangeAndClearingForgetsIt) {
  using Buffer = KVFaimilyMemberToServerInfo;
  // The delicate edits sit right beside the unset state: -1.0000001 is only 1e-7 away from the
  // height's -1, so a comparison with a tolerance would miss it.
  const std::pair<const char*, std::function<void(Buffer&)>> edits[] = {
      {"gender 0", [](Buffer& b) { b.setToServer_gender(0); }},
      {"career 2", [](Buffer& b) { b.setToServer_career(2); }},
      {"empty nickname", [](Buffer& b) { b.setToServer_nickName(std::string()); }},
      {"photo", [](Buffer& b) { b.setToServer_photoUrlStr("http://127.0.0.1/p.jpg"); }},
      {"birthday", [](Buffer& b) { b.setToServer_birthDay("1990-07"); }},
      {"height just off -1", [](Buffer& b) { b.setToServer_height(-1.0000001); }},
      {"weight goal 0", [](Buffer& b) { b.setToServer_weightGoal(0); }},
  };
  auto buffer = Buffer::sharedInstance();
  EXPECT_FALSE(buffer->isChanged());
  for (const auto& [name, edit] : edits) {
    SCOPED_TRACE(name);
    edit(*buffer);
    EXPECT_TRUE(buffer->isChanged());
    buffer->clearToServerInfo();
    EXPECT_FALSE(buffer->isChanged());
  }
  // Storing -1 is the same as leaving the height unset.
  buffer->setToServer_height(-1);
  EXPECT_FALSE(buffer->isChanged());
  EXPECT_EQ(Buffer::sharedInstance(), buffer);
}

TEST(KVFaimilyMemberToServerInfoTest, ClearPutsEverySentinelBack) {
  auto buffer = KVFaimilyMemberToServerInfo::sharedInstance();
  buffer->setToServer_nickName("Ann");
  buffer->setToServer_birthDay("2010-01");
  buffer->setToServer_gender(1);
  buffer->setToServer_height(120);
  buffer->clearToServerInfo();
  EXPECT_FALSE(buffer->toServer_nickName());
  EXPECT_FALSE(buffer->toServer_photoUrlStr());
  EXPECT_FALSE(buffer->toServer_birthDay());
  EXPECT_EQ(buffer->toServer_gender(), -1);
  EXPECT_EQ(buffer->toServer_career(), -1);
  EXPECT_EQ(buffer->toServer_height(), -1);
  EXPECT_EQ(buffer->toServer_weightGoal(), -1);
}

}  // namespace
