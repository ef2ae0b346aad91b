#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "scalecontrol/KVFamilyMember.h"

class KVFaimilyMemberToServerInfo;

namespace screens::weight::detail {

// What each row of the member editor shows as its value, from the values
// given in this editor (the shared buffer) or else from the member edited;
// the editor applies the look to the row's label. Owns nothing. Main thread.

inline constexpr int64_t kCareerCount = 3;
inline constexpr int64_t kMemberMale = 1;
inline constexpr int64_t kMemberFemale = 0;

// "familymember_career_type_manul", "_mental", "_athlete"; "" for another.
std::string careerText(int64_t career);
// "public_female" or "public_male", by a family member's gender.
std::string sexText(int64_t memberGender);

struct RowValue {
  enum class Look {
    none,    // a row without a value: the label is left as it is
    select,  // "profileDetail_select" in grey
    plain,   // `text` in the tint colour
    styled,  // `text`, when there is one, in the cell's styled figures
  };
  Look look = Look::none;
  std::optional<std::string> text;
};

// The value of the row of `itemType`: from `buffer` when `given`, else from
// `member` (an edit's member; none in an add), else the select prompt. The
// height and target weight in the profile's units.
RowValue memberRowValue(int64_t itemType, const KVFaimilyMemberToServerInfo& buffer,
                        const std::optional<KVFamilyMember>& member, bool given);

}  // namespace screens::weight::detail
