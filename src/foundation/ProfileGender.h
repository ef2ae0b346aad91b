#pragma once

#include <cstdint>

// The profile (KVUserInfo, the profile server) codes a man 0 and a woman 1;
// any other code reads as not a man, as the profile's own defaults do. The
// family members, the body-composition calculator with its index standards,
// the run engine's person record and the avatar placeholder code a man 1 and
// a woman 0. A value crossing from the profile to one of them goes through
// the conversion named for that crossing and is never compared raw; stored
// files and the server keep their own codes.
namespace foundation {

bool profileGenderIsMale(int64_t profileGender);

// The "gender" of the account owner's family member record.
int64_t familyMemberGenderFromProfileGender(int64_t profileGender);
// The way back, for a sex chosen on the owner's member record: the
// profile's code of a member gender (1 a man, anything else a woman).
int64_t profileGenderFromFamilyMemberGender(int64_t memberGender);
// The sex of HTBodyfat / HTPeopleModel and the gender of KVScaleIndexStandard
// and KVBMIAndWeightCalculate.
int64_t bodyfatSexFromProfileGender(int64_t profileGender);
// The sex of the run recorder's person data (KVSportTrackManager::create).
int32_t runnerSexFromProfileGender(int64_t profileGender);
// The gender that picks the avatar's placeholder (non-zero: the man's).
int64_t avatarGenderFromProfileGender(int64_t profileGender);

}  // namespace foundation
