/*
 * Checks the local table of family members behind KVFamilyMemberHandler, which is keyed by member
 * id. Members come in as dictionaries, as long argument lists or from the signed-in user's
 * profile, and each test reads them back by id or as the full list. An insert replaces a stored
 * member with the same id, while an update needs the member to exist. Both dictionary forms write
 * the whole record, so a field missing from the dictionary ends up empty or 0, and a malformed
 * dictionary is refused before anything is written.
 */
#include "scalecontrol/KVFamilyMemberHandler.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "FamilyWorld.h"
#include "foundation/KVUserInfo.h"
#include "scale/HTPeopleModel.h"
#include "support/TestSupport.h"

namespace scalecontroltest {
namespace {

class KVFamilyMemberHandlerTest : public FamilyWorld {};

TEST_F(KVFamilyMemberHandlerTest, InsertReadsEveryFieldAndReplacesTheStoredMember) {
  ASSERT_TRUE(KVFamilyMemberHandler::insertFamilyMemberWithMember(memberDictionary("m1", "Ann")));
  // The height comes as text here and must be read as the number 170.5; most other fields are left
  // out on purpose to show that they are reset.
  base::json again = {{"memberId", "m1"}, {"nickname", "Anna"}, {"height", "170.5"}, {"gender", 0}};
  ASSERT_TRUE(KVFamilyMemberHandler::insertFamilyMemberWithMember(again));
  auto m = KVFamilyMemberHandler::familyMemberWithMemberId("m1");
  ASSERT_TRUE(m);
  EXPECT_EQ(m->nickname(), "Anna");
  EXPECT_DOUBLE_EQ(m->height(), 170.5);
  // Every other field was replaced too: absent ones read as empty or 0.
  EXPECT_EQ(m->userid(), "");
  EXPECT_EQ(m->birthday(), "");
  EXPECT_EQ(m->careerType(), 0);
  EXPECT_EQ(m->weightGoal(), 0);
  EXPECT_EQ(m->createTime(), 0);
  EXPECT_EQ(KVFamilyMemberHandler::allFamilyMembers().size(), 1u);

  ASSERT_TRUE(KVFamilyMemberHandler::insertFamilyMemberWithMember(memberDictionary("m2", "Bo", 500)));
  m = KVFamilyMemberHandler::familyMemberWithMemberId("m2");
  ASSERT_TRUE(m);
  EXPECT_EQ(m->userid(), "1000000001");
  EXPECT_EQ(m->birthday(), "1990-05");
  EXPECT_EQ(m->careerType(), 1);
  EXPECT_EQ(m->gender(), 1);
  EXPECT_DOUBLE_EQ(m->height(), 172.5);
  EXPECT_DOUBLE_EQ(m->weightGoal(), 65);
  EXPECT_DOUBLE_EQ(m->createTime(), 500);
  EXPECT_DOUBLE_EQ(m->lastModifyTime(), 500);
}

// Several refused dictionaries name the stored member "m1", so a partly applied write would change
// Ann's record. The checks after the loop, on nickname, height and the number of members, would
// catch that.
TEST_F(KVFamilyMemberHandlerTest, RefusesMalformedDictionariesWhole) {
  ASSERT_TRUE(KVFamilyMemberHandler::insertFamilyMemberWithMember(memberDictionary("m1", "Ann")));
  base::json nullNick = memberDictionary("m3", "x");
  nullNick["nickname"] = nullptr;
  nullNick["weightGoal"] = nullptr;
  const std::pair<const char*, base::json> refused[] = {
      {"not an object", base::json::array()},
      {"no member id", {{"nickname", "x"}}},
      {"empty member id", {{"memberId", ""}}},
      {"member id object", {{"memberId", {{"a", 1}}}}},
      {"height text", {{"memberId", "m1"}, {"height", "tall"}}},
      {"gender array", {{"memberId", "m1"}, {"gender", {1}}}},
      {"nickname number", {{"memberId", "m1"}, {"nickname", 1.5}}},
  };
  for (const auto& [name, dict] : refused) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(KVFamilyMemberHandler::insertFamilyMemberWithMember(dict));
    // Update has to refuse for the dictionary's sake, not for want of a row: "m1" is stored, so a
    // wrong height or gender is the only reason left.
    EXPECT_FALSE(KVFamilyMemberHandler::updateFamilyMemberWithMember(dict));
  }
  auto m = KVFamilyMemberHandler::familyMemberWithMemberId("m1");
  ASSERT_TRUE(m);
  EXPECT_EQ(m->nickname(), "Ann");
  EXPECT_DOUBLE_EQ(m->height(), 172.5);
  EXPECT_EQ(KVFamilyMemberHandler::allFamilyMembers().size(), 1u);

