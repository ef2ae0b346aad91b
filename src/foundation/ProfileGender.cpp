/*
 * Translates gender codes between the profile, where 0 is a man, and the parts of the program
 * where 1 is. The outgoing conversions share manIsOne, so they cannot drift apart.
 */
#include "foundation/ProfileGender.h"

namespace foundation {

namespace {
constexpr int64_t kProfileMale = 0;
constexpr int64_t kProfileFemale = 1;
constexpr int64_t kMale = 1;
constexpr int64_t kFemale = 0;

int64_t manIsOne(int64_t profileGender) { return profileGenderIsMale(profileGender) ? kMale : kFemale; }
}  // namespace

bool profileGenderIsMale(int64_t profileGender) { return profileGender == kProfileMale; }

int64_t familyMemberGenderFromProfileGender(int64_t profileGender) { return manIsOne(profileGender); }

// Only 0 and 1 survive a round trip: a profile code of 2 goes out as 0 and comes back as 1.
int64_t profileGenderFromFamilyMemberGender(int64_t memberGender) {
  return memberGender == kMale ? kProfileMale : kProfileFemale;
}

int64_t bodyfatSexFromProfileGender(int64_t profileGender) { return manIsOne(profileGender); }

// The narrowing loses nothing, since manIsOne yields only 0 or 1.
int32_t runnerSexFromProfileGender(int64_t profileGender) { return static_cast<int32_t>(manIsOne(profileGender)); }

int64_t avatarGenderFromProfileGender(int64_t profileGender) { return manIsOne(profileGender); }

}  // namespace foundation
