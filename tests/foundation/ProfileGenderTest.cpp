#include "foundation/ProfileGender.h"

#include <gtest/gtest.h>

namespace {

// The profile codes a man 0; the members code him 1. A sex chosen on the
// owner's member record goes back to the profile by the reverse crossing.
TEST(ProfileGenderTest, MemberAndProfileCodesCrossBothWays) {
  struct Case {
    int64_t profile;
    int64_t member;
  };
  for (const Case& c : {Case{0, 1}, Case{1, 0}}) {
    EXPECT_EQ(foundation::familyMemberGenderFromProfileGender(c.profile), c.member) << c.profile;
    EXPECT_EQ(foundation::profileGenderFromFamilyMemberGender(c.member), c.profile) << c.member;
  }
  // A member code other than a man's is a woman's on the profile.
  EXPECT_EQ(foundation::profileGenderFromFamilyMemberGender(-1), 1);
  EXPECT_EQ(foundation::profileGenderFromFamilyMemberGender(7), 1);
}

}  // namespace