  // Null reads as absent; a whole-number id is taken as its digits.
  ASSERT_TRUE(KVFamilyMemberHandler::insertFamilyMemberWithMember(nullNick));
  EXPECT_EQ(KVFamilyMemberHandler::familyMemberWithMemberId("m3")->nickname(), "");
  ASSERT_TRUE(KVFamilyMemberHandler::insertFamilyMemberWithMember({{"memberId", 42}}));
  EXPECT_TRUE(KVFamilyMemberHandler::familyMemberWithMemberId("42"));
}

// None of the three update forms may create a row, so updating "ghost" fails and leaves the table
// empty.
TEST_F(KVFamilyMemberHandlerTest, UpdatesOnlyStoredMembersAndKeepsTheId) {
  EXPECT_FALSE(KVFamilyMemberHandler::updateFamilyMemberWithMember(memberDictionary("ghost", "G")));
  EXPECT_FALSE(KVFamilyMemberHandler::updateFamilyMemberWithMemberIdPhotoUrl("ghost", "http://x/p.jpg"));
  EXPECT_FALSE(
      KVFamilyMemberHandler::
          updateFamilyMemberWithMemberIdUserIdNickNamePhotoUrlBirthdayCareerTypeStatusGenderHeightWeightGoalCreateTimeLastModifyTime(
              "ghost", "u", "G", "", "2000-01", 0, 0, 0, 150, 0, 1, 1));
  EXPECT_TRUE(KVFamilyMemberHandler::allFamilyMembers().empty());

  // The insert takes the user id first and the member id second, while the update further down
  // takes the member id first. Both are strings, so swapping them would compile.
  ASSERT_TRUE(
      KVFamilyMemberHandler::
          insertFamilyMemberWithUseridMemberIdNickNamePhotoUrlBirthdayCareerTypeStatusGenderHeightWeightGoalCreateTimeLastModifyTime(
              "u", "m1", "Ann", "", "1990-05", 2, 3, 0, 160, 55, 10, 11));
  // Career type 2 and status 3 were stored above and are not in this dictionary, so the update
  // resets the career type to 0 instead of keeping it.
  ASSERT_TRUE(KVFamilyMemberHandler::updateFamilyMemberWithMember(
      {{"memberId", "m1"}, {"nickname", "Annie"}, {"weightGoal", 54.5}, {"createTime", 10}}));
  // This update touches the photo address alone: the nickname and goal set just before are still
  // there afterwards.
  ASSERT_TRUE(KVFamilyMemberHandler::updateFamilyMemberWithMemberIdPhotoUrl("m1", "http://x/p.jpg"));
  auto m = KVFamilyMemberHandler::familyMemberWithMemberId("m1");
  ASSERT_TRUE(m);
  EXPECT_EQ(m->memberid(), "m1");
  EXPECT_EQ(m->nickname(), "Annie");
  EXPECT_DOUBLE_EQ(m->weightGoal(), 54.5);
  EXPECT_EQ(m->photoUrl(), "http://x/p.jpg");
  EXPECT_EQ(m->careerType(), 0);  // not in the dictionary: overwritten with 0

  ASSERT_TRUE(
      KVFamilyMemberHandler::
          updateFamilyMemberWithMemberIdUserIdNickNamePhotoUrlBirthdayCareerTypeStatusGenderHeightWeightGoalCreateTimeLastModifyTime(
              "m1", "u", "Ann", "p", "1990-06", 1, 0, 1, 161, 50, 10, 12));
  m = KVFamilyMemberHandler::familyMemberWithMemberId("m1");
  EXPECT_EQ(m->birthday(), "1990-06");
  EXPECT_EQ(m->gender(), 1);
  EXPECT_DOUBLE_EQ(m->lastModifyTime(), 12);
}

// If ids were pasted into the SQL text, the delete for "x' OR '1'='1" would match every row and
// take "plain" with it. That member is stored anew on each pass and must survive each delete.
TEST_F(KVFamilyMemberHandlerTest, IdsWithQuotesAreLookedUpAndDeletedLikeAnyOther) {
  for (const std::string id : {"o'brien", "say \"hi\"", "x' OR '1'='1", "a%_"}) {
    SCOPED_TRACE(id);
    ASSERT_TRUE(KVFamilyMemberHandler::insertFamilyMemberWithMember(memberDictionary("plain", "P")));
    ASSERT_TRUE(KVFamilyMemberHandler::insertFamilyMemberWithMember(memberDictionary(id, "Q")));
    auto m = KVFamilyMemberHandler::familyMemberWithMemberId(id);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->memberid(), id);
    ASSERT_TRUE(KVFamilyMemberHandler::deleteFamilyMemberWithMemberId(id));
    EXPECT_FALSE(KVFamilyMemberHandler::familyMemberWithMemberId(id));
    EXPECT_TRUE(KVFamilyMemberHandler::familyMemberWithMemberId("plain"));
  }
}

// The insertion order c, a, b differs from the order of the creation times 300, 100, 200, so the
// expected a, b, c can only come from sorting.
TEST_F(KVFamilyMemberHandlerTest, AllMembersAreOldestFirst) {
  ASSERT_TRUE(KVFamilyMemberHandler::insertFamilyMemberWithMember(memberDictionary("c", "C", 300)));
  ASSERT_TRUE(KVFamilyMemberHandler::insertFamilyMemberWithMember(memberDictionary("a", "A", 100)));
  ASSERT_TRUE(KVFamilyMemberHandler::insertFamilyMemberWithMember(memberDictionary("b", "B", 200)));
  std::vector<std::string> ids;
  for (const auto& m : KVFamilyMemberHandler::allFamilyMembers()) ids.push_back(m.memberid());
  EXPECT_EQ(ids, (std::vector<std::string>{"a", "b", "c"}));
}

// The profile codes a man 0, a member record 1: the owner's record takes the
// member's code, so the calculator reads the owner with the right formulas.
TEST_F(KVFamilyMemberHandlerTest, TheOwnerRecordTakesTheMembersGenderCode) {
  struct Case {
    int64_t profile;
    int64_t member;
    const char* calculatorReads;
  };
  const Case cases[] = {{0, 1, "sex:male"}, {1, 0, "sex:female"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.profile);
    KVUserInfo::defaultUserInfo()->updateUserGender(c.profile);
    // The owner is stored under the same id on both passes, so the second insert replaces the
    // first and the new gender code takes effect.
    ASSERT_TRUE(KVFamilyMemberHandler::insertFamilyMemberForUserSelf());
    auto owner = KVFamilyMemberHandler::familyMemberWithMemberId(login_.appToken.userId);
    ASSERT_TRUE(owner);
    EXPECT_EQ(owner->gender(), c.member);
    HTPeopleModel person;
    person.sex = owner->gender();
    // Feeding the stored code to HTPeopleModel ties the two codings together: profile 0 becomes
    // member 1, which has to read as male.
    EXPECT_NE(person.description().find(c.calculatorReads), std::string::npos) << person.description();
  }
}

TEST_F(KVFamilyMemberHandlerTest, TheOwnerIsOneMemberWithTheLatestTimes) {
  auto user = KVUserInfo::defaultUserInfo();
  ASSERT_TRUE(KVFamilyMemberHandler::insertFamilyMemberForUserSelf());
  // The clock is moved between the inserts so that the two moments can be told apart. Inserting
  // the owner again does not keep the first creation time; both times become the start plus 60
  // seconds.
  tarlin::test::virtualClock().advance(60);
  ASSERT_TRUE(KVFamilyMemberHandler::insertFamilyMemberForUserSelf());
  auto all = KVFamilyMemberHandler::allFamilyMembers();
  ASSERT_EQ(all.size(), 1u);
  const KVFamilyMember& owner = all[0];
  EXPECT_EQ(owner.memberid(), login_.appToken.userId);
  EXPECT_EQ(owner.userid(), login_.appToken.userId);
  EXPECT_EQ(owner.nickname(), user->getUserNickName());
  // The height passes through a float on its way into the record, so the expected value is
  // narrowed the same way before comparing.
  EXPECT_DOUBLE_EQ(owner.height(), static_cast<double>(static_cast<float>(user->getUserHeight())));
  EXPECT_EQ(owner.careerType(), 0);
  EXPECT_EQ(owner.weightGoal(), 0);
  EXPECT_DOUBLE_EQ(owner.createTime(), tarlin::test::kStartDate.secondsSince1970 + 60);
  EXPECT_DOUBLE_EQ(owner.lastModifyTime(), owner.createTime());
}

}  // namespace
}  // namespace scalecontroltest
